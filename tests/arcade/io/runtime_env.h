// A private runtime directory and shared-memory namespace for one test program.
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
    }
    ~PrivateRuntime() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
