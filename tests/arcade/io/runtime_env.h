// A private runtime directory, data directory (the registry store) and
// shared-memory namespace for one test program.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

struct PrivateRuntime {
    std::string dir;
    PrivateRuntime() {
        char tmpl[] = "/tmp/cabtest-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
        setenv("STRIVALON_IPC_NS", ("t" + std::to_string(getpid())).c_str(), 1);
        setenv("STRIVALON_DATA_DIR", (dir + "/data").c_str(), 1);
    }
    ~PrivateRuntime() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
