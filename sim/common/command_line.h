// Command lines of the simulators: --help, option values, numbers; anything
// unknown is refused with the usage.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simcli {

// The usage text: on standard output and exit 0 when asked for (--help), else
// on standard error and exit 2.
[[noreturn]] inline void usage(const char* text, bool asked) {
    std::fputs(text, asked ? stdout : stderr);
    std::exit(asked ? 0 : 2);
}

inline bool isHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

// The value of option argv[i] (i moves on to it); the usage when it is missing.
inline const char* value(int argc, char** argv, int& i, const char* text) {
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", argv[0], argv[i]);
        usage(text, false);
    }
    return argv[++i];
}

// A whole number (decimal, or hex with 0x) within [lo, hi]; the usage otherwise.
inline long number(int argc, char** argv, int& i, const char* text, long lo, long hi) {
    const char* option = argv[i];
    const char* v = value(argc, argv, i, text);
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 0);
    if (errno != 0 || end == v || *end != 0 || n < lo || n > hi) {
        std::fprintf(stderr, "%s: bad value '%s' for %s\n", argv[0], v, option);
        usage(text, false);
    }
    return n;
}

// An argument that is no option of the program.
[[noreturn]] inline void unknown(char** argv, int i, const char* text) {
    std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0], argv[i]);
    usage(text, false);
}

}  // namespace simcli
