/*
 * Turns manifest text into a flat list of entries in manifest order. Each line loses its comment,
 * is split into tokens and is then read as a shape, a picture or a cell; a cell whose name holds a
 * range becomes one entry per item. Shapes are accepted only after a picture line. Parsing stops
 * at the first fault, and the entries gathered up to then stay in the output list.
 */
#include "tools/sheetpack/manifest.h"

#include <cctype>
#include <set>
#include <sstream>

#include "arcade/frontend/sprites/hwt_file.h"

namespace sheetpack {

namespace {

// Splits on blanks; key="a b" stays one token without the quotes.
bool tokens(const std::string& line, std::vector<std::string>& out) {
    std::string cur;
    // any records that a token has begun even if it has no characters yet, so a lone pair of
    // quotes still counts as a token. Quotes may open in mid-token: a"b c"d gives ab cd.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return !quoted;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // pattern is not expanded again. The pattern must not be empty, or the loop would not end.
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// Items of a range "A..B".
bool expand(const std::string& a, const std::string& b, std::vector<std::string>& items) {
    if (a.size() == 1 && b.size() == 1 && std::isalpha(static_cast<unsigned char>(a[0]))) {
        for (char c = a[0]; c <= b[0]; ++c) items.push_back(std::string(1, c));
        // A reversed range such as c..a yields no items and is refused, here and for numbers
        // below.
        return !items.empty();
    }
    for (char c : a + b)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (a.empty() || b.empty()) return false;
    const int from = std::stoi(a), to = std::stoi(b);
    // Only a leading zero in the first bound asks for padding, to that bound's length: 01..13
    // gives 01, 02 up to 13, while 1..13 gives 1, 2 up to 13.
    const size_t width = a.size() > 1 && a[0] == '0' ? a.size() : 0;
    for (int i = from; i <= to; ++i) {
        std::string s = std::to_string(i);
        while (s.size() < width) s = "0" + s;
        items.push_back(s);
    }
    return !items.empty();
}

// The tokens from `from` on as key=value pairs.
bool keyValues(const std::vector<std::string>& t, size_t from, int n, std::map<std::string, std::string>& kv,
               std::string& error) {
    for (size_t i = from; i < t.size(); ++i) {
        // Splits at the first '=', so the value may contain more of them: text=a=b gives "a=b". If
        // a key is repeated, the last value wins.
        const size_t eq = t[i].find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(n) + ": expected key=value, got \"" + t[i] + "\"";
            return false;
        }
        kv[t[i].substr(0, eq)] = t[i].substr(eq + 1);
    }
    return true;
}

} // namespace

bool parseManifest(const std::string& text, std::vector<Entry>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    std::set<std::string> names;
    // A new kind needs an entry here and a branch in drawShapes: unlisted names are refused below,
    // and a listed one without a branch draws nothing.
    static const std::set<std::string> kinds = {"gradient", "rect", "disc", "ring", "poly", "line", "stars"};
    bool pictured = false;
    for (int n = 1; std::getline(in, line); ++n) {
        // The comment is cut off before quotes are looked at, so a '#' inside quotes also ends the
        // line.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> t;
        if (!tokens(line, t)) {
            error = "line " + std::to_string(n) + ": unclosed quote";
            return false;
        }
        if (t.empty()) continue;
        Entry e;
        e.line = n;
        // Index of the WxH token: 2 after "cell NAME", 1 after "picture".
        size_t sizeAt = 2;
        if (t[0] == "draw") {
            if (!pictured) {
                error = "line " + std::to_string(n) + ": a shape is drawn on a picture: \"picture WxH ...\" first";
                return false;
            }
            if (t.size() < 2 || !kinds.count(t[1])) {
                error = "line " + std::to_string(n) + ": no shape \"" + (t.size() < 2 ? "" : t[1]) + "\"";
                return false;
            }
            e.draw = true;
            e.name = t[1];
            if (!keyValues(t, 2, n, e.kv, error)) return false;
            out.push_back(e);
            continue;
        }
        if (t[0] == "picture") {
            e.picture = true;
            pictured = true;
            sizeAt = 1;
        } else if (t[0] != "cell" || t.size() < 3) {
            error = "line " + std::to_string(n) + ": expected \"cell NAME WxH ...\" or \"picture WxH ...\"";
            return false;
        }
        if (t.size() <= sizeAt || std::sscanf(t[sizeAt].c_str(), "%dx%d", &e.width, &e.height) != 2 ||
            e.width <= 0 || e.height <= 0 || e.width > 2048 || e.height > 2048) {
            error = "line " + std::to_string(n) + ": bad size";
            return false;
        }
        if (!keyValues(t, sizeAt + 1, n, e.kv, error)) return false;
        if (e.picture) {
            out.push_back(e);
            continue;
        }
        // A plain name has a single item, so the loop below runs once for it.
        std::vector<std::string> items{""};
        std::string pattern = t[1];
        const size_t open = pattern.find('{'), close = pattern.find('}');
        if (open != std::string::npos) {
            const size_t dots = pattern.find("..", open);
            items.clear();
            // Requires "{", ".." and "}" in that order, which also keeps the substr lengths from
            // wrapping. In "f{01..13}" the bounds are "01" and "13".
            if (close == std::string::npos || dots == std::string::npos || dots > close ||
                !expand(pattern.substr(open + 1, dots - open - 1), pattern.substr(dots + 2, close - dots - 2), items)) {
                error = "line " + std::to_string(n) + ": bad range in \"" + pattern + "\"";
                return false;
            }
        }
        for (const std::string& item : items) {
            // Each item starts from a copy of the untouched entry, so that "$" is still there to
            // be replaced for the next one.
            Entry c = e;
            c.name = open == std::string::npos ? pattern : pattern.substr(0, open) + item + pattern.substr(close + 1);
            if (c.name.size() > kHwtCellNameMax) {
                error = "line " + std::to_string(n) + ": cell name \"" + c.name + "\" is longer than 15 characters";
                return false;
            }
            // The set spans the whole manifest, so ranges on different lines may not overlap
            // either.
            if (!names.insert(c.name).second) {
                error = "line " + std::to_string(n) + ": cell \"" + c.name + "\" repeated";
                return false;
            }
            for (auto& kv : c.kv) kv.second = replaceAll(kv.second, "$", item);
            // Filled in after the replacement, from the finished name: key_{a..c} without a text
            // is labelled key_a, key_b and key_c.
            if (!c.kv.count("text")) c.kv["text"] = c.name;
            out.push_back(c);
        }
    }
    return true;
}

} // namespace sheetpack
