#pragma once
// Helpers shared by the attribute mix-ins: named-property values and dump lines.
#include <cstdarg>
#include <string>
#include <typeinfo>

#include <boost/any.hpp>

namespace strivalon {

// Run-time class name of an object as its type information gives it, demangled.
std::string className(const std::type_info& t);

template <class T>
std::string classNameOf(T& object) { return className(typeid(object)); }

// Appends one printf-formatted line (the format carries its own newline).
void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Vector and box properties: the setter runs only when the value holds exactly
// that type; the name counts as recognised either way.
template <class V, class Setter>
bool setExact(const boost::any& value, Setter&& setter) {
    if (const V* v = boost::any_cast<V>(&value)) setter(*v);
    return true;
}

// Float, int32 and pointer properties: a value of another type, or an empty
// one, raises boost::bad_any_cast.
template <class V>
V takeValue(const boost::any& value) { return boost::any_cast<V>(value); }

} // namespace strivalon
