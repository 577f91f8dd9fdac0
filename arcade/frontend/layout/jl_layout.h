#pragma once
// Layout objects over the layout player: an implementation owns one player,
// loads the layout's textures, hands out reference-counted objects that each
// play one scene at a screen position, advances and draws them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/layout/runtime/ly_main.h"

namespace vek {
class Texture;
}

class JlLayoutImpl;

class JlLayoutRefCount {
public:
    virtual ~JlLayoutRefCount() = default;
    void AddRef() { ++refs_; }
    // Drops one reference; deletes the object at 0.
    void Release();
    int RefCount() const { return refs_; }

private:
    int refs_ = 1;
};

class JlLayoutListNode;
struct JlLayoutList {
    JlLayoutListNode* head = nullptr;
    JlLayoutListNode* tail = nullptr;
};

class JlLayoutListNode {
public:
    virtual ~JlLayoutListNode();
    virtual void OnRemoved() {}
    void Append(JlLayoutList* list);
    // Takes the node out of its list and calls the hook.
    void Unlink();
    JlLayoutListNode* Next() const { return next_; }

private:
    JlLayoutListNode* prev_ = nullptr;
    JlLayoutListNode* next_ = nullptr;
    JlLayoutList* list_ = nullptr;
};

// One played scene.
class JlLayoutObj : public JlLayoutListNode, public JlLayoutRefCount {
public:
    enum State { kIdle = 0, kStartRequested = 1, kPlaying = 2, kFinished = 3, kStopped = 4 };

    explicit JlLayoutObj(JlLayoutImpl* owner);
    ~JlLayoutObj() override;

    void SetPos(float x, float y) { x_ = x, y_ = y; }
    float X() const { return x_; }
    float Y() const { return y_; }
    // Scene index, state 1, then Start.
    void SetSceneAndStart(int scene);
    void Start();
    void Pause(bool on);
    void SetFrame(float frame);
    bool IsAtFrame(int frame) const;
    float Frame() const;
    // Play flag 0x1000 of the scene's root.
    void SetReverse(bool on);
    // Releases the scene's items; state 4.
    void Stop();
    // Out of the implementation's list; drops the list's reference.
    void UnlinkAndRelease();
    // Label of the scene's first node, false when absent.
    bool FindLabel(const char* name, int32_t& frame) const;

    // Kept with the object; the drawing does not use it.
    void SetColour(float r, float g, float b, float a) { colour_[0] = r, colour_[1] = g, colour_[2] = b, colour_[3] = a; }
    const float* Colour() const { return colour_; }

    int State() const { return state_; }
    int Scene() const { return scene_; }
    int Root() const { return root_; }
    float Speed() const { return speed_; }
    JlLayoutImpl* Owner() const { return owner_; }

private:
    friend class JlLayoutImpl;
    friend class JlLayoutImplBase;
    void ReleaseTree();

    int state_ = kIdle;
    int scene_ = -1;
    float x_ = 0, y_ = 0;
    JlLayoutImpl* owner_;
    ly::LYMAIN* player_;
    int root_ = -1;
    float colour_[4] = {1, 1, 1, 1};
    float speed_ = 60.0f;
};

class JlLayoutTextureBase {
public:
    virtual ~JlLayoutTextureBase() = default;
    virtual bool Load(const std::string& path);
    int GetState() const { return state_; }
    virtual bool Reset();
    // Binds the picture; false when there is none to bind.
    virtual bool Bind() { return false; }

protected:
    int state_ = 0;
};

// A picture file through vek::Texture.
class JlLayoutTexture : public JlLayoutTextureBase {
public:
    JlLayoutTexture();
    ~JlLayoutTexture() override;
    bool Load(const std::string& path) override;
    bool Reset() override;
    bool Bind() override;
    const vek::Texture* Texture() const { return texture_.get(); }

private:
    std::unique_ptr<vek::Texture> texture_;
};

class JlLayoutImplBase {
public:
    JlLayoutImplBase();
    virtual ~JlLayoutImplBase();
    virtual void SetPath(const char* /*path*/) {}
    virtual void Draw(int /*arg*/) {}
    virtual JlLayoutObj* CreateObject() = 0;
    virtual void ReleaseObject(JlLayoutObj* obj);
    virtual bool IsReady() const { return false; }
    virtual void SetReady(bool ready) = 0;
    virtual void Update() {}

    ly::LYMAIN* Player() { return player_.get(); }

protected:
    std::unique_ptr<ly::LYMAIN> player_;
    JlLayoutList objects_;
    bool ready_ = false;
};

class JlLayoutImpl : public JlLayoutImplBase {
public:
    enum LoadState { kNew = 0, kPathSet = 2, kBound = 3, kTextures = 4, kFailed = 7, kLoaded = 8 };

    JlLayoutImpl();
    ~JlLayoutImpl() override;

    // Texture file names of the layout are taken relative to it (79 characters kept).
    void SetTextureDir(const char* dir);
    const std::string& TextureDir() const { return texDir_; }
    // Binds a buffer the caller read (and keeps alive); load state 3, or 7
    // with a message on stderr, naming the file when given, when the buffer
    // is not a sound layout.
    bool BindBuffer(const uint8_t* data, size_t size, const char* file = nullptr);
    void SetPath(const char* path) override;
    void Update() override;
    bool IsReady() const override { return ready_; }
    void SetReady(bool ready) override { ready_ = ready; }
    bool Failed() const { return loadState_ == kFailed; }
    int LoadStateValue() const { return loadState_; }

    // Steps every playing object by dt frames of 1/60 s.
    void Advance(float dt);
    void Draw(int arg) override;
    JlLayoutObj* CreateObject() override;

    // Draws one primitive at the object's position.
    virtual void DrawPrim(const ly::LYPRIM& prim, float x, float y);
    virtual void BeginDraw() {}
    virtual void EndDraw() {}

    // Name of a primitive's node, or null.
    const char* PrimName(const ly::LYPRIM& prim) { return ly::lyMainObjectName(player_.get(), prim.nodeIndex); }
    JlLayoutTextureBase* TextureSlot(int i) const;
    int TexturesLoaded() const { return texLoaded_; }

protected:
    // The texture object for one layout texture (a picture file by default).
    virtual std::unique_ptr<JlLayoutTextureBase> MakeTexture();

private:
    void LoadNextTexture();

    int loadState_ = kNew;
    std::vector<uint8_t> fileBuffer_;
    std::string path_;
    std::string texDir_;
    std::string nextTex_;
    int texCount_ = 0;
    int texLoaded_ = 0;
    std::unique_ptr<JlLayoutTextureBase> textures_[ly::kMaxTextures];
};
