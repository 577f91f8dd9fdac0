/*
 * Finds game objects by parent chain or by serial, builds the Euler rotation of sprite transforms
 * and serves their named properties. The object lookups give null when nothing fits, so callers
 * must test the result. Property values go through the virtual setters, which by default mark the
 * cached matrix for rebuilding.
 */
#include "game/objects/position.h"

#include <cmath>

#include "game/frame/play/game_interface.h"

namespace strivalon {

GameObject* findSolid(GameObject* o) {
    while (o && !isSolid(o)) o = o->getParent();
    return o;
}

GameObject* findLayer(GameObject* o) {
    while (o && !isLayer(o)) o = o->getParent();
    return o;
}

GameObject* liveBySerial(int32_t serial) {
    IGame* g = getGame();
    if (!g || serial <= 0) return nullptr;
    GameObject* o = g->findObject(static_cast<uint32_t>(serial));
    // What the lookup returns is checked again: an object with another serial, or one already
    // dead, counts as gone.
    return o && o->getSerial() == serial && !o->isDead() ? o : nullptr;
}

float gameRandom() {
    IGame* g = getGame();
    return g ? g->getRandom() : 0.0f;
}

void rotateEuler(vek::matrix44& m, const vek::vector4& degrees) {
    const float x = degrees.x * vek::degToRad, y = degrees.y * vek::degToRad, z = degrees.z * vek::degToRad;
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // With y = 90 and x = z = 0, r[0], r[1], r[2] become 0, 0, -1: the x axis turns to -z.
    vek::matrix44 r;
    r[0] = cz * cy - sz * sx * sy;
    r[1] = sz * cy + cz * sx * sy;
    r[2] = -cx * sy;
    r[4] = -sz * cx;
    r[5] = cz * cx;
    r[6] = sx;
    r[8] = cz * sy + sz * sx * cy;
    r[9] = sz * sy - cz * sx * cy;
    r[10] = cx * cy;
    m = r * m;
}

// A known name returns true even when the value has another type and nothing is set; an unknown
// name returns false without asking the base class.
bool HaveTransform<Object>::call(const std::string& name, const boost::any& value) {
    if (name == "setPosition")
        return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setPosition(v); });
    if (name == "setRotate")
        return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setRotate(v); });
    if (name == "setScale")
        return setExact<vek::vector4>(value, [this](const vek::vector4& v) { setScale(v); });
    if (name == "move") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { move(v); });
    return false;
}

std::string HaveTransform<Object>::dump() {
    std::string s = Object::dump();
    const vek::vector4 &p = getPosition(), &r = getRotate(), &c = getScale();
    appendf(s, "  pos: %.2f, %.2f, %.2f\n", p.x, p.y, p.z);
    appendf(s, "  rot: %.2f, %.2f, %.2f\n", r.x, r.y, r.z);
    appendf(s, "  scl: %.2f, %.2f, %.2f\n", c.x, c.y, c.z);
    return s;
}

} // namespace strivalon
