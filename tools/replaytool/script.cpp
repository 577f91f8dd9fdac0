/*
 * Turns replay scripts into input words and writes them as replay files. parse goes line by line:
 * a header key sets a field, "session" opens a new session, and other tokens pass through
 * parseWord and are appended to the latest session, so a session must come before any words. write
 * stores the header, then each session, in one gz stream. wordNames goes the other way, from a
 * word to names for display.
 */
#include "tools/replaytool/script.h"

#include <cstdlib>
#include <sstream>

#include "game/frame/input/input.h"
#include "game/frame/input/inputio.h"

namespace replayscript {

using namespace strivalon;

namespace {

// Base 0 lets the prefix choose: "16" and "0x10" are both 16, "010" is 8. Empty text is refused
// first because strtoll would accept it as 0. Overflow saturates at the long long limits, so
// callers must range-check the result.
bool parseNumber(const std::string& t, long long& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(t.c_str(), &end, 0);
    return *end == '\0';
}

// Tries a plain number first, then names joined by '+'. aim is returned apart from the bits
// because its direction is not known yet; only steering callers may use it.
bool parseWord(const std::string& t, bool steering, uint16_t& out, bool& aim) {
    long long n;
    aim = false;
    if (parseNumber(t, n)) {
        if (n < 0 || n > 0xFFFF) return false;
        out = static_cast<uint16_t>(n);
        return true;
    }
    out = 0;
    std::stringstream ss(t);
    std::string part;
    while (std::getline(ss, part, '+')) {
        // Parts are ORed, so order and repeats don't matter, and "none" adds no bits. Buttons stop
        // at b11 because four directions and twelve buttons fill the 16 bits.
        if (part == "up") out |= kInputUp;
        else if (part == "down") out |= kInputDown;
        else if (part == "left") out |= kInputLeft;
        else if (part == "right") out |= kInputRight;
        else if (part == "none") {}
        else if (part == "aim" && steering) aim = true;
        else if (part.size() >= 2 && part[0] == 'b' && parseNumber(part.substr(1), n) && n >= 0 && n < 12)
            out |= inputButton(static_cast<int>(n));
        else
            return false;
    }
    return true;
}

} // namespace

// Bits 0 to 3 are the directions and bits 4 to 15 are b0 to b11, so 0x0021 gives "up+b1" and 0
// gives "none".
std::string wordNames(uint16_t w) {
    static const char* const dirs[] = {"up", "down", "left", "right"};
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (!(w & (1u << i))) continue;
        if (!s.empty()) s += '+';
        s += i < 4 ? std::string(dirs[i]) : "b" + std::to_string(i - 4);
    }
    return s.empty() ? "none" : s;
}

bool parse(std::istream& in, const std::string& name, bool steering, Script& out, std::string& error) {
    out = Script();
    ReplayHeader& h = out.header;
    h.version = kReplayVersion;
    h.mode = 1;
    h.scene = 1;
    h.averageFps = 60;
    // A script's words at most (half an hour at 60 a second, 100 times over).
    const size_t kMaxWords = 10800000;
    // Counted over all sessions, so splitting a script into many sessions does not get round the
    // limit.
    size_t total = 0;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::stringstream ss(line);
        std::string tok;
        if (!(ss >> tok)) continue;
        // Returns false so that a caller can set the message and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        // Maps each key to its place in out.header. All fields are int32_t, so one range check
        // before the narrowing cast covers them.
        struct Field {
            const char* key;
            int32_t* value;
        } fields[] = {{"version", &h.version}, {"mode", &h.mode}, {"stage", &h.stage}, {"scene", &h.scene},
                      {"score", &h.score},     {"seed", &h.seed}, {"fps", &h.averageFps}};
        bool isField = false;
        for (const Field& f : fields) {
            if (tok != f.key) continue;
            std::string v;
            long long n;
            if (!(ss >> v) || !parseNumber(v, n) || n < INT32_MIN || n > INT32_MAX)
                return fail(std::string("bad number for ") + f.key);
            *f.value = static_cast<int32_t>(n);
            isField = true;
        }
        if (isField) continue;
        if (tok == "session") {
            Session s;
            // The rest of the line is the name, inner spaces included. Trailing blanks and the
            // '\r' of CRLF line ends are dropped; a bare "session" leaves the name empty.
            std::getline(ss >> std::ws, s.name);
            while (!s.name.empty() && (s.name.back() == ' ' || s.name.back() == '\r')) s.name.pop_back();
            if (static_cast<int32_t>(s.name.size()) > kReplayMaxName) return fail("session name too long");
            out.sessions.push_back(s);
            continue;
        }
        // The first token was already read to test for a key, hence the do loop.
        do {
            if (out.sessions.empty()) return fail("words before the first session");
            long long repeat = 1;
            const size_t star = tok.find('*');
            if (star != std::string::npos) {
                // "b0*30" means 30 equal words, and a count of 0 adds none. The upper bound keeps
                // the sum below from overflowing.
                if (!parseNumber(tok.substr(star + 1), repeat) || repeat < 0 || repeat > 100000000)
                    return fail("bad repeat count in " + tok);
                tok.resize(star);
            }
            uint16_t w;
            bool aim;
            if (!parseWord(tok, steering, w, aim)) return fail("bad word " + tok);
            total += static_cast<size_t>(repeat);
            // Checked before the insert, so a huge repeat count fails without allocating memory
            // for it.
            if (total > kMaxWords) return fail("too many words");
            Session& s = out.sessions.back();
            s.words.insert(s.words.end(), static_cast<size_t>(repeat), w);
            // Keeps aim the same length as words, index for index; without steering it stays
            // empty.
            if (steering) s.aim.insert(s.aim.end(), static_cast<size_t>(repeat), aim);
        } while (ss >> tok);
    }
    return true;
}

bool write(const std::string& path, const ReplayHeader& h, const std::vector<Session>& sessions) {
    return writeGzFileAtomic(path, [&](gzFile gz) {
        // Seven header values followed by the session count, which tells a reader how many
        // sessions come next.
        const int32_t fields[] = {h.version, h.mode,       h.stage, h.scene, h.score,
                                  h.seed,    h.averageFps, static_cast<int32_t>(sessions.size())};
        for (int32_t v : fields)
            if (!writeInt32(gz, v)) return false;
        for (const Session& s : sessions) {
            // The name is stored as a byte length and then its bytes, with no terminator. An empty
            // name is just the length 0.
            if (!writeInt32(gz, static_cast<int32_t>(s.name.size()))) return false;
            if (!s.name.empty() &&
                gzwrite(gz, s.name.data(), static_cast<unsigned>(s.name.size())) != static_cast<int>(s.name.size()))
                return false;
            // The words go through InputStream so that its save decides how they are laid out in
            // the file.
            InputStream stream;
            for (uint16_t w : s.words) stream.push(w);
            if (!stream.save(gz)) return false;
        }
        return true;
    });
}

} // namespace replayscript
