/*
 * Gives OpenGL front faces a dim bluish ambient, almost no diffuse and no highlight; emission
 * stays as the caller left it.
 */
#include "game/enemies/pieces.h"

#include <GL/gl.h>

namespace strivalon {

void setDarkMaterial() {
    const float ambient[4] = {0.01f, 0.05f, 0.15f, 1.0f}, diffuse[4] = {0.01f, 0.01f, 0.01f, 1.0f};
    const float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
}

} // namespace strivalon
