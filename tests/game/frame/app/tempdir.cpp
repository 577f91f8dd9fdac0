/*
 * Creates a uniquely named directory under /tmp, throwing on failure, and deletes it with its
 * contents when the object goes.
 */
#include "tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace apptest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/strivalon-app-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
}

TempDir::~TempDir() {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
}


} // namespace apptest
