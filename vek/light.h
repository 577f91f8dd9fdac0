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

    GLenum getId() const { return id; }
    bool isEnabled() const { return enabled; }
    // Number of table entries in use.
    static int countInUse();

    vector4 position;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;

private:
    GLenum id = 0;
    bool enabled = false;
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
