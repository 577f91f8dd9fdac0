// OpenGL capability checks of the game.
#pragma once
#include <string>

namespace strivalon {

// False for a Radeon driver older than 2.0.6645 (first "a.b.c" in the version
// text); true for every other renderer and for versions without a triple.
bool driverOk(const std::string& renderer, const std::string& version);
// The same for the current context.
bool driverOk();
bool shadersSupported();
bool npotTexturesSupported();

} // namespace strivalon
