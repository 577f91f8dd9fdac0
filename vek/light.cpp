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
            slot = i;
            id = GL_LIGHT0 + i;
            break;
        }
}

void Light::setPacked(bool p)
{
    if (lit || slot < 0)
        return;
    packed = p;
}

namespace {
// A GL light's state, as GL keeps it.
struct LightState {
    GLfloat ambient[4], diffuse[4], specular[4], position[4], direction[3];
    GLfloat exponent, cutoff, constant, linear, quadratic;
};

void readLight(GLenum id, LightState& s)
{
    glGetLightfv(id, GL_AMBIENT, s.ambient);
    glGetLightfv(id, GL_DIFFUSE, s.diffuse);
    glGetLightfv(id, GL_SPECULAR, s.specular);
    glGetLightfv(id, GL_POSITION, s.position);
    glGetLightfv(id, GL_SPOT_DIRECTION, s.direction);
    glGetLightfv(id, GL_SPOT_EXPONENT, &s.exponent);
    glGetLightfv(id, GL_SPOT_CUTOFF, &s.cutoff);
    glGetLightfv(id, GL_CONSTANT_ATTENUATION, &s.constant);
    glGetLightfv(id, GL_LINEAR_ATTENUATION, &s.linear);
    glGetLightfv(id, GL_QUADRATIC_ATTENUATION, &s.quadratic);
}

// Under the identity: the eye coordinates read back are kept as they are.
void writeLight(GLenum id, const LightState& s)
{
    glLightfv(id, GL_AMBIENT, s.ambient);
    glLightfv(id, GL_DIFFUSE, s.diffuse);
    glLightfv(id, GL_SPECULAR, s.specular);
    glLightfv(id, GL_POSITION, s.position);
    glLightfv(id, GL_SPOT_DIRECTION, s.direction);
    glLightf(id, GL_SPOT_EXPONENT, s.exponent);
    glLightf(id, GL_SPOT_CUTOFF, s.cutoff);
    glLightf(id, GL_CONSTANT_ATTENUATION, s.constant);
    glLightf(id, GL_LINEAR_ATTENUATION, s.linear);
    glLightf(id, GL_QUADRATIC_ATTENUATION, s.quadratic);
}
} // namespace

void Light::pack()
{
    // Each packed light on takes the GL light after the last fixed light or
    // packed light on before it in the table: never above its own entry, so
    // never on a fixed one's. A fixed light keeps its place while off, so
    // its switching moves nothing.
    GLenum target[tableSize] = {};
    bool moves = false;
    int next = 0;
    for (int i = 0; i < tableSize; ++i) {
        Light* l = lightTable[i];
        if (!l || (l->packed && !l->lit))
            continue;
        if (!l->packed) {
            next = i + 1;
            continue;
        }
        target[i] = GL_LIGHT0 + next++;
        moves = moves || target[i] != l->id;
    }
    if (!moves)
        return;
    LightState state[tableSize];
    for (int i = 0; i < tableSize; ++i)
        if (target[i] && target[i] != lightTable[i]->id)
            readLight(lightTable[i]->id, state[i]);
    for (int i = 0; i < tableSize; ++i)
        if (target[i] && target[i] != lightTable[i]->id)
            glDisable(lightTable[i]->id);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (int i = 0; i < tableSize; ++i) {
        if (!target[i] || target[i] == lightTable[i]->id)
            continue;
        lightTable[i]->id = target[i];
        writeLight(target[i], state[i]);
        glEnable(target[i]);
    }
    glPopMatrix();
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

Light* Light::entry(int i)
{
    return i >= 0 && i < tableSize ? lightTable[i] : nullptr;
}

void Light::enable()
{
    if (id == 0)
        return;
    enabled = true;
    if (!hasGLContext())
        return;
    if (!lit) {
        // Placed among the others first (a packed one on its entry's GL
        // light may move away); its own state follows.
        lit = true;
        id = GL_LIGHT0 + slot;
        pack();
    }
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
    if (!hasGLContext())
        return;
    if (!lit) {
        // Its GL light may carry a packed one.
        for (Light* l : lightTable)
            if (l && l != this && l->lit && l->id == id)
                return;
        glDisable(id);
        return;
    }
    glDisable(id);
    lit = false;
    if (!packed)
        return;
    id = GL_LIGHT0 + slot;
    // The packed ones after it may move down.
    pack();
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
