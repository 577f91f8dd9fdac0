// demoscript: compiles the how-to-play script of the attract demo.
//   demoscript SCRIPT OUT
// One command a line, '#' starts a comment:
//   wait N | caption N | window in|out | lever neutral|left|right|up|down
//   button A|B|C|D on|off | controls in|out | pulse | text N | nop
//   move DX DY | resize PX PY | highlight N | limit N | raw COMMAND VALUE
// The output is "KVRWQZLA", 24 zero bytes, {int32 command, int32 value}
// records (little-endian) and the end record {-1, 0}.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool number(const std::string& t, long& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtol(t.c_str(), &end, 0);
    return *end == '\0';
}

// One line to its record; false with a reason when it is not a command.
bool compile(std::istringstream& in, int32_t& cmd, int32_t& val, std::string& why) {
    std::string op, a, b;
    in >> op >> a >> b;
    long x = 0, y = 0;
    const bool hasX = number(a, x), hasY = number(b, y);
    cmd = -2;
    val = 0;
    if (op == "wait" && hasX && x >= 0) cmd = 0, val = int32_t(x);
    else if (op == "caption" && hasX) cmd = 6, val = int32_t(x);
    else if (op == "window" && (a == "in" || a == "out")) cmd = a == "in" ? 7 : 8;
    else if (op == "lever") {
        static const std::map<std::string, int> pos = {{"neutral", 0}, {"left", 1}, {"right", 2}, {"up", 3}, {"down", 4}};
        auto it = pos.find(a);
        if (it != pos.end()) cmd = 9, val = it->second;
    } else if (op == "button" && a.size() == 1 && a[0] >= 'A' && a[0] <= 'D' && (b == "on" || b == "off")) {
        cmd = 9;
        val = 6 + 2 * (a[0] - 'A') + (b == "on" ? 1 : 0);
    } else if (op == "controls" && (a == "in" || a == "out")) cmd = 9, val = a == "in" ? 30 : 31;
    else if (op == "pulse") cmd = 9, val = 32;
    else if (op == "text" && hasX && x >= 0 && x < 13) cmd = 12, val = int32_t(x);
    else if (op == "nop") cmd = 15;
    else if (op == "move" && hasX && hasY && x >= -32768 && x < 32768 && y >= -32768 && y < 32768)
        cmd = 22, val = int32_t(uint32_t(uint16_t(x)) << 16 | uint16_t(y));
    else if (op == "resize" && hasX && hasY && x >= 0 && x < 32768 && y >= 0 && y < 65536)
        cmd = 23, val = int32_t(uint32_t(x) << 16 | uint32_t(y));
    else if (op == "highlight" && hasX) cmd = 24, val = int32_t(x);
    else if (op == "limit" && hasX && x >= 0) cmd = 25, val = int32_t(x);
    else if (op == "raw" && hasX && hasY) cmd = int32_t(x), val = int32_t(y);
    if (cmd == -2) {
        why = "unknown command or bad value";
        return false;
    }
    return true;
}

void put32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += char(uint32_t(v) >> (8 * i));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demoscript SCRIPT OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "demoscript: cannot open %s\n", argv[1]);
        return 1;
    }
    std::string out = "KVRWQZLA" + std::string(24, '\0');
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        std::istringstream again(line);
        int32_t cmd, val;
        std::string why;
        if (!compile(again, cmd, val, why)) {
            std::fprintf(stderr, "demoscript: %s:%d: %s: %s\n", argv[1], n, why.c_str(), line.c_str());
            return 1;
        }
        put32(out, cmd);
        put32(out, val);
    }
    put32(out, -1);
    put32(out, 0);
    const std::string tmp = std::string(argv[2]) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "demoscript: cannot write %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
