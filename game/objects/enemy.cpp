/*
 * Runs enemies and ground pieces from joining the game to breaking up, and offers helpers that act
 * on players or on many objects. Each sync ends by refreshing the collision model, and a destroy
 * message turns the box's volume into numbers of fractions and explosions. Enemy and Ground hang
 * under the layer, child parts under the parent given to joinParent, and Ground also follows
 * scrollStep at each update. Pushes, damage and destruction go out through the messenger.
 */
#include "game/objects/enemy.h"

#include <GL/glew.h>

#include <cmath>
#include <exception>

#include "game/frame/app/app.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/frame/resource/resource.h"
#include "game/objects/layer.h"
#include "game/objects/spawn.h"
#include "vek/glstate.h"

namespace strivalon {

namespace {
const float fractionFactors[5] = {10.0f, 18.0f, 30.0f, 48.0f, 90.0f};
const float playerLevelFactors[5] = {80.0f, 130.0f, 180.0f, 230.0f, 280.0f};

// Keeps the index inside the five-entry tables: level 7 reads entry 4, a negative level or no game
// entry 0.
int32_t levelIndex() {
    IGame* g = getGame();
    const int32_t l = g ? g->getLevel() : 0;
    return l < 0 ? 0 : l > 4 ? 4 : l;
}

void join(GameObject* o) {
    if (IGame* g = getGame()) g->addObject(o);
}

void killSelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->kill(nullptr, o);
}

// A parent that is not a Solid leaves the part in the group it already has.
void joinParentGroup(GameObject* parent, Solid* part) {
    if (Solid* s = toSolid(parent)) part->setGroup(s->getGroup());
}
} // namespace

float getFractionFactor() { return fractionFactors[levelIndex()]; }
float getPlayerLevelFactor() { return playerLevelFactors[levelIndex()]; }

// Maps 0..1 onto 0..1 with a slow start and end: 0.25 gives about 0.15, 0.5 gives 0.5. Past 1 it
// turns back, reaching 0 again at 2.
float cosineEase(float t) { return 1.0f - (std::cos(t * 180.0f * vek::degToRad) + 1.0f) * 0.5f; }

// ---- BasicEnemy

BasicEnemy::BasicEnemy() { join(this); }

void BasicEnemy::sync() {
    BasicEnemyBase::sync();
    // Comes after the base's sync, so the model takes the matrix and box as that step left them.
    updateCollision();
}

// Tests the centre of the box, where HaveBoxBound tests the position; the two differ when the box
// is not centred on the object's origin.
void BasicEnemy::checkBound() {
    if (!getBound().isInside(getCenter())) killSelf(this);
}

void BasicEnemy::onDamage(DamageMessage* m) {
    BasicEnemyBase::onDamage(m);
    // The finishing hit makes no sound here.
    if (getLife() > 0.0f) playSound("se017");
}

void BasicEnemy::onDestroy(DestroyMessage* m) {
    BasicEnemyBase::onDestroy(m);
    if (IPlayer* p = asPlayer(m->from)) p->setCharge(p->getCharge() + credit_);
    // Only value 0 leaves fractions; destroyAllEnemies sends 1, so a mass removal shows explosions
    // alone.
    if (m->value == 0) spawnFractions(getFractionCount(), getBox(), getMatrix());
    spawnExplodes(getExplodeCount(), getBox(), getMatrix());
}

// The level's factor is the number of fractions per 37.5-unit cube. A box of side 75 holds 8 such
// cubes, giving 80 at level 0 and 720 at level 4. The result is rounded down, so a tiny box may
// give none.
int32_t BasicEnemy::getFractionCount() {
    const float cubes = getVolume() / (37.5f * 37.5f * 37.5f);
    return static_cast<int32_t>(getFractionFactor() * cubes);
}

// About one explosion per 8000 units of volume: a box of side 75 gives 52, one under that volume
// gives 0.
int32_t BasicEnemy::getExplodeCount() { return static_cast<int32_t>(getVolume() * 0.000125f); }

Enemy::Enemy() { setParent(findLayer(getGlobals())); }

void ChildEnemy::joinParent(GameObject* parent, ChildEnemy* part) {
    part->setParent(parent);
    joinParentGroup(parent, part);
}

// ---- BasicGround

BasicGround::BasicGround() {
    // The object joins while its constructor is still running, so a virtual call made on it in
    // addObject would reach BasicGround's version, not a subclass's.
    join(this);
    setBound(vek::Box(vek::vector4(2000.0f, 2000.0f, 2000.0f)));
}

void BasicGround::sync() {
    processMessages();
    updateCollision();
}

void BasicGround::draw() {
    setMaterial();
    BasicGroundBase::draw();
    // These are GL's default diffuse and ambient values. Material is global state, so without this
    // the ground's colours would carry over to whatever is drawn next.
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f}, ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

void BasicGround::setMaterial() {
    const float ambient[4] = {0.0f, 0.0f, 0.3f, 1.0f}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

void BasicGround::checkBound() {
    if (!getBound().isInside(getCenter())) killSelf(this);
}

void BasicGround::onDestroy(DestroyMessage* m) {
    BasicGroundBase::onDestroy(m);
    if (m->value == 0) spawnFractions(getFractionCount(), getBox(), getMatrix());
    spawnExplodes(getExplodeCount(), getBox(), getMatrix());
}

// The larger 45-unit cube makes ground break into fewer pieces than an enemy of the same size:
// side 75 gives 46 at level 0, not 80.
int32_t BasicGround::getFractionCount() {
    const float cubes = getVolume() / (45.0f * 45.0f * 45.0f);
    return static_cast<int32_t>(getFractionFactor() * cubes);
}

int32_t BasicGround::getExplodeCount() { return static_cast<int32_t>(getVolume() * 0.00004f); }

Ground::Ground() { setParent(findLayer(getGlobals())); }

void Ground::updateRelativePosition() {
    const vek::vector4 r = getRelativePosition();
    // The relative position is measured in the parent's space, so the scroll step is converted to
    // that space before it is added.
    const vek::vector4 d = vek::matrix44::transform(getParentInverseMatrix(), scrollStep);
    setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z, r.w));
}

void Ground::onUpdate(UpdateMessage* m) {
    BasicGround::onUpdate(m);
    // Taken after the base's update, so the base still works with the position from before this
    // scroll step.
    updateRelativePosition();
}

void MoveGround::updateRelativePosition() {
    Ground::updateRelativePosition();
    // Read again after the scroll step, or that step would be lost. The velocity is added
    // unconverted, so it is in the parent's space.
    const vek::vector4 r = getRelativePosition();
    const vek::vector4& v = getVel();
    setPosition(vek::vector4(r.x + v.x, r.y + v.y, r.z + v.z, 1.0f));
}

void ChildGround::joinParent(GameObject* parent, ChildGround* part) {
    part->setParent(parent);
    joinParentGroup(parent, part);
}

// ---- free functions

GameObject* getClosestPlayer(const vek::vector4& position) {
    IGame* g = getGame();
    if (!g) return nullptr;
    GameObject* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < g->getPlayerCount(); ++i) {
        GameObject* p = g->getPlayer(i);
        if (!p) continue;
        const float d = (p->getPosition() - position).length();
        // The strict comparison leaves a tie with the player of the lower index.
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// Falls back to the position the game gives for player 0 when no player object exists; without a
// game, out keeps the caller's value.
void getClosestPlayerPosition(vek::vector4& out, const vek::vector4& position) {
    if (GameObject* p = getClosestPlayer(position)) out = p->getPosition();
    else if (IGame* g = getGame()) out = g->getPlayerPosition(0);
}

void setPlayersInvincible(int32_t frames) {
    IGame* g = getGame();
    if (!g) return;
    for (int i = 0; i < g->getPlayerCount(); ++i)
        if (IPlayer* p = g->getPlayer(i)) p->setInvincible(frames);
}

void accelInRadius(IThreadSpecificMethod* messenger, const vek::vector4& centre, float radius, float power) {
    if (!messenger) return;
    const vek::Sphere sphere(centre, radius);
    ObjectIterator& it = messenger->getObjectsInRadius(sphere);
    while (it.hasNext()) {
        GameObject* o = it.next();
        const vek::vector4& p = o->getPosition();
        // The iterator's objects are tested again by their exact position before they are pushed.
        if (!sphere.isInside(p)) continue;
        const vek::vector4 d = p - centre;
        const float distance = d.length();
        // No direction at the centre: no push.
        if (distance == 0.0f) continue;
        // The push drops by 1 from centre to edge, whatever the power: with power 1 and radius
        // 100, distance 25 gives 0.75, while power 3 still gives 2 at the edge.
        const float f = std::fmax(0.0f, power - distance / radius);
        const vek::vector4 u = d.normalized();
        messenger->accel(nullptr, o, vek::vector4(u.x * f, u.y * f, u.z * f, 1.0f));
    }
    it.reset();
}

void destroyAllEnemies(IThreadSpecificMethod* messenger) {
    if (!messenger) return;
    ObjectIterator& it = messenger->getAllObjects();
    // The enemies are collected first, so the iterator is finished and reset before any destroy is
    // sent.
    std::vector<GameObject*> enemies;
    while (it.hasNext()) {
        GameObject* o = it.next();
        if (isEnemy(o)) enemies.push_back(o);
    }
    it.reset();
    for (GameObject* o : enemies) messenger->destroy(nullptr, o, 1);
}

// Only solid enemies and ground hurt; fractions do not. The damage goes through the messenger with
// the other object as sender, so the enemy's own onDamage still decides whether it counts.
void takeCollisionDamage(CollideMessage* m, GameObject* enemy, float amount) {
    GameObject* o = m->from;
    if (!isSolid(o) || isFraction(o) || !(isEnemy(o) || isGround(o))) return;
    if (IThreadSpecificMethod* t = enemy->getThreadSpecificMethod()) t->damage(o, enemy, amount, nullptr);
}

void drawBillboard(const vek::vector4& position, const std::string& texture, const vek::vector4& size, float angle) {
    // The model belongs to the resource store (no copy outlives the GL context).
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    IGame* g = getGame();
    if (!r || !g) return;
    RefPtr<VertexBufferObject> plane = r->getModel("plane");
    if (!plane) return;
    vek::Ref<vek::Texture> tex;
    try {
        tex = r->getTexture(texture);
    } catch (const std::exception&) {
        // A texture that cannot be fetched skips the billboard, before any GL state has changed.
        return;
    }
    vek::ModelviewMatrixSaver saver;
    vek::matrix44 m;
    m.translate(position.x, position.y, position.z);
    m = g->getBillboardMatrix() * m;
    m.rotateX(angle);
    m.scale(size.x, size.y, size.z);
    glMultMatrixf(m.data());
    // These groups cover what is changed below: the enable switches, the blend function and the
    // depth mask. No return lies between push and pop, which keeps the attribute stack balanced.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    if (tex) tex->bind();
    plane->bind();   // its own arrays, not whatever was drawn last
    plane->draw();
    plane->unbind();
    if (tex) tex->unbind();
    glPopAttrib();
}

} // namespace strivalon
