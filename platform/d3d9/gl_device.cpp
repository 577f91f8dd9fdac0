// The device over OpenGL (fixed function) in the SDL window. Vertices are
// turned into clip coordinates on the CPU, so the matrices and the pixel
// mapping follow the device's conventions exactly; textures keep a CPU copy
// that is uploaded when it changed or the GL context was made again.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/present_pace.h"
#include "platform/d3d9/window.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace d3d9 {

namespace {

// Number of stages whose states and textures are stored. It sizes the arrays, bounds the stage
// checks and is what GetDeviceCaps reports.
constexpr unsigned kStages = 8;

// Copies the bytes, because reading a float through an integer pointer is undefined behaviour.
// 1.0f becomes 0x3F800000, the form in which the fog distances are held among the render states.
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float bitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

class GLDevice;

// Bumped whenever the video mode (and with it the GL context) is made again.
unsigned gContext = 0;

// Describes either the back buffer or a depth surface. Only the back buffer can be locked, and the
// lock hands out a copy of the pixels: writes to it do not reach the screen, and UnlockRect drops
// it.
class GLSurface : public Surface {
public:
  GLSurface(SurfaceDesc d, GLDevice* back) : desc_(d), back_(back) {}
  Result GetDesc(SurfaceDesc& out) override {
    out = desc_;
    return Result::Ok;
  }
  Result LockRect(LockedRect& out, uint32_t flags) override;
  Result UnlockRect() override {
    pixels_.clear();
    return Result::Ok;
  }

private:
  SurfaceDesc desc_;
  // Held without a reference, so the device has to be alive whenever the surface is locked.
  GLDevice* back_;  // the back buffer's device, or null for a depth surface
  std::vector<uint8_t> pixels_;
};

// Locks work on the CPU copy and need no GL call. The GL texture is made and filled in bind, at
// the first draw that uses it, so a texture can be created and written without touching GL.
class GLTexture : public Texture {
public:
  GLTexture(uint32_t w, uint32_t h, Format f, Pool p, uint32_t usage)
      : w_(w), h_(h), fmt_(f), pool_(p), usage_(usage), bits_(size_t(w) * h * bytesPerPixel(f)) {}
  ~GLTexture() override {
    // A name from an older context must not be deleted: that number may by now belong to another
    // texture in the current one.
    if (name_ && context_ == gContext) glDeleteTextures(1, &name_);
  }
  Result GetLevelDesc(uint32_t level, SurfaceDesc& out) override {
    if (level != 0) return Result::InvalidCall;
    out = {fmt_, w_, h_, pool_, usage_};
    return Result::Ok;
  }
  Result LockRect(uint32_t level, LockedRect& out, const Rect* r, uint32_t) override {
    if (level != 0) return Result::InvalidCall;
    unsigned bpp = bytesPerPixel(fmt_);
    out.pitch = static_cast<int32_t>(w_ * bpp);
    // The pointer leads straight into the CPU copy. At 64 texels of 4 bytes the pitch is 256, so a
    // rect at left 2, top 3 starts at byte 3 * 256 + 2 * 4 = 776.
    out.bits = bits_.data() + (r ? size_t(r->top) * out.pitch + size_t(r->left) * bpp : 0);
    return Result::Ok;
  }
  Result UnlockRect(uint32_t level) override {
    if (level != 0) return Result::InvalidCall;
    // Set at each unlock whatever the lock flags were, so the next bind uploads the whole texture
    // again.
    dirty_ = true;
    return Result::Ok;
  }
  // Binds the texture on unit 0, uploading the CPU copy when needed.
  void bind() {
    // Also covers a remade context: the old name means nothing there, so a new one is made and the
    // CPU copy is sent again.
    if (!name_ || context_ != gContext) {
      glGenTextures(1, &name_);
      context_ = gContext;
      dirty_ = true;
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    if (!dirty_) return;
    dirty_ = false;
    // Rows of the CPU copy have no padding. With GL's default alignment of 4, a row of three
    // 16-bit texels (6 bytes) would be read as 8 and the picture would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const void* src = bits_.data();
    std::vector<uint8_t> tmp;
    // Fits the four-byte formats, stored as B, G, R, A; the cases below change it for the 16-bit
    // ones.
    GLenum fmt = GL_BGRA, type = GL_UNSIGNED_BYTE;
    switch (fmt_) {
      case FmtX8R8G8B8:
        tmp = bits_;
        // The fourth byte is unused in this format and may hold anything, so it is made opaque
        // before upload. This is done on a copy, so a later lock still shows the bytes as they
        // were written.
        for (size_t i = 3; i < tmp.size(); i += 4) tmp[i] = 255;
        src = tmp.data();
        break;
      case FmtA4R4G4B4:
        type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        break;
      case FmtR5G6B5:
        fmt = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
      case FmtX1R5G5B5:
        tmp = bits_;
        // The unused bit is the top one of each 16-bit texel, found in the odd byte in
        // little-endian order. Setting it makes the texel opaque.
        for (size_t i = 1; i < tmp.size(); i += 2) tmp[i] |= 0x80;
        src = tmp.data();
        type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
      case FmtA1R5G5B5:
        type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
      default:
        break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w_, h_, 0, fmt, type, src);
  }

private:
  uint32_t w_, h_;
  Format fmt_;
  Pool pool_;
  uint32_t usage_;
  std::vector<uint8_t> bits_;
  GLuint name_ = 0;
  unsigned context_ = 0;
  bool dirty_ = true;
};

// Plain CPU memory: draw calls read it directly, so a write through a locked pointer is seen by
// the next draw and Unlock has nothing to send.
class GLVertexBuffer : public VertexBuffer {
public:
  explicit GLVertexBuffer(uint32_t n) : data_(n) {}
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t) override {
    // Subtracts rather than adds, because offset + size can wrap in 32 bits: 10 + 0xFFFFFFFF would
    // come out as 9 and pass.
    if (offset > data_.size() || size > data_.size() - offset) return Result::InvalidCall;
    *out = data_.data() + offset;
    return Result::Ok;
  }
  Result Unlock() override { return Result::Ok; }
  const std::vector<uint8_t>& data() const { return data_; }

private:
  std::vector<uint8_t> data_;
};

GLenum blendFactor(uint32_t b) {
  switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum blendOp(uint32_t op) {
  switch (op) {
    case BlendOpSubtract: return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin: return GL_MIN;
    case BlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum compare(uint32_t c) {
  // Indexed by the Cmp value; entry 0 is a filler because those start at 1. CmpLessEqual is 4 and
  // finds GL_LEQUAL. Values above 8 let everything pass.
  static const GLenum t[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 9 ? t[c] : GL_ALWAYS;
}

// Neither result uses mipmaps. That matters for minifying: GL's default filter expects a full
// mipmap chain, and a texture with a single level would count as incomplete.
GLint filter(uint32_t f) { return f == FilterLinear ? GL_LINEAR : GL_NEAREST; }
GLint address(uint32_t a) {
  switch (a) {
    case AddressWrap: return GL_REPEAT;
    case AddressMirror: return GL_MIRRORED_REPEAT;
    case AddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
  }
}

GLint combineSource(uint32_t arg) {
  // The low four bits select the source; higher bits are dropped. For ArgCurrent the result is
  // GL_PREVIOUS, which on unit 0 is the vertex colour.
  switch (arg & 0xF) {
    case ArgTexture: return GL_TEXTURE;
    case ArgDiffuse: return GL_PRIMARY_COLOR;
    default: return GL_PREVIOUS;
  }
}

// Sets one half (colour or alpha) of the unit's combiner from a stage op.
void combine(bool alpha, uint32_t op, uint32_t a1, uint32_t a2) {
  GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  GLenum s0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, s1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
  switch (op) {
    case OpSelectArg1:
      glTexEnvi(GL_TEXTURE_ENV, mode, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, s0, combineSource(a1));
      break;
    case OpSelectArg2:
      glTexEnvi(GL_TEXTURE_ENV, mode, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, s0, combineSource(a2));
      break;
    case OpAdd:
      glTexEnvi(GL_TEXTURE_ENV, mode, GL_ADD);
      glTexEnvi(GL_TEXTURE_ENV, s0, combineSource(a1));
      glTexEnvi(GL_TEXTURE_ENV, s1, combineSource(a2));
      break;
    case OpDisable:
      glTexEnvi(GL_TEXTURE_ENV, mode, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, s0, GL_PREVIOUS);
      break;
    default:  // modulate
      glTexEnvi(GL_TEXTURE_ENV, mode, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, s0, combineSource(a1));
      glTexEnvi(GL_TEXTURE_ENV, s1, combineSource(a2));
      break;
  }
}

// Vertices needed for n primitives. The default serves strips and fans, where the first triangle
// takes three vertices and each further one adds one: 4 triangles need 6.
unsigned vertexCount(Primitive p, uint32_t n) {
  switch (p) {
    case Primitive::PointList: return n;
    case Primitive::LineList: return 2 * n;
    case Primitive::LineStrip: return n + 1;
    case Primitive::TriangleList: return 3 * n;
    default: return n + 2;
  }
}

GLenum glMode(Primitive p) {
  switch (p) {
    case Primitive::PointList: return GL_POINTS;
    case Primitive::LineList: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::TriangleList: return GL_TRIANGLES;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLE_STRIP;
  }
}

// Keeps the device's state on the CPU and sends it to GL when something is drawn. The setters just
// store; draw converts the vertices, calls applyStates and then issues the GL draw. State calls
// therefore cost little and need no order among themselves, as long as they come before the draw
// that depends on them. The GL context is made by open, which has to succeed before anything is
// cleared, drawn or read back.
class GLDevice : public Device {
public:
  explicit GLDevice(Window* w) : window_(w) { defaults(); }
  ~GLDevice() override {
    // Gives back the references that SetTexture and SetStreamSource took.
    for (auto*& t : textures_)
      if (t) t->Release();
    if (stream_) stream_->Release();
  }

  // Makes the window and its GL context, both for a new device and for Reset. The attributes must
  // be set before SDL_SetVideoMode, which reads them, and glewInit needs the context that call
  // makes current. Returns false at the first step that fails.
  bool open(const PresentParams& p) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    int w = p.width ? int(p.width) : window_->clientRect().right;
    int h = p.height ? int(p.height) : window_->clientRect().bottom;
    // Full screen is a borderless window at the top left: SDL's own full screen
    // grabs pointer and keyboard and waits for them, for ever while another
    // program holds them.
    if (!p.windowed) setenv("SDL_VIDEO_WINDOW_POS", "0,0", 0);
    SDL_Surface* s = SDL_SetVideoMode(w, h, 32, SDL_OPENGL | (p.windowed ? 0 : SDL_NOFRAME));
    if (!s) return false;
    SDL_WM_SetCaption(window_->title().c_str(), nullptr);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    // Makes each texture create its name and upload again at its next bind.
    ++gContext;
    // Takes the size SDL really gave, which the pixel mapping, scissor and readBack all depend on.
    width_ = s->w;
    height_ = s->h;
    // Whatever was asked for, the format reported is one of two with 4 bytes a pixel, which is
    // also the layout readBack produces.
    backFormat_ = p.format == FmtA8R8G8B8 ? FmtA8R8G8B8 : FmtX8R8G8B8;
    next_ = std::chrono::steady_clock::now();
    return true;
  }

  Result TestCooperativeLevel() override { return Result::Ok; }
  // Stored states, textures and the stream survive a Reset. The new context needs no separate
  // restore, since applyStates sends the states at each draw.
  Result Reset(PresentParams& p) override { return open(p) ? Result::Ok : Result::Fail; }
  Result GetDeviceCaps(Caps& out) override {
    out = Caps();
    out.maxTextureBlendStages = kStages;
    return Result::Ok;
  }
  Result BeginScene() override {
    ++sceneDepth_;
    return Result::Ok;
  }
  Result EndScene() override {
    // An EndScene without a matching BeginScene is refused; the counter is unsigned and would wrap
    // below 0.
    if (sceneDepth_ == 0) return Result::InvalidCall;
    --sceneDepth_;
    return Result::Ok;
  }
  // Swaps, then paces to 60 a second when the swap did not wait for the display.
  Result Present() override {
    SDL_GL_SwapBuffers();
    using namespace std::chrono;
    const auto frame = duration_cast<steady_clock::duration>(duration<double>(1.0 / 60));
    // Read after the swap, so time the swap spent waiting for the display has already passed. No
    // sleep follows when the deadline is not later than this.
    const auto now = steady_clock::now();
    next_ = nextPresentDeadline(next_, now, frame);
    if (next_ > now) std::this_thread::sleep_until(next_);
    return Result::Ok;
  }
  Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t) override {
    // glClear is limited by the scissor box, so the current rect has to be in force first.
    applyScissor();
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
      // Alpha is the top byte: 0xFF336699 clears to red 0.2, green 0.4, blue 0.6 and alpha 1.
      glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                   (argb >> 24) / 255.0f);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
      glClearDepth(z);
      // glClear obeys the depth mask. After a draw with ZWriteEnable off, the depth clear would
      // otherwise do nothing; the next draw sets the mask from the state again.
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
    return Result::Ok;
  }

  Result SetRenderState(RS s, uint32_t v) override {
    // Count is the size of the array, so this keeps the index inside it. The other state calls
    // check in the same way.
    if (s >= RS::Count) return Result::InvalidCall;
    rs_[size_t(s)] = v;
    return Result::Ok;
  }
  Result GetRenderState(RS s, uint32_t& v) override {
    if (s >= RS::Count) return Result::InvalidCall;
    v = rs_[size_t(s)];
    return Result::Ok;
  }
  Result SetSamplerState(uint32_t i, SS s, uint32_t v) override {
    if (i >= kStages || s >= SS::Count) return Result::InvalidCall;
    ss_[i][size_t(s)] = v;
    return Result::Ok;
  }
  Result GetSamplerState(uint32_t i, SS s, uint32_t& v) override {
    if (i >= kStages || s >= SS::Count) return Result::InvalidCall;
    v = ss_[i][size_t(s)];
    return Result::Ok;
  }
  Result SetTextureStageState(uint32_t i, TSS s, uint32_t v) override {
    if (i >= kStages || s >= TSS::Count) return Result::InvalidCall;
    tss_[i][size_t(s)] = v;
    return Result::Ok;
  }
  Result GetTextureStageState(uint32_t i, TSS s, uint32_t& v) override {
    if (i >= kStages || s >= TSS::Count) return Result::InvalidCall;
    v = tss_[i][size_t(s)];
    return Result::Ok;
  }
  Result SetTransform(TS t, const Matrix& m) override {
    if (t >= TS::Count) return Result::InvalidCall;
    transforms_[size_t(t)] = m;
    return Result::Ok;
  }
  Result GetTransform(TS t, Matrix& m) override {
    if (t >= TS::Count) return Result::InvalidCall;
    m = transforms_[size_t(t)];
    return Result::Ok;
  }
  // Material and light calls succeed without storing anything: applyStates turns GL lighting off
  // and colours come from the vertices.
  Result SetMaterial(const Material&) override { return Result::Ok; }
  Result SetLight(uint32_t, const Light&) override { return Result::Ok; }
  Result LightEnable(uint32_t, bool) override { return Result::Ok; }
  Result SetScissorRect(const Rect& r) override {
    scissor_ = r;
    return Result::Ok;
  }
  Result GetViewport(Viewport& v) override {
    // The viewport is the whole target, with depth from 0 to 1, as applyStates sets it.
    v = {0, 0, uint32_t(width_), uint32_t(height_), 0.0f, 1.0f};
    return Result::Ok;
  }
  Result SetFVF(uint32_t f) override {
    fvf_ = f;
    return Result::Ok;
  }
  Result GetFVF(uint32_t& f) override {
    f = fvf_;
    return Result::Ok;
  }
  Result SetTexture(uint32_t stage, Texture* t) override {
    if (stage >= kStages) return Result::InvalidCall;
    // The new texture is referenced before the old one is released. If both are the same and the
    // device holds the last reference, the other order would delete it while it is being set.
    if (t) t->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    // The cast is unchecked, so the texture must be one that this device's CreateTexture made.
    textures_[stage] = static_cast<GLTexture*>(t);
    return Result::Ok;
  }
  Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format f, Pool pool,
                       Texture** out) override {
    *out = nullptr;
    // A texture has one level, so 0 and 1 are both accepted for levels. The size limit keeps the
    // CPU copy to at most 4096 * 4096 * 4 bytes, which is 64 MB.
    if (!w || !h || w > 4096 || h > 4096 || levels > 1 || (usage & UsageRenderTarget)) return Result::InvalidCall;
    switch (f) {
      case FmtA8R8G8B8: case FmtX8R8G8B8: case FmtR5G6B5: case FmtX1R5G5B5: case FmtA1R5G5B5: case FmtA4R4G4B4:
        break;
      default:
        return Result::NotAvailable;  // no palettised or 24-bit textures
    }
    *out = new GLTexture(w, h, f, pool, usage);
    return Result::Ok;
  }
  Result SetPaletteEntries(uint32_t n, const PaletteEntry* e) override {
    if (!e) return Result::InvalidCall;
    // Reads 256 entries, so the caller's array must be at least that long. Setting the same number
    // again replaces the palette.
    palettes_[n].assign(e, e + 256);
    return Result::Ok;
  }
  Result SetCurrentTexturePalette(uint32_t n) override {
    if (!palettes_.count(n)) return Result::InvalidCall;
    palette_ = n;
    return Result::Ok;
  }
  Result GetCurrentTexturePalette(uint32_t& n) override {
    n = palette_;
    return Result::Ok;
  }
  Result CreateDepthStencilSurface(uint32_t w, uint32_t h, Format f, bool, Surface** out) override {
    *out = new GLSurface({f, w, h, Pool::Default, 0}, nullptr);
    return Result::Ok;
  }
  Result SetDepthStencilSurface(Surface*) override { return Result::Ok; }
  Result GetBackBuffer(Surface** out) override {
    *out = new GLSurface({backFormat_, uint32_t(width_), uint32_t(height_), Pool::Default, UsageRenderTarget}, this);
    return Result::Ok;
  }
  void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
  Result CreateVertexBuffer(uint32_t n, uint32_t, uint32_t, Pool, VertexBuffer** out) override {
    *out = n ? new GLVertexBuffer(n) : nullptr;
    return n ? Result::Ok : Result::InvalidCall;
  }
  Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) override {
    if (stream != 0) return Result::InvalidCall;
    // Referenced before the old buffer is released, for the same reason as in SetTexture.
    if (vb) vb->AddRef();
    if (stream_) stream_->Release();
    stream_ = static_cast<GLVertexBuffer*>(vb);
    streamOffset_ = offset;
    streamStride_ = stride;
    return Result::Ok;
  }
  Result DrawPrimitive(Primitive p, uint32_t start, uint32_t count) override {
    if (!stream_ || !streamStride_) return Result::InvalidCall;
    // start is in vertices and comes on top of the byte offset. At stride 28, offset 0, start 2
    // and one listed triangle, first is 56 and bytes 84, so the buffer needs 140.
    uint64_t first = streamOffset_ + uint64_t(start) * streamStride_;
    uint64_t bytes = uint64_t(vertexCount(p, count)) * streamStride_;
    if (first + bytes > stream_->data().size()) return Result::InvalidCall;
    return draw(p, count, stream_->data().data() + first, streamStride_);
  }
  Result DrawPrimitiveUP(Primitive p, uint32_t count, const void* v, uint32_t stride) override {
    if (!v || !stride) return Result::InvalidCall;
    return draw(p, count, static_cast<const uint8_t*>(v), stride);
  }

  // Copies the back buffer as B, G, R, A rows, top row first. Call it before Present, since the
  // contents of the back buffer are undefined after a swap.
  void readBack(std::vector<uint8_t>& out) {
    out.assign(size_t(width_) * height_ * 4, 0);
    std::vector<uint8_t> up(out.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, up.data());
    size_t row = size_t(width_) * 4;
    // GL returns the bottom row first, so the rows are turned over: at height 480, row 0 comes
    // from row 479.
    for (int y = 0; y < height_; ++y) std::memcpy(&out[y * row], &up[(height_ - 1 - y) * row], row);
  }
  int width() const { return width_; }

private:
  // The state arrays and matrices have no initial values of their own, so the constructor has to
  // run this before anything reads them. What is not set here starts at 0, depth test, blending
  // and fog among them.
  void defaults() {
    std::fill(std::begin(rs_), std::end(rs_), 0);
    auto set = [&](RS s, uint32_t v) { rs_[size_t(s)] = v; };
    set(RS::ZWriteEnable, 1);
    set(RS::ZFunc, CmpLessEqual);
    set(RS::Lighting, 1);
    set(RS::FogEnd, floatBits(1.0f));
    set(RS::BlendOp, BlendOpAdd);
    set(RS::SrcBlend, BlendOne);
    set(RS::DestBlend, BlendZero);
    set(RS::AlphaFunc, CmpAlways);
    set(RS::CullMode, CullCCW);
    for (unsigned i = 0; i < kStages; ++i) {
      uint32_t* s = ss_[i];
      s[size_t(SS::MagFilter)] = s[size_t(SS::MinFilter)] = FilterPoint;
      s[size_t(SS::MipFilter)] = FilterNone;
      s[size_t(SS::AddressU)] = s[size_t(SS::AddressV)] = AddressWrap;
      s[size_t(SS::BorderColor)] = 0;
      uint32_t* t = tss_[i];
      // Stage 0 multiplies texture and vertex colour and takes its alpha from the texture; the
      // other stages start disabled.
      t[size_t(TSS::ColorOp)] = i == 0 ? OpModulate : OpDisable;
      t[size_t(TSS::AlphaOp)] = i == 0 ? OpSelectArg1 : OpDisable;
      t[size_t(TSS::ColorArg1)] = t[size_t(TSS::AlphaArg1)] = ArgTexture;
      t[size_t(TSS::ColorArg2)] = t[size_t(TSS::AlphaArg2)] = ArgCurrent;
    }
    for (auto& m : transforms_) m = Matrix::identity();
  }

  uint32_t rs(RS s) const { return rs_[size_t(s)]; }

  void applyScissor() {
    if (rs(RS::ScissorTestEnable)) {
      glEnable(GL_SCISSOR_TEST);
      // GL measures from the bottom edge, the rect from the top: at height 480, a bottom of 100
      // gives y = 380. Sizes are held at 0 or more, because glScissor refuses negative ones.
      glScissor(scissor_.left, height_ - scissor_.bottom, std::max(0, scissor_.right - scissor_.left),
                std::max(0, scissor_.bottom - scissor_.top));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }

  // Sends the state a draw depends on. GL keeps its settings between draws, so each switch has a
  // branch that turns it off as well as one that turns it on.
  void applyStates(bool fog) {
    glViewport(0, 0, width_, height_);
    applyScissor();
    if (rs(RS::AlphaBlendEnable)) {
      glEnable(GL_BLEND);
      glBlendFunc(blendFactor(rs(RS::SrcBlend)), blendFactor(rs(RS::DestBlend)));
      glBlendEquation(blendOp(rs(RS::BlendOp)));
    } else {
      glDisable(GL_BLEND);
    }
    if (rs(RS::AlphaTestEnable)) {
      glEnable(GL_ALPHA_TEST);
      // The low eight bits of the reference are scaled to 0..1, so 128 becomes about 0.502.
      glAlphaFunc(compare(rs(RS::AlphaFunc)), (rs(RS::AlphaRef) & 255) / 255.0f);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    if (rs(RS::ZEnable)) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(compare(rs(RS::ZFunc)));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RS::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // The winding is the one seen on the screen, the same in both: CCW culls what turns
    // counter-clockwise there (GL's front faces), CW what turns clockwise.
    glFrontFace(GL_CCW);
    switch (rs(RS::CullMode)) {
      case CullNone: glDisable(GL_CULL_FACE); break;
      case CullCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
      default: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    }
    if (fog) {
      glEnable(GL_FOG);
      glFogi(GL_FOG_MODE, GL_LINEAR);
      // Takes the fog distance from the array that draw fills. Positions arrive already in clip
      // coordinates, so GL could not work out the distance from the eye by itself.
      glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
      glFogf(GL_FOG_START, bitsFloat(rs(RS::FogStart)));
      glFogf(GL_FOG_END, bitsFloat(rs(RS::FogEnd)));
      uint32_t c = rs(RS::FogColor);
      GLfloat col[4] = {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
      glFogfv(GL_FOG_COLOR, col);
    } else {
      glDisable(GL_FOG);
    }
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    // Both matrices are identity because draw has done the whole transform; anything else here
    // would apply a second one.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Stage 0 only; a stage without a texture reads as white, so it passes the diffuse colour.
    glActiveTexture(GL_TEXTURE0);
    const uint32_t* t = tss_[0];
    GLTexture* tex = textures_[0];
    // Without texture coordinates in the vertex format texturing stays off, even when a texture is
    // set.
    if (tex && t[size_t(TSS::ColorOp)] != OpDisable && fvfTexCount(fvf_) > 0) {
      glEnable(GL_TEXTURE_2D);
      tex->bind();
      const uint32_t* s = ss_[0];
      // Filter, wrapping and border belong to the GL texture object, so they have to follow the
      // bind. Sending them each time also covers a texture whose name has just been made.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(s[size_t(SS::MinFilter)]));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(s[size_t(SS::MagFilter)]));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, address(s[size_t(SS::AddressU)]));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, address(s[size_t(SS::AddressV)]));
      uint32_t b = s[size_t(SS::BorderColor)];
      GLfloat border[4] = {((b >> 16) & 255) / 255.0f, ((b >> 8) & 255) / 255.0f, (b & 255) / 255.0f, (b >> 24) / 255.0f};
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
      // The settings made by combine take effect only in this mode.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      combine(false, t[size_t(TSS::ColorOp)], t[size_t(TSS::ColorArg1)], t[size_t(TSS::ColorArg2)]);
      combine(true, t[size_t(TSS::AlphaOp)], t[size_t(TSS::AlphaArg1)], t[size_t(TSS::AlphaArg2)]);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
  }

  Result draw(Primitive p, uint32_t count, const uint8_t* v, uint32_t stride) {
    // Needs a position and a stride that covers the whole vertex, so that the reads below stay
    // within it. Position, diffuse and one texture set need at least 12 + 4 + 8 = 24 bytes.
    if (!(fvf_ & (FvfXyz | FvfXyzRhw)) || stride < fvfStride(fvf_)) return Result::InvalidCall;
    unsigned n = vertexCount(p, count);
    if (n == 0) return Result::Ok;
    const bool tl = fvf_ & FvfXyzRhw;
    // Pre-transformed vertices have no view-space depth to take a fog distance from, so they are
    // drawn without fog.
    const bool fog = !tl && rs(RS::FogEnable);
    const bool specular = (fvf_ & FvfSpecular) && rs(RS::SpecularEnable);
    // Half a pixel moves points and lines onto GL's pixel centres: x = 10 becomes 10.5, the middle
    // of pixel 10. Triangles keep their coordinates.
    const float off = (p == Primitive::PointList || p == Primitive::LineList || p == Primitive::LineStrip) ? 0.5f : 0.0f;
    // World comes first because vectors are rows. The product is kept apart from the projection
    // because fog needs the depth in view space.
    const Matrix wv = transforms_[0] * transforms_[1];
    const Matrix wvp = wv * transforms_[2];
    // The arrays are members so that their memory is reused from draw to draw. GL reads them
    // before glDrawArrays returns, so the next draw may overwrite them.
    pos_.resize(n * 4);
    col_.resize(n * 4);
    sec_.resize(n * 3);
    uv_.resize(n * 2);
    fogc_.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      const uint8_t* q = v + size_t(i) * stride;
      float f[4] = {0, 0, 0, 1};
      std::memcpy(f, q, tl ? 16 : 12);
      // q moves through the vertex in the fixed order position, diffuse, specular, texture
      // coordinates, and skips what the format lacks.
      q += tl ? 16 : 12;
      float* o = &pos_[i * 4];
      if (tl) {
        // The fourth value is 1/w. Recovering w and multiplying the position by it lets GL divide
        // it out again, while colours and texture coordinates are interpolated in perspective. A
        // value of 0 is taken as w = 1.
        float w = f[3] != 0 ? 1.0f / f[3] : 1.0f;
        // Pixels to -1..1: on a target 640 wide, x = 320 gives 0 and x = 640 gives 1. y is turned
        // over, so that pixel row 0 lands at the top, +1.
        o[0] = ((f[0] + off) * 2.0f / width_ - 1.0f) * w;
        o[1] = (1.0f - (f[1] + off) * 2.0f / height_) * w;
        o[2] = (f[2] * 2.0f - 1.0f) * w;
        o[3] = w;
      } else {
        for (int c = 0; c < 4; ++c)
          o[c] = f[0] * wvp.m[0][c] + f[1] * wvp.m[1][c] + f[2] * wvp.m[2][c] + wvp.m[3][c];
        o[2] = 2.0f * o[2] - o[3];  // clip z 0..w becomes -w..w
        // The third column of world times view gives the depth along the view direction, which is
        // the fog distance.
        fogc_[i] = f[0] * wv.m[0][2] + f[1] * wv.m[1][2] + f[2] * wv.m[2][2] + wv.m[3][2];
      }
      uint8_t* c = &col_[i * 4];
      if (fvf_ & FvfDiffuse) {
        // Reorders to R, G, B, A, as glColorPointer expects.
        c[0] = q[2], c[1] = q[1], c[2] = q[0], c[3] = q[3];  // B,G,R,A bytes
        q += 4;
      } else {
        // White leaves the texture unchanged when the two are multiplied.
        c[0] = c[1] = c[2] = c[3] = 255;
      }
      uint8_t* s = &sec_[i * 3];
      if (fvf_ & FvfSpecular) {
        s[0] = q[2], s[1] = q[1], s[2] = q[0];
        q += 4;
      } else {
        s[0] = s[1] = s[2] = 0;
      }
      // Copies the first texture set, the one stage 0 uses; further sets count towards the stride
      // but are not read.
      if (fvfTexCount(fvf_)) std::memcpy(&uv_[i * 2], q, 8);
    }
    applyStates(fog);
    glEnableClientState(GL_VERTEX_ARRAY);
    // All four components are passed on, so GL does the clipping and the division by w.
    glVertexPointer(4, GL_FLOAT, 0, pos_.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, col_.data());
    if (specular) {
      // Adds the specular colour after texturing; without this switch GL would ignore the array.
      glEnable(GL_COLOR_SUM);
      glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
      glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, 0, sec_.data());
    } else {
      glDisable(GL_COLOR_SUM);
      glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    if (fvfTexCount(fvf_)) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, uv_.data());
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (fog) {
      glEnableClientState(GL_FOG_COORD_ARRAY);
      glFogCoordPointer(GL_FLOAT, 0, fogc_.data());
    } else {
      glDisableClientState(GL_FOG_COORD_ARRAY);
    }
    glDrawArrays(glMode(p), 0, n);
    return Result::Ok;
  }

  Window* window_;
  int width_ = 0, height_ = 0;
  Format backFormat_ = FmtX8R8G8B8;
  unsigned sceneDepth_ = 0;
  // Indexed by RS; values are kept as they came in and translated to GL terms in applyStates.
  uint32_t rs_[size_t(RS::Count)];
  uint32_t ss_[kStages][size_t(SS::Count)];
  uint32_t tss_[kStages][size_t(TSS::Count)];
  Matrix transforms_[size_t(TS::Count)];
  uint32_t fvf_ = 0;
  // Each entry that is not null holds a reference, as does stream_.
  GLTexture* textures_[kStages] = {};
  GLVertexBuffer* stream_ = nullptr;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
  Rect scissor_{0, 0, 0, 0};
  std::map<uint32_t, std::vector<PaletteEntry>> palettes_;
  uint32_t palette_ = 0;
  // Time before which the next Present should not return; open starts it at the current time.
  std::chrono::steady_clock::time_point next_;
  // Per vertex: 4 floats of clip position, 2 of texture coordinates and 1 of fog distance, then 4
  // bytes of colour and 3 of specular.
  std::vector<float> pos_, uv_, fogc_;
  std::vector<uint8_t> col_, sec_;
};

// Defined down here because it calls into GLDevice, which has to be complete first. A depth
// surface has no device and cannot be locked.
Result GLSurface::LockRect(LockedRect& out, uint32_t) {
  if (!back_) return Result::InvalidCall;
  back_->readBack(pixels_);
  out.pitch = back_->width() * 4;
  out.bits = pixels_.data();
  return Result::Ok;
}

class GLDirect3D : public Direct3D {
public:
  Result CheckDeviceType(uint32_t adapter, DevType type, Format, Format back, bool) override {
    if (adapter != 0 || type != DevType::Hal) return Result::NotAvailable;
    // FmtUnknown passes as well, leaving the choice of format to the device.
    return back == FmtA8R8G8B8 || back == FmtX8R8G8B8 || back == FmtR5G6B5 || back == FmtUnknown
               ? Result::Ok
               : Result::NotAvailable;
  }
  Result CreateDevice(uint32_t adapter, DevType type, Window* window, uint32_t, PresentParams& p,
                      Device** out) override {
    *out = nullptr;
    // out is already null here, so a caller never finds a stale pointer after a failure.
    if (adapter != 0 || type != DevType::Hal || !window) return Result::NotAvailable;
    auto* d = new GLDevice(window);
    if (!d->open(p)) {
      // The device is still at its first reference, so this deletes it.
      d->Release();
      return Result::NotAvailable;
    }
    *out = d;
    return Result::Ok;
  }
};

}  // namespace

// Stands outside the unnamed namespace so that create can link to it. The object starts with one
// reference, which belongs to the caller.
Direct3D* createGL() { return new GLDirect3D; }

}  // namespace d3d9
