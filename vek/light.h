#pragma once

#include <GL/glew.h>

#include "vek/object.h"
#include "vek/vector.h"

namespace vek {

class Material : public Object {
public:
    ~Material() override = default;
    // glMaterial on the front faces.
    virtual void apply();

    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 60.0f;
};

// One of the eight GL lights, taken from a process-wide table for the
// lifetime of the object. A light made while all eight are taken has id 0
// and does nothing. Main thread only.
class Light : public Object {
public:
    static constexpr int tableSize = 8;

    Light();
    ~Light() override;

    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    void enable();
    void disable();

    // The GL light it is on: its table entry's, or for a packed light
    // the one it was last moved to.
    GLenum getId() const { return id; }
    bool isEnabled() const { return enabled; }

    // A packed light goes, while it is on, to the lowest GL light after the
    // fixed lights and the packed lights on before it in the table: the
    // lights on keep their order, so the same sums in the same order, with
    // far fewer sets of GL lights on (each new set costs the driver new
    // vertex programs).
    // Set while it is off in GL.
    void setPacked(bool packed);
    bool isPacked() const { return packed; }
    // Number of table entries in use.
    static int countInUse();
    // The table's entry i (null when free).
    static Light* entry(int i);

    vector4 position;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;

private:
    // Moves the packed lights that are on to their GL lights, their state
    // (in eye coordinates) carried over.
    static void pack();

    int slot = -1;
    GLenum id = 0;
    bool enabled = false;
    bool packed = false;
    bool lit = false;   // on in GL
};

// Linear fog.
class Fog : public Object {
public:
    ~Fog() override;
    void enable();
    void disable();

    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float start = 0.0f;
    float end = 100.0f;
};

} // namespace vek
