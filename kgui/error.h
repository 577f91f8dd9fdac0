/*
 * Exception types of the toolkit, which a handler for std::runtime_error or std::exception also
 * catches.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace kgui {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

class InitializeError : public Error {
public:
    explicit InitializeError(const std::string& what) : Error(what) {}
};

} // namespace kgui
