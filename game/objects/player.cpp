/*
 * Implements the player's ship: its life and charge, its weapons, its reactions to hits and its
 * drawing, gauges included. Each onUpdate first drops lost lock targets, then runs the controller
 * through PlayerBase, and after that moves timers, refills life and charge and updates the laser,
 * light and colours. Locks gathered by lockOn stay in locks_ until fireRays turns each into a ray,
 * while charge builds up levels that releaseCharge spends on a wave. Damage passes through
 * onDamage, which scales it and grants a spell of invincibility after heavy hits. The draw methods
 * read this state and must use the same limits and sizes as the weapons.
 */
#include "game/objects/player.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/resource/resource.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game_interface.h"
#include "game/objects/bloom.h"
#include "game/objects/enemy.h"
#include "game/objects/impact.h"
#include "game/objects/inputcontroler.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/sparks.h"
#include "kgui/font.h"
#include "kgui/text.h"
#include "vek/glstate.h"

namespace strivalon {

namespace {


// Difficulty row: damage factors for enemies, grounds, bullets; refill and charge seconds.
const float* difficulty() {
    static const float normal[5] = {1.1f, 1.1f, 1.1f, 75.0f, 7.0f};
    return currentDifficulty ? currentDifficulty : normal;
}

bool replaying() {
    IGame* g = getGame();
    return g && g->isReplay();
}

float dot3(const vek::vector4& a, const vek::vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back as zero instead of dividing by zero; turnToward and faceToward use that
// to ignore an empty target.
vek::vector4 unit3(const vek::vector4& v) {
    const float l = std::sqrt(dot3(v, v));
    if (l == 0.0f) return vek::vector4(0, 0, 0, 0);
    return vek::vector4(v.x / l, v.y / l, v.z / l, 0);
}

vek::vector4 rotatedZ(const vek::vector4& v, float degrees) {
    vek::matrix44 m;
    m.rotateZ(degrees);
    // The vector goes in with w 0 so that it turns as a direction; its own w is put back
    // afterwards.
    vek::vector4 d = vek::matrix44::transform(m, vek::vector4(v.x, v.y, v.z, 0));
    d.w = v.w;
    return d;
}

// The in-game HUD overlay of the front end, when one exists.
SceneGameSub::PlayPart* hud() { return SceneGameSub::PlayPart::Instance(); }

// c moves the given share of the way to t.
void ease(vek::vector4& c, const vek::vector4& t, float share) {
    c.x += (t.x - c.x) * share;
    c.y += (t.y - c.y) * share;
    c.z += (t.z - c.z) * share;
    c.w += (t.w - c.w) * share;
}

} // namespace

vek::vector4& Player::lastDirection() {
    // One value shared by all players: onDestroy stores the facing here and the constructor reads
    // it, so the next ship starts facing the way the last one did.
    static vek::vector4 d(1, 0, 0, 1);
    return d;
}

Player::Player(int32_t index, const std::string& name, RefPtr<IControler> controler)
    : index_(index), name_(name), model_(vek::vector4(0, 0, 0, 1), 5.0f) {
    IGame* game = getGame();
    if (game) game->addObject(this);
    // Charge needed for a level, by game level and then by player count: level 1 with two players
    // gives 130 * 0.7 = 91. Both indices are clamped to the tables, and without a game level 1 and
    // one player apply.
    static const float perLevel[5] = {80, 130, 180, 230, 280};
    static const float perPlayers[5] = {1.0f, 1.0f, 0.7f, 0.6f, 0.5f};
    const int level = game ? std::clamp(game->getLevel(), 0, 4) : 1;
    const int players = game ? std::clamp(game->getPlayerCount(), 0, 4) : 1;
    chargePerLevel_ = perLevel[level] * perPlayers[players];
    const OperatorSettings& s = OperatorSettingsOrDefaults();
    baseMaxLife_ = 400.0f * (s.course == 0 ? 2.0f : 1.0f);
    // maxLife_ needs a value before setMaxLife, which compares the new maximum with it.
    maxLife_ = baseMaxLife_;
    setMaxLife(baseMaxLife_ * s.lifeInit);
    lifeGain_ = baseMaxLife_ * s.lifeGain;
    // 5.625 degrees is a sixteenth of a quarter turn, so 16 steps turn the ship by 90 degrees.
    // Replays use this step whatever the operator's setting is.
    turnStep = (replaying() || s.inputType == 4) ? 5.625f : s.playerRotateSpeed;
    direction_ = lastDirection();
    setBox(vek::Box(vek::vector4(-7, -7, -7, 1), vek::vector4(7, 7, 7, 1)));
    setSpinSpeed(1.0f);
    setControler(controler);
    // Has to follow setMaxLife, so that the ship starts with the life of its final maximum.
    PlayerBase::setLife(maxLife_);
    light_.constantAttenuation = 1.0f;
    light_.linearAttenuation = 0.02f;
    light_.quadraticAttenuation = 0.0f;
    // The light starts black; onUpdate raises only its blue diffuse part while the laser fires.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(black, black + 4, light_.diffuse);
    std::copy(black, black + 4, light_.specular);
    // Only the local player's ship gets a flash. Its serial is kept rather than a pointer, and
    // getDamageFlash looks it up anew on each call.
    if (game && game->getLocalPlayerIndex() == index_) flashSerial_ = (new DamageFlash(this))->getSerial();
}

DamageFlash* Player::getDamageFlash() const {
    return flashSerial_ ? dynamic_cast<DamageFlash*>(liveBySerial(flashSerial_)) : nullptr;
}

Player::~Player() = default;

bool Player::setMaxLife(float x) {
    // In a replay the maximum is always the base value, whatever is asked for.
    if (replaying()) {
        maxLife_ = baseMaxLife_;
        return false;
    }
    // The maximum stops at 1.6 times the base: with a base of 400, asking for 700 gives 640. The
    // result is false on this path even if the maximum rose. The current life is left alone.
    if (x > 1.6f * baseMaxLife_) {
        maxLife_ = 1.6f * baseMaxLife_;
        return false;
    }
    const bool grew = x > maxLife_;
    maxLife_ = x;
    return grew;
}

// The upper clamp lets onUpdate add its refill on each update without passing the maximum.
void Player::setLife(float v) { PlayerBase::setLife(std::min(v, maxLife_)); }

void Player::setCharge(float x) {
    // At level 3 charging stands still until releaseCharge sets the level back to 0; what is left
    // in charge_ then counts toward the next level.
    if (level_ == 3) return;
    const int before = level_;
    charge_ = x;
    static const char* const sounds[4] = {nullptr, "charge1", "charge2", "charge3"};
    // With 100 per level, 250 from level 0 gives level 2 and a rest of 50. The comparison is
    // strict, so exactly 100 leaves a full bar without a new level. A rest still above one level
    // at level 3 is dropped.
    while (charge_ > chargePerLevel_) {
        if (level_ > 2) {
            charge_ = 0.0f;
            break;
        }
        ++level_;
        charge_ -= chargePerLevel_;
        playSound(sounds[level_]);
    }
    if (level_ != before) glow_ = vek::vector4(2.0f, 0.5f, 2.0f, 1.0f);
}

void Player::setContinueCount(int32_t n) {
    bool increase = false;
    if (n >= 1) {
        const float cap = 1.6f * baseMaxLife_;
        // Compares the capped maximum after n - 1 and after n gains, so the life gauge flashes
        // only if the last gain still counts. It must run before setMaxLife changes maxLife_. With
        // a cap of 640, a maximum of 600 and a gain of 40, n = 1 flashes and n = 2 does not.
        const float a = maxLife_ + static_cast<float>(n - 1) * lifeGain_, b = maxLife_ + static_cast<float>(n) * lifeGain_;
        increase = std::min(a, cap) < std::min(b, cap);
    }
    setMaxLife(maxLife_ + static_cast<float>(n) * lifeGain_);
    setLife(maxLife_);
    // With 130 per level, 390 from level 0 gives level 2 and a full bar of 130; the next refill in
    // onUpdate tips it over to level 3.
    setCharge(3.0f * chargePerLevel_);
    // the HUD blinks the charge indicator, and the life one when it grew
    if (SceneGameSub::PlayPart* h = hud()) {
        h->StartFlash(0);
        if (increase) h->StartFlash(1);
    }
}

void Player::countButton(int n, bool held) {
    // Zero or more means held, and 0 is the first call of a press; below zero means released,
    // starting at -1. The counts stop at 9999 and -9999, so the 16-bit value cannot overflow.
    int16_t& c = buttons_[n];
    if (held) {
        if (c < 0) c = 0;
        else if (c < 9999) ++c;
    } else {
        if (c >= 0) c = -1;
        else if (c >= -9998) --c;
    }
}

bool Player::chord(int a, int b) const {
    // Both buttons must be held, with counts at most 3 apart: 5 and 2 make a chord, 6 and 2 do
    // not.
    return buttons_[a] >= 0 && buttons_[b] >= 0 && std::abs(buttons_[a] - buttons_[b]) < 4;
}

void Player::turnToward(const vek::vector4& target) {
    const vek::vector4 t = unit3(target);
    if (dot3(t, t) == 0.0f) return;
    const vek::vector4 d = unit3(direction_);
    if (std::fabs(t.x - d.x) < 0.01f && std::fabs(t.y - d.y) < 0.01f && std::fabs(t.z - d.z) < 0.01f) return;
    const vek::vector4 t90 = rotatedZ(t, 90.0f);
    // The sign of the dot product with the target turned by 90 degrees tells which way is shorter.
    // Facing (1, 0) with target (0, 1), the turned target is (-1, 0), the product is -1 and the
    // ship turns by +turnStep. A target straight behind gives about 0, where either way is equally
    // long.
    direction_ = rotatedZ(direction_, dot3(direction_, t90) <= 0.0f ? turnStep : -turnStep);
}

void Player::faceToward(const vek::vector4& target) {
    const vek::vector4 t = unit3(target);
    if (dot3(t, t) == 0.0f) return;
    if (std::fabs(t.x - direction_.x) < 0.01f && std::fabs(t.y - direction_.y) < 0.01f &&
        std::fabs(t.z - direction_.z) < 0.01f)
        return;
    // Takes the new facing at once, where turnToward needs a step per call.
    direction_ = vek::vector4(t.x, t.y, t.z, 1.0f);
}

void Player::startLaser() {
    if (laser_) return;
    laser_ = new GLaser(this);
    // The sound is held in laserSound_ so that stopLaser can end it.
    laserSound_ = playSound("se011");
}

void Player::stopLaser() {
    if (!laser_) return;
    laser_->finish();
    laser_ = nullptr;
    laserSound_.reset();   // the last holder lets go: the cue stops
}

void Player::lockOn() {
    if (lockCoolDown_ > 0) return;
    IGame* g = getGame();
    const int players = g && g->getPlayerCount() > 0 ? g->getPlayerCount() : 1;
    // The limit is shared out between the players in whole numbers: 100 locks for one, 33 each for
    // three. draw uses the same division for the points of its ring.
    if (static_cast<int>(locks_.size()) >= 100 / players) return;
    static const float radii[5] = {150, 300, 450, 600, 750};
    GameObject* target = closestEnemy(getThreadSpecificMethod(), getPosition(), radii, 5,
                                      [this](GameObject* o) { return locks_.count(o->getSerial()) > 0; });
    if (!target) return;
    LockOnMarker* marker = TCache<LockOnMarker>::getInstance().create();
    marker->setOwner(this);
    marker->setTarget(target);
    locks_[target->getSerial()] = std::make_pair(target, marker);
    // onUpdate counts this down after the controller has run, so a held button can take one lock
    // per update.
    lockCoolDown_ = 1;
}

void Player::fireRays() {
    vek::vector4 launch(-15.0f * direction_.x, -15.0f * direction_.y, -15.0f * direction_.z, 1.0f);
    const vek::vector4 start(getPosition().x + 20.0f * direction_.x, getPosition().y + 20.0f * direction_.y,
                             getPosition().z + 20.0f * direction_.z, 1.0f);
    vek::matrix44 r1, r2;
    r1.rotateZ(1.5f);
    // A half turn about the facing flips a launch vector to the other side, and each second ray
    // tilts it 1.5 degrees further. The rays leave backward at offsets of 0, 0, -1.5, 1.5, -3 and
    // 3 degrees, and so on.
    rotateAxis(direction_, r2, 180.0f);
    int count = 0;
    for (auto& e : locks_) {
        Ray* ray = new Ray(this, start, launch, e.second.first);
        // The marker now belongs to the ray, so clearing locks_ below does not end the lock
        // display.
        e.second.second->setOwner(ray);
        if (++count % 2 == 0) launch = vek::matrix44::transform(r1, vek::vector4(launch.x, launch.y, launch.z, 0));
        launch = vek::matrix44::transform(r2, vek::vector4(launch.x, launch.y, launch.z, 0));
        launch.w = 1.0f;
    }
    lockCoolDown_ = 5;
    if (!locks_.empty()) playSound("se013");
    locks_.clear();
}

void Player::releaseCharge() {
    if (level_ == 0) return;
    playSound("se012");
    new DirectionalImpact(getPosition(), direction_);
    // the wave: a box in the ship's frame, x along the facing
    static const float reach[4] = {0, 200, 280, 360}, half[4] = {0, 60, 84, 108};
    const vek::vector4 p = getPosition();
    vek::matrix44 m, inv;
    m.translate(p.x, p.y, p.z);
    m.rotateZ(std::atan2(direction_.y, direction_.x) * 57.29578f);
    inv = m;
    // The matrix holds only a rotation and a translation, which is what a rigid inverse requires.
    inv.invertRigid();
    vek::BoxCollisionModel wave;
    wave.set(vek::Box(vek::vector4(0, -half[level_], -half[level_], 1), vek::vector4(reach[level_], half[level_], half[level_], 1)),
             m, inv);
    // The push starts from a point 250 behind the ship, so objects are driven forward and slightly
    // apart.
    const vek::vector2 source(p.x - 250.0f * direction_.x, p.y - 250.0f * direction_.y);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) {
        vek::CollisionDetector detector;
        ObjectIterator& it = t->getObjectsInBox(wave.getBoundingBox());
        while (it.hasNext()) {
            GameObject* o = it.next();
            Solid* solid = toSolid(o);
            if (!solid || o == this) continue;
            const vek::vector4& q = o->getPosition();
            // The bounding box of a turned wave also covers space outside it; objects level with
            // or behind the ship are dropped before the exact collision test.
            if ((q.x - p.x) * direction_.x + (q.y - p.y) * direction_.y + (q.z - p.z) * direction_.z <= 0.0f) continue;
            vek::ICollisionModel* cm = solid->getCollisionModel();
            if (!cm || !detector.detect(&wave, cm)) continue;
            const float dx = q.x - source.x, dy = q.y - source.y, dist = std::sqrt(dx * dx + dy * dy);
            if (dist == 0.0f) continue;
            // The push grows with distance: 300 from the source gives 8.5 + 3 = 11.5. Dividing dx
            // and dy by dist makes k the length of the vector.
            const float k = 8.5f + 0.01f * dist;
            t->accel(this, o, vek::vector4(k * dx / dist, k * dy / dist, 0, 1));
        }
        it.reset();
    }
    level_ = 0;
    lockCoolDown_ = 5;
    if (SceneGameSub::PlayPart* h = hud()) h->EndFlash(0);
}

void Player::sync() {
    PlayerBase::sync();
    // Follows the base call, so the model takes the position that PlayerBase::sync leaves behind.
    model_.set(getPosition(), 5.0f);
}

void Player::onUpdate(UpdateMessage* m) {
    // Targets that are gone leave the table before the controller can release
    // rays at them: their markers went back to the cache with them and are
    // not touched.
    for (auto it = locks_.begin(); it != locks_.end();) {
        if (!liveBySerial(it->first) || !it->second.second) it = locks_.erase(it);
        else ++it;
    }
    PlayerBase::onUpdate(m);   // the controller, then the cube's tumble

    vek::vector4 p = getPosition();
    const vek::vector2 s = projectToScreen(p);
    // A ship off the 640 by 480 screen is moved back by one step per update. Screen y grows
    // downward and world y upward, hence the opposite signs for y.
    if (s.x < 0) p.x += moveStep_;
    else if (s.x > 640) p.x -= moveStep_;
    if (s.y < 0) p.y -= moveStep_;
    else if (s.y > 480) p.y += moveStep_;
    // Takes 3 percent off the height on each update, drawing the ship back to the z = 0 plane:
    // 100, 97, 94.09.
    p.z *= 0.97f;
    setPosition(p);

    // Recent damage drains by 1 in 12 updates, so only hits in quick succession reach the limit in
    // onDamage.
    damageSum_ = std::max(0.0f, damageSum_ - 1.0f / 12.0f);
    ++frame_;
    lockCoolDown_ = std::max(0, lockCoolDown_ - 1);
    invincible_ = std::max(0, invincible_ - 1);

    // The glow stays white until fewer than 20 invincible updates are left, then eases to the
    // operator's colour.
    if (invincible_ < 20) {
        const float* c = OperatorSettingsOrDefaults().playerGlowColor;
        ease(glow_, vek::vector4(c[0], c[1], c[2], c[3]), 0.03f);
    } else {
        glow_ = vek::vector4(1, 1, 1, 1);
    }
    const float* row = difficulty();
    // The row gives the seconds for 100 points at 60 updates a second: 75 adds about 0.022 life
    // and 7 about 0.24 charge per update.
    setLife(getLife() + 100.0f / (row[3] * 60.0f));
    setCharge(charge_ + 100.0f / (row[4] * 60.0f));
    if (laser_) {
        // Set after the countdown above, so the controller still finds it at 1 on the next update
        // and lockOn does nothing while the laser fires.
        lockCoolDown_ = 1;
        laser_->setPosition(getPosition());
        laser_->setDirection(direction_);
        light_.diffuse[2] = std::min(1.0f, light_.diffuse[2] + 0.02f);
        const vek::vector4& q = getPosition();
        light_.position = vek::vector4(q.x + 20.0f * direction_.x, q.y + 20.0f * direction_.y,
                                       q.z + 20.0f * direction_.z, 1.0f);
    } else {
        light_.diffuse[2] = std::max(0.0f, light_.diffuse[2] - 0.01f);
    }
    if (extraLightOn() && light_.diffuse[2] > 0.0f) light_.enable();
    else if (light_.getId() != 0 && light_.isEnabled()) light_.disable();

    ease(gauge_, vek::vector4(1, 1, 1, 0.9f), 0.05f);
    if (invincible_ > 0) gauge_ = vek::vector4(0.1f, 0.1f, 1.0f, 0.9f);

    ease(chargeColor_, getChargeColor(level_), 0.1f);

    BlueBlur& trail = BlueBlur::getInstance();
    trail.setFocus(projectToScreen(getPosition()));
    trail.join(this);
}

void Player::onDamage(DamageMessage* m) {
    // Invincibility is checked here, so onCollide may report damage without asking about it.
    if (replaying() || invincible_ > 0) return;
    float amount = m->amount;
    const float* row = difficulty();
    if (m->from) {
        if (isEnemy(m->from)) {
            amount *= row[0];
            playSound("se015");
        } else if (isGround(m->from)) {
            amount *= row[1];
            playSound("se016");
        } else if (isBullet(m->from)) {
            amount *= row[2];
            playSound("se015");
        }
    }
    m->amount = amount;   // the ship's own factors apply before the life falls
    PlayerBase::onDamage(m);
    damageSum_ += amount;
    // At the normal factor of 1.1, hits of 10 count as 11 each, and the ninth in quick succession
    // brings 120 updates of invincibility.
    if (damageSum_ >= 90.0f) {
        damageSum_ = 0.0f;
        invincible_ = 120;
    }
    gauge_ = vek::vector4(1, 0, 0, 1);
    glow_ = vek::vector4(2.0f, 0.3f, 0.0f, 1.0f);
    // A weaker hit never dims a stronger flash. The steps use the scaled amount: a touch of 1 from
    // an enemy becomes 1.1 at normal difficulty and gives 0.75, not 0.5.
    if (DamageFlash* f = getDamageFlash())
        f->intensity = std::max(f->intensity, amount <= 1.0f ? 0.5f : (amount <= 3.0f ? 0.75f : 1.2f));
}

void Player::onCollide(CollideMessage* m) {
    if (invincible_ <= 0) {
        // The ship is pushed out along the contact normal, but stays put if that would take it off
        // the screen.
        const vek::vector4 pushed = getPosition() + m->normal * m->distance;
        if (isOnScreen(vek::vector2(0, 0), pushed)) setPosition(pushed);
    }
    float amount = 1.0f;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    // A fraction is destroyed by the contact and costs 10 instead of 1.
    if (m->from && isFraction(m->from)) {
        if (t) t->destroy(this, m->from, 0);
        amount = 10.0f;
    }
    if (t) t->damage(m->from, this, amount, nullptr);
}

void Player::onDestroy(DestroyMessage* m) {
    lastDirection() = direction_;
    PlayerBase::onDestroy(m);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(m->from, this);
    for (int i = 0; i < 20; ++i) {
        Explode* e = TCache<Explode>::getInstance().create();
        e->setPosition(getPosition());
        e->setRandomVelocity(1.5f);
    }
    createBigImpact(getPosition());
    // Without this the laser and its looping hold on the sound would outlast the ship's
    // destruction.
    stopLaser();
}

vek::vector4 getChargeColor(int32_t level) {
    static const vek::vector4 colours[4] = {
        vek::vector4(1, 1, 1, 0.2f), vek::vector4(0.2f, 0.2f, 1, 1), vek::vector4(0.4f, 0.1f, 0.6f, 1),
        vek::vector4(1, 0.2f, 0.2f, 1)};
    // Clamped at both ends: -1 gives the colour of level 0, and 4 that of level 3.
    return colours[level < 0 ? 0 : (level > 3 ? 3 : level)];
}

namespace {

// The rotation that turns x onto d (about z, the play plane).
void rotateOnto(const vek::vector4& d) {
    glRotatef(std::atan2(d.y, d.x) * 57.29578f, 0, 0, 1);
}

void screenBox(const vek::vector2& a, const vek::vector2& b, const vek::vector4& c) {
    glColor4f(c.x, c.y, c.z, c.w);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), a, b);
}

} // namespace

void Player::draw() {
    const float* pc = OperatorSettingsOrDefaults().playerColor;
    if (glow_.w > 0.02f) {
        static const float white[4] = {1, 1, 1, 1};
        setEmission(glow_);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, pc);
        PlayerBase::draw();
        // The diffuse colour and the emission are put back so that objects drawn later do not take
        // on the ship's glow.
        glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
        setEmission(vek::vector4(0, 0, 0, 1));
    } else {
        PlayerBase::draw();
    }
    const vek::vector4& p = getPosition();
    IGame* g = getGame();
    const int players = g && g->getPlayerCount() > 0 ? g->getPlayerCount() : 1;

    // the lock ring: one point a possible lock, the locked ones faint
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The extension flag alone is not enough, since glBlendEquation is a pointer that may be null.
    const bool subtract = GLEW_EXT_blend_subtract && glBlendEquation;
    if (subtract) {
        glBlendEquation(GL_FUNC_SUBTRACT);   // bright on the dark field, dark on bright
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    glRotatef(static_cast<float>(frame_) * 4.0f, direction_.x, direction_.y, direction_.z);
    const int n = 100 / players;
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < n; ++i) {
        const float a = 360.0f / static_cast<float>(n) * static_cast<float>(i) * 0.017453292f;
        // The first locks_.size() points are drawn faint, so the bright part of the ring shows how
        // many locks are left.
        glColor4f(0.9f, 0.9f, 1.0f, i < static_cast<int>(locks_.size()) ? 0.2f : 1.0f);
        glVertex3f(20.0f * std::cos(a), 20.0f * std::sin(a), 0.0f);
    }
    glEnd();
    glPopMatrix();
    // The line and the outline below rely on adding, which the subtract equation would reverse.
    if (subtract) glBlendEquation(GL_FUNC_ADD);

    // the direction line
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_LINES);
    glColor4f(1, 1, 1, 1);
    glVertex3f(p.x, p.y, p.z);
    glColor4f(0, 0, 1, 0);
    glVertex3f(p.x + 100 * direction_.x, p.y + 100 * direction_.y, p.z + 100 * direction_.z);
    glEnd();

    // the flare at the nose
    drawBillboard(vek::vector4(p.x + 20 * direction_.x, p.y + 20 * direction_.y, p.z + 20 * direction_.z, 1.0f),
                  "flare.png", vek::vector4(20, 20, 20, 1), static_cast<float>(frame_) * 0.33f);

    // the charge area's outline
    if (level_ > 0) {
        static const float reach[4] = {0, 200, 280, 360}, half[4] = {0, 60, 84, 108};
        const vek::vector4 c = getChargeColor(level_);
        const float frame = g ? static_cast<float>(g->getFrame()) : 0.0f;
        glDisable(GL_DEPTH_TEST);
        glPushMatrix();
        glTranslatef(p.x, p.y, p.z);
        rotateOnto(direction_);
        // The sine moves the opacity between 0.1 and 0.7, once in 144 frames.
        glColor4f(c.x + 0.1f, c.y + 0.1f, c.z + 0.1f, 0.1f + 0.3f * (1.0f + std::sin(frame * 2.5f * 0.017453292f)));
        glBegin(GL_LINE_LOOP);
        glVertex3f(0, -half[level_], 0);
        glVertex3f(reach[level_], -half[level_], 0);
        glVertex3f(reach[level_], half[level_], 0);
        glVertex3f(0, half[level_], 0);
        glEnd();
        glPopMatrix();
        glEnable(GL_DEPTH_TEST);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    if (players == 1) drawGauges();
    else drawNamePlate();
    glEnable(GL_LIGHTING);
}

void Player::drawGauges() {
    // the HUD overlay's fade; without an overlay the gauges show in full
    const float fade = hud() ? hud()->hudAlpha : 1.0f;
    const float life = maxLife_ > 0 ? getLife() / maxLife_ : 0.0f;
    screenBox(vek::vector2(12, 456), vek::vector2(212, 466), vek::vector4(0, 0, 0, 0.5f * fade));
    // The bar ends at 11 + 200 * life: 211 when full, one unit inside the frame, and 111 at half
    // life.
    screenBox(vek::vector2(13, 457), vek::vector2(11 + 200 * life, 465),
              vek::vector4(gauge_.x, gauge_.y, gauge_.z, gauge_.w * fade));
    screenBox(vek::vector2(12, 434), vek::vector2(212, 441), vek::vector4(0, 0, 0, 0.5f * fade));
    // The reached level fills the whole bar and the next level's colour grows over it. At level 3
    // only the full bar is left.
    if (level_ >= 1) {
        const vek::vector4 c = getChargeColor(level_);
        screenBox(vek::vector2(13, 435), vek::vector2(211, 440), vek::vector4(c.x, c.y, c.z, c.w * fade));
    }
    if (level_ < 3) {
        const vek::vector4 c = getChargeColor(level_ + 1);
        screenBox(vek::vector2(13, 435), vek::vector2(11 + 200 * charge_ / chargePerLevel_, 440),
                  vek::vector4(c.x, c.y, c.z, c.w * fade));
    }
    glColor4f(1, 1, 1, 1);
}

void Player::drawNamePlate() {
    const vek::vector2 s = projectToScreen(getPosition());
    const float life = maxLife_ > 0 ? getLife() / maxLife_ : 0.0f;
    {
        // The block ends the saver's lifetime before the bars are drawn through screenBox.
        vek::ScreenMatrixSaver screen(640.0f, 480.0f);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        kgui::drawTextAt(vek::vector2(s.x - 30, s.y + 10), kgui::toWideString(name_));
        glEnable(GL_DEPTH_TEST);
    }
    screenBox(vek::vector2(s.x - 30, s.y + 32), vek::vector2(s.x + 20, s.y + 37), vek::vector4(0, 0, 0, 0.5f));
    // The same layout as drawGauges at a width of 50: full life ends at s.x + 19, inside the
    // frame's s.x + 20.
    screenBox(vek::vector2(s.x - 29, s.y + 33), vek::vector2(s.x - 31 + 50 * life, s.y + 36), gauge_);
    screenBox(vek::vector2(s.x - 30, s.y + 27), vek::vector2(s.x + 20, s.y + 31), vek::vector4(0, 0, 0, 0.5f));
    if (level_ >= 1) screenBox(vek::vector2(s.x - 29, s.y + 28), vek::vector2(s.x + 19, s.y + 30), getChargeColor(level_));
    if (level_ < 3)
        screenBox(vek::vector2(s.x - 29, s.y + 28), vek::vector2(s.x - 31 + 50 * charge_ / chargePerLevel_, s.y + 30),
                  getChargeColor(level_ + 1));
    glColor4f(1, 1, 1, 1);
}

IPlayer* createShip(int32_t index, const std::string& name, const RefPtr<InputStream>& stream) {
    // Called before the ship is made, since each onUpdate of the ship joins this trail.
    BlueBlur::getInstance();
    RefPtr<IControler> c(new InputControler(stream));
    return new Player(index, name, c);
}

} // namespace strivalon
