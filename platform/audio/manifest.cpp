/*
 * Turns the text of a sound bank manifest into lists of categories, music cues and effect cues.
 * parseManifest cuts each line into blank-separated tokens and passes the values to small
 * converters that return false on bad input. The first problem ends the parse with its line
 * number, and whatever was read before it stays in the output. Categories are referred to by
 * index, so one must be declared ahead of the lines that name it.
 */
#include "platform/audio/manifest.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace audio {

// Without an enabled map, or for a NaN or infinite v, the rate is a neutral 1. With base 1, slope
// 0.5, min 0.5 and max 2, v = -1 gives 1.5, while v = 4 gives 3 and is clamped to 2.
float PitchMap::rate(float v) const {
    if (!enabled || !std::isfinite(v)) return 1.0f;
    float r = base + slope * std::fabs(v);
    return std::min(std::max(r, min), max);
}

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.size() > 200 || path.front() == '/') return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is noticed: for "a/" the second round starts at 2,
    // the size, and finds an empty part. For "snd/a.ogg" start goes 0, 4, 10 and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

namespace {

bool isName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool toFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // errno catches numbers outside the range of double, and the end pointer catches trailing text
    // such as "1.5x".
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    out = static_cast<float>(v);
    return true;
}

bool toUnsigned(const std::string& s, std::uint32_t& out) {
    // With at most nine digits the largest value is 999999999, so the sum below cannot wrap in 32
    // bits.
    if (s.empty() || s.size() > 9) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    out = v;
    return true;
}

// Empty parts are kept: "100," gives two parts, and toUnsigned then refuses the second.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

int findIndex(const std::unordered_map<std::string, int>& cats, const std::string& name) {
    auto it = cats.find(name);
    return it == cats.end() ? -1 : it->second;
}

}  // namespace

bool parseManifest(const std::string& text, Manifest& out, std::string& error) {
    out = Manifest();
    if (text.size() > kMaxManifestBytes) {
        error = "manifest too large";
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool header = false;
    // Names seen so far, so a long manifest parses in linear time.
    std::unordered_map<std::string, int> categoryIndex;
    // Index 0 is music and 1 is effects: a cue name must be unique in its own bank but may occur
    // in both.
    std::unordered_set<std::string> cueNames[2];
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.size() > 1024) return fail("line too long");
        std::size_t hash = line.find('#');
        // A '#' cuts the line even in the middle of a token. The length limit above still counts
        // the comment.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::vector<std::string> tok;
        for (std::string t; ls >> t;) tok.push_back(t);
        if (tok.empty()) continue;
        if (!header) {
            if (tok.size() != 2 || tok[0] != "soundbank" || tok[1] != "1") return fail("expected \"soundbank 1\"");
            header = true;
            continue;
        }
        const std::string& kind = tok[0];
        if (tok.size() < 2 || !isName(tok[1])) return fail("missing or bad name");
        if (kind == "category") {
            CategoryDecl c;
            c.name = tok[1];
            if (findIndex(categoryIndex, c.name) >= 0) return fail("duplicate category " + c.name);
            for (std::size_t i = 2; i < tok.size(); ++i) {
                if (tok[i].compare(0, 7, "parent=") != 0) return fail("unknown field " + tok[i]);
                // The category itself is not in the index yet, so a parent has a smaller index
                // than its child and the chain of parents cannot loop.
                c.parent = findIndex(categoryIndex, tok[i].substr(7));
                if (c.parent < 0) return fail("unknown parent category");
            }
            // The highest index is then 0xFFFD, which fits in 16 bits and stays clear of the
            // engine's kInvalidIndex, 0xFFFF.
            if (out.categories.size() >= 0xFFFE) return fail("too many categories");
            categoryIndex.emplace(c.name, static_cast<int>(out.categories.size()));
            out.categories.push_back(c);
            continue;
        }
        if (kind != "music" && kind != "effect") return fail("unknown declaration " + kind);
        bool effect = kind == "effect";
        std::vector<CueDecl>& list = effect ? out.effects : out.music;
        CueDecl cue;
        cue.name = tok[1];
        std::unordered_set<std::string>& seen = cueNames[effect ? 1 : 0];
        if (seen.count(cue.name)) return fail("duplicate cue " + cue.name);
        if (!effect) cue.voices = 1;
        for (std::size_t i = 2; i < tok.size(); ++i) {
            // Only the first '=' splits. A key meant for the other bank, such as pitch on a music
            // cue, fails its branch condition below and is reported as an unknown field.
            std::size_t eq = tok[i].find('=');
            if (eq == std::string::npos) return fail("expected key=value: " + tok[i]);
            std::string key = tok[i].substr(0, eq), value = tok[i].substr(eq + 1);
            if (key == "file") {
                if (!isSafeRelativePath(value)) return fail("bad file path");
                cue.file = value;
            } else if (key == "category") {
                cue.category = findIndex(categoryIndex, value);
                if (cue.category < 0) return fail("unknown category " + value);
            } else if (key == "volume") {
                if (!toFloat(value, cue.volume) || cue.volume < 0 || cue.volume > 4) return fail("bad volume");
            } else if (key == "loopstart" && !effect) {
                if (!toUnsigned(value, cue.loopStart)) return fail("bad loop start");
            } else if (key == "loop" && effect) {
                auto p = split(value, ',');
                if (p.size() != 2 || !toUnsigned(p[0], cue.loopStart) || !toUnsigned(p[1], cue.loopLength))
                    return fail("bad loop region");
            } else if (key == "pitch" && effect) {
                auto p = split(value, ',');
                PitchMap& m = cue.pitch;
                // A positive min keeps the rate above zero, and max >= min keeps the clamp in
                // PitchMap::rate consistent.
                if (p.size() != 4 || !toFloat(p[0], m.base) || !toFloat(p[1], m.slope) || !toFloat(p[2], m.min) ||
                    !toFloat(p[3], m.max) || m.min <= 0 || m.max < m.min || m.max > 8)
                    return fail("bad pitch mapping");
                m.enabled = true;
            } else if (key == "voices" && effect) {
                std::uint32_t v = 0;
                if (!toUnsigned(value, v) || v < 1 || v > kMaxVoicesPerCue) return fail("bad voice limit");
                cue.voices = static_cast<int>(v);
            } else {
                return fail("unknown field " + key);
            }
        }
        // These checks wait until the fields are read, because their order is free.
        if (cue.file.empty()) return fail("cue without file");
        if (cue.category < 0) return fail("cue without category");
        if (list.size() >= 0xFFFE) return fail("too many cues");
        seen.insert(cue.name);
        list.push_back(cue);
    }
    if (!header) {
        lineNo = 0;
        return fail("empty manifest");
    }
    return true;
}

}  // namespace audio
}  // namespace platform
