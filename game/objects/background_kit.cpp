/*
 * Builds and draws the parts that stage backgrounds share: textured boxes, random line textures,
 * and two glow effects with a trail. Both glows keep a pair of accumulation targets and swap them
 * at each draw: the previous picture is drawn slightly enlarged and darkened into the other
 * target, new content is added, and the result is added to the screen. A two-pass blur can then
 * add a soft tinted copy. GL resources are made at first use, and the drawing code hands back
 * lighting and depth test on, normal blending and a white colour, which the next step relies on.
 */
#include "game/objects/background_kit.h"

#include <GL/glew.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <utility>

#include "game/frame/app/app.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/resource/resource.h"
#include "game/objects/motion.h"
#include "vek/glstate.h"
#include "vek/matrix.h"
#include "vek/random.h"

namespace strivalon {

// Needs the shader option on and simplebg off; without an app or a config the answer is false.
bool backgroundGlowOpen() {
    App* a = getApp();
    const IConfig* c = a ? a->getConfig() : nullptr;
    return c && c->shader && !c->simplebg;
}

// The v coordinate runs against y: c0.y gets v = 1 and c1.y gets v = 0. Texture, colour and
// blending are whatever the caller has set.
void drawQuad(const vek::vector2& c0, const vek::vector2& c1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(c0.x, c0.y);
    glTexCoord2f(0, 0);
    glVertex2f(c0.x, c1.y);
    glTexCoord2f(1, 0);
    glVertex2f(c1.x, c1.y);
    glTexCoord2f(1, 1);
    glVertex2f(c1.x, c0.y);
    glEnd();
}

float linesRandomFloat() {
    // seeded apart from randomFloat's generator, which also starts from the clock
    static vek::Random random(static_cast<int>(std::time(nullptr) ^ 0x2545f491));
    return toUnitFloat(random.genReal());
}

void Block::build(const vek::vector4& h) {
    vek::vector2 t[24];
    buildBoxTexCoords(t);
    build(h, t);
}

// h holds half extents and its w is ignored: (10, 20, 30) gives a box of 20 by 40 by 60 around the
// origin. The 24 vertices are 6 faces of 4 corners, so each face has its own normals and texture
// coordinates. The position is not built in; placement() adds it at draw time, so moving a block
// needs no rebuild.
void Block::build(const vek::vector4& h, const vek::vector2 (&t)[24]) {
    vek::vector4 v[24], n[24];
    buildBoxVertices(v, vek::vector4(h.x, h.y, h.z, 1), vek::vector4(-h.x, -h.y, -h.z, 1));
    buildBoxNormals(n);
    for (int i = 0; i < 24; ++i) vertices[i] = BoxVertex{t[i].x, t[i].y, n[i].x, n[i].y, n[i].z, v[i].x, v[i].y, v[i].z};
}

vek::matrix44 Block::placement() const {
    vek::matrix44 m;
    m.translate(position.x, position.y, position.z);
    return m;
}

void Block::draw() const { drawBoxArray(vertices, placement()); }

// Random start values keep the blocks from moving in step: phase up to 360, amplitude up to 75 and
// phase speed up to 0.1.
BobbingBlock::BobbingBlock()
    : phase(randomFloat() * 360.0f), amplitude(randomFloat() * 75.0f), phaseSpeed(randomFloat() * 0.1f) {}

void BobbingBlock::setDirection(const vek::vector4& d) {
    directed = true;
    // A w of 0 makes this a pure direction, which a translation leaves unchanged.
    direction = vek::vector4(d.x, d.y, d.z, 0);
}

vek::matrix44 BobbingBlock::placement() const {
    vek::matrix44 m = Block::placement();
    // Turned only after setDirection was called; until then the placement is the plain
    // translation.
    if (directed) rotateToDirection(direction, m);
    return m;
}

void BobbingBlock::draw() const { drawBoxArray(vertices, placement()); }

// Bit f of randomFaces lets face f vary; the other faces are copied as given and use up no random
// numbers. Without mirror, half of the chosen faces on average get their corner order reversed, a
// b c d becoming d c b a. With mirror, u and v are flipped independently, which gives four equally
// likely variants.
void buildFaceTexCoords(vek::vector2 (&out)[24], const vek::vector2 (&faces)[6][4], unsigned randomFaces, bool mirror) {
    for (int f = 0; f < 6; ++f) {
        vek::vector2* t = out + 4 * f;
        std::copy(faces[f], faces[f] + 4, t);
        if (!(randomFaces & (1u << f))) continue;
        if (!mirror) {
            if (randomFloat() < 0.5f) std::reverse(t, t + 4);
            continue;
        }
        if (randomFloat() < 0.5f)
            for (int i = 0; i < 4; ++i) t[i].x = 1 - t[i].x;
        if (randomFloat() < 0.5f)
            for (int i = 0; i < 4; ++i) t[i].y = 1 - t[i].y;
    }
}

void titleTexCoords(vek::vector2 (&out)[24]) {
    static const vek::vector2 side[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    static const vek::vector2 faces[6][4] = {
        {side[0], side[1], side[2], side[3]}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {}, {},
        {side[0], side[1], side[2], side[3]}, {side[0], side[1], side[2], side[3]},
    };
    // 0x33 has bits 0, 1, 4 and 5 set, so the two faces left without coordinates in the table are
    // not flipped.
    buildFaceTexCoords(out, faces, 0x33, true);
}

namespace {
// A point at radius r and height y, turned about the Y axis at random.
vek::vector4 turned(float r, float y) {
    vek::matrix44 m;
    m.rotateY(randomFloat() * 360.0f);
    return vek::matrix44::transform(m, vek::vector4(r, y, 0, 1));
}
} // namespace

// Places 50 points within radius 250 at heights from -1000 to 1000, then 150 points on a bowl
// between radius 250 and 1750. The bowl rises with the square of the radius: the last term adds
// 12.5 at 250 and 612.5 at 1750, on top of a random base between -500 and -400.
void titleLayout(const std::function<void(const vek::vector4&)>& place) {
    for (int i = 0; i < 50; ++i) {
        // Radius and height are drawn in separate statements because C++ does not fix the order in
        // which call arguments are evaluated.
        const float r = randomFloat() * 250.0f;
        const float y = randomFloat() * 2000.0f - 1000.0f;
        place(turned(r, y));
    }
    for (int i = 0; i < 150; ++i) {
        const float r = randomFloat() * 1500.0f + 250.0f;
        const float y = randomFloat() * 100.0f - 500.0f + 0.0002f * r * r;
        place(turned(r, y));
    }
}

// Orders by distance from eye, nearest first. Squared distances sort the same way and save the
// roots, and the strict comparison returns false for equal distances, as standard sorting
// requires.
bool BlockDistanceLess::operator()(const vek::vector4& a, const vek::vector4& b) const {
    const float ax = a.x - eye.x, ay = a.y - eye.y, az = a.z - eye.z;
    const float bx = b.x - eye.x, by = b.y - eye.y, bz = b.z - eye.z;
    return ax * ax + ay * ay + az * az < bx * bx + by * by + bz * bz;
}

// The random starting counter makes lines with the same lifetime restart at different updates.
// lifetime has to be larger than that start, because update tests for equality and would otherwise
// step past it.
Lines::Lines(float s, int32_t l)
    : speed(s), lifetime(l), trail(kTrail, vek::vector2(0, 0)), counter(static_cast<int32_t>(linesRandomFloat() * 20.0f)) {}

void Lines::update() {
    head.x += step.x;
    head.y += step.y;
    // Adding one point and dropping one keeps the trail's length constant.
    trail.push_front(head);
    trail.pop_back();
    // With lifetime 100 and a starting counter of 7, the first restart comes at the 93rd update.
    // The whole trail is moved to the origin too, or the strip would show a long line from the old
    // place back to it.
    if (++counter == lifetime) {
        counter = 0;
        head = vek::vector2(0, 0);
        for (vek::vector2& p : trail) p = head;
    }
    // About one update in twenty picks a direction anew, along positive x or positive y with equal
    // chance. With a positive speed a line therefore never turns back.
    if (linesRandomFloat() < 0.05f) step = linesRandomFloat() < 0.5f ? vek::vector2(speed, 0) : vek::vector2(0, speed);
}

void Lines::draw() const {
    const float n = static_cast<float>(trail.size());
    glBegin(GL_LINE_STRIP);
    for (size_t k = 0; k < trail.size(); ++k) {
        // Fades from 1 at the head to 1/n at the tail; with 20 points, the one at index 10 gets
        // 0.5. Blue stays at 1 while red, green and alpha fall.
        const float v = (n - static_cast<float>(k)) / n;
        glColor4f(v, v, 1, v);
        glVertex2f(trail[k].x, trail[k].y);
    }
    glEnd();
    glColor4f(1, 1, 1, 1);
}

AnimatedLineTexture::AnimatedLineTexture(const std::function<Lines()>& make)
    : startDelay(static_cast<int32_t>(randomFloat() * 100.0f)) {
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) lines.push_back(make());
    target_ = new vek::FrameBufferObject(kSize, kSize, GL_COLOR_BUFFER_BIT);
}

void AnimatedLineTexture::update() {
    // A delay of 3 skips two updates and starts the lines at the third; 0 and 1 both start them at
    // the first.
    if (--startDelay > 0) return;
    for (Lines& l : lines) l.update();
}

// Uses the line width and lighting state of the caller, which FixedGlow::draw sets beforehand. The
// ground is black because the blocks are added to the picture, where black contributes nothing.
void AnimatedLineTexture::render() {
    vek::ScreenMatrixSaver screen(kSize, kSize);
    target_->bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const Lines& l : lines) l.draw();
    target_->unbind();
}

// Draws five random walks from the origin as opaque black strips on a transparent ground. Each
// walk makes 250 unit steps along x or y, so it ends where x + y = 250. Lighting is on afterwards,
// whatever it was before.
vek::Ref<vek::FrameBufferObject> makeStripTexture(int w, int h, float below, bool acrossBelow) {
    vek::Ref<vek::FrameBufferObject> f(new vek::FrameBufferObject(w, h, GL_COLOR_BUFFER_BIT));
    f->bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        vek::ScreenMatrixSaver screen(static_cast<float>(w), static_cast<float>(h));
        glDisable(GL_LIGHTING);
        glColor4f(0, 0, 0, 1);
        glLineWidth(3);
        for (int s = 0; s < 5; ++s) {
            float x = 0, y = 0, hx = 1, hy = 0;
            glBegin(GL_LINE_STRIP);
            glVertex2f(x, y);
            for (int i = 0; i < 250; ++i) {
                x += hx, y += hy;
                glVertex2f(x, y);
                if (randomFloat() < 0.05f) {
                    // With acrossBelow true, below is the chance of going along x; with false it
                    // is the chance of going along y. For below = 0.3 that means 30 or 70 percent
                    // along x.
                    const bool across = (randomFloat() < below) == acrossBelow;
                    hx = across ? 1.0f : 0.0f;
                    hy = across ? 0.0f : 1.0f;
                }
            }
            glEnd();
        }
        glLineWidth(1);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_LIGHTING);
    }
    f->unbind();
    return f;
}

// Blurs source into the two targets and adds the result to the screen, tinted by colour. The
// caller's target array is swapped on the way, so both entries should have the same size; the
// width and height given to the shader come from the first.
void blurAndComposite(vek::ProgramObject& blur, vek::Ref<vek::FrameBufferObject> (&targets)[2], GLuint source,
                      const float colour[4]) {
    glBindTexture(GL_TEXTURE_2D, source);
    blur.use();
    glUniform1fARB(blur.getUniformLocation("width"), static_cast<float>(targets[0]->getWidth()));
    glUniform1fARB(blur.getUniformLocation("height"), static_cast<float>(targets[0]->getHeight()));
    const GLint pass = blur.getUniformLocation("pass");
    for (int p = 1; p <= 2; ++p) {
        if (p == 2) {
            // After the swap, targets[1] holds the first pass and targets[0] is free to be
            // written. Without it the second pass would read the texture it draws into, which GL
            // leaves undefined. The final picture is always in targets[0].
            std::swap(targets[0], targets[1]);
            glBindTexture(GL_TEXTURE_2D, targets[1]->getTexture());
        }
        targets[0]->bind();
        glUniform1iARB(pass, p);
        drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(0, 0), vek::vector2(640, 480));
        targets[0]->unbind();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    vek::ProgramObject::unuse();
    vek::ScreenMatrixSaver screen(640, 480);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, targets[0]->getTexture());
    glColor4fv(colour);
    // Additive blending, so black areas of the blurred picture leave the screen as it is; normal
    // blending is put back right after the quad.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawQuad(vek::vector2(0, 0), vek::vector2(640, 480));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

namespace {
// The trail starts afresh: the target read from is cleared as well.
// A target's picture added over the whole screen; texturing stays on where
// the blur passes follow.
void addOverScreen(GLuint texture, bool keepTexturing) {
    vek::ScreenMatrixSaver screen(640, 480);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Drawn in the current colour, which both callers have reset to white so that the picture is
    // not tinted.
    drawQuad(vek::vector2(0, 0), vek::vector2(640, 480));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!keepTexturing) glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void clearColour(vek::FrameBufferObject& f) {
    f.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    f.unbind();
}
} // namespace

// flags choose both the buffers that are made and those that are cleared. Clearing matters because
// a new target's contents are undefined and the first draw already reads one as the previous
// trail.
vek::Ref<vek::FrameBufferObject> makeClearedTarget(GLbitfield flags) {
    vek::Ref<vek::FrameBufferObject> f(new vek::FrameBufferObject(640, 480, flags));
    f->bind();
    glClearColor(0, 0, 0, 1);
    glClear(flags);
    f->unbind();
    return f;
}

FixedGlow::FixedGlow(const Row& row, std::function<Lines()> makeLines) : row_(row), makeLines_(std::move(makeLines)) {}

// Does nothing until the first successful create, since textures_ is empty before that.
void FixedGlow::update() {
    for (auto& t : textures_) t->update();
}

void FixedGlow::create() {
    App* a = getApp();
    Resource* r = a ? a->getResource() : nullptr;
    if (!r) throw std::runtime_error("no resources");
    vek::Ref<vek::ProgramObject> blur(new vek::ProgramObject());
    blur->attach(r->getFragmentShader("glow.fsh"));
    blur->link();
    for (auto& t : accumulation_) t = makeClearedTarget(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& t : blur_) t = new vek::FrameBufferObject(256, 256, GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 5; ++i) textures_.emplace_back(new AnimatedLineTexture(makeLines_));
    // Assigned last, because draw takes a set blurProgram_ to mean that everything else exists. An
    // exception further up leaves it null.
    blurProgram_ = blur;
}

void FixedGlow::draw(vek::Camera& camera, int32_t frame, size_t blocks, const std::function<void(size_t)>& drawBlock) {
    // The trail is carried from draw to draw.
    if (failed_ || drawWarmingUp()) return;
    if (!blurProgram_) {
        // A missing or broken shader leaves the lit pass alone (said once).
        try {
            create();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "stage background: no glow: %s\n", e.what());
            failed_ = true;
            return;
        }
    }
    glDisable(GL_LIGHTING);
    glLineWidth(row_.lineWidth);
    // Rendered before the accumulation target is bound, since each texture binds and unbinds a
    // target of its own.
    for (auto& t : textures_) t->render();
    glLineWidth(1);
    glEnable(GL_LIGHTING);

    // The target written last time is read now and the other one is written: with current_ at 0, 0
    // is read and 1 becomes current. Draws that return early do not reach this swap, so the trail
    // survives them.
    const int last = current_;
    current_ ^= 1;
    vek::FrameBufferObject& target = *accumulation_[current_];
    {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera.apply();
        glDisable(GL_LIGHTING);
        // At frame 1 the old trail must not show through, so the target read from is cleared
        // before the other one is bound.
        if (frame == 1) clearColour(*accumulation_[last]);
        target.bind();
        glClearColor(0, 0, 0, 1);
        // Depth is cleared at each draw for the blocks' depth test. Colour is cleared only at
        // frame 1; later the target still holds the picture of two draws ago, which the trail is
        // blended over.
        glClear(frame == 1 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
        {
            // last frame's trail, enlarged three times, then darkened
            vek::ScreenMatrixSaver screen(640, 480);
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glBindTexture(GL_TEXTURE_2D, accumulation_[last]->getTexture());
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, 0.4f);
            // The largest quad comes first: k = 3 reaches from (-12, -4.5) to (652, 484.5), k = 1
            // from (-4, -1.5) to (644, 481.5). Where the texture's alpha is 1, three layers at 0.4
            // leave 0.6 cubed, about 0.22, of the older picture. The repeated enlargement moves
            // the trail outward from the centre.
            for (int k = 3; k >= 1; --k)
                drawQuad(vek::vector2(-4.0f * k, -1.5f * k), vek::vector2(640.0f + 4.0f * k, 480.0f + 1.5f * k));
            glColor4f(1, 1, 1, 1);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            // Black at alpha 0.3 keeps 70 percent of the brightness, so old trails die away
            // instead of piling up to white.
            glColor4f(0, 0, 0, 0.3f);
            drawQuad(vek::vector2(0, 0), vek::vector2(640, 480));
            glColor4f(1, 1, 1, 1);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
        }
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glColor4fv(row_.blockColour);
        for (size_t i = 0; i < blocks; ++i) {
            // The five textures are dealt out in turn, so blocks 0, 5 and 10 share the first.
            glBindTexture(GL_TEXTURE_2D, textures_[i % textures_.size()]->texture());
            drawBlock(i);
        }
        target.unbind();
        glColor4f(1, 1, 1, 1);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }
    addOverScreen(target.getTexture(), false);
    if (row_.blur) {
        static const float kBlue[4] = {0.3f, 0.3f, 1, 1};
        blurAndComposite(*blurProgram_, blur_, target.getTexture(), kBlue);
    }
}

void SceneGlow::create() {
    App* a = getApp();
    Resource* r = a ? a->getResource() : nullptr;
    // Reaches the caller as an exception: ready catches it and gives up for good, while draw
    // passes it on.
    if (!r) throw std::runtime_error("no resources");
    vek::Ref<vek::ProgramObject> scene(new vek::ProgramObject()), blur(new vek::ProgramObject());
    scene->attach(r->getVertexShader(row_.vertexShader));
    scene->attach(r->getFragmentShader(row_.fragmentShader));
    scene->link();
    blur->attach(r->getFragmentShader(row_.blurShader));
    blur->link();
    for (auto& t : accumulation_) t = makeClearedTarget(GL_COLOR_BUFFER_BIT);
    sceneTarget_ = new vek::FrameBufferObject(640, 480, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (auto& t : blur_) t = new vek::FrameBufferObject(256, 256, GL_COLOR_BUFFER_BIT);
    blurProgram_ = blur;
    // Set last, as draw tests sceneProgram_ to decide whether anything still has to be created.
    sceneProgram_ = scene;
}

// Creates the programs, the targets and the four strip textures at the first call. A failure is
// printed once and remembered in failed_, so later calls return false without trying again. who
// only labels that message.
bool SceneGlow::ready(const Strips& strips, vek::Ref<vek::FrameBufferObject> (&lines)[4], const char* who) {
    if (failed_) return false;
    if (created()) return true;
    try {
        create();
        for (auto& l : lines) l = makeStripTexture(strips.w, strips.h, strips.below, strips.acrossBelow);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: no glow: %s\n", who, e.what());
        failed_ = true;
    }
    return !failed_;
}

void SceneGlow::draw(vek::Camera* camera, int32_t frame, const std::function<void(vek::ProgramObject&)>& uniforms,
                     const std::function<void()>& drawScene, const float finalColour[4]) {
    if (drawWarmingUp()) return;   // the trail is carried from draw to draw
    if (!sceneProgram_) create();
    const int last = current_;
    current_ ^= 1;
    vek::FrameBufferObject& target = *accumulation_[current_];
    {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        if (camera) camera->apply();
        vek::matrix44 icam;
        // Read after the camera was applied, so the matrix takes world to eye space and its
        // inverse takes eye space back to world for the shader. Without a camera the caller's
        // current modelview matrix is used.
        glGetFloatv(GL_MODELVIEW_MATRIX, icam.data());
        icam.invert();
        glDisable(GL_LIGHTING);
        sceneTarget_->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        sceneProgram_->use();
        // Uniforms go to the program in use, so this call and the uniforms callback have to come
        // after use().
        glUniformMatrix4fvARB(sceneProgram_->getUniformLocation("icam"), 1, GL_FALSE, icam.data());
        uniforms(*sceneProgram_);
        drawScene();
        vek::ProgramObject::unuse();
        glDisable(GL_TEXTURE_2D);
        sceneTarget_->unbind();

        // last frame's trail enlarged three times and darkened, the scene added
        if (frame == 1) clearColour(*accumulation_[last]);
        target.bind();
        // At other frames the target keeps its picture of two draws ago beneath the trail.
        if (frame == 1) glClear(GL_COLOR_BUFFER_BIT);
        {
            vek::ScreenMatrixSaver screen(640, 480);
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glBindTexture(GL_TEXTURE_2D, accumulation_[last]->getTexture());
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, row_.trailAlpha);
            for (int k = 3; k >= 1; --k)
                drawQuad(vek::vector2(-row_.dx * k, -row_.dy * k), vek::vector2(640.0f + row_.dx * k, 480.0f + row_.dy * k));
            glColor4f(1, 1, 1, 1);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            glColor4f(0, 0, 0, row_.darkenAlpha);
            drawQuad(vek::vector2(0, 0), vek::vector2(640, 480));
            glColor4f(1, 1, 1, 1);
            // Added after the darkening, so the new scene enters at the full row_.sceneAlpha and
            // starts to fade only at the next draw.
            glBindTexture(GL_TEXTURE_2D, sceneTarget_->getTexture());
            glEnable(GL_TEXTURE_2D);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glColor4f(1, 1, 1, row_.sceneAlpha);
            drawQuad(vek::vector2(0, 0), vek::vector2(640, 480));
            glColor4f(1, 1, 1, 1);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
        }
        target.unbind();
        glEnable(GL_LIGHTING);
    }
    // Adds the sharp picture first; the blurred copy of the same target then goes over it in
    // finalColour.
    addOverScreen(target.getTexture(), true);
    blurAndComposite(*blurProgram_, blur_, target.getTexture(), finalColour);
}

} // namespace strivalon
