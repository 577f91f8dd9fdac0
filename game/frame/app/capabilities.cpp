#include "game/frame/app/capabilities.h"

#include <regex>

#include <GL/glew.h>

namespace strivalon {

namespace {

std::string glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

} // namespace

bool driverOk(const std::string& renderer, const std::string& version) {
    if (renderer.find("Radeon") == std::string::npos) return true;
    static const std::regex triple("(\\d+)\\.(\\d+)\\.(\\d+)");
    std::smatch m;
    if (!std::regex_search(version, m, triple)) return true;
    // Numbers too long for a long are far above the limit.
    auto number = [&](int i) {
        const std::string s = m[i].str();
        return s.size() > 9 ? 999999999L : std::stol(s);
    };
    const long major = number(1), minor = number(2), build = number(3);
    if (major < 2) return false;
    if (major == 2 && minor == 0 && build < 6645) return false;
    return true;
}

bool driverOk() { return driverOk(glString(GL_RENDERER), glString(GL_VERSION)); }

bool shadersSupported() {
    return driverOk() && GLEW_ARB_shading_language_100 && GLEW_ARB_shader_objects &&
           GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader && GLEW_EXT_framebuffer_object;
}

bool npotTexturesSupported() { return driverOk() && GLEW_ARB_texture_non_power_of_two; }

} // namespace strivalon
