/*
 * Draws and updates short-lived screen effects around explosions, charged attacks, bosses and a
 * hit player. The impacts share one table of intensities: a new one reads the sum of cubes to
 * choose its own strength, each update writes its faded value back, and the lights of explosions
 * follow the largest entry. Effects add themselves to the game while being constructed, then age
 * by one per update and draw from that age. The draw methods assume the fixed OpenGL pipeline and
 * leave blending function, colour, lighting and depth writes at common values for whatever is
 * drawn next.
 */
#include "game/objects/impact.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "game/frame/app/app.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"
#include "game/objects/bloom.h"
#include "game/objects/enemy.h"
#include "game/objects/sparks.h"
#include "vek/glstate.h"
#include "vek/random.h"

namespace strivalon {

namespace {
// serial -> intensity of every live impact; main thread only.
std::map<int32_t, float>& intensities() {
    // Built on first use, so the table exists whenever the first impact asks for it, whatever the
    // order of static initialisation.
    static std::map<int32_t, float> table;
    return table;
}
// Used here for its address only: draw() compares it with this to find the newest impact, and
// nothing reads through it.
const ImpactBase* lastImpact = nullptr;

// Without settings (headless) "noblur" counts as on: nothing is drawn.
bool noBlur() {
    App* a = getApp();
    IConfig* c = a ? a->getConfig() : nullptr;
    return !c || c->noblur;
}

// Changes the light only when its state differs from the setting, so calling it on each draw costs
// no needless switches.
void switchLight(vek::Light& light) {
    if (extraLightOn()) {
        if (!light.isEnabled()) light.enable();
    } else if (light.isEnabled()) {
        light.disable();
    }
}

void placeLight(vek::Light& light, const vek::vector4& p) {
    // Impacts come and go in any order: packed, their lights on make few sets.
    light.setPacked(true);
    // Ambient and specular are blacked out here once; the diffuse colour is the only part the
    // updates animate.
    light.position = p;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(black, black + 4, light.ambient);
    std::copy(black, black + 4, light.specular);
}

// Called from constructors, where virtual calls on the object reach only the class built so far.
// With no game running the object simply stays unregistered.
void join(GameObject* o) {
    if (IGame* g = getGame()) g->addObject(o);
}

// Whether fragments of alpha 0 leave the picture as it is: blended by their
// alpha (added or over), a texture modulated.
bool clearAddsNothing() {
    // With blending off, a fragment of alpha 0 would still overwrite the pixel, so nothing may be
    // skipped.
    if (!glIsEnabled(GL_BLEND)) return false;
    GLint env = 0, eq = 0, src = 0, dst = 0, srcA = 0, dstA = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    // Modulating keeps a vertex alpha of 0 at 0 whatever the texture holds. The source is then
    // multiplied by 0 and the destination by 1 (GL_ONE, or 1 - 0), which returns the old pixel.
    return env == GL_MODULATE && eq == GL_FUNC_ADD && src == GL_SRC_ALPHA && srcA == GL_SRC_ALPHA &&
           dst == dstA && (dst == GL_ONE || dst == GL_ONE_MINUS_SRC_ALPHA);
}
} // namespace

// ---- ImpactBase

ImpactBase::ImpactBase(const vek::vector4& position) {
    setPosition(position);
    placeLight(light_, position);
    // The entry starts at 0 so that the total read by a derived constructor counts the other
    // impacts only.
    intensities()[getSerial()] = 0.0f;
    join(this);
    lastImpact = this;
}

// Removing the entry ends this impact's share in the total, which dims new impacts, and in the
// maximum, which drives the lights.
ImpactBase::~ImpactBase() { intensities().erase(getSerial()); }

// Runs from the derived constructors once the base is registered. The table holds the full
// brightness only after the first update, so a second impact made before then is not dimmed by
// this one.
void ImpactBase::start(float brightness, uint32_t lifetime, const char* sound, float pushRadius, float pushPower) {
    setBrightness(brightness);   // the entry is 0 while the lifetime is 0
    setLifetime(lifetime);
    playSound(sound);
    // A radius of 0 means no push at all, as the boss explosion asks.
    if (pushRadius > 0.0f) accelInRadius(getThreadSpecificMethod(), getPosition(), pushRadius, pushPower);
}

void ImpactBase::setBrightness(float b) {
    brightness_ = b;
    intensities()[getSerial()] = getFade() * b;
}

float ImpactBase::getFade() {
    // Guards the division while no lifetime is set. With a lifetime of 60, age 15 gives 0.75, and
    // ages past 60 are held at 0.
    if (lifetime_ == 0) return 0.0f;
    return std::fmax(1.0f - static_cast<float>(age_) / static_cast<float>(lifetime_), 0.0f);
}

// Cubing makes faint impacts count for little: an entry of 0.9 adds 0.729, one of 0.5 only 0.125.
// The sum can pass 1, so brightnesses derived as 1 - total can be negative, and the cube keeps
// that sign.
float ImpactBase::getTotalIntensity() {
    float total = 0.0f;
    for (const auto& e : intensities()) total += e.second * e.second * e.second;
    return total;
}

float ImpactBase::getMaxIntensity() {
    // Starting at 0 makes an empty table, or one with only negative entries, give 0.
    float m = 0.0f;
    for (const auto& e : intensities()) m = std::fmax(m, e.second);
    return m;
}

const ImpactBase* ImpactBase::getLastImpact() { return lastImpact; }

void ImpactBase::onUpdate(UpdateMessage* m) {
    HavePosition<IEffect>::onUpdate(m);
    // Taken before ageing, so the first update stores the full brightness in the table, while the
    // light below uses the fade after ageing.
    const float f0 = getFade();
    ++age_;
    // The maximum over all impacts, so a weak explosion's light flares along with a strong one
    // nearby. It is read before this impact's entry is refreshed: a lone impact has c = 0 on its
    // first update and lights up on the second.
    const float c = getMaxIntensity() * getFade();
    light_.diffuse[0] = c;
    light_.diffuse[1] = 0.1f * c;
    // Negative on purpose of the arithmetic: OpenGL does not clamp light colours, so this takes
    // blue away from what the other lights give.
    light_.diffuse[2] = -0.1f * c;
    light_.diffuse[3] = 1.0f;
    // Only switches on; switching off is left to draw().
    if (extraLightOn()) light_.enable();
    intensities()[getSerial()] = f0 * brightness_;
    // A lifetime of 60 ends on update 61, whose stored entry is already 0, so the removal causes
    // no jump in the total. The request comes last, so no member is touched after it.
    if (age_ > lifetime_)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
}

void ImpactBase::draw() {
    // Must come before the early returns: older impacts and the noblur setting skip the zoom, but
    // their lights still follow the setting.
    switchLight(light_);
    if (noBlur() || lastImpact != this) return;
    IGame* g = getGame();
    FrameBuffer* front = g ? g->getFrontBuffer() : nullptr;
    if (!front) return;
    screenPosition_ = projectToScreen(getPosition());
    const float sx = screenPosition_.x, sy = screenPosition_.y;
    // Splits a growth of 10 units between the two sides in proportion to the distance to each
    // edge, which keeps the impact point still. For sx = 160, ax is 7.5 and bx 2.5: a 640 wide
    // quad grown n times gains 2.5n on the left and 7.5n on the right, and x = 160 maps to itself.
    const float ax = (640.0f - sx) / 640.0f * 10.0f, ay = (480.0f - sy) / 480.0f * 10.0f;
    const float bx = 10.0f - ax, by = 10.0f - ay;
    const float alpha = getFade() * brightness_;
    // The cube makes the zoom die away faster than the fade: 0.9 gives 0.729, 0.5 gives 0.125.
    const float a3 = alpha * alpha * alpha;
    front->bind();
    glEnable(GL_TEXTURE_2D);
    vek::vector2 c0, c1;
    captureScreenRect(front, c0, c1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Rings of too faint an alpha (the first's is 0), blended, add nothing.
    const int first = clearAddsNothing() ? firstShownZoomRing(a3) : 0;
    // A first ring of 5 means none is visible, and the draw is skipped altogether.
    if (first < 5) drawZoomRings(c0, c1, vek::vector2(ax, ay), vek::vector2(bx, by), a3, first);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    front->unbind();
    glDisable(GL_TEXTURE_2D);
}

void drawZoomRings(const vek::vector2& c0, const vek::vector2& c1, const vek::vector2& a, const vek::vector2& b,
                   float a3, int first) {
    // The same quads as a screen quad each, one state change and one draw.
    vek::ScreenMatrixSaver screen(640.0f, 480.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    for (int k = first; k < 5; ++k) {
        // Larger rings are fainter. Ring 0 grows 9 times with alpha 0, ring 4 grows 5 times with
        // alpha 0.8 * a3, or about 0.58 for a3 = 0.729.
        const float n = static_cast<float>(9 - k);
        glColor4f(0.5f, 0.46f, 0.43f, 0.2f * static_cast<float>(k) * a3);
        const float x0 = c0.x - n * b.x, y0 = c0.y - n * b.y, x1 = c1.x + n * a.x, y1 = c1.y + n * a.y;
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(x0, y0);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x0, y1);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(x1, y1);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(x1, y0);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

int firstShownZoomRing(float a3) {
    GLint bits = 0;
    for (GLenum channel : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS}) {
        GLint b = 0;
        glGetIntegerv(channel, &b);
        // The channel with the most bits has the finest step, so a ring is dropped only if no
        // channel could show it.
        bits = std::max(bits, b);
    }
    // Ring 0 always has alpha 0, so starting at 1 loses nothing when the step size is unknown.
    if (bits <= 0 || bits > 12) return 1;   // not a fixed-point buffer of ours
    // For 8 bits this is 255. With a3 = 0.005, ring 1 gives 0.255 and fails, ring 2 gives 0.51 and
    // is returned.
    const float steps = static_cast<float>((1 << bits) - 1);
    // An alpha under half a step rounds to 0, and adds under a quarter step
    // (the rings' colour is at most 0.5).
    for (int k = 1; k < 5; ++k)
        if (0.2f * static_cast<float>(k) * a3 * steps >= 0.5f) return k;
    return 5;
}

SmallImpact::SmallImpact(const vek::vector4& p) : ImpactBase(p) {
    // The more intensity is already live, the weaker the newcomer: with one other entry at 0.5 the
    // total is 0.125 and the brightness 0.9 * 0.875 = 0.7875.
    start(0.9f * (1.0f - getTotalIntensity()), 60, "explosion3", 200.0f, 1.0f);
    spawnRedRing(p);
}
MediumImpact::MediumImpact(const vek::vector4& p) : ImpactBase(p) {
    start(1.0f - getTotalIntensity(), 100, "explosion4", 250.0f, 2.0f);
    spawnMediumRedRing(p);
}
BigImpact::BigImpact(const vek::vector4& p) : ImpactBase(p) {
    start(1.0f - getTotalIntensity(), 180, "explosion5", 350.0f, 3.0f);
    spawnMediumRedRing(p);
}
BossDestroyImpact::BossDestroyImpact(const vek::vector4& p) : ImpactBase(p) {
    // A fixed brightness, so other explosions never dim this one.
    start(0.99f, 360, "explosion6", 0.0f, 0.0f);
    spawnLargeRedRing(p);
}

ImpactBase* createSmallImpact(const vek::vector4& p) { return new SmallImpact(p); }
ImpactBase* createMediumImpact(const vek::vector4& p) { return new MediumImpact(p); }
ImpactBase* createBigImpact(const vek::vector4& p) { return new BigImpact(p); }
ImpactBase* createBossDestroyImpact(const vek::vector4& p) { return new BossDestroyImpact(p); }

// ---- DirectionalImpact

DirectionalImpact::DirectionalImpact(const vek::vector4& position, const vek::vector4& direction)
    : direction_(direction) {
    setPosition(position);
    placeLight(light_, position);
    // Read before this object has an entry, so it counts the others only. The entry is then
    // written at full strength at once, without waiting for an update. lastImpact stays as it was,
    // so the newest explosion keeps its zoom.
    intensity_ = 1.0f - ImpactBase::getTotalIntensity();
    intensities()[getSerial()] = intensity_;
    join(this);
}

DirectionalImpact::~DirectionalImpact() { intensities().erase(getSerial()); }

// Requests no removal itself: isDead() turns true once the age passes 60. The light fades with age
// alone, while the table entry also carries the intensity.
void DirectionalImpact::onUpdate(UpdateMessage* m) {
    HavePosition<IEffect>::onUpdate(m);
    ++age_;
    const float f = std::fmax(1.0f - static_cast<float>(age_) / 60.0f, 0.0f);
    light_.diffuse[0] = 0.0f;
    light_.diffuse[1] = 0.1f * f;
    light_.diffuse[2] = 0.8f * f;
    light_.diffuse[3] = 1.0f;
    if (extraLightOn()) light_.enable();
    intensities()[getSerial()] = intensity_ * f;
}

void buildRipple(std::vector<RippleVertex>& grid, const vek::vector2& screen, const vek::vector4& direction,
                 float strength, float su, float sv) {
    grid.clear();
    // World y points up and screen y down, hence the sign.
    vek::vector2 d(direction.x, -direction.y);
    d.normalize();
    for (int j = 0; j < 24; ++j) {
        for (int i = 0; i < 32; ++i) {
            // Dividing by 31 and 23 puts the last column and row exactly on 640 and 480.
            const vek::vector2 p(static_cast<float>(i) * 640.0f / 31.0f, static_cast<float>(j) * 480.0f / 23.0f);
            const vek::vector2 r = p - screen;
            const float dist = r.length();
            // At the impact point itself there is no direction; u stays zero, which makes m and k
            // zero too.
            const vek::vector2 u = dist > 0.0f ? r * (1.0f / dist) : r;
            const float m = std::fmax(d.x * u.x + d.y * u.y, 0.0f);
            // The reach shrinks with the angle off the heading: 700 units straight ahead, 350 at
            // 60 degrees, none to the side or behind. Straight ahead at 350 units, k is 0.5 and
            // the point moves by 5.
            const float k = m > 0.0f ? std::fmax(1.0f - dist / (700.0f * m), 0.0f) : 0.0f;
            const vek::vector2 along = (d + u).normalized();
            RippleVertex v;
            v.u = static_cast<float>(i) * su / 31.0f;
            v.v = sv - static_cast<float>(j) * sv / 23.0f;
            v.color[0] = v.color[1] = v.color[2] = 255;
            // A charge made while the impacts' total is above 1 has a negative
            // strength: no alpha, as a float colour would be clamped.
            const int alpha = static_cast<int>(std::fmin(30.0f * k, 1.0f) * strength * 255.0f);
            // Since 30 * k is capped at 1, the alpha is flat over most of the reach and falls off
            // only where k is below 1/30, the last 23 units or so straight ahead.
            v.color[3] = static_cast<unsigned char>(std::max(alpha, 0));
            v.x = p.x + along.x * 10.0f * k;
            v.y = p.y + along.y * 10.0f * k;
            v.z = 0.0f;
            grid.push_back(v);
        }
    }
}

void rippleQuads(const std::vector<RippleVertex>& grid, std::vector<RippleVertex>& quads, bool dropClear) {
    quads.clear();
    for (int j = 0; j < 23; ++j)
        for (int i = 0; i < 31; ++i) {
            // The grid is stored row by row, 32 points each, so it must come from buildRipple:
            // quad (0, 0) uses points 0, 32, 33 and 1.
            const int corners[4] = {j * 32 + i, (j + 1) * 32 + i, (j + 1) * 32 + i + 1, j * 32 + i + 1};
            // Transparent at every corner, a quad blends to the picture under it.
            bool seen = false;
            for (int c : corners) seen = seen || grid[static_cast<size_t>(c)].color[3] != 0;
            if (!seen && dropClear) continue;
            for (int c : corners) quads.push_back(grid[static_cast<size_t>(c)]);
        }
}

void DirectionalImpact::draw() {
    switchLight(light_);
    if (noBlur()) return;
    IGame* g = getGame();
    FrameBuffer* front = g ? g->getFrontBuffer() : nullptr;
    if (!front) return;
    // Shared by all ripples to reuse their memory; each draw refills both, so drawing must stay on
    // one thread.
    static std::vector<RippleVertex> grid, quads;
    float su = 1.0f, sv = 1.0f;
    if (front->getTextureWidth() > 0 && front->getTextureHeight() > 0 &&
        (front->getTextureWidth() != front->getWidth() || front->getTextureHeight() != front->getHeight())) {
        // The picture may fill only part of its texture: 640 of 1024 texels gives su = 0.625.
        su = static_cast<float>(front->getWidth()) / static_cast<float>(front->getTextureWidth());
        sv = static_cast<float>(front->getHeight()) / static_cast<float>(front->getTextureHeight());
    }
    const float strength = intensity_ * std::fmax(1.0f - static_cast<float>(age_) / 60.0f, 0.0f);
    buildRipple(grid, projectToScreen(getPosition()), direction_, strength, su, sv);
    vek::ScreenMatrixSaver screen(640.0f, 480.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    front->bind();
    glEnable(GL_TEXTURE_2D);
    rippleQuads(grid, quads, clearAddsNothing());
    if (!quads.empty()) {
        // The format fixes the layout of RippleVertex: two floats, four bytes, three floats,
        // without gaps. Reordering its fields would break the drawing.
        glInterleavedArrays(GL_T2F_C4UB_V3F, 0, quads.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    }
    // Drawing with a colour array leaves the current colour undefined, so it is set again.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    front->unbind();
    glDisable(GL_TEXTURE_2D);
}

// ---- Shine

Shine::Shine(GameObject* parent) {
    setParent(parent);
    // Separate statements fix the order in which the random numbers are drawn; as arguments of one
    // call, it would be unspecified.
    const float x = randomFloat();
    const float y = randomFloat();
    direction_ = vek::vector4(2.0f * x - 1.0f, 2.0f * y - 1.0f, 0.0f, 0.0f).normalized();
    // Flattening first and then tilting by a small z keeps the rays mostly across the screen
    // plane.
    direction_.z = randomFloat() * 1.2f - 0.6f;
    direction_.normalize();
    direction_.w = 0.0f;
    join(this);
}

void Shine::onUpdate(UpdateMessage* m) {
    HaveParent<HavePosition<IEffect>>::onUpdate(m);
    alpha_ += 0.005f;
    // Growth stops at 402, after 134 updates, when alpha is 0.67; alpha goes on rising.
    if (length_ < 400.0f) length_ += 3.0f;
}

void Shine::draw() {
    const vek::vector4& p = getPosition();
    const float w = 0.05f * length_;
    // Perpendicular to the ray in the xy plane. As w is a half width, the far end is at most a
    // tenth as wide as the ray is long.
    const vek::vector4 side(-direction_.y * w, direction_.x * w, 0.0f);
    const vek::vector4 tip(p.x + direction_.x * length_, p.y + direction_.y * length_, p.z + direction_.z * length_);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_TRIANGLES);
    glColor4f(1.0f, 1.0f, 1.0f, alpha_);
    glVertex3f(p.x, p.y, p.z);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glVertex3f(tip.x + side.x, tip.y + side.y, tip.z);
    glVertex3f(tip.x - side.x, tip.y - side.y, tip.z);
    glEnd();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
}

// ---- DamageFlash

DamageFlash::DamageFlash(GameObject* target) : target_(target) { join(this); }

void DamageFlash::onUpdate(UpdateMessage* m) {
    HavePosition<IEffect>::onUpdate(m);
    if (!target_ || target_->isDead()) {
        // Cleared so that a draw before the removal cannot reach the dead target.
        target_ = nullptr;
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
        return;
    }
    // A flash of 1 lasts about 25 updates. At zero the object stays alive, so raising the public
    // intensity flashes again.
    if (intensity > 0.0f) intensity -= 0.04f;
}

void DamageFlash::draw() {
    if (intensity <= 0.0f || !target_) return;
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    if (!r) return;
    vek::Ref<vek::Texture> tex;
    try {
        tex = r->getTexture("damage.png");
    } catch (const std::exception&) {
        return;
    }
    const vek::vector2 c = projectToScreen(target_->getPosition());
    glEnable(GL_TEXTURE_2D);
    tex->bind();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, intensity);
    // Twice the screen's size, so it covers the whole picture wherever on screen the target is: at
    // (0, 0) it still reaches 640 and 480.
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), vek::vector2(c.x - 640.0f, c.y - 480.0f),
                   vek::vector2(c.x + 640.0f, c.y + 480.0f));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    tex->unbind();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace strivalon
