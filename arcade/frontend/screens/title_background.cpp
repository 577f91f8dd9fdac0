/*
 * Draws the blocks in a lit pass, then, when the settings allow, a glow pass. drawBackground3D
 * sets the GL state and calls draw, which sorts the blocks, applies camera, light and fog, and
 * takes one of three routes: all matrices in uniforms with one multi-draw, one shared box buffer
 * with a matrix call per block, or Block::draw for each. Programs and buffers are made by the
 * first draw that wants them; a program that failed is not tried again and draw falls back to a
 * plainer route. update moves camera and blocks and counts the frames the glow reads.
 */
#include "arcade/frontend/screens/title_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <stdexcept>
#include <utility>

#include <GL/glew.h>

#include "game/frame/app/app.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/frame/resource/resource.h"
#include "kgui/window.h"
#include "vek/glstate.h"
#include "vek/matrix.h"
#include "vek/random.h"

namespace strivalon {
namespace title {

namespace {

const vek::vector4 kTarget(0, 200, 0, 1);
const SceneGlow::Row kGlow{"title.vsh", "title.fsh", "title_glow.fsh", 3, 2, 0.4f, 0.3f, 0.6f};

// The fixed function's lighting of one light (its index spliced in; no spot)
// with the front material, then its linear fog by the eye plane's distance, worked on
// the corners; the dimming of the blend folded in.
const char* const kLitVertex[] = {"#define L ", nullptr, "", R"(
uniform float dim;
#ifdef SLOTS
// Each block's matrices as the matrix calls would leave them: the product
// with the projection, and the modelview's last column (the rest is the view's).
uniform mat4 mvp[SLOTS];
uniform vec4 place[SLOTS];
attribute float slot;
#endif
void main() {
#ifdef SLOTS
    int i = int(slot);
    gl_Position = mvp[i] * gl_Vertex;
    mat4 mv = mat4(gl_ModelViewMatrix[0], gl_ModelViewMatrix[1], gl_ModelViewMatrix[2], place[i]);
    vec4 eye = mv * gl_Vertex;
#else
    gl_Position = ftransform();
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
#endif
    vec3 n = gl_NormalMatrix * gl_Normal;
    vec4 p = gl_LightSource[L].position;
    vec3 l = p.xyz;
    float att = 1.0;
    if (p.w != 0.0) {
        l = p.xyz - eye.xyz;
        float d = length(l);
        l /= d;
        att = 1.0 / (gl_LightSource[L].constantAttenuation + gl_LightSource[L].linearAttenuation * d +
                     gl_LightSource[L].quadraticAttenuation * d * d);
    }
    vec4 light = gl_FrontLightProduct[L].ambient;
    float nl = dot(n, l);
    if (nl > 0.0) {
        light += nl * gl_FrontLightProduct[L].diffuse;
        float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
        light += pow(nh, gl_FrontMaterial.shininess) * gl_FrontLightProduct[L].specular;
    }
    vec4 c = clamp(gl_FrontLightModelProduct.sceneColor + att * light, 0.0, 1.0);
    c.a = gl_FrontMaterial.diffuse.a;
    float f = clamp((gl_Fog.end - abs(eye.z)) * gl_Fog.scale, 0.0, 1.0);
    gl_FrontColor = vec4(mix(gl_Fog.color.rgb, c.rgb, f), c.a) * dim;
}
)"};
const char* const kLitFragment = "void main() { gl_FragColor = gl_Color; }\n";

// GL joins the parts in order, each ended by its null since no lengths are passed. A failed shader
// is logged and deleted here, so the caller owns only a nonzero result.
GLuint compileShader(GLenum type, GLsizei parts, const char* const* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, parts, source, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[512] = "";
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "title background: lit program: %s\n", log);
    glDeleteShader(s);
    return 0;
}

// a * b rounded as the GL's own matrix product (column-major, the terms summed
// in order): a product made here has the GL's bits.
void glProduct(const float* a, const float* b, float* out) {
    // i is the row and j the column. out must not be b: column j of b is read again for each row,
    // after earlier rows have been written.
    for (int i = 0; i < 4; ++i) {
        const float a0 = a[i], a1 = a[4 + i], a2 = a[8 + i], a3 = a[12 + i];
        for (int j = 0; j < 4; ++j) {
            const float* c = b + 4 * j;
            out[4 * j + i] = a0 * c[0] + a1 * c[1] + a2 * c[2] + a3 * c[3];
        }
    }
}

IConfig* settings() {
    App* a = getApp();
    return a ? a->getConfig() : nullptr;
}

}  // namespace

// Every block gets the same size, which lets the shared buffers be filled from the vertices of
// block 0 alone.
Background::Block::Block(const vek::vector4& p) {
    position = p;
    vek::vector2 t[24];
    titleTexCoords(t);
    build(vek::vector4(50, 100, 50, 1), t);
}

void Background::Block::update() {
    phase += phaseSpeed;
    if (baseHeight == 0) baseHeight = position.y;
    // phase counts in degrees: at 90 the sine is 1 and the block stands amplitude above
    // baseHeight, at 270 as far below it.
    position.y = baseHeight + amplitude * std::sin(phase * 3.14159265f / 180.0f);
}

// Takes each corner to clip space and keeps in all the planes that every corner so far lies
// beyond. One common plane is needed: corners partly beyond -x and partly beyond -y share no bit,
// so such a block is drawn even if it happens to be invisible.
bool blockOutOfSight(const vek::matrix44& projection, const vek::matrix44& modelview, float fogEnd,
                     const vek::vector4& position, const BoxVertex (&corners)[24]) {
    // bits: beyond -x, +x, -y, +y, -z, +z of the clip volume, beyond the fog
    unsigned all = 0x7f;
    const float* p = projection.data();
    const float* v = modelview.data();
    for (const BoxVertex& k : corners) {
        // The corners are relative to the block's position, and a block is only moved, not turned
        // or scaled, so adding the position equals the translation used when drawing.
        const float x = k.x + position.x, y = k.y + position.y, z = k.z + position.z;
        const float ex = v[0] * x + v[4] * y + v[8] * z + v[12];
        const float ey = v[1] * x + v[5] * y + v[9] * z + v[13];
        const float ez = v[2] * x + v[6] * y + v[10] * z + v[14];
        const float ew = v[3] * x + v[7] * y + v[11] * z + v[15];
        const float cx = p[0] * ex + p[4] * ey + p[8] * ez + p[12] * ew;
        const float cy = p[1] * ex + p[5] * ey + p[9] * ez + p[13] * ew;
        const float cz = p[2] * ex + p[6] * ey + p[10] * ez + p[14] * ew;
        const float w = p[3] * ex + p[7] * ey + p[11] * ez + p[15] * ew;
        // The margin grows with w: at w = 1000 it is 1.001, so cx must pass 1001.001 to count as
        // outside. The constant part keeps it above zero when w is near 0.
        const float m = std::fabs(w) * 1e-3f + 1e-3f;
        unsigned out = 0;
        if (cx < -w - m) out |= 1;
        if (cx > w + m) out |= 2;
        if (cy < -w - m) out |= 4;
        if (cy > w + m) out |= 8;
        if (cz < -w - m) out |= 16;
        if (cz > w + m) out |= 32;
        // The eye looks down -z, so -ez is the distance in front of it. A fog end of 2500 puts the
        // limit at 2503.5.
        if (-ez > fogEnd * 1.001f + 1) out |= 64;  // the fog's distance: the eye plane's
        all &= out;
        // A cleared bit cannot come back, so the first corner that leaves no common plane settles
        // the answer.
        if (!all) return false;
    }
    return true;
}

Background::Background()
    : camera_(new vek::PerspectiveCamera()), light_(new vek::Light()), fog_(new vek::Fog()), glow_(kGlow) {
    camera_->setFovy(60);
    camera_->setZFar(10000);
    camera_->setPosition(vek::vector4(0, 500, 1200, 1));
    camera_->setTarget(kTarget);
    // The w of 1 makes this a point light, so the lit program takes its branch with distance and
    // attenuation.
    light_->position = vek::vector4(0, -500, 0, 1);
    for (int i = 0; i < 3; ++i) light_->diffuse[i] = 0.6f;
    light_->diffuse[3] = 1;
    // With this range a corner 1250 in front of the eye plane is half fog colour, and from 2500 on
    // wholly so. The end is also the distance at which draw leaves blocks out.
    fog_->start = 0;
    fog_->end = 2500;
    blocks_.reserve(200);
    titleLayout([this](const vek::vector4& p) { blocks_.emplace_back(p); });
}

Background::~Background() {
    glDisable(GL_FOG);
    if (!vek::hasGLContext()) return;
    // A handle of 0 was never made, since each is created only when a draw first needs it.
    if (box_) glDeleteBuffers(1, &box_);
    if (program_) glDeleteProgram(program_);
    if (slotProgram_) glDeleteProgram(slotProgram_);
    if (slotBox_) glDeleteBuffers(1, &slotBox_);
}

// The lit program; slots above 0 give the kind that takes that many blocks'
// matrices from uniforms. 0 when it does not build.
GLuint Background::linkLitProgram(int slots) {
    const GLenum id = light_->getId();
    if (!id || !GLEW_VERSION_2_0) return 0;
    // The index becomes part of the source: GL_LIGHT2 gives "#define L 2", and the program reads
    // that light for as long as it lives. The line break is needed because the next piece may be a
    // #define of its own.
    const std::string index = std::to_string(id - GL_LIGHT0) + "\n";
    const std::string slotLine = slots > 0 ? "#define SLOTS " + std::to_string(slots) + "\n" : "";
    const char* vertex[4] = {kLitVertex[0], index.c_str(), slotLine.c_str(), kLitVertex[3]};
    const GLuint vs = compileShader(GL_VERTEX_SHADER, 4, vertex);
    // The fragment shader is compiled only after the vertex shader succeeded, so the one test of
    // fs below covers both failures.
    const GLuint fs = vs ? compileShader(GL_FRAGMENT_SHADER, 1, &kLitFragment) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // A bound location takes effect only at the next link, so this must come before glLinkProgram.
    // drawInSlots feeds the attribute by the same number.
    if (slots > 0) glBindAttribLocation(p, kSlotAttribute, "slot");
    glLinkProgram(p);
    // The shaders are attached, so deleting them only marks them: GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "title background: lit program does not link\n");
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

bool Background::programReady() {
    // The build is tried once. Either outcome is remembered, so a driver that rejects the source
    // does not compile and log again on every frame.
    if (program_ || programFailed_) return program_ != 0;
    program_ = linkLitProgram(0);
    programFailed_ = program_ == 0;
    if (program_) dimLocation_ = glGetUniformLocation(program_, "dim");
    return program_ != 0;
}

bool Background::slotProgramReady() {
    if (slotProgram_ || slotProgramFailed_) return slotProgram_ != 0;
    // Set before the work starts so that each early return below counts as a lasting failure; only
    // the end of the function clears it.
    slotProgramFailed_ = true;
    const int slots = static_cast<int>(blocks_.size());
    GLint components = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
    // A slot takes 20 components, 16 for its mvp and 4 for its place, with 512 kept free beyond
    // them: 100 blocks need 2512. The test for no blocks also guards the read of blocks_[0] below.
    if (slots == 0 || components < slots * 20 + 512) return false;
    const GLuint p = linkLitProgram(slots);
    if (!p) return false;
    slotDim_ = glGetUniformLocation(p, "dim");
    slotMvp_ = glGetUniformLocation(p, "mvp");
    slotPlace_ = glGetUniformLocation(p, "place");
    // Without these two locations the matrices could not be handed over, so the program is given
    // up. A missing dim would do no harm, as GL ignores a uniform set at -1.
    if (slotMvp_ < 0 || slotPlace_ < 0) {
        glDeleteProgram(p);
        return false;
    }
    // The box once a slot: normal, corner, slot.
    std::vector<float> data;
    data.reserve(blocks_.size() * 24 * 7);
    for (int k = 0; k < slots; ++k)
        for (const BoxVertex& v : blocks_[0].vertices) {
            // The first six floats follow the GL_N3F_V3F layout and the slot comes after them, at
            // byte 24 of 28. The slot is the same for all 24 corners of a box, so the int() in the
            // shader gives one matrix for the whole box.
            const float f[7] = {v.nx, v.ny, v.nz, v.x, v.y, v.z, static_cast<float>(k)};
            data.insert(data.end(), f, f + 7);
        }
    glGenBuffers(1, &slotBox_);
    glBindBuffer(GL_ARRAY_BUFFER, slotBox_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // With a buffer left bound, later array calls that pass plain pointers would have them read as
    // offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    slotProgram_ = p;
    slotProgramFailed_ = false;
    return true;
}

void Background::update() {
    ++frames_;
    // The turn is the same each frame, so its matrix is built on the first call and kept.
    static const vek::matrix44 step = [] {
        vek::matrix44 m;
        m.rotateY(0.05f);
        return m;
    }();
    // The turned position is stored back, so the angle builds up in the position itself. The
    // target lies on the y axis, so the camera keeps its height and its distance from it.
    camera_->setPosition(vek::matrix44::transform(step, camera_->getPosition()));
    camera_->setTarget(kTarget);
    for (Block& b : blocks_) b.update();
}

bool Background::draw(float dim) {
    // When a glow is to follow, the blocks are written at full brightness and false is returned,
    // which tells the caller that the darkening is still to be done.
    const bool dimmed = dim < 1 && !backgroundGlowOpen();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    light_->enable();
    // Near blocks fill the depth buffer first, so the depth test can reject what lies behind them.
    // The sort reorders blocks_ itself, so an index does not name the same block from frame to
    // frame.
    sortNearestFirst(blocks_, camera_->getPosition());
    {
        // The savers put both matrices back at the closing brace, so the glow pass does not start
        // from the matrices applied here.
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera_->apply();
        fog_->enable();
        const float blockColour[4] = {0.6f, 0.6f, 0.8f, 1}, plain[4] = {0.8f, 0.8f, 0.8f, 1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, blockColour);
        // Opaque (the material's alpha is 1): no blending, or only the
        // dimming, which gives what the dark layer gives (dst * (1 - a)).
        // The program dims the corners' colours instead.
        const bool program = litProgram_ && glIsEnabled(GL_LIGHTING) && programReady();
        // The blocks' matrices in slots: no matrix calls between the draws.
        const bool slots = program && boxBuffer_ && slotted_ && slotProgramReady();
        GLint previous = 0;
        if (program) {
            glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
            glUseProgram(slots ? slotProgram_ : program_);
            // glUniform writes to the program in use, so this has to follow glUseProgram. The
            // value is set on every draw because dim may change between frames.
            glUniform1f(slots ? slotDim_ : dimLocation_, dimmed ? dim : 1.0f);
        }
        const GLboolean blend = glIsEnabled(GL_BLEND);
        GLint src = GL_ONE, dst = GL_ZERO;
        if (dimmed && !program) {
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
            glEnable(GL_BLEND);
            glBlendColor(dim, dim, dim, dim);
            // The result is the source times dim, with nothing kept of the destination: a channel
            // of 0.8 at dim 0.25 is written as 0.2.
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
        } else {
            glDisable(GL_BLEND);
        }
        // Fog (its colour black, the clear colour) and the view hide some
        // blocks wholly: they are left out.
        vek::matrix44 view, lens;
        // Both matrices are read back from GL after the camera is applied, so the visibility test
        // and the slot products start from the very values the fixed function uses.
        glGetFloatv(GL_MODELVIEW_MATRIX, view.data());
        glGetFloatv(GL_PROJECTION_MATRIX, lens.data());
        // With another fog colour a fully fogged block would stand out against the black clear, so
        // then no block is left out, not even one outside the view.
        const bool skip = skipping_ && fog_->color[0] == 0 && fog_->color[1] == 0 && fog_->color[2] == 0;
        skipped_ = 0;
        if (slots) {
            drawInSlots(lens, view, skip);
        } else if (boxBuffer_ && !blocks_.empty()) {
            // Every block is the same box about its position (only the glow's
            // texture corners differ): its normals and corners once, in GL.
            if (!box_) {
                float data[24][6];
                for (int i = 0; i < 24; ++i) {
                    const BoxVertex& k = blocks_[0].vertices[i];
                    const float v[6] = {k.nx, k.ny, k.nz, k.x, k.y, k.z};
                    std::copy(v, v + 6, data[i]);
                }
                glGenBuffers(1, &box_);
                glBindBuffer(GL_ARRAY_BUFFER, box_);
                glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, box_);
            // With the buffer bound the null pointer means offset 0, and a stride of 0 means
            // tightly packed, here 24 bytes a corner.
            glInterleavedArrays(GL_N3F_V3F, 0, nullptr);
        }
        for (const Block& b : blocks_) {
            if (slots) break;
            if (skip && blockOutOfSight(lens, view, fog_->end, b.position, b.vertices)) {
                ++skipped_;
                continue;
            }
            // Both are tested because box_ stays alive after setBoxBuffer(false), when no buffer
            // has been bound for this loop.
            if (!box_ || !boxBuffer_) {
                b.draw();
                continue;
            }
            // the matrix calls of Block::draw: the same arithmetic
            vek::matrix44 m;
            m.translate(b.position.x, b.position.y, b.position.z);
            // Each translation must start from the view alone; without the push and pop the
            // blocks' offsets would add up.
            glPushMatrix();
            glMultMatrixf(m.data());
            glDrawArrays(GL_QUADS, 0, 24);
            glPopMatrix();
        }
        if ((box_ && boxBuffer_) || slots) glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (program) glUseProgram(static_cast<GLuint>(previous));
        if (dimmed && !program) {
            glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
            // All zeros is GL's initial blend colour; unlike the blend function, the earlier value
            // is not read and put back.
            glBlendColor(0, 0, 0, 0);
        }
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // These are GL's initial diffuse values.
        glMaterialfv(GL_FRONT, GL_DIFFUSE, plain);
        fog_->disable();
    }
    if (backgroundGlowOpen()) drawGlow();
    light_->disable();
    return dimmed;
}

// The blocks in sight, nearest first: block k takes slot k's matrices, the
// products the matrix calls of Block::draw give, and is drawn from slot k's
// box, each block a draw of its own in one multi-draw call (several blocks in
// one draw come out lit differently on Mesa's software renderer).
void Background::drawInSlots(const vek::matrix44& lens, const vek::matrix44& view, bool skip) {
    // Sized for all blocks though only the first n entries are filled. The vectors keep their
    // storage between frames, so later frames allocate nothing here.
    slotMvps_.resize(blocks_.size() * 16);
    slotPlaces_.resize(blocks_.size() * 4);
    int n = 0;
    for (const Block& b : blocks_) {
        if (skip && blockOutOfSight(lens, view, fog_->end, b.position, b.vertices)) {
            ++skipped_;
            continue;
        }
        vek::matrix44 m, mv;
        m.translate(b.position.x, b.position.y, b.position.z);
        glProduct(view.data(), m.data(), mv.data());
        glProduct(lens.data(), mv.data(), &slotMvps_[16 * n]);
        // Elements 12 to 15 are the last column, the only one in which a block's modelview differs
        // from the view; the shader takes the other three from gl_ModelViewMatrix.
        std::copy(mv.data() + 12, mv.data() + 16, &slotPlaces_[4 * n]);
        // Skipped blocks take no slot: if the second of three blocks is out of sight, the third
        // goes into slot 1.
        ++n;
    }
    if (n == 0) return;
    glUniformMatrix4fv(slotMvp_, n, GL_FALSE, slotMvps_.data());
    glUniform4fv(slotPlace_, n, slotPlaces_.data());
    glBindBuffer(GL_ARRAY_BUFFER, slotBox_);
    glInterleavedArrays(GL_N3F_V3F, 7 * sizeof(float), nullptr);
    // The pointer calls record the buffer bound at that moment, so they must follow glBindBuffer.
    // The slot sits 24 bytes into each 28-byte corner.
    glVertexAttribPointer(kSlotAttribute, 1, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(kSlotAttribute);
    slotFirsts_.resize(static_cast<size_t>(n));
    slotCounts_.assign(static_cast<size_t>(n), 24);
    // Each slot's box is 24 corners long, so slot 2 begins at corner 48.
    for (int k = 0; k < n; ++k) slotFirsts_[k] = 24 * k;
    glMultiDrawArrays(GL_QUADS, slotFirsts_.data(), slotCounts_.data(), n);
    glDisableVertexAttribArray(kSlotAttribute);
}

void Background::drawGlow() {
    // Read before ready, which may create the glow's resources and so change the answer.
    const bool first = !glow_.created();
    if (!glow_.ready(SceneGlow::Strips{64, 128, 0.35f, true}, lines_, "title background")) return;
    // The choice of lines is stored in the block, so it travels along when draw sorts blocks_
    // again. The remainder spreads the four patterns evenly: 0, 1, 2, 3, 0 and so on.
    if (first)
        for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].lines = static_cast<int>(i % 4);
    const IConfig* c = settings();
    const float finalColour[4] = {0.3f, 0.3f, 1, c ? c->bloom : 1.0f};
    glow_.draw(
        camera_.get(), frames_,
        [this](vek::ProgramObject& p) {
            glUniform1fARB(p.getUniformLocation("freq"), static_cast<float>(frames_));
            glUniform4fARB(p.getUniformLocation("basecolor"), 1, 1, 2, 1);
        },
        [this] { drawWithLines(blocks_, lines_); },
        finalColour);
}

Background* createBackground() { return new (std::nothrow) Background(); }

bool drawBackground3D(Background& background, kgui::Window& panel, float dim) {
    // Declared before any state changes, so it holds the caller's view state and restores it last.
    vek::ViewStateSaver saver;
    panel.setupProjection();
    // Lighting must be on before draw is called, since draw chooses the lit program only then.
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool dimmed = background.draw(dim);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    return dimmed;
}

}  // namespace title
}  // namespace strivalon
