#include "tools/ldtc/ldt_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "arcade/frontend/layout/runtime/ly_file.h"

namespace ldt {

namespace {

constexpr int kMaxSceneNodes = 126;  // the player pool holds 128 items with the root and end marker

// The position in this table is the type number stored in the file, so the order is part of the
// format. parseNodeHeader searches it, and printNode and typeName index it.
const char* const kTypes[10] = {"textured", "untextured", "group", "events", "head",
                                "hidden", "ref", "group7", "refhidden", "rootskip"};
// The index is the track number t used throughout: 1 is the rotation and 2 the scale, and several
// tests depend on those two numbers.
const char* const kTracks[4] = {"translate", "rotate", "scale", "pivot"};

bool hasBody(int type) { return type != 3 && type != 4; }
// For these types writeNode leaves the 20-byte part header out of the stored body length. Types 2
// and 7 have that header too but count it.
bool isPolygon(int type) { return type == 0 || type == 1 || type == 5 || type == 6 || type == 8 || type == 9; }

// ---- text in

struct Line {
    // Counted from 1 in the source text. It is stored because blank and comment lines are dropped,
    // so the index in the list would not serve for error messages.
    int number = 0;
    std::vector<std::string> tok;
};

bool tokenize(const std::string& text, std::vector<Line>& lines, std::string& error)
{
    std::istringstream in(text);
    std::string s;
    int number = 0;
    // A NUL would cut short the c_str() conversions in Parser and the NUL-terminated strings in
    // the compiled file. The line number is one more than the newlines before it.
    if (text.find('\0') != std::string::npos) {
        error = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + text.find('\0'), '\n')) +
                ": NUL character";
        return false;
    }
    while (std::getline(in, s)) {
        ++number;
        Line line;
        line.number = number;
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
            if (c == '#') break;
            // Braces are tokens of their own even without spaces around them: "node group{" gives
            // "node", "group" and "{".
            if (c == '{' || c == '}') { line.tok.push_back(std::string(1, c)); ++i; continue; }
            std::string t;
            if (c == '"') {
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    // A backslash takes the next character as it is, which undoes quote(). There
                    // are no other escapes: \n gives the letter n. As lines are read one by one, a
                    // string cannot run over a line end.
                    if (s[i] == '\\' && i + 1 < s.size()) { t += s[i + 1]; i += 2; continue; }
                    if (s[i] == '"') { closed = true; ++i; break; }
                    t += s[i++];
                }
                if (!closed) {
                    error = "line " + std::to_string(number) + ": unterminated string";
                    return false;
                }
                // The mark keeps a quoted "{" or "}" from being taken for a brace and a quoted
                // word from matching a keyword. unq removes it where a name or value is wanted.
                line.tok.push_back("\"" + t);  // marks a quoted token
                continue;
            }
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '{' && s[i] != '}' && s[i] != '#')
                t += s[i++];
            line.tok.push_back(t);
        }
        if (!line.tok.empty()) lines.push_back(line);
    }
    return true;
}

// Walks the token lines once. at is the next line to take and cur the one in hand; the recursive
// methods share both, so a child that returns has already moved its parent past the child's
// closing brace.
struct Parser {
    std::vector<Line> lines;
    size_t at = 0;
    std::string error;
    // Points into lines, so that vector must not change while run is working.
    const Line* cur = nullptr;

    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(cur ? cur->number : 0) + ": " + why;
        return false;
    }
    static std::string unq(const std::string& t) { return !t.empty() && t[0] == '"' ? t.substr(1) : t; }
    // Token i read by strtol or strtof; the token must be read whole.
    template <class T, class Read>
    bool value(size_t i, T& v, Read read, const char* what)
    {
        if (i >= cur->tok.size()) return fail("missing value");
        const std::string t = unq(cur->tok[i]);
        char* end = nullptr;
        v = read(t.c_str(), &end);
        // end stops at the first character that was not converted, so "12x" is refused although 12
        // was read. v may already have been overwritten when this fails.
        if (t.empty() || *end) return fail(std::string(what) + t);
        return true;
    }
    bool integer(size_t i, int& v)
    {
        // Base 0 lets the prefix choose the base: 0x10 reads as 16, and 010 is octal and reads as
        // 8.
        return value(i, v, [](const char* s, char** e) { return int(std::strtol(s, e, 0)); }, "not a whole number: ");
    }
    bool flt(size_t i, float& v)
    {
        return value(i, v, [](const char* s, char** e) { return std::strtof(s, e); }, "not a number: ");
    }
    // Besides the three names it takes a plain number, which is how interpName prints other
    // values, so these survive printing and parsing.
    bool interp(size_t i, int& v)
    {
        if (i >= cur->tok.size()) return fail("missing interpolation");
        const std::string& t = cur->tok[i];
        if (t == "step") v = 0;
        else if (t == "linear") v = 1;
        else if (t == "curve") v = 2;
        else return integer(i, v);
        return true;
    }
    // A quoted "{" carries its quote mark and does not count.
    bool endsWithBrace() const { return !cur->tok.empty() && cur->tok.back() == "{"; }

    // Optional trailing "key values..." pairs from index i.
    bool options(size_t i, std::map<std::string, std::vector<float>>& opt, const std::set<std::string>& allowed)
    {
        // Starts at the first token after the fixed values. A key takes the numbers after it up to
        // the first token that is not one, so "tin 1 2 tout 3" gives tin two values and tout one.
        // A key given twice appends to its list.
        while (i < cur->tok.size()) {
            const std::string k = cur->tok[i++];
            if (!allowed.count(k)) return fail("unknown option " + k);
            std::vector<float>& vals = opt[k];
            while (i < cur->tok.size()) {
                float v;
                const std::string t = cur->tok[i];
                char* end = nullptr;
                v = std::strtof(t.c_str(), &end);
                if (t.empty() || *end || allowed.count(t)) break;
                vals.push_back(v);
                ++i;
            }
            if (vals.empty()) return fail("option " + k + " without value");
        }
        return true;
    }

    // Accepts three tokens without a name or four with one. A quoted empty name still sets named,
    // which keeps it apart from a node with no name.
    bool parseNodeHeader(Node& n)
    {
        // node TYPE [NAME] {
        if (cur->tok.size() < 3 || !endsWithBrace()) return fail("node TYPE [NAME] {");
        const std::string t = cur->tok[1];
        n.type = -1;
        for (int i = 0; i < 10; ++i)
            if (t == kTypes[i]) n.type = i;
        // A type that is not in the table may be given as a number, so "node 2 {" means the same
        // as "node group {".
        if (n.type < 0 && !integer(1, n.type)) return false;
        if (n.type < 0 || n.type > 9) return fail("unknown node type " + t);
        if (cur->tok.size() == 4) {
            n.named = true;
            n.name = unq(cur->tok[2]);
        } else if (cur->tok.size() != 3) {
            return fail("node TYPE [NAME] {");
        }
        return true;
    }

    // Number of corners that have keys of their own: two for the rect form, four for the quad
    // form.
    int keyed(const Node& n) const { return n.form ? 2 : 4; }

    // Handles one line of a node other than a child or the closing brace. The corner, rect, uvrect
    // and colour statements consult n.form as it stands at that moment, so form has to come before
    // them; printNode writes it in that order.
    bool nodeStatement(Node& n)
    {
        const auto& tk = cur->tok;
        const std::string& k = tk[0];
        std::map<std::string, std::vector<float>> opt;
        if (k == "range") return integer(1, n.first) && integer(2, n.last);
        if (k == "flagbits") {
            int v;
            if (!integer(1, v)) return false;
            // writeNode joins these bits to the flags it works out itself; for nodes with a body,
            // the bits that describe the form and tracks are taken from the fields instead.
            n.extraFlags = uint32_t(v);
            return true;
        }
        if (k == "form") {
            if (tk.size() != 2 || (tk[1] != "rect" && tk[1] != "quad")) return fail("form rect|quad");
            n.form = tk[1] == "rect";
            return true;
        }
        if (k == "nouv") { n.uvTracks = false; return true; }
        if (k == "nocolour") { n.colourTracks = false; return true; }
        if (k == "samecolour") { n.sameColour = true; return true; }
        if (k == "tex") return integer(1, n.tex);
        if (k == "blend") return integer(1, n.blend);
        if (k == "corners") return integer(1, n.corners);
        if (k == "ref") {
            if (tk.size() != 2) return fail("ref NAME");
            n.hasRef = true;
            n.ref = unq(tk[1]);
            return true;
        }
        if (k == "label") {
            if (tk.size() != 3) return fail("label NAME FRAME");
            Label l;
            l.name = unq(tk[1]);
            if (!integer(2, l.value)) return false;
            n.labels.push_back(l);
            return true;
        }
        for (int t = 0; t < 4; ++t) {
            // quat is a second spelling for keys of the rotation track and has no track of its
            // own.
            if (k != kTracks[t] && !(t == 1 && k == "quat")) continue;
            TransformKey key;
            if (!integer(1, key.frame) || !interp(2, key.interp)) return false;
            size_t i = 3;
            if (k == "quat") {
                if (!flt(3, key.x) || !flt(4, key.y) || !flt(5, key.z) || !flt(6, key.w)) return false;
                // The form belongs to the node and not to the key: one quat line marks the whole
                // rotation track, and printNode then prints each of its keys as quat. Do not mix
                // rotate and quat in one node.
                n.rotForm = 3;
                i = 7;
            } else if (t == 1) {
                // A plain rotation gives a single number, kept in z; x, y and w can be added as
                // options.
                key.x = key.y = 0;
                if (!flt(3, key.z)) return false;
                i = 4;
            } else {
                if (!flt(3, key.x) || !flt(4, key.y)) return false;
                // The third value may be left out: it is then 1 for scale, which leaves that axis
                // unchanged, and 0 for translate and pivot.
                key.z = t == 2 ? 1.0f : 0.0f;
                i = 5;
                // A token that starts with a letter begins the options, anything else is the z
                // value: in "translate 0 linear 10 20 tin 1" z stays 0 and tin becomes 1.
                if (i < tk.size() && !std::isalpha(static_cast<unsigned char>(tk[i][0]))) {
                    if (!flt(5, key.z)) return false;
                    i = 6;
                }
            }
            if (!options(i, opt, {"tin", "tout", "w", "x", "y"})) return false;
            // A single number is used here, so if several follow the key, the first one counts.
            if (opt.count("tin")) key.tin = opt["tin"][0];
            if (opt.count("tout")) key.tout = opt["tout"][0];
            if (opt.count("w")) key.w = opt["w"][0];
            if (opt.count("x")) key.x = opt["x"][0];
            if (opt.count("y")) key.y = opt["y"][0];
            n.xf[t].push_back(key);
            return true;
        }
        if (k == "corner") {
            int c;
            if (!integer(1, c)) return false;
            if (c < 0 || c >= keyed(n)) return fail("corner index out of range for this form");
            if (tk.size() < 3) return fail("corner C pos|uv|colour ...");
            if (tk[2] == "pos") {
                PosKey key;
                if (!integer(3, key.frame)) return false;
                int ip;
                if (!interp(4, ip) || !flt(5, key.x) || !flt(6, key.y)) return false;
                // The one interpolation applies to x, y and z alike unless an interp option below
                // sets them one by one.
                key.interp[0] = key.interp[1] = key.interp[2] = ip;
                size_t i = 7;
                if (i < tk.size() && !std::isalpha(static_cast<unsigned char>(tk[i][0]))) {
                    if (!flt(7, key.z)) return false;
                    i = 8;
                }
                if (!options(i, opt, {"tin", "tout", "interp"})) return false;
                for (int j = 0; j < 3; ++j) {
                    // When fewer than three values are given the last one serves for the remaining
                    // axes: "tin 1 2" gives 1, 2, 2.
                    if (opt.count("tin")) key.tin[j] = opt["tin"][std::min<size_t>(j, opt["tin"].size() - 1)];
                    if (opt.count("tout")) key.tout[j] = opt["tout"][std::min<size_t>(j, opt["tout"].size() - 1)];
                    if (opt.count("interp")) {
                        const float v = opt["interp"][std::min<size_t>(j, opt["interp"].size() - 1)];
                        // The value has to fit the byte that the compiler writes. One outside
                        // 0..255, or a NaN, becomes 2, the curve kind.
                        key.interp[j] = v >= 0 && v <= 255 ? int(v) : 2;
                    }
                }
                n.corner[c].pos.push_back(key);
                return true;
            }
            if (tk[2] == "uv") {
                UvKey key;
                if (!integer(3, key.frame) || !flt(4, key.u) || !flt(5, key.v)) return false;
                n.corner[c].uv.push_back(key);
                return true;
            }
            if (tk[2] == "colour") {
                ColourKey key;
                if (!integer(3, key.frame) || !interp(4, key.interp) || !integer(5, key.r) || !integer(6, key.g) ||
                    !integer(7, key.b) || !integer(8, key.a))
                    return false;
                if (!options(9, opt, {"tin", "tout"})) return false;
                if (opt.count("tin")) key.tin = opt["tin"][0];
                if (opt.count("tout")) key.tout = opt["tout"][0];
                n.corner[c].colour.push_back(key);
                return true;
            }
            return fail("corner C pos|uv|colour ...");
        }
        if (k == "rect" || k == "uvrect") {
            float v[4];
            for (int j = 0; j < 4; ++j)
                if (!flt(1 + j, v[j])) return false;
            // Corners run along x first, then y: "rect 10 20 30 40" gives (10, 20), (30, 20), (10,
            // 40) and (30, 40).
            const float xs[4] = {v[0], v[2], v[0], v[2]}, ys[4] = {v[1], v[1], v[3], v[3]};
            for (int c = 0; c < keyed(n); ++c) {
                // The rect form keeps two opposite corners, so its corners 0 and 1 take entries 0
                // and 3, here (10, 20) and (30, 40).
                const int src = n.form ? (c == 0 ? 0 : 3) : c;
                if (k == "rect") {
                    PosKey key;
                    key.x = xs[src];
                    key.y = ys[src];
                    n.corner[c].pos.push_back(key);
                } else {
                    UvKey key;
                    key.u = xs[src];
                    key.v = ys[src];
                    n.corner[c].uv.push_back(key);
                }
            }
            return true;
        }
        if (k == "colour") {
            ColourKey key;
            if (!integer(1, key.frame) || !integer(2, key.r) || !integer(3, key.g) || !integer(4, key.b) ||
                !integer(5, key.a))
                return false;
            if (tk.size() > 6 && !(tk[6] == "interp" && interp(7, key.interp))) return fail("colour F R G B A [interp I]");
            // Gives each keyed corner the same key; use "corner C colour" where they are to
            // differ.
            for (int c = 0; c < keyed(n); ++c) n.corner[c].colour.push_back(key);
            return true;
        }
        if (k == "sprite") {
            SpriteKey key;
            if (!integer(1, key.frame)) return false;
            // Options come as key and value pairs in free order; one left out keeps the default of
            // SpriteKey. hasText is a separate flag, so an empty text differs from none.
            for (size_t i = 2; i < tk.size(); i += 2) {
                if (i + 1 >= tk.size()) return fail("sprite option without value");
                if (tk[i] == "show") { if (!integer(i + 1, key.show)) return false; }
                else if (tk[i] == "tex") { if (!integer(i + 1, key.tex)) return false; }
                else if (tk[i] == "blend") { if (!integer(i + 1, key.blend)) return false; }
                else if (tk[i] == "text") { key.hasText = true; key.text = unq(tk[i + 1]); }
                else return fail("unknown sprite option " + tk[i]);
            }
            n.sprites.push_back(key);
            return true;
        }
        if (k == "event") {
            Event e;
            if (!integer(1, e.frame) || tk.size() < 3) return fail("event FRAME KIND ...");
            const std::string& kind = tk[2];
            // The comma expression adds the event only after its number has been read, and makes
            // the whole condition true.
            if (kind == "start") { e.type = 1; return integer(3, e.a) && (n.events.push_back(e), true); }
            if (kind == "jump") { e.type = 2; e.sub = 0; return integer(3, e.a) && (n.events.push_back(e), true); }
            if (kind == "stop") { e.type = 2; e.sub = 1; n.events.push_back(e); return true; }
            if (kind == "branch") {
                e.type = 3;
                if (!integer(3, e.a) || !integer(4, e.b) || !integer(5, e.c)) return false;
                n.events.push_back(e);
                return true;
            }
            if (kind == "nop") { e.type = 4; n.events.push_back(e); return true; }
            if (kind == "data") {
                e.type = 5;
                const std::string hex = tk.size() > 3 ? tk[3] : "";
                // Two digits make one byte, so "0a1f" gives 0x0A and 0x1F; an odd count would
                // leave half a byte. No digits at all is accepted and gives an empty block.
                if (hex.size() % 2) return fail("data takes hex byte pairs");
                for (size_t i = 0; i < hex.size(); i += 2)
                    e.data.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
                n.events.push_back(e);
                return true;
            }
            return fail("unknown event " + kind);
        }
        return fail("unknown statement " + k);
    }

    // Runs when a node's closing brace is read and fills the tracks that the text left out,
    // because writeTracks refuses an empty one. Nodes without a body are left as they are.
    void defaults(Node& n)
    {
        if (!hasBody(n.type)) return;
        for (int t = 0; t < 4; ++t)
            if (n.xf[t].empty()) {
                TransformKey key;
                // A scale of 0 would make the node vanish, so the default scale is 1 on the three
                // axes.
                if (t == 2) key.x = key.y = key.z = 1.0f;
                n.xf[t].push_back(key);
            }
        // The default texture coordinates span 0..1 in the same corner order as the rect
        // statement; the rect form again takes entries 0 and 3.
        static const float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
        for (int c = 0; c < keyed(n); ++c) {
            if (n.corner[c].pos.empty()) n.corner[c].pos.push_back(PosKey());
            if (n.uvTracks && n.corner[c].uv.empty()) {
                UvKey key;
                const int src = n.form ? (c == 0 ? 0 : 3) : c;
                key.u = us[src];
                key.v = vs[src];
                n.corner[c].uv.push_back(key);
            }
            if (n.colourTracks && n.corner[c].colour.empty()) n.corner[c].colour.push_back(ColourKey());
        }
        // Drops keys on corners that the final form does not have, for instance corner 3 when
        // "form rect" came after it.
        for (int c = keyed(n); c < 4; ++c) n.corner[c] = Corner();
        // Keys may have been given before nouv or nocolour was read, so they are removed here,
        // whatever the order of the lines.
        if (!n.uvTracks)
            for (auto& c : n.corner) c.uv.clear();
        if (!n.colourTracks)
            for (auto& c : n.corner) c.colour.clear();
    }

    // Reads lines up to the matching brace and calls itself for child nodes, so children keep
    // their order in the text. Running out of lines means a brace is missing.
    bool nodeBody(Node& n)
    {
        while (at < lines.size()) {
            cur = &lines[at++];
            if (cur->tok[0] == "}") {
                if (cur->tok.size() != 1) return fail("} stands alone");
                defaults(n);
                return true;
            }
            if (cur->tok[0] == "node") {
                Node child;
                if (!parseNodeHeader(child) || !nodeBody(child)) return false;
                n.children.push_back(std::move(child));
                continue;
            }
            if (!nodeStatement(n)) return false;
        }
        return fail("missing }");
    }

    bool run(Layout& out)
    {
        while (at < lines.size()) {
            cur = &lines[at++];
            const auto& tk = cur->tok;
            if (tk[0] == "ldt") {
                if (tk.size() != 3 || tk[1] != "version") return fail("ldt version N");
                if (!integer(2, out.version)) return false;
            } else if (tk[0] == "texture") {
                if (tk.size() != 2) return fail("texture NAME");
                out.textures.push_back(unq(tk[1]));
            } else if (tk[0] == "scene") {
                if (!endsWithBrace()) return fail("scene ... {");
                Scene sc;
                for (size_t i = 1; i + 1 < tk.size(); i += 2) {
                    // Catches a key directly before the brace: in "scene length {" i is 1 and i +
                    // 2 is past the last token but one, so there is no value to read.
                    if (i + 2 > tk.size() - 1) return fail("scene option without value");
                    int v;
                    if (!integer(i + 1, v)) return false;
                    if (tk[i] == "length") sc.length = v;
                    else if (tk[i] == "number") sc.number = v;
                    else if (tk[i] == "fps") sc.fps = v;
                    else return fail("unknown scene option " + tk[i]);
                }
                // A scene's own lines are just nodes; their statements are consumed in nodeBody,
                // so a "}" seen here closes the scene.
                for (;;) {
                    if (at >= lines.size()) return fail("missing }");
                    cur = &lines[at++];
                    if (cur->tok[0] == "}") break;
                    if (cur->tok[0] != "node") return fail("a scene holds nodes");
                    Node n;
                    if (!parseNodeHeader(n) || !nodeBody(n)) return false;
                    sc.nodes.push_back(std::move(n));
                }
                out.scenes.push_back(std::move(sc));
            } else {
                return fail("unknown statement " + tk[0]);
            }
        }
        return true;
    }
};

// ---- text out

std::string fmt(float v)
{
    // Nine significant digits are enough for strtof to give back the same float; 0.1f prints as
    // 0.100000001.
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", double(v));
    return b;
}

std::string quote(const std::string& s)
{
    // Escapes just the quote and the backslash, the two characters that tokenize would otherwise
    // read as something else.
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o + "\"";
}

const char* interpName(int i)
{
    // Numbers without a name are printed into four buffers used in turn, so such a result stays
    // valid until the fourth later call that needs a buffer. Copy it at once, as the callers do by
    // adding it to a string; the buffers are shared between threads.
    static char b[4][16];
    static int n = 0;
    if (i == 0) return "step";
    if (i == 1) return "linear";
    if (i == 2) return "curve";
    char* s = b[n++ % 4];
    std::snprintf(s, 16, "%d", i);
    return s;
}

// Prints a node in the statements that Parser reads, indented two spaces per level, with children
// last by recursion. The type must be 0..9, as it indexes kTypes without a test. Optional
// statements are left out when they would state the usual value.
void printNode(const Node& n, int depth, std::string& o)
{
    const std::string ind(size_t(depth) * 2, ' ');
    o += ind + "node " + kTypes[n.type] + (n.named ? " " + quote(n.name) : "") + " {\n";
    const std::string in = ind + "  ";
    if (n.first || n.last) o += in + "range " + std::to_string(n.first) + " " + std::to_string(n.last) + "\n";
    if (n.extraFlags) {
        char b[32];
        std::snprintf(b, sizeof b, "0x%X", n.extraFlags);
        o += in + "flagbits " + b + "\n";
    }
    for (const Label& l : n.labels) o += in + "label " + quote(l.name) + " " + std::to_string(l.value) + "\n";
    if (hasBody(n.type)) {
        // Comes before the corner lines because the parser needs the form to know which corner
        // numbers are valid.
        o += in + "form " + (n.form ? "rect" : "quad") + "\n";
        if (!n.uvTracks) o += in + "nouv\n";
        if (!n.colourTracks) o += in + "nocolour\n";
        if (n.sameColour) o += in + "samecolour\n";
        o += in + "tex " + std::to_string(n.tex) + "\n";
        o += in + "blend " + std::to_string(n.blend) + "\n";
        o += in + "corners " + std::to_string(n.corners) + "\n";
        if (n.hasRef) o += in + "ref " + quote(n.ref) + "\n";
        for (int t = 0; t < 4; ++t)
            for (const TransformKey& k : n.xf[t]) {
                std::string s;
                const std::string head = std::to_string(k.frame) + " " + interpName(k.interp);
                // For rotForm 3 the four components are positional. Otherwise z is the angle, and
                // x, y and w follow as options when they differ from 0, 0 and 1, the values the
                // parser assumes.
                if (t == 1 && n.rotForm == 3) {
                    s = "quat " + head + " " + fmt(k.x) + " " + fmt(k.y) + " " + fmt(k.z) + " " + fmt(k.w);
                } else if (t == 1) {
                    s = "rotate " + head + " " + fmt(k.z);
                    if (k.x != 0) s += " x " + fmt(k.x);
                    if (k.y != 0) s += " y " + fmt(k.y);
                    if (k.w != 1) s += " w " + fmt(k.w);
                } else {
                    s = std::string(kTracks[t]) + " " + head + " " + fmt(k.x) + " " + fmt(k.y) + " " + fmt(k.z);
                    if (k.w != 1) s += " w " + fmt(k.w);
                }
                if (k.tin != 0) s += " tin " + fmt(k.tin);
                if (k.tout != 0) s += " tout " + fmt(k.tout);
                o += in + s + "\n";
            }
        const int keyed = n.form ? 2 : 4;
        for (int c = 0; c < keyed; ++c) {
            const std::string cs = in + "corner " + std::to_string(c) + " ";
            for (const PosKey& k : n.corner[c].pos) {
                std::string s = cs + "pos " + std::to_string(k.frame) + " " + interpName(k.interp[0]) + " " +
                                fmt(k.x) + " " + fmt(k.y) + " " + fmt(k.z);
                // The first axis's interpolation already stands in front of the position and is
                // applied to the three axes on reading, so the option is needed only when the axes
                // differ.
                if (k.interp[1] != k.interp[0] || k.interp[2] != k.interp[0])
                    s += " interp " + std::to_string(k.interp[0]) + " " + std::to_string(k.interp[1]) + " " +
                         std::to_string(k.interp[2]);
                if (k.tin[0] || k.tin[1] || k.tin[2]) s += " tin " + fmt(k.tin[0]) + " " + fmt(k.tin[1]) + " " + fmt(k.tin[2]);
                if (k.tout[0] || k.tout[1] || k.tout[2])
                    s += " tout " + fmt(k.tout[0]) + " " + fmt(k.tout[1]) + " " + fmt(k.tout[2]);
                o += s + "\n";
            }
            for (const UvKey& k : n.corner[c].uv)
                o += cs + "uv " + std::to_string(k.frame) + " " + fmt(k.u) + " " + fmt(k.v) + "\n";
            for (const ColourKey& k : n.corner[c].colour) {
                std::string s = cs + "colour " + std::to_string(k.frame) + " " + interpName(k.interp) + " " +
                                std::to_string(k.r) + " " + std::to_string(k.g) + " " + std::to_string(k.b) + " " +
                                std::to_string(k.a);
                if (k.tin != 0) s += " tin " + fmt(k.tin);
                if (k.tout != 0) s += " tout " + fmt(k.tout);
                o += s + "\n";
            }
        }
        for (const SpriteKey& k : n.sprites) {
            o += in + "sprite " + std::to_string(k.frame) + " show " + std::to_string(k.show) + " tex " +
                 std::to_string(k.tex) + " blend " + std::to_string(k.blend);
            if (k.hasText) o += " text " + quote(k.text);
            o += "\n";
        }
    }
    for (const Event& e : n.events) {
        std::string s = in + "event " + std::to_string(e.frame) + " ";
        switch (e.type) {
        case 1: s += "start " + std::to_string(e.a); break;
        case 2: s += e.sub ? "stop" : "jump " + std::to_string(e.a); break;
        case 3: s += "branch " + std::to_string(e.a) + " " + std::to_string(e.b) + " " + std::to_string(e.c); break;
        case 5: {
            s += "data ";
            char b[3];
            for (uint8_t v : e.data) {
                std::snprintf(b, sizeof b, "%02x", v);
                s += b;
            }
            break;
        }
        // Type 4 and unknown types are both printed as nop, which loses whatever else an unknown
        // event held.
        default: s += "nop"; break;
        }
        o += s + "\n";
    }
    for (const Node& c : n.children) printNode(c, depth + 1, o);
    o += ind + "}\n";
}

// ---- bytes out

struct Bytes {
    // A growing buffer that is little-endian on every machine: u16(0x1234) adds 34 and then 12 in
    // hex. The put methods overwrite bytes that must already be there.
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    void u8(uint32_t v) { b.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void f32(float f)
    {
        uint32_t v;
        // Copies the bit pattern unchanged, so NaN and negative zero are kept too.
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void align4() { while (b.size() % 4) u8(0); }
    void put16(size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
    void put32(size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); }
};

// Gives equal strings the same index. Indices follow the order of first use and, since nothing is
// removed, stay good until stringChunk writes the list in that order.
struct StringTable {
    std::vector<std::string> list;
    std::map<std::string, int> index;
    int add(const std::string& s)
    {
        auto it = index.find(s);
        if (it != index.end()) return it->second;
        index[s] = int(list.size());
        list.push_back(s);
        return int(list.size()) - 1;
    }
};

// Writes the file in one pass into out, with placeholders for lengths and offsets not known yet.
// Writing the nodes also collects the names, labels and texts, so the string chunks have to come
// after the nodes. After an error out holds a partial file, which compile does not hand over.
struct Compiler {
    const Layout& layout;
    Bytes out;
    std::string error;
    StringTable names, lstr, estr;
    struct Obj { uint32_t offset; int name; int scene; };
    // Named nodes in writing order; the position here is the object index stored in the node
    // header.
    std::vector<Obj> objects;
    std::vector<std::vector<Label>> labelLists;
    int scene = 0;
    // Counts the nodes of the current scene at all depths; run resets it for each scene.
    int sceneNodes = 0;

    explicit Compiler(const Layout& l) : layout(l) {}

    bool fail(const std::string& why)
    {
        error = why;
        return false;
    }
    // Keys store the frame in 16 signed bits. Events have room for 32 but are held to the same
    // range.
    bool frameOk(int f, const std::string& where)
    {
        if (f < -32768 || f > 32767) return fail(where + ": frame " + std::to_string(f) + " outside -32768..32767");
        return true;
    }

    // Writes the four transform tracks, then position, texture-coordinate and colour keys corner
    // by corner, then the sprite keys. defaults fills missing tracks for parsed text, but a Layout
    // built otherwise may still have empty ones, which fail here.
    bool writeTracks(const Node& n, const std::string& where)
    {
        for (int t = 0; t < 4; ++t) {
            const auto& keys = n.xf[t];
            if (keys.empty()) return fail(where + ": empty transform track");
            const size_t start = out.size();
            out.u16(uint32_t(keys.size()));
            out.u16(0);
            // The length counts the 24-byte header and 28 bytes a key, so two keys give 80.
            out.u32(uint32_t(24 + 28 * keys.size()));
            out.u8(t == 1 ? uint32_t(n.rotForm) : 0);
            out.zeros(15);
            for (const TransformKey& k : keys) {
                if (!frameOk(k.frame, where)) return false;
                out.u16(uint16_t(k.frame));
                out.u8(uint32_t(k.interp));
                out.u8(0);
                out.f32(k.tin);
                out.f32(k.tout);
                out.f32(k.x);
                out.f32(k.y);
                out.f32(k.z);
                out.f32(k.w);
            }
            (void)start;
        }
        const int keyed = n.form ? 2 : 4;
        for (int c = 0; c < keyed; ++c) {
            const Corner& cn = n.corner[c];
            auto header = [&](size_t count, size_t keySize) {
                out.u16(uint32_t(count));
                out.u16(0);
                // The length includes these 8 header bytes: three quad positions of 48 bytes give
                // 8 + 144 = 152.
                out.u32(uint32_t(8 + keySize * count));
            };
            if (cn.pos.empty()) return fail(where + ": corner without position keys");
            header(cn.pos.size(), n.form ? 12 : 48);
            for (const PosKey& k : cn.pos) {
                if (!frameOk(k.frame, where)) return false;
                // A rect key is 12 bytes with whole coordinates and stores neither interpolation
                // nor tangents. A quad key is 48 bytes: 12 bytes of timing for each axis and then
                // three floats.
                if (n.form) {
                    out.u16(uint16_t(k.frame));
                    out.u16(0);
                    for (float v : {k.x, k.y, k.z}) {
                        // Written as a negated range test so that a NaN is refused as well. The
                        // cast below drops the fraction: 12.7 is stored as 12 and -1.5 as -1.
                        if (!(v >= -32768 && v <= 32767)) return fail(where + ": rect corner outside 16 bits");
                        out.u16(uint16_t(int16_t(v)));
                    }
                    out.u16(0);
                } else {
                    for (int j = 0; j < 3; ++j) {
                        out.u16(uint16_t(k.frame));
                        out.u8(uint32_t(k.interp[j]));
                        out.u8(0);
                        out.f32(k.tin[j]);
                        out.f32(k.tout[j]);
                    }
                    out.f32(k.x);
                    out.f32(k.y);
                    out.f32(k.z);
                }
            }
            if (n.uvTracks) {
                if (cn.uv.empty()) return fail(where + ": corner without texture-coordinate keys");
                header(cn.uv.size(), n.form ? 12 : 20);
                for (const UvKey& k : cn.uv) {
                    if (!frameOk(k.frame, where)) return false;
                    out.u16(uint16_t(k.frame));
                    // Pads the key to its size: 2 + 2 + 8 = 12 bytes for a rect and 2 + 10 + 8 =
                    // 20 for a quad.
                    out.zeros(n.form ? 2 : 10);
                    out.f32(k.u);
                    out.f32(k.v);
                }
            }
            if (n.colourTracks) {
                if (cn.colour.empty()) return fail(where + ": corner without colour keys");
                header(cn.colour.size(), n.form ? 8 : 16);
                for (const ColourKey& k : cn.colour) {
                    if (!frameOk(k.frame, where)) return false;
                    out.u16(uint16_t(k.frame));
                    if (!n.form) {
                        out.u8(uint32_t(k.interp));
                        out.u8(0);
                        out.f32(k.tin);
                        out.f32(k.tout);
                    } else {
                        out.u16(0);
                    }
                    // Components are clamped to a byte, not wrapped: 300 becomes 255 and -5
                    // becomes 0.
                    for (int v : {k.r, k.g, k.b, k.a}) out.u8(uint32_t(v < 0 ? 0 : v > 255 ? 255 : v));
                }
            }
        }
        // sprite keys
        const size_t s = out.size();
        // The sprite block is present even when there are no keys and is then just its 12-byte
        // header. Each key adds 24 bytes.
        out.u32(uint32_t(12 + 24 * n.sprites.size()));
        out.u16(uint32_t(n.sprites.size()));
        out.u16(12);
        out.u32(0);
        (void)s;
        for (const SpriteKey& k : n.sprites) {
            if (!frameOk(k.frame, where)) return false;
            out.u32(24);
            out.u16(uint16_t(k.frame));
            out.u16(0);
            out.u16(uint16_t(k.tex));
            out.u8(uint32_t(k.blend) & 7);
            out.u8(0);
            out.u32(0);
            out.u32(uint32_t(k.show));
            // The text is stored as an index into the ESTR strings, with all bits set for none; an
            // empty text gets a real index.
            out.u32(k.hasText ? uint32_t(estr.add(k.text)) : 0xFFFFFFFFu);
        }
        return true;
    }

    // Writes the node and its subtree; its file offset.
    bool writeNode(const Node& n, int depth, uint32_t& offset)
    {
        const std::string where = "scene " + std::to_string(scene) + " node " + (n.named ? "\"" + n.name + "\"" : std::string(kTypes[n.type]));
        // A scene's own nodes are at depth 1 and children one deeper, so a chain of 15 nested
        // nodes passes and the 16th is refused.
        if (depth > 15) return fail(where + ": nested deeper than 15 levels (the player's matrix stack holds 16)");
        // The count rises before the test: node 126 of a scene is still accepted and node 127
        // fails.
        if (++sceneNodes > kMaxSceneNodes) return fail(where + ": scene has more nodes than the player's item pool");
        offset = uint32_t(out.size());
        int object = -1;
        if (n.named) {
            object = int(objects.size());
            // Nodes are registered before their children and scene by scene, so the objects of one
            // scene lie together. The object table depends on this, as it stores just a count for
            // each scene.
            objects.push_back({offset, names.add(n.name), scene});
        }
        int labelIndex = -1;
        if (!n.labels.empty()) {
            labelIndex = int(labelLists.size());
            labelLists.push_back(n.labels);
            for (const Label& l : n.labels) lstr.add(l.name);
        }
        uint32_t flags = ly::kFlagKeep | n.extraFlags;
        if (hasBody(n.type)) {
            // The form and track bits follow from what is really written below; clearing them
            // first keeps extraFlags from contradicting the tracks.
            flags = (flags & ~(ly::kFlagFormMask | ly::kFlagUv | ly::kFlagColour | ly::kFlagSameColour)) |
                    (n.form ? 0x20u : 0u) | (n.uvTracks ? ly::kFlagUv : 0u) | (n.colourTracks ? ly::kFlagColour : 0u) |
                    (n.sameColour ? ly::kFlagSameColour : 0u);
        }
        const size_t h = out.size();
        out.u16(ly::kNodeHeaderSize);
        out.u16(0);  // body length, patched
        out.u32(flags);
        out.u8(uint32_t(n.type));
        out.u8(0);
        // A node without a name has object -1, stored as 0xFFFF.
        out.u16(uint16_t(int16_t(object)));
        out.u32(0xFFFFFFFFu);
        // All bits set means no link. writeChain fills this in when a next sibling follows; the
        // child link below is filled in at the end of this method.
        out.u32(0xFFFFFFFFu);  // sibling, patched
        out.u32(0xFFFFFFFFu);
        out.u32(0xFFFFFFFFu);  // child, patched
        out.u32(0);
        out.u32(0);
        out.u32(uint32_t(n.first));
        out.u32(uint32_t(n.last));
        out.u32(uint32_t(labelIndex));
        const size_t body = out.size();
        size_t partLen = 0;
        if (hasBody(n.type)) {
            if (n.corners < 0 || n.corners > 4) return fail(where + ": corners 0..4");
            partLen = 0x14;
            out.u16(uint32_t(partLen));
            out.u16(uint16_t(n.tex));
            out.u8(uint32_t(n.corners));
            out.u8(0);
            out.u8(uint32_t(n.blend) & 7);
            out.u8(0);
            out.zeros(8);
            // A reference shares the name table with the node names, so a ref to a named node
            // stores the same index as that node's own entry.
            out.u16(n.hasRef ? uint32_t(names.add(n.ref)) : 0xFFFFu);
            out.u16(0);
            if (!writeTracks(n, where)) return false;
        } else if (n.type == 3) {
            out.u16(4);
            out.u16(uint32_t(n.events.size()));
            for (const Event& e : n.events) {
                if (!frameOk(e.frame, where)) return false;
                // The record length includes the 8 bytes of length, type and frame. A data block
                // is rounded up to a multiple of four: 5 bytes take 8 + 8 = 16, with three zeros
                // added below.
                const size_t len = e.type == 1 ? 12 : e.type == 2 ? 16 : e.type == 3 ? 24 : e.type == 5 ? 8 + ((e.data.size() + 3) & ~size_t(3)) : 8;
                out.u16(uint32_t(len));
                out.u16(uint32_t(e.type));
                out.u32(uint32_t(e.frame));
                if (e.type == 1) out.u32(uint32_t(e.a));
                if (e.type == 2) { out.u16(uint32_t(e.sub)); out.u16(0); out.u32(uint32_t(e.a)); }
                if (e.type == 3) { out.u32(0); out.u32(uint32_t(e.a)); out.u32(uint32_t(e.b)); out.u32(uint32_t(e.c)); }
                if (e.type == 5) {
                    for (uint8_t v : e.data) out.u8(v);
                    out.zeros(len - 8 - e.data.size());
                }
            }
        }
        size_t bodyLen = out.size() - body;
        // The stored length leaves out the part header for polygon types and includes it for the
        // others with a body.
        if (isPolygon(n.type)) bodyLen -= partLen;
        if (bodyLen > 0xFFFFFF) return fail(where + ": node body longer than 24 bits");
        // The 24-bit length is split in the header: 0x012345 puts 0x2345 at offset 2 and 0x01 at
        // offset 9.
        out.put16(h + 2, uint32_t(bodyLen & 0xFFFF));
        out.b[h + 9] = uint8_t(bodyLen >> 16);
        uint32_t first = 0;
        // Children follow the body once its length is set, so that length covers this node's own
        // data and not its subtree.
        if (!writeChain(n.children, depth + 1, first)) return false;
        if (!n.children.empty()) out.put32(h + 0x18, first);
        return true;
    }

    // Writes siblings in order, each followed by its whole subtree, and then links the previous
    // header to the new one through its sibling field at 0x10. first receives the offset of the
    // first node and is left alone when the chain is empty.
    bool writeChain(const std::vector<Node>& chain, int depth, uint32_t& first)
    {
        size_t prevHeader = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            uint32_t off;
            if (!writeNode(chain[i], depth, off)) return false;
            if (i == 0) first = off;
            else out.put32(prevHeader + 0x10, off);
            prevHeader = off;
        }
        return true;
    }

    // Writes a count, an array of offsets and the strings with their NULs. The two values 12 and
    // 12 + 4 * count are measured from byte 8 of the chunk, behind tag and length. The array's
    // offsets count from the first string: "ab" and "c" get 0 and 3.
    void stringChunk(uint32_t tag, const StringTable& t)
    {
        const size_t c = out.size();
        out.u32(tag);
        out.u32(0);
        out.u32(uint32_t(t.list.size()));
        out.u32(12);
        out.u32(uint32_t(12 + 4 * t.list.size()));
        uint32_t at = 0;
        for (const std::string& s : t.list) {
            out.u32(at);
            at += uint32_t(s.size() + 1);
        }
        for (const std::string& s : t.list) {
            for (char ch : s) out.u8(uint8_t(ch));
            out.u8(0);
        }
        // The padding comes before the length is filled in and is counted in it, so the next chunk
        // starts on a multiple of four.
        out.align4();
        out.put32(c + 4, uint32_t(out.size() - c));
    }

    // Checks the limits and writes the chunks in file order. The scene chunk must come first
    // because it fills the string and object tables that the later chunks write out.
    bool run()
    {
        if (layout.textures.size() > size_t(ly::kMaxTextures)) return fail("more than 8 textures");
        // A name has to be shorter than its entry, so that at least one zero is left to end it.
        for (const std::string& t : layout.textures)
            if (t.size() >= ly::kTexEntry) return fail("texture name \"" + t + "\" of 64 characters or more");
        if (layout.scenes.size() > 0xFFFF) return fail("too many scenes");
        out.u16(uint32_t(layout.version));
        out.u16(16);
        out.u32(0);  // end, patched
        out.u32(0);
        out.u32(0);
        // SCN with the node records inside
        const size_t scn = out.size();
        out.u32(ly::kTagScn);
        out.u32(0);
        out.u16(uint32_t(layout.scenes.size()));
        out.u16(0);
        const size_t entries = out.size();
        // The scene entries stand before the nodes they point to, so their 16 bytes each are
        // reserved here and filled in after the scene's nodes are written.
        out.zeros(16 * layout.scenes.size());
        for (size_t s = 0; s < layout.scenes.size(); ++s) {
            const Scene& sc = layout.scenes[s];
            scene = int(s);
            sceneNodes = 0;
            // The test for 0 or less comes first and keeps 60 % fps from dividing by zero. 30
            // passes; 25 leaves a remainder of 10 and is refused.
            if (sc.fps <= 0 || sc.fps > 60 || 60 % sc.fps) return fail("scene " + std::to_string(s) + ": fps must divide 60");
            if (sc.length < 0 || sc.length > 32767) return fail("scene " + std::to_string(s) + ": length 0..32767");
            uint32_t first = 0;
            if (!writeChain(sc.nodes, 1, first)) return false;
            const size_t e = entries + 16 * s;
            // An empty scene stores 0, which cannot be a node's offset because the file header is
            // there.
            out.put32(e, sc.nodes.empty() ? 0 : first);
            out.put32(e + 4, uint32_t(sc.number));
            out.put32(e + 8, uint32_t(sc.length));
            out.put16(e + 12, uint32_t(sceneNodes));
            out.b[e + 14] = uint8_t(sc.fps);
        }
        out.put32(scn + 4, uint32_t(out.size() - scn));
        // TEX
        {
            const size_t c = out.size();
            out.u32(ly::kTagTex);
            out.u32(0);
            out.u32(uint32_t(layout.textures.size()));
            for (const std::string& t : layout.textures) {
                for (char ch : t) out.u8(uint8_t(ch));
                out.zeros(ly::kTexEntry - t.size());
            }
            out.put32(c + 4, uint32_t(out.size() - c));
        }
        stringChunk(ly::kTagName, names);
        // OTBL
        {
            const size_t c = out.size();
            const size_t arr = 0x18 + 4 * layout.scenes.size();
            // arr is written as a 16-bit offset and is held to 15 bits, as is the object count,
            // since node headers store the index as a signed 16-bit number.
            if (objects.size() > 0x7FFF || arr > 0x7FFF) return fail("too many named nodes");
            out.u32(ly::kTagOtbl);
            out.u32(0);
            out.u16(0);
            out.u16(uint32_t(arr));
            out.u16(uint32_t(objects.size()));
            out.zeros(6);
            out.u16(uint32_t(layout.scenes.size()));
            out.u16(0);
            for (size_t s = 0; s < layout.scenes.size(); ++s) {
                int count = 0;
                // Adds 1 for each object of scene s. Together with the grouping by scene, the
                // counts are enough to find a scene's run of objects.
                for (const Obj& o : objects) count += o.scene == int(s);
                out.u32(uint32_t(count));
            }
            for (const Obj& o : objects) {
                out.u32(o.offset);
                out.u32(uint32_t(o.name));
            }
            out.put32(c + 4, uint32_t(out.size() - c));
        }
        // LTBL
        {
            const size_t c = out.size();
            out.u32(ly::kTagLtbl);
            out.u32(0);
            out.u32(0);
            out.u16(0x10);
            out.u16(0);
            const size_t arr = out.size();
            out.zeros(4 * labelLists.size());
            for (size_t k = 0; k < labelLists.size(); ++k) {
                // Offsets of the label lists count from the start of this chunk and are filled in
                // as each list begins.
                out.put32(arr + 4 * k, uint32_t(out.size() - c));
                out.u16(uint32_t(labelLists[k].size()));
                out.u16(12);
                out.u16(8);
                out.u16(0);
                for (const Label& l : labelLists[k]) {
                    // writeNode has already added these names, so this looks up the existing
                    // index.
                    out.u32(uint32_t(lstr.add(l.name)));
                    out.u32(0);
                    out.u32(uint32_t(l.value));
                }
            }
            out.put32(c + 4, uint32_t(out.size() - c));
        }
        stringChunk(ly::kTagLstr, lstr);
        stringChunk(ly::kTagEstr, estr);
        out.u32(ly::kTagEnd);
        out.u32(8);
        // Patched last, when the end chunk is in place, so that the header holds the full file
        // length.
        out.put32(4, uint32_t(out.size()));
        return true;
    }
};

// ---- bytes in

struct Decompiler {
    // A reference: the File and the bytes bound to it must outlive this object. Records are read
    // straight from f.data() without bounds tests here, so the File has to be bound successfully
    // first.
    const ly::File& f;
    std::string error;
    std::vector<bool> seen;

    explicit Decompiler(const ly::File& file) : f(file), seen(file.nodes().size(), false) {}

    bool node(int idx, Node& n)
    {
        // Shared by the scenes of one file. It turns a link that leads back to an earlier node
        // into an error; a loop of links would otherwise recurse or repeat without end.
        if (seen[idx]) {
            error = "node at offset " + std::to_string(f.nodes()[idx].offset) + " is linked twice";
            return false;
        }
        seen[idx] = true;
        const ly::Node& s = f.nodes()[idx];
        const uint8_t* d = f.data();
        n.type = s.type;
        const char* nm = f.objectName(s.objectIndex);
        n.named = nm != nullptr;
        n.name = nm ? nm : "";
        n.first = s.first;
        n.last = s.last;
        // Removes the bits that have fields of their own, since writeNode sets them again from
        // those fields.
        n.extraFlags = s.flags & ~(ly::kFlagKeep | ly::kFlagFormMask | ly::kFlagUv | ly::kFlagColour | ly::kFlagSameColour);
        // Without a body those fields are not written back, so the bits stay in extraFlags, just
        // as writeNode passes them through.
        if (!hasBody(s.type)) n.extraFlags = s.flags & ~ly::kFlagKeep;
        n.form = s.form ? 1 : 0;
        n.uvTracks = s.flags & ly::kFlagUv;
        n.colourTracks = s.flags & ly::kFlagColour;
        n.sameColour = s.flags & ly::kFlagSameColour;
        if (s.labelList) {
            const uint8_t* list = d + s.labelList;
            const int count = ly::rds16(list);
            // The entry size and the start of the entries are taken from the list itself, so lists
            // with larger entries than the 12 bytes written by Compiler are also read.
            const uint32_t stride = ly::rd16(list + 2), first = ly::rd16(list + 4);
            for (int i = 0; i < count; ++i) {
                const uint8_t* e = list + first + size_t(stride) * i;
                const char* ln = f.labelName(ly::rds32(e));
                n.labels.push_back({ln ? ln : "", ly::rds32(e + 8)});
            }
        }
        if (s.evaluated) {
            n.tex = s.texIndex;
            n.blend = s.blend;
            n.corners = s.corners;
            const char* ref = f.name(s.refName);
            n.hasRef = ref != nullptr;
            n.ref = ref ? ref : "";
            // Forms other than 3 are folded into 0, because the text has just two spellings,
            // rotate and quat.
            n.rotForm = s.rotForm == 3 ? 3 : 0;
            for (int t = 0; t < 4; ++t)
                for (uint32_t k = 0; k < s.xf[t].count; ++k) {
                    const uint8_t* p = d + s.xf[t].keys + 28 * k;
                    TransformKey key;
                    key.frame = ly::rds16(p);
                    key.interp = p[2];
                    key.tin = ly::rdf(p + 4);
                    key.tout = ly::rdf(p + 8);
                    key.x = ly::rdf(p + 12);
                    key.y = ly::rdf(p + 16);
                    key.z = ly::rdf(p + 20);
                    key.w = ly::rdf(p + 24);
                    n.xf[t].push_back(key);
                }
            for (int c = 0; c < s.keyed; ++c) {
                for (uint32_t k = 0; k < s.pos[c].count; ++k) {
                    PosKey key;
                    // The rect form stores whole numbers and no timing beyond the frame, so
                    // interpolation and tangents keep the defaults of PosKey.
                    if (s.form) {
                        const uint8_t* p = d + s.pos[c].keys + 12 * k;
                        key.frame = ly::rds16(p);
                        key.x = ly::rds16(p + 4);
                        key.y = ly::rds16(p + 6);
                        key.z = ly::rds16(p + 8);
                    } else {
                        const uint8_t* p = d + s.pos[c].keys + 48 * k;
                        key.frame = ly::rds16(p);
                        for (int j = 0; j < 3; ++j) {
                            // The three axes have 12-byte timing records one after another, at 0,
                            // 12 and 24, and the coordinates follow at 0x24. The frame is taken
                            // from the first record, as the compiler writes the same one into all
                            // three.
                            key.interp[j] = p[12 * j + 2];
                            key.tin[j] = ly::rdf(p + 12 * j + 4);
                            key.tout[j] = ly::rdf(p + 12 * j + 8);
                        }
                        key.x = ly::rdf(p + 0x24);
                        key.y = ly::rdf(p + 0x28);
                        key.z = ly::rdf(p + 0x2C);
                    }
                    n.corner[c].pos.push_back(key);
                }
                if (n.uvTracks)
                    for (uint32_t k = 0; k < s.uv[c].count; ++k) {
                        // at is where the values start in a key: after 4 bytes in the rect form,
                        // and after 12 in the quad form.
                        const uint32_t size = s.form ? 12 : 20, at = s.form ? 4 : 12;
                        const uint8_t* p = d + s.uv[c].keys + size * k;
                        n.corner[c].uv.push_back({ly::rds16(p), ly::rdf(p + at), ly::rdf(p + at + 4)});
                    }
                if (n.colourTracks)
                    for (uint32_t k = 0; k < s.col[c].count; ++k) {
                        const uint32_t size = s.form ? 8 : 16, at = s.form ? 4 : 12;
                        const uint8_t* p = d + s.col[c].keys + size * k;
                        ColourKey key;
                        key.frame = ly::rds16(p);
                        if (!s.form) {
                            key.interp = p[2];
                            key.tin = ly::rdf(p + 4);
                            key.tout = ly::rdf(p + 8);
                        }
                        key.r = p[at], key.g = p[at + 1], key.b = p[at + 2], key.a = p[at + 3];
                        n.corner[c].colour.push_back(key);
                    }
            }
            for (uint32_t k = 0; k < s.spriteCount; ++k) {
                // Steps by the stride found in the file, not by a fixed 24 bytes; the frame is at
                // offset 4 because each record begins with its length.
                const uint8_t* p = d + s.sprite + size_t(s.spriteStride) * k;
                SpriteKey key;
                key.frame = ly::rds16(p + 4);
                key.tex = ly::rds16(p + 8);
                key.blend = p[10] & 7;
                key.show = int(ly::rd32(p + 0x10));
                const char* text = f.text(ly::rds32(p + 0x14));
                key.hasText = text != nullptr;
                key.text = text ? text : "";
                n.sprites.push_back(key);
            }
        } else if (hasBody(s.type)) {
            // a group without a body: keep it empty
            n.corners = 0;
        }
        if (s.type == ly::kNodeEvents) {
            uint32_t e = s.events;
            for (uint32_t k = 0; k < s.eventCount; ++k) {
                const uint8_t* p = d + e;
                // Records vary in size, so this length is what leads to the next one. A data event
                // takes the bytes up to the record's end, padding included: 5 bytes written by
                // Compiler come back as 8, the last three zero.
                const uint32_t len = ly::rd16(p);
                Event ev;
                ev.type = ly::rd16(p + 2);
                ev.frame = ly::rds32(p + 4);
                if (ev.type == 1) ev.a = ly::rds32(p + 8);
                else if (ev.type == 2) { ev.sub = ly::rd16(p + 8) ? 1 : 0; ev.a = ly::rds32(p + 12); }
                else if (ev.type == 3) { ev.a = ly::rds32(p + 12); ev.b = ly::rds32(p + 16); ev.c = ly::rds32(p + 20); }
                else if (ev.type == 5) ev.data.assign(p + 8, p + len);
                else ev.type = 4;
                n.events.push_back(ev);
                e += len;
            }
        }
        // Follows the sibling links from the first child until a negative index. Each child goes
        // through node, so one that was met before stops the walk with an error.
        for (int c = s.child; c >= 0; c = f.nodes()[c].sibling) {
            Node child;
            if (!node(c, child)) return false;
            n.children.push_back(std::move(child));
        }
        return true;
    }
};

}  // namespace

const char* typeName(int type) { return type >= 0 && type < 10 ? kTypes[type] : "?"; }

// out is cleared before anything is read, so after a failure it holds just the part read so far
// and must not be used.
bool parseText(const std::string& text, Layout& out, std::string& error)
{
    Parser p;
    out = Layout();
    if (!tokenize(text, p.lines, error)) return false;
    if (!p.run(out)) {
        error = p.error;
        return false;
    }
    return true;
}

std::string printText(const Layout& layout)
{
    std::string o = "ldt version " + std::to_string(layout.version) + "\n";
    for (const std::string& t : layout.textures) o += "texture " + quote(t) + "\n";
    for (const Scene& s : layout.scenes) {
        o += "scene length " + std::to_string(s.length) + " number " + std::to_string(s.number) + " fps " +
             std::to_string(s.fps) + " {\n";
        for (const Node& n : s.nodes) printNode(n, 1, o);
        o += "}\n";
    }
    return o;
}

// out is replaced only on success; after a failure it keeps its old contents and error tells where
// the layout broke a rule.
bool compile(const Layout& layout, std::vector<uint8_t>& out, std::string& error)
{
    Compiler c(layout);
    if (!c.run()) {
        error = c.error;
        return false;
    }
    out = std::move(c.out.b);
    return true;
}

bool decompile(const std::vector<uint8_t>& bytes, Layout& out, std::string& error)
{
    ly::File f;
    if (!f.bind(bytes.data(), bytes.size(), error)) return false;
    out = Layout();
    out.version = f.version();
    for (int i = 0; i < f.textureCount(); ++i) out.textures.push_back(f.textureName(i));
    // One object serves the scenes together, so a node reached from two scenes is also reported as
    // linked twice.
    Decompiler d(f);
    for (const ly::Scene& s : f.scenes()) {
        Scene sc;
        sc.length = s.length;
        sc.number = s.number;
        sc.fps = s.fps;
        // A scene's top nodes form a sibling chain like any node's children; a negative firstNode
        // means an empty scene, and the loop is skipped.
        for (int n = s.firstNode; n >= 0; n = f.nodes()[n].sibling) {
            Node node;
            if (!d.node(n, node)) {
                error = d.error;
                return false;
            }
            sc.nodes.push_back(std::move(node));
        }
        out.scenes.push_back(std::move(sc));
    }
    return true;
}

}  // namespace ldt
