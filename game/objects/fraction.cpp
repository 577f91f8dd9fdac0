#include "game/objects/fraction.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/box.h"
#include "game/objects/enemy.h"
#include "game/objects/screentest.h"
#include "game/objects/sparks.h"
#include "game/objects/spawn.h"

namespace strivalon {

namespace {
const float kFast = 5.0f;
const float kRadius = 6.0f;
const float kCubeHalf = 7.0f;   // of the model "cube"
// Fragments this far off the screen are removed.
const vek::vector4 kScreenMargins(300.0f, 300.0f, -300.0f, -300.0f);

const size_t kCubeFloats = 24 * 10;   // 24 vertices of GL_C4F_N3F_V3F

// A vertex's place at a matrix.
inline void placeAt(float* out, const float* m, const CubeVertex& c) {
    out[0] = m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12];
    out[1] = m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13];
    out[2] = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
}

// One vertex of a cube at a matrix in GL_C4F_N3F_V3F, its colour the glow,
// its place already found.
inline float* writeVertexAt(float* out, const float* m, const CubeVertex& c, const float* at, float r, float g) {
    const float v[10] = {r, g, 0.0f, 1.0f,
                         m[0] * c.nx + m[4] * c.ny + m[8] * c.nz, m[1] * c.nx + m[5] * c.ny + m[9] * c.nz,
                         m[2] * c.nx + m[6] * c.ny + m[10] * c.nz,
                         at[0], at[1], at[2]};
    return std::copy(v, v + 10, out);
}

inline float* writeVertex(float* out, const float* m, const CubeVertex& c, float r, float g) {
    float at[3];
    placeAt(at, m, c);
    return writeVertexAt(out, m, c, at, r, g);
}

inline float glowRed(float heat) { return heat >= 0.02f ? heat : 0.0f; }

void appendCube(std::vector<float>& out, const vek::matrix44& matrix, float heat) {
    out.resize(out.size() + kCubeFloats);
    float* p = out.data() + out.size() - kCubeFloats;
    const float r = glowRed(heat);
    for (const CubeVertex& c : cubeModelVertices()) p = writeVertex(p, matrix.m, c, r, r * 0.25f);
}

// The cube as the drawer sends it: two triangles a face, each ending on the
// face's last vertex, as the face's quad did. Flat shading lights a face at
// that vertex only: the other corners need their place, not their normal,
// so a corner is shared wherever it is not a face's last.
struct DrawnCube {
    std::vector<CubeVertex> vertices;
    std::vector<GLuint> indices;   // 36
};

const DrawnCube& drawnCube() {
    static const DrawnCube cube = [] {
        const std::vector<CubeVertex>& model = cubeModelVertices();
        DrawnCube d;
        std::vector<GLuint> at(model.size());
        auto samePlace = [](const CubeVertex& a, const CubeVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        for (size_t i = 3; i < model.size(); i += 4) {
            at[i] = static_cast<GLuint>(d.vertices.size());
            d.vertices.push_back(model[i]);
        }
        for (size_t i = 0; i < model.size(); ++i) {
            if (i % 4 == 3) continue;
            size_t k = 0;
            while (k < d.vertices.size() && !samePlace(d.vertices[k], model[i])) ++k;
            if (k == d.vertices.size()) d.vertices.push_back(model[i]);
            at[i] = static_cast<GLuint>(k);
        }
        for (GLuint f = 0; f < model.size() / 4; ++f)
            for (GLuint i : {0u, 1u, 3u, 1u, 2u, 3u}) d.indices.push_back(at[f * 4 + i]);
        return d;
    }();
    return cube;
}

// The drawn cube's corners (its distinct places), and for each set of kept
// faces the vertices those faces use and their triangles over them.
struct CubeFaces {
    static const size_t PLACES = 8;
    std::vector<CubeVertex> places;   // at most PLACES
    std::vector<unsigned char> placeOf;   // of each drawn vertex
    struct Kept {
        std::vector<unsigned char> vertices;   // drawn vertices, in their order
        std::vector<GLuint> indices;           // into the kept vertices
    };
    std::vector<Kept> kept;   // by the mask of kept faces
};

const CubeFaces& cubeFaces() {
    static const CubeFaces faces = [] {
        const DrawnCube& d = drawnCube();
        CubeFaces c;
        for (const CubeVertex& v : d.vertices) {
            size_t k = 0;
            while (k < c.places.size() && !(c.places[k].x == v.x && c.places[k].y == v.y && c.places[k].z == v.z)) ++k;
            if (k == c.places.size()) c.places.push_back(v);
            if (c.places.size() > CubeFaces::PLACES) throw std::logic_error("a cube of more than 8 corners");
            c.placeOf.push_back(static_cast<unsigned char>(k));
        }
        const size_t faceCount = d.indices.size() / 6;
        c.kept.resize(size_t(1) << faceCount);
        for (size_t mask = 0; mask < c.kept.size(); ++mask) {
            std::vector<int> at(d.vertices.size(), -1);
            for (size_t f = 0; f < faceCount; ++f)
                if (mask >> f & 1)
                    for (int i = 0; i < 6; ++i) at[d.indices[f * 6 + i]] = 0;
            CubeFaces::Kept& k = c.kept[mask];
            for (size_t v = 0; v < at.size(); ++v)
                if (at[v] == 0) {
                    at[v] = static_cast<int>(k.vertices.size());
                    k.vertices.push_back(static_cast<unsigned char>(v));
                }
            for (size_t f = 0; f < faceCount; ++f)
                if (mask >> f & 1)
                    for (int i = 0; i < 6; ++i) k.indices.push_back(static_cast<GLuint>(at[d.indices[f * 6 + i]]));
        }
        return c;
    }();
    return faces;
}

// The eye as a homogeneous point of the world: E . y = det[Px; Py; y; Pw]
// over the rows of projection x modelview. A triangle (a, b, c) in front of
// the eye is wound counter-clockwise on the screen when
// ((b - a) x (c - a)) . (E.xyz - a E.w) > 0 (orthographic: E.w = 0).
struct ClipRows {
    float row[4][4];   // rows x, y, z, w of projection x modelview
};

// All zero without a context: nothing is then left out.
ClipRows clipRows() {
    float p[16] = {}, mv[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    ClipRows c;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            c.row[k][j] = p[k] * mv[j * 4] + p[4 + k] * mv[j * 4 + 1] + p[8 + k] * mv[j * 4 + 2] + p[12 + k] * mv[j * 4 + 3];
    return c;
}

void eyePoint(const ClipRows& clip, float e[4]) {
    const float* r[3] = {clip.row[0], clip.row[1], clip.row[3]};
    // Cofactors along the third row of [x; y; . ; w].
    auto det3 = [&](int c0, int c1, int c2) {
        return r[0][c0] * (r[1][c1] * r[2][c2] - r[1][c2] * r[2][c1]) -
               r[0][c1] * (r[1][c0] * r[2][c2] - r[1][c2] * r[2][c0]) +
               r[0][c2] * (r[1][c0] * r[2][c1] - r[1][c1] * r[2][c0]);
    };
    e[0] = det3(1, 2, 3);
    e[1] = -det3(0, 2, 3);
    e[2] = det3(0, 1, 3);
    e[3] = -det3(0, 1, 2);
}

// Whether GL may find the triangle facing the eye: only faces turned away
// by far more than rounding are left out; culling decides the rest.
inline bool mayFaceEye(const float* a, const float* b, const float* c, const float e[4], float eyeSize) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float d[3] = {e[0] - a[0] * e[3], e[1] - a[1] * e[3], e[2] - a[2] * e[3]};
    const float side = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    if (side >= 0.0f) return true;
    const float size = (std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2])) *
                       (eyeSize + (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2])) * std::fabs(e[3]));
    return !(side < -1e-4f * size);
}

// The six planes of the clip volume (w +- x, w +- y, w +- z): a point is
// inside where every plane . (p, 1) >= 0.
struct ClipPlanes {
    float plane[6][4];
};

ClipPlanes clipPlanes(const ClipRows& c) {
    ClipPlanes out;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) {
            out.plane[2 * k][j] = c.row[3][j] + c.row[k][j];
            out.plane[2 * k + 1][j] = c.row[3][j] - c.row[k][j];
        }
    return out;
}

// Whether the cube at the matrix lies wholly outside one plane of the clip
// volume, by more than rounding: GL would clip all of it away.
inline bool outsideClip(const ClipPlanes& c, const float* m, float half) {
    for (const float* p : c.plane) {
        const float centre = p[0] * m[12] + p[1] * m[13] + p[2] * m[14] + p[3];
        if (centre >= 0.0f) continue;
        // The box's reach along the plane's normal.
        const float reach = half * (std::fabs(p[0] * m[0] + p[1] * m[1] + p[2] * m[2]) +
                                    std::fabs(p[0] * m[4] + p[1] * m[5] + p[2] * m[6]) +
                                    std::fabs(p[0] * m[8] + p[1] * m[9] + p[2] * m[10]));
        const float size = std::fabs(p[0] * m[12]) + std::fabs(p[1] * m[13]) + std::fabs(p[2] * m[14]) + std::fabs(p[3]);
        if (centre + reach < -1e-4f * (size + reach)) return true;
    }
    return false;
}
} // namespace

float fractionImpactDamage() {
    static const float damage[5] = {4.0f, 2.7f, 2.0f, 1.4f, 0.9f};
    IGame* g = getGame();
    const int32_t l = g ? g->getLevel() : 0;
    return damage[l < 0 ? 0 : l > 4 ? 4 : l];
}

const std::vector<CubeVertex>& cubeModelVertices() {
    static const std::vector<CubeVertex> vertices = [] {
        vek::vector4 p[24], n[24];
        buildBoxVertices(p, vek::vector4(kCubeHalf, kCubeHalf, kCubeHalf), vek::vector4(-kCubeHalf, -kCubeHalf, -kCubeHalf));
        buildBoxNormals(n);
        std::vector<CubeVertex> v;
        for (int i = 0; i < 24; ++i) v.push_back(CubeVertex{n[i].x, n[i].y, n[i].z, p[i].x, p[i].y, p[i].z});
        return v;
    }();
    return vertices;
}

// ---- Fraction

namespace {
// The walk's off-screen test (main thread: one for all fragments).
bool walkOutside(GameObject* f) {
    static ScreenTest screen(kScreenMargins);
    return screen.isOutside(f->getPosition());
}

void killOffScreen(GameObject* f, bool outside) {
    if (outside)
        if (IThreadSpecificMethod* t = f->getThreadSpecificMethod()) t->kill(nullptr, f);
}
} // namespace

Fraction::Fraction() : velocity_(0, 0, 0, 1), acceleration_(scrollAccel) {
    setSpinSpeed(1.0f);
    model_.set(getPosition(), radius_);
    if (IGame* g = getGame()) g->addObject(this);
    BatchDrawer<Fraction>::getInstance().members.push_back(this);
}

// Seven lines: the passes over the fragments read them whole.
static_assert(sizeof(Fraction) == 448, "Fraction layout");

void Fraction::dispose() {
    markDisposed();
    TCache<Fraction>::getInstance().recycle(this);
}

bool Fraction::deferOwnUpdate() {
    // A queued message might be the own one; a dead fragment gets none.
    if (!getQueue().empty() || isDead()) return false;
    setWalkMarks(static_cast<uint8_t>(walkMarks() | WALK_UPDATE_DUE));
    return true;
}

void Fraction::asyncUpdate() {
    // The walk's update message where the walk would have queued it: first.
    const bool due = (walkMarks() & WALK_UPDATE_DUE) != 0;
    if (walkMarks() & (WALK_UPDATE_DUE | WALK_SKIPPED)) clearWalkSkip();
    if (due) {
        update_.from = nullptr;
        update_.to = this;
        update_.inUse.store(true, std::memory_order_relaxed);
        enqueueFirst(&update_);
    }
    collisionAnswer();
    processMessages();
    // The matrix of the new place and tumble, and the model's bounds, are
    // built here, on the worker: the serial sync finds them clean.
    if (!isDead()) {
        getMatrix();
        model_.getBoundingBox();
        setWalkMarks(static_cast<uint8_t>(walkMarks() | WALK_UPDATED));
    }
}

void Fraction::collisionAnswer() {
    const float s = speed();
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    int count = 0;
    vek::vector4 normalSum(0, 0, 0, 0);
    float depthSum = 0.0f;
    CollideMessage* firstSolid = nullptr;
    bool squeezed = false;
    for (Message* m : getQueue()) {
        if (m->getType() != MESSAGE_COLLIDE) continue;
        CollideMessage* c = static_cast<CollideMessage*>(m);
        ++count;
        normalSum.x += c->normal.x;
        normalSum.y += c->normal.y;
        normalSum.z += c->normal.z;
        depthSum += c->distance;
        if (s > kFast && t) t->damage(owner_, c->from, fractionImpactDamage(), this);
        if (c->fromSolidBody) {
            if (!firstSolid) firstSolid = c;
            else if (dot(firstSolid->normal, c->normal) < 0.0f) squeezed = true;
        }
    }
    if (count == 0) return;
    if (s > kFast) {
        if (t) t->destroy(owner_, this, 0);
        if (owner_) scored_ = true;
        return;
    }
    if (squeezed) {
        if (t) t->destroy(nullptr, this, 0);
        return;
    }
    const float inv = 1.0f / static_cast<float>(count);
    const vek::vector4 n(normalSum.x * inv, normalSum.y * inv, normalSum.z * inv, 0.0f);
    const float d = depthSum * inv;
    const vek::vector4& p = getPosition();
    pending_[0] = p.x + n.x * d;
    pending_[1] = p.y + n.y * d;
    pending_[2] = p.z + n.z * d;
    pendingSet_ = true;
    if (speed() > 0.5f && dot(velocity_, n) < 0.0f) {
        // Mirrored at the contact, 40 % of the speed kept. The mean of
        // several normals is made unit for the rotation.
        vek::matrix44 r;
        rotateAxis(n.normalized(), r, 180.0f);
        const vek::vector4 turned = vek::matrix44::transform(r, vek::vector4(velocity_.x, velocity_.y, velocity_.z, 0));
        velocity_ = vek::vector4(-0.4f * turned.x, -0.4f * turned.y, -0.4f * turned.z, 1.0f);
    } else if (s < 4.8f) {
        velocity_ = vek::vector4(velocity_.x + 0.5f * n.x, velocity_.y + 0.5f * n.y, velocity_.z + 0.5f * n.z, 1.0f);
        const float l = speed();
        if (l > 4.8f) velocity_ = vek::vector4(velocity_.x * 4.8f / l, velocity_.y * 4.8f / l, velocity_.z * 4.8f / l, 1.0f);
    }
}

void Fraction::onUpdate(UpdateMessage* m) {
    SpinningCube::onUpdate(m);
    if (owner_ && owner_->isDead()) owner_ = nullptr;
    velocity_.x += acceleration_.x;
    velocity_.y += acceleration_.y;
    velocity_.z = 0.0f;
    const float v = std::sqrt(velocity_.x * velocity_.x + velocity_.y * velocity_.y);
    if (v > kFast) {
        radius_ = 0.0f;
        heat_ = std::fmin(1.2f, heat_ + 0.12f);
    } else {
        radius_ = kRadius;
        // Not below 0: a long rest must not delay the next glow.
        heat_ = std::fmax(0.0f, heat_ - 0.01f);
    }
    if (v > 3.0f) {
        velocity_.x *= 0.985f;
        velocity_.y *= 0.985f;
        velocity_.z *= 0.985f;
    }
    const vek::vector4 base = pendingSet_ ? vek::vector4(pending_[0], pending_[1], pending_[2], 1.0f) : getPosition();
    pendingSet_ = false;
    setPosition(vek::vector4(base.x + velocity_.x, base.y + velocity_.y, (base.z + velocity_.z) * 0.95f, 1.0f));
    model_.set(getPosition(), radius_);
}

void Fraction::onDamage(DamageMessage* m) {
    if (speed() > kFast) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

void Fraction::accelBy(const vek::vector4& a) {
    velocity_ = vek::vector4(velocity_.x + a.x, velocity_.y + a.y, velocity_.z + a.z, velocity_.w);
    if (speed() > kFast) {
        radius_ = 0.0f;
        model_.set(getPosition(), radius_);
        // Built now: after its sync the walk does not ask again.
        model_.getBoundingBox();
    }
}

void Fraction::onAccel(AccelMessage* m) {
    accelBy(m->vector);
    if (isPlayer(m->from)) owner_ = m->from;
}

void Fraction::onDestroy(DestroyMessage* m) {
    SpinningCube::onDestroy(m);
    if (isPlayer(m->from)) credited_ = m->from;
}

bool Fraction::call(const std::string& name, const boost::any& value) {
    if (name == "setVel") setExact<vek::vector4>(value, [this](const vek::vector4& v) { setVel(v); });
    else if (name == "accel") setExact<vek::vector4>(value, [this](const vek::vector4& v) { accelBy(v); });
    return false;
}

void Fraction::sync() {
    if (isDestroyed()) {
        visible_ = false;
        if (effectsShown_) return;
        effectsShown_ = true;
        CubeExplode* c = TCache<CubeExplode>::getInstance().create();
        c->setPosition(getPosition());
        playSound("explosion1");
        IGame* g = getGame();
        if (scored_ && g) g->addHitCount(1);
        if (IPlayer* p = asPlayer(credited_)) {
            p->setCharge(p->getCharge() + 1.0f);
            if (g) g->addScore(1.0f);
        }
        return;
    }
    if (isDead()) {
        visible_ = false;
        return;
    }
    takeSnapshot();
    killOffScreen(this, walkOutside(this));
}

void Fraction::takeSnapshot() {
    // Mostly where the update left it: written only where it differs (to the
    // bit), so the lines the update wrote stay on its processor.
    const vek::Sphere& o = model_.getOrigin();
    if (std::memcmp(&o.center, &getPosition(), sizeof(vek::vector4)) != 0 ||
        std::memcmp(&o.radius, &radius_, sizeof(float)) != 0)
        model_.set(getPosition(), radius_);
    drawMatrix_ = getMatrix();
    if (std::memcmp(&drawHeat_, &heat_, sizeof(float)) != 0) drawHeat_ = heat_;
    if (!visible_) visible_ = true;
    // Clean bounds before the collide batch tests the model from several slices.
    model_.getBoundingBox();
}

bool Fraction::syncInOrder(bool viewKept) {
    if (!updatedAlive()) return false;
    killOffScreen(this, viewKept ? (walkMarks() & WALK_OUTSIDE) != 0 : walkOutside(this));
    return true;
}

bool Fraction::syncApart(const IThreadSpecificMethod* walker) {
    if (!updatedAlive()) return false;
    takeSnapshot();
    // The same test on this thread's own (the view stands still meanwhile).
    thread_local ScreenTest screen(kScreenMargins);
    const bool outside = screen.isOutside(getPosition());
    const bool skip = !outside && getQueue().empty() && getThreadSpecificMethod() == walker;
    uint8_t m = static_cast<uint8_t>(walkMarks() & ~(WALK_OUTSIDE | WALK_SKIPPED));
    if (outside) m |= WALK_OUTSIDE;
    if (skip) m |= WALK_UPDATE_DUE | WALK_SKIPPED;
    setWalkMarks(m);
    return skip;
}

void Fraction::draw() {
    if (drawHeat_ >= 0.02f) {
        setEmission(vek::vector4(drawHeat_, drawHeat_ * 0.25f, 0.0f, 1.0f));
        drawCube();
        setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    } else {
        drawCube();
    }
}

void Fraction::drawCube() {
    std::vector<float> v;
    appendCube(v, drawMatrix_, 0.0f);
    glInterleavedArrays(GL_C4F_N3F_V3F, 0, v.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v.size() / 10));
}

// ---- the batch

void Fraction::Drawer::buildBatch(std::vector<float>& out) {
    out.clear();
    for (Fraction* f : members)
        if (f->isVisible()) appendCube(out, f->getDrawMatrix(), f->getDrawHeat());
}

void Fraction::Drawer::build() {
    // Sized for every member once; kept from frame to frame.
    const DrawnCube& drawn = drawnCube();
    const std::vector<CubeVertex>& cube = drawn.vertices;
    const size_t floats = cube.size() * 10;
    if (batch_.size() < members.size() * floats) batch_.resize(members.size() * floats);
    if (indices_.size() < members.size() * drawn.indices.size()) indices_.resize(members.size() * drawn.indices.size());
    const ClipRows clip = clipRows();
    const ClipPlanes planes = clipPlanes(clip);
    float e[4];
    eyePoint(clip, e);
    const float eyeSize = std::fabs(e[0]) + std::fabs(e[1]) + std::fabs(e[2]);
    // What GL would clip or cull away is left out: cubes outside the view,
    // and the triangles of faces turned away from the eye with the vertices
    // only they use.
    const CubeFaces& faces = cubeFaces();
    const size_t faceCount = drawn.indices.size() / 6;
    GLuint first = 0;
    float* p = batch_.data();
    GLuint* q = indices_.data();
    parts_.clear();
    size_t cubes = 0;
    // The members lie all over the heap: their snapshots are asked for a
    // few members ahead.
    const size_t ahead = 8;
    for (size_t i = 0; i < members.size() && i < ahead; ++i) members[i]->prefetchDrawState();
    for (size_t i = 0; i < members.size(); ++i) {
        if (i + ahead < members.size()) members[i + ahead]->prefetchDrawState();
        Fraction* f = members[i];
        if (!f->isVisible() || outsideClip(planes, f->getDrawMatrix().m, kCubeHalf)) continue;
        const float* m = f->getDrawMatrix().m;
        float at[CubeFaces::PLACES][3];
        for (size_t k = 0; k < faces.places.size(); ++k) placeAt(at[k], m, faces.places[k]);
        size_t mask = 0;
        for (size_t k = 0; k < faceCount; ++k) {
            const GLuint* face = &drawn.indices[k * 6];
            if (mayFaceEye(at[faces.placeOf[face[0]]], at[faces.placeOf[face[1]]], at[faces.placeOf[face[2]]], e,
                           eyeSize))
                mask |= size_t(1) << k;
        }
        const CubeFaces::Kept& kept = faces.kept[mask];
        const float r = glowRed(f->getDrawHeat());
        for (unsigned char v : kept.vertices) p = writeVertexAt(p, m, cube[v], at[faces.placeOf[v]], r, r * 0.25f);
        for (GLuint k : kept.indices) *q++ = first + k;
        first += static_cast<GLuint>(kept.vertices.size());
        if (++cubes % partCubes == 0) parts_.push_back(Part{static_cast<size_t>(q - indices_.data()), first});
    }
    indexCount_ = static_cast<size_t>(q - indices_.data());
    if (parts_.empty() || parts_.back().indexEnd != indexCount_) parts_.push_back(Part{indexCount_, first});
}

void Fraction::Drawer::submit() {
    if (indexCount_ == 0) return;
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    // Closed cubes wound counter-clockwise seen from outside: the faces
    // turned away are hidden by the near ones anyway (the game's view culls
    // them for all its drawing; the drawer does so whatever the caller set).
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // The colour of each vertex is its cube's emission.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_EMISSION);
    glInterleavedArrays(GL_C4F_N3F_V3F, 0, batch_.data());
    // The range spares GL a scan of the indices for it. A software
    // renderer fills each part while the next is set up.
    size_t index = 0;
    unsigned vertex = 0;
    for (const Part& part : parts_) {
        if (part.indexEnd > index) {
            if (index) glFlush();
            glDrawRangeElements(GL_TRIANGLES, vertex, part.vertexEnd - 1, static_cast<GLsizei>(part.indexEnd - index),
                                GL_UNSIGNED_INT, indices_.data() + index);
        }
        index = part.indexEnd;
        vertex = part.vertexEnd;
    }
    glDisable(GL_COLOR_MATERIAL);
    if (!cull) glDisable(GL_CULL_FACE);
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void Fraction::Drawer::draw() {
    // A software renderer rasterises what it was given while the batch is
    // built, and the batch while the rest of the frame is set up.
    glFlush();
    build();
    submit();
    glFlush();
}

// ---- spawning

void spawnFractions(int32_t count, const vek::Box& box, const vek::matrix44& matrix) {
    for (int32_t i = 0; i < count; ++i) {
        // The fragment first (its spin draws six numbers), then its place.
        Fraction* f = TCache<Fraction>::getInstance().create();
        const float r1 = gameRandom();
        const float r2 = gameRandom();
        const float r3 = gameRandom();
        const vek::vector4 local(box.min.x + box.getWidth() * r1, box.min.y + box.getHeight() * r2,
                                 box.min.z + box.getDepth() * r3);
        f->setPosition(vek::matrix44::transform(matrix, local));
        ++spawnCounts().fractions;
    }
}

} // namespace strivalon
