/*
 * Loads a layout file with its textures and plays its scenes through the ly player. Update moves
 * loadState_ one step per call, from path to bound data to textures to ready, and Draw does
 * nothing before that. Each object holds one tree of player items by its root index and sits in
 * the linked list objects_, which Advance and Draw walk in order of creation. Advance only marks
 * an object as finished; Draw then unlinks and releases it.
 */
#include "arcade/frontend/layout/jl_layout.h"

#include <GL/glew.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "vek/texture.h"

// May delete the object, so the caller must not touch it afterwards unless it holds another
// reference.
void JlLayoutRefCount::Release()
{
    if (--refs_ <= 0) delete this;
}

JlLayoutListNode::~JlLayoutListNode() { Unlink(); }

void JlLayoutListNode::Append(JlLayoutList* list)
{
    // A node belongs to one list at a time, so it leaves its old list before its links are
    // overwritten.
    Unlink();
    list_ = list;
    prev_ = list->tail;
    next_ = nullptr;
    if (list->tail) list->tail->next_ = this;
    else list->head = this;
    list->tail = this;
}

void JlLayoutListNode::Unlink()
{
    // Without a list there is nothing to do, so repeated calls are harmless and OnRemoved runs
    // once per removal, after the links are cleared.
    if (!list_) return;
    if (prev_) prev_->next_ = next_;
    else list_->head = next_;
    if (next_) next_->prev_ = prev_;
    else list_->tail = prev_;
    prev_ = next_ = nullptr;
    list_ = nullptr;
    OnRemoved();
}

// ---- objects

JlLayoutObj::JlLayoutObj(JlLayoutImpl* owner) : owner_(owner), player_(owner ? owner->Player() : nullptr) {}

JlLayoutObj::~JlLayoutObj()
{
    ReleaseTree();
    Unlink();
}

// A root_ of -1 means no tree, which makes a second call harmless. The state is left alone;
// callers set it themselves.
void JlLayoutObj::ReleaseTree()
{
    if (player_ && root_ >= 0) ly::lyMainReleaseItem(player_, root_, false);
    root_ = -1;
}

void JlLayoutObj::SetSceneAndStart(int scene)
{
    scene_ = scene;
    state_ = kStartRequested;
    Start();
}

// Builds the new tree before giving up the old one. If that fails, the object is marked finished
// and still holds the old tree, which Draw releases when it retires the object.
void JlLayoutObj::Start()
{
    if (!player_) {
        state_ = kFinished;
        return;
    }
    const int r = ly::lyMainStartScene(player_, -1, scene_, 2);
    if (r < 0 || (player_->items[r].play.flags & ly::kPlayPoolOut)) {
        // a partly built tree goes back to the pool
        if (r >= 0) ly::lyMainReleaseItem(player_, r, false);
        state_ = kFinished;
        return;
    }
    ReleaseTree();
    root_ = r;
    state_ = kPlaying;
    ly::lyMatrixIdentity(player_);
    // A step of zero time evaluates the new tree at once, since Draw may come before the next
    // Advance.
    ly::lyMainUpdate(player_, root_, 0.0f);
    // The update can already end the tree. Its items are then back in the pool, so the root is
    // dropped rather than released a second time.
    if (!player_->items[r].inUse) root_ = -1, state_ = kFinished;
    speed_ = float(ly::lyMainFrameRate(player_));
}

// Like the frame and direction setters, this writes into the root item and not into the object, so
// it has no effect without a tree.
void JlLayoutObj::Pause(bool on)
{
    if (player_ && root_ >= 0) player_->items[root_].play.control = on ? 1 : 0;
}

void JlLayoutObj::SetFrame(float frame)
{
    if (player_ && root_ >= 0) player_->items[root_].play.current = frame;
}

float JlLayoutObj::Frame() const
{
    return player_ && root_ >= 0 ? player_->items[root_].play.current : 0.0f;
}

bool JlLayoutObj::IsAtFrame(int frame) const
{
    if (!player_ || root_ < 0) return false;
    const float f = player_->items[root_].play.current;
    // The first test rejects NaN and the bounds keep the conversion to int in range, as it is
    // undefined otherwise. The fraction is cut off: 12.9 counts as frame 12.
    return f == f && f > -2147483520.0f && f < 2147483520.0f && int(f) == frame;
}

void JlLayoutObj::SetReverse(bool on)
{
    if (!player_ || root_ < 0) return;
    uint32_t& flags = player_->items[root_].play.flags;
    flags = on ? (flags | ly::kPlayBackwards) : (flags & ~ly::kPlayBackwards);
}

// The object stays in the list, where Advance and Draw pass over it, and can be started again.
void JlLayoutObj::Stop()
{
    ReleaseTree();
    state_ = kStopped;
}

void JlLayoutObj::UnlinkAndRelease()
{
    // Unlinking comes first because Release may delete the object.
    Unlink();
    Release();
}

bool JlLayoutObj::FindLabel(const char* name, int32_t& frame) const
{
    if (!player_ || root_ < 0) return false;
    return ly::lyMainLookupLabel(player_, player_->items[root_].node, name, frame);
}

// ---- textures

bool JlLayoutTextureBase::Load(const std::string&)
{
    state_ = -1;
    return false;
}

bool JlLayoutTextureBase::Reset()
{
    state_ = -1;
    return false;
}

JlLayoutTexture::JlLayoutTexture() = default;
JlLayoutTexture::~JlLayoutTexture() = default;

// Succeeds even when the image is missing, so one bad texture does not stop the layout from
// loading; Bind then returns false and DrawPrim shows the placeholder.
bool JlLayoutTexture::Load(const std::string& path)
{
    texture_ = std::make_unique<vek::Texture>(path);
    if (texture_->isEmpty()) std::fprintf(stderr, "layout: texture \"%s\" not loaded, drawn as a placeholder\n", path.c_str());
    state_ = 2;
    return true;
}

bool JlLayoutTexture::Reset()
{
    state_ = -1;
    return false;
}

bool JlLayoutTexture::Bind()
{
    if (!texture_ || texture_->isEmpty()) return false;
    glBindTexture(GL_TEXTURE_2D, texture_->getName());
    return true;
}

// ---- implementation

JlLayoutImplBase::JlLayoutImplBase() : player_(std::make_unique<ly::LYMAIN>())
{
    ly::lyMainCreate(player_.get());
}

JlLayoutImplBase::~JlLayoutImplBase()
{
    // Objects a screen still holds live on, detached from this player.
    while (objects_.head) {
        // The tree is released while the player still exists. The pointers are cleared before the
        // reference goes, so a surviving object finds no player and its methods do nothing.
        // Unlinking moves the head on, which ends the loop.
        auto* obj = static_cast<JlLayoutObj*>(objects_.head);
        obj->ReleaseTree();
        obj->state_ = JlLayoutObj::kStopped;
        obj->owner_ = nullptr;
        obj->player_ = nullptr;
        obj->UnlinkAndRelease();
    }
    ly::lyMainDestroy(player_.get());
}

void JlLayoutImplBase::ReleaseObject(JlLayoutObj* obj)
{
    if (obj) obj->Release();
}

JlLayoutImpl::JlLayoutImpl() = default;
JlLayoutImpl::~JlLayoutImpl() = default;

void JlLayoutImpl::SetTextureDir(const char* dir)
{
    // A null directory counts as empty, and an empty one lets SetPath derive it from the layout's
    // path.
    texDir_ = std::string(dir ? dir : "").substr(0, 79);
}

// Replaces the file step of Update: after success the next calls go on with the textures. The file
// name serves only the error message.
bool JlLayoutImpl::BindBuffer(const uint8_t* data, size_t size, const char* file)
{
    // a new buffer ends every scene played from the old one
    for (JlLayoutListNode* n = objects_.head; n; n = n->Next()) static_cast<JlLayoutObj*>(n)->Stop();
    std::string error;
    if (!ly::lyMainBind(data, size, player_.get(), nullptr, error)) {
        const std::string name = file ? file : path_;
        std::fprintf(stderr, "layout: %s%s%s\n", name.c_str(), name.empty() ? "" : ": ", error.c_str());
        loadState_ = kFailed;
        return false;
    }
    loadState_ = kBound;
    return true;
}

void JlLayoutImpl::SetPath(const char* path)
{
    // A new implementation takes a path too (state 0), or nothing could ever set one.
    if (!path || !fileBuffer_.empty()) return;
    if (loadState_ != kNew && loadState_ != 1 && loadState_ != kLoaded) return;
    const std::string p(path);
    if (texDir_.empty()) {
        size_t sep = std::string::npos;
        // Finds the last separator, so "a/b/c" gives the directory "a/b". The second byte of a
        // Shift-JIS character can be 0x5C, the backslash: in 0x83 0x5C it is skipped with its lead
        // byte and not taken for a separator.
        for (size_t i = 0; i < p.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '\\' || c == '/') sep = i;
            else if (c >= 0x80 && !(c >= 0xA0 && c <= 0xDF) && i + 1 < p.size()) ++i;  // Shift-JIS lead byte
        }
        if (sep != std::string::npos) texDir_ = p.substr(0, std::min<size_t>(sep, 79));
    }
    path_ = p.substr(0, 127);
    loadState_ = kPathSet;
}

std::unique_ptr<JlLayoutTextureBase> JlLayoutImpl::MakeTexture() { return std::make_unique<JlLayoutTexture>(); }

JlLayoutTextureBase* JlLayoutImpl::TextureSlot(int i) const
{
    // Null stands for an index out of range as well as for a slot not loaded yet.
    return i >= 0 && i < ly::kMaxTextures ? textures_[i].get() : nullptr;
}

// Loads one texture per call, which spreads the work over several updates. The limit is tested
// before the slot is written.
void JlLayoutImpl::LoadNextTexture()
{
    if (texLoaded_ >= ly::kMaxTextures) {
        std::fprintf(stderr, "layout: %s: more than %d textures\n", path_.c_str(), ly::kMaxTextures);
        loadState_ = kFailed;
        return;
    }
    char full[512];
    std::snprintf(full, sizeof full, "%s/%s", texDir_.c_str(), nextTex_.c_str());
    textures_[texLoaded_] = MakeTexture();
    textures_[texLoaded_]->Load(full);
    ++texLoaded_;
    // texLoaded_ was just raised, so it is now the index of the next texture; a null name means
    // there are no more.
    const char* next = ly::lyMainTextureName(player_.get(), texLoaded_);
    if (!next) loadState_ = kLoaded;
    else nextTex_ = next;
}

// Does one step per call. A path with three textures takes six: read and bind, count, three loads,
// then ready. A failed load stays in its state and does nothing more here.
void JlLayoutImpl::Update()
{
    switch (loadState_) {
    case kPathSet: {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "layout: cannot open \"%s\"\n", path_.c_str());
            loadState_ = kFailed;
            return;
        }
        fileBuffer_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string error;
        if (!ly::lyMainBind(fileBuffer_.data(), fileBuffer_.size(), player_.get(), "dummy", error)) {
            std::fprintf(stderr, "layout: %s: %s\n", path_.c_str(), error.c_str());
            loadState_ = kFailed;
            return;
        }
        loadState_ = kBound;
        break;
    }
    case kBound:
        texCount_ = ly::lyMainTextureCount(player_.get());
        texLoaded_ = 0;
        // The first name is asked for only when there is one, as a null pointer must not be
        // assigned to the string.
        if (texCount_ > 0) {
            nextTex_ = ly::lyMainTextureName(player_.get(), 0);
            loadState_ = kTextures;
        } else {
            loadState_ = kLoaded;
        }
        break;
    case kTextures:
        LoadNextTexture();
        break;
    case kLoaded:
        SetReady(true);
        break;
    default:
        break;
    }
}

JlLayoutObj* JlLayoutImpl::CreateObject()
{
    auto* obj = new JlLayoutObj(this);
    // This reference belongs to the list and is given back by UnlinkAndRelease.
    obj->AddRef();
    obj->Append(&objects_);
    return obj;
}

void JlLayoutImpl::Advance(float dt)
{
    ly::LYMAIN* m = player_.get();
    for (JlLayoutListNode* n = objects_.head; n; n = n->Next()) {
        auto* obj = static_cast<JlLayoutObj*>(n);
        if (obj->state_ != JlLayoutObj::kPlaying) continue;
        ly::lyMatrixIdentity(m);
        // dt counts sixtieths of a second: at a frame rate of 30, a dt of 1 advances the scene by
        // half a frame. A false result means the tree has ended, so its root is forgotten without
        // a release.
        if (!ly::lyMainUpdate(m, obj->root_, obj->speed_ * (1.0f / 60.0f) * dt)) {
            obj->root_ = -1;
            obj->state_ = JlLayoutObj::kFinished;
        }
    }
}

void JlLayoutImpl::Draw(int)
{
    if (!ready_) return;
    const GLboolean cull = glIsEnabled(GL_CULL_FACE), blend = glIsEnabled(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    BeginDraw();
    ly::LYMAIN* m = player_.get();
    for (JlLayoutListNode* n = objects_.head; n;) {
        auto* obj = static_cast<JlLayoutObj*>(n);
        // The next node is read first because retiring a finished object unlinks it and may delete
        // it.
        n = n->Next();
        if (obj->state_ == JlLayoutObj::kPlaying) {
            const int count = ly::lyMainCollectPrims(m, obj->root_);
            // The indices are copied from the player's shared list before drawing; count must not
            // exceed kPoolItems, the size of the local array.
            int16_t prims[ly::kPoolItems];
            for (int i = 0; i < count; ++i) prims[i] = m->prims[i];
            for (int i = 0; i < count; ++i) {
                const ly::LYPRIM& p = m->items[prims[i]].prim;
                if (p.flags & ly::kPrimVisible) DrawPrim(p, obj->x_, obj->y_);
            }
        } else if (obj->state_ == JlLayoutObj::kFinished) {
            // Finished objects leave here, so they stay in the list for as long as the layout is
            // not ready to draw.
            obj->ReleaseTree();
            obj->state_ = JlLayoutObj::kStopped;
            obj->UnlinkAndRelease();
        }
    }
    EndDraw();
    if (cull) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    if (blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
}

namespace {

// Magenta and black checks: what a texture that could not be loaded shows.
void bindPlaceholder()
{
    static GLuint name = 0;
    // The name is kept between calls but checked each time, so the texture is made again if it was
    // deleted or its context was replaced.
    if (name == 0 || !glIsTexture(name)) {
        uint8_t px[16 * 16 * 4];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = px + (y * 16 + x) * 4;
                // Squares of four pixels alternate: at x = 5, y = 0 the sum is 1, which is odd and
                // gives black.
                const bool on = ((x / 4) + (y / 4)) % 2 == 0;
                p[0] = on ? 255 : 0, p[1] = 0, p[2] = on ? 255 : 0, p[3] = 255;
            }
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    glBindTexture(GL_TEXTURE_2D, name);
}

}  // namespace

void JlLayoutImpl::DrawPrim(const ly::LYPRIM& p, float x, float y)
{
    // A negative index means a plain coloured primitive without a texture.
    if (p.texIndex < 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    } else {
        JlLayoutTextureBase* t = TextureSlot(p.texIndex);
        if (!t || !t->Bind()) bindPlaceholder();
        glEnable(GL_TEXTURE_2D);
    }
    const uint32_t blend = p.flags & ly::kPrimBlendMask;
    if (blend <= 2) {
        // Mode 0 is ordinary alpha blending, mode 1 adds, and mode 2 subtracts the destination
        // from the source. The function pointer is null where the driver lacks it; mode 2 then
        // blends like mode 1.
        if (glBlendEquation) glBlendEquation(blend == 2 ? GL_FUNC_SUBTRACT : GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, blend == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    }  // other modes keep the previous primitive's blending
    glBegin(GL_TRIANGLE_STRIP);
    // The corners have to be stored in strip order, with the second and third forming the edge
    // both triangles share.
    for (const ly::LYCORNER& c : p.corners) {
        glTexCoord2f(c.u, c.v);
        glColor4ub(c.r, c.g, c.b, c.a);
        glVertex3f(c.x + x, c.y + y, c.z);
    }
    glEnd();
}
