#include "game/frame/app/capabilities.h"

#include <cstddef>

#include <GL/glew.h>

namespace strivalon {

namespace {

std::string glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

// The three numbers of the first "N.N.N" in the text; false without one.
bool firstTriple(const std::string& s, std::string out[3]) {
    auto digit = [&s](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    for (size_t i = 0; i < s.size(); ++i) {
        // a match that starts inside a run of digits would have started at its head
        if (!digit(i) || (i > 0 && digit(i - 1))) continue;
        size_t p = i;
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const size_t b = p;
            while (digit(p)) ++p;
            ok = p > b && (k == 2 || (p < s.size() && s[p] == '.'));
            if (ok) out[k] = s.substr(b, p - b);
            ++p;
        }
        if (ok) return true;
    }
    return false;
}

} // namespace

bool driverOk(const std::string& renderer, const std::string& version) {
    if (renderer.find("Radeon") == std::string::npos) return true;
    std::string m[3];
    if (!firstTriple(version, m)) return true;
    // Numbers too long for a long are far above the limit.
    auto number = [&](int i) { return m[i].size() > 9 ? 999999999L : std::stol(m[i]); };
    const long major = number(0), minor = number(1), build = number(2);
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
