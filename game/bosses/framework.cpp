/*
 * Holds the table of per-boss numbers and the frame machine a boss runs on. onUpdate forgets dead
 * parts, advances the counters, lets the escape timer and then the core's life replace the current
 * state, and calls that state last. States are member functions that read the state frame; the end
 * states use the helpers here for set-up, core glow, movement and the final kill. The gauge colour
 * lives outside the boss and is eased from draw to draw.
 */
#include "game/bosses/framework.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "game/enemies/blocks.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/sound/music.h"

namespace strivalon {

namespace {

// clang-format off
const BossNumbers kNumbers[] = {
    // life by level                       timer  prio  ends escape  glow a, b             destroyed  T    D       escape end
    {{1800, 1900, 2000, 2100, 2200},       7200,  9.0f, true,  0.003f,  0.00125f,      430,       300, 1200.0f, 360},
    {{1500, 1600, 1700, 1800, 1900},       7200,  2.0f, false, 0.003f,  0.00125f,      400,       120, -500.0f, 180},
    {{1900, 2400, 3400, 4400, 5000},       10800, 2.0f, false, 0.003f,  0.00125f,      400,       180, 1000.0f, 240},
    {{900, 1050, 1350, 1500, 1800},        10800, 2.0f, false, 0.003f,  0.00125f,      420,       180, 1000.0f, 240},
    {{4200, 4400, 5000, 5200, 5400},       14400, 2.0f, false, 0.0025f, 0.0010416667f, 0,         0,   0.0f,    0},
    {{1800, 1900, 2000, 2100, 2200},       9000,  9.0f, true,  0.003f,  0.00125f,      430,       180, 800.0f,  240},
    {{4200, 4400, 5000, 5200, 5400},       12600, 2.0f, false, 0.0025f, 0.0010416667f, 0,         0,   0.0f,    0},
};
// clang-format on

const vek::vector4 kGaugeRest(1.0f, 1.0f, 1.0f, 0.5f);

} // namespace

const BossNumbers& bossNumbers(BossId id) { return kNumbers[static_cast<int>(id)]; }

// Clamped because it indexes maxLife: a level of 7 reads entry 4, a negative one entry 0.
int32_t bossLevelIndex() {
    IGame* g = getGame();
    const int32_t level = g ? g->getLevel() : 1;
    return std::min(4, std::max(0, level));
}

// Eases first and overrides after, so a hit shows in full red; the blue test comes last and wins
// when both flags are set. One step after red, green and blue are back at 0.05.
void stepGaugeColour(vek::vector4& c, bool damaged, bool invincible) {
    c.x += (kGaugeRest.x - c.x) * 0.05f;
    c.y += (kGaugeRest.y - c.y) * 0.05f;
    c.z += (kGaugeRest.z - c.z) * 0.05f;
    c.w += (kGaugeRest.w - c.w) * 0.05f;
    if (damaged) c = vek::vector4(1.0f, 0.0f, 0.0f, 0.9f);
    if (invincible) c = vek::vector4(0.1f, 0.1f, 1.0f, 0.9f);
}

void drawBossGauge(vek::vector4& colour, float life, float maxLife, bool damaged, bool invincible) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(57, 28), vek::vector2(607, 33));
    if (!drawWarmingUp()) stepGaugeColour(colour, damaged, invincible);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    // 900 of 1800 life gives 56 + 275 = 331. A maximum of 0 skips the division.
    const float right = maxLife > 0.0f ? 56.0f + 550.0f * life / maxLife : 56.0f;
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(58, 29), vek::vector2(right, 32));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

bool isThrownAtCore(GameObject* source) { return isFraction(source) || dynamic_cast<MediumBlock*>(source); }

void setFrontDiffuse(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
}

void stepCoreGlow(vek::vector4& g, bool invincible) {
    const float rg = invincible ? 1.0f : 0.4f;
    g.x += (rg - g.x) * 0.03f;
    g.y += (rg - g.y) * 0.03f;
    g.z += (1.0f - g.z) * 0.03f;
}

// numbers_ is declared before escapeTimer_, so it is bound by the time the timer reads it.
BossBase::BossBase(BossId id, vek::vector4& gaugeColour)
    : numbers_(bossNumbers(id)), escapeTimer_(numbers_.escapeFrames), gaugeColour_(gaugeColour) {}

float BossBase::getMaxLife() const { return numbers_.maxLife[bossLevelIndex()]; }

void BossBase::onUpdate(UpdateMessage* m) {
    Optional::onUpdate(m);
    if (core_ && core_->isDead()) core_ = nullptr;
    clearDeadParts();
    ++stateFrame_;
    countFrame();
    // An escape that begins in this update gives way to a defeat in it.
    const bool escaping = state_ == escape_;
    // Once an end state runs the timer is not asked, so its countdown stands still. The new state
    // is called below with frame 0 in this same update; its f == 1 set-up therefore runs in the
    // next one.
    if (state_ != destroyed_ && !escaping && escapeTimerRunsOut()) {
        stateFrame_ = 0;
        state_ = escape_;
    }
    // A dead core was set to null above and cannot trigger this. With defeatEndsEscape false, an
    // escape begun in an earlier update goes on whatever the core's life.
    if (core_ && core_->getLife() <= 0.0f && state_ != destroyed_ && (numbers_.defeatEndsEscape || !escaping)) {
        stateFrame_ = 0;
        state_ = destroyed_;
    }
    perFrame();
    if (state_) (this->*state_)();
}

void BossBase::onDestroy(DestroyMessage*) {
    if (core_) core_->setLife(0.0f);
}

void BossBase::draw() {
    if (!core_) return;
    IBossCore* rules = getCoreRules();
    drawBossGauge(gaugeColour_, core_->getLife(), getMaxLife(), core_->isDamaged(),
                  rules && rules->isCoreInvincible());
}

// Gathers first and destroys afterwards, so nothing is destroyed while the iterator is still
// walking the objects.
void BossBase::clearField() {
    IThreadSpecificMethod* t = messenger();
    if (!t) return;
    ObjectIterator& it = t->getAllObjects();
    std::vector<GameObject*> doomed;
    while (it.hasNext()) {
        GameObject* o = it.next();
        if (o == core_ || o->isDead()) continue;
        // An enemy is judged by keepsEnemy alone; clearsGround is asked for grounds that are not
        // enemies.
        if (isEnemy(o) ? !keepsEnemy(o) : isGround(o) && clearsGround(o)) doomed.push_back(o);
    }
    it.reset();
    for (GameObject* o : doomed) t->destroy(nullptr, o, 1);
}

void BossBase::beginDestroyed(int32_t invincibleFrames) {
    setPlayersInvincible(invincibleFrames);
    clearField();
    if (IGame* g = getGame()) g->setBossTimeLeft(secondsLeft(escapeTimer_));
    fadeOutMusic(6000);
}

// At f = 200, factors of 0.003 and 0.00125 give red 0.6 and green 0.25. Shines come at frames 10,
// 40, 70 and so on.
void BossBase::destroyedGlow(int32_t f) {
    if (!core_) return;
    if (IBossCore* rules = getCoreRules())
        rules->setCoreGlow(vek::vector4(numbers_.glowA * f, numbers_.glowB * f, 0.0f, 1.0f));
    if (f % 30 == 10) new Shine(core_);
}

void BossBase::beginEscape() {
    setPlayersInvincible(600);
    fadeOutMusic(6000);
    clearField();
    if (IBossCore* rules = getCoreRules()) rules->setCoreInvincible(true);
}

void BossBase::escapeMove(int32_t f, ChildLayer* layer, const vek::vector4& start, const vek::vector4& direction) {
    if (!layer || f <= 60) return;
    // After 60 still frames t runs from 0 to 1 over escapeFrames2. With 300 frames and a distance
    // of 1200, frame 210 gives t = 0.5 and d = 300, a quarter of the way at half time.
    const float t = std::min(1.0f, static_cast<float>(f - 60) / static_cast<float>(numbers_.escapeFrames2));
    const float d = numbers_.escapeDistance * t * t;
    layer->setPosition(vek::vector4(start.x + d * direction.x, start.y + d * direction.y,
                                    start.z + d * direction.z, 1.0f));
}

// start must outlive the call: it is written at frame 1 and read again in the frames after it.
void BossBase::escapeLayer(ChildLayer* layer, vek::vector4& start, const vek::vector4& direction) {
    const int32_t f = getStateFrame();
    if (f == 1) {
        beginEscape();
        if (layer) start = layer->getRelativePosition();
    }
    escapeMove(f, layer, start, direction);
    if (f == numbers_.escapeEnd) {
        killPart(layer);
        killSelf();
    }
}

void BossBase::killSelf() {
    if (IThreadSpecificMethod* t = messenger()) t->kill(nullptr, this);
}

void BossBase::killPart(GameObject* o) {
    if (o)
        if (IThreadSpecificMethod* t = messenger()) t->kill(nullptr, o);
}

void BossBase::destroyPart(GameObject* o, int32_t value) {
    if (o)
        if (IThreadSpecificMethod* t = messenger()) t->destroy(nullptr, o, value);
}

} // namespace strivalon
