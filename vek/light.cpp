#include "vek/light.h"

#include "vek/glstate.h"

namespace vek {

namespace {
Light* lightTable[Light::tableSize] = {};
}

void Material::apply()
{
    if (!hasGLContext())
        return;
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

Light::Light()
{
    for (int i = 0; i < tableSize; ++i)
        if (!lightTable[i]) {
            lightTable[i] = this;
            id = GL_LIGHT0 + i;
            break;
        }
}

Light::~Light()
{
    disable();
    for (Light*& entry : lightTable)
        if (entry == this)
            entry = nullptr;
}

int Light::countInUse()
{
    int n = 0;
    for (Light* entry : lightTable)
        if (entry)
            ++n;
    return n;
}

void Light::enable()
{
    if (id == 0)
        return;
    enabled = true;
    if (!hasGLContext())
        return;
    const float pos[4] = {position.x, position.y, position.z, position.w};
    glEnable(id);
    glLightfv(id, GL_POSITION, pos);
    glLightfv(id, GL_AMBIENT, ambient);
    glLightfv(id, GL_DIFFUSE, diffuse);
    glLightfv(id, GL_SPECULAR, specular);
    glLightf(id, GL_CONSTANT_ATTENUATION, constantAttenuation);
    glLightf(id, GL_LINEAR_ATTENUATION, linearAttenuation);
    glLightf(id, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
}

void Light::disable()
{
    if (id == 0)
        return;
    enabled = false;
    if (hasGLContext())
        glDisable(id);
}

Fog::~Fog()
{
    disable();
}

void Fog::enable()
{
    if (!hasGLContext())
        return;
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogfv(GL_FOG_COLOR, color);
}

void Fog::disable()
{
    if (hasGLContext())
        glDisable(GL_FOG);
}

} // namespace vek
