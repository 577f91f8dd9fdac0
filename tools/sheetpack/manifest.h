// Sheet manifests: one cell a line, "cell NAME WxH key=value ...", or one
// whole-sheet picture, "picture WxH key=value ...", with the shapes drawn on
// it after it, "draw KIND key=value ..." (KIND: gradient, rect, disc, ring,
// poly, line, stars; see picture.h). A NAME may hold one range,
// {a..z} or {0..9} ({01..13} keeps the zeros); "$" in a value stands for the
// range item. Values with blanks are quoted. '#' starts a comment.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace sheetpack {

struct Entry {
    bool picture = false;
    bool draw = false;   // a shape of the picture; name is its kind
    std::string name;
    int width = 0, height = 0;
    std::map<std::string, std::string> kv;
    int line = 0;
    std::string get(const std::string& k, const std::string& def = "") const {
        auto it = kv.find(k);
        return it == kv.end() ? def : it->second;
    }
};

// Parses the manifest text; false with a message naming the line on a fault
// (bad line, cell name of 16 or more characters, repeated name, a shape of
// an unknown kind or not after a picture).
bool parseManifest(const std::string& text, std::vector<Entry>& out, std::string& error);

} // namespace sheetpack
