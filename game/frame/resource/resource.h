// The game's asset store: textures, vertex-buffer models, shaders, sound
// effects and the current music, by name. Files are looked for under
// "resource/" first, then in "resource/resource.vgz".
#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/sound/music.h"
#include "game/frame/sound/sound.h"
#include "game/frame/draw/vertexbuffer.h"
#include "game/objects/refcounter.h"
#include "vek/bitmap.h"
#include "vek/shader.h"
#include "vek/stream.h"
#include "vek/texture.h"
#include "vek/vgz.h"

namespace strivalon {

class IResource {
public:
    virtual ~IResource() = default;
    // Throws name + ": texture not found" for a name that was not preloaded.
    virtual vek::Ref<vek::Texture> getTexture(const std::string& name) = 0;
    // Empty for a model that was never built.
    virtual RefPtr<VertexBufferObject> getModel(const std::string& name) = 0;
    // The first call of a kind loads every shader of that kind; empty for a
    // name outside the list.
    virtual vek::Ref<vek::ShaderObject> getVertexShader(const std::string& fileName) = 0;
    virtual vek::Ref<vek::ShaderObject> getFragmentShader(const std::string& fileName) = 0;
    // A new music for the cue, made the current one.
    virtual RefPtr<Music> getMusic(const std::string& cueName) = 0;
    // Throws name + ": sound not found" for a cue that was not preloaded.
    virtual RefPtr<Sound> getSound(const std::string& cueName) = 0;
};

// Finds an asset file: the loose file root + name when it is a regular file,
// else the archive's entry unpacked into a private temporary directory that
// is removed once `use` has returned. False when neither has it. Nothing is
// ever written below root.
bool withAssetFile(const std::string& root, vek::VGZExtracter* archive, const std::string& name,
                   const std::function<void(const std::string& path)>& use);
// The archive half of the lookup: false when the archive lacks the entry.
bool withArchiveEntry(vek::VGZExtracter* archive, const std::string& name,
                      const std::function<void(const std::string& path)>& use);

// The part of an atlas tile that can show under additive blending, in
// fractions of the tile (u across, v down from its top row): the texels of
// non-zero alpha its quad samples, its neighbours' along its edges included,
// and one texel about them, so that bilinear filtering outside it reads only
// texels of alpha 0. Empty when nothing of the tile can show.
struct AtlasCell {
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    bool empty() const { return !(u0 < u1 && v0 < v1); }
};
struct AtlasCells {
    int columns = 0, rows = 0;
    std::vector<AtlasCell> cells;   // row by row
};
AtlasCells cutAtlas(const vek::Bitmap& bitmap, int columns, int rows);

class Resource : public IResource, public RefCounter {
public:
    // root is the resource folder with its trailing "/".
    explicit Resource(const std::string& root = "resource/");
    ~Resource() override;

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    vek::Ref<vek::Texture> getTexture(const std::string& name) override;
    RefPtr<VertexBufferObject> getModel(const std::string& name) override;
    vek::Ref<vek::ShaderObject> getVertexShader(const std::string& fileName) override;
    vek::Ref<vek::ShaderObject> getFragmentShader(const std::string& fileName) override;
    RefPtr<Music> getMusic(const std::string& cueName) override;
    RefPtr<Sound> getSound(const std::string& cueName) override;

    const std::string& getRoot() const { return root_; }
    vek::VGZExtracter* getArchive() const { return archive_ ? archive_->extracter.get() : nullptr; }
    const std::map<std::string, RefPtr<VertexBufferObject>>& getModels() const { return models_; }
    // The tiles of an atlas of atlasGrids, cut when it was loaded; null for
    // other textures.
    const AtlasCells* getAtlasCells(const std::string& name) const;

    // Loads the arcade front end's texture table during construction; set by
    // the front end.
    static void (*loadArcadeTextures)(Resource& store);

    static const char* const textureNames[19];
    static const char* const soundNames[39];
    static const char* const vertexShaderNames[4];
    static const char* const fragmentShaderNames[8];
    struct AtlasGrid {
        const char* name;
        int columns, rows;
    };
    static const AtlasGrid atlasGrids[2];

private:
    struct Archive {
        std::ifstream file;
        std::unique_ptr<vek::biostream> stream;
        std::unique_ptr<vek::VGZExtracter> extracter;
    };

    void openArchive();
    vek::Ref<vek::Texture> loadTexture(const std::string& name);
    void loadSound(const std::string& cueName);
    vek::Ref<vek::ShaderObject> loadVertexShader(const std::string& name);
    vek::Ref<vek::ShaderObject> loadFragmentShader(const std::string& name);
    vek::Ref<vek::ShaderObject> getShader(const char* const* names, int count, GLenum type,
                                          const std::string& fileName);

    std::string root_;
    std::map<std::string, vek::Ref<vek::Texture>> textures_;
    std::map<std::string, AtlasCells> atlases_;
    std::map<std::string, RefPtr<VertexBufferObject>> models_;
    std::map<std::string, RefPtr<Sound>> sounds_;
    RefPtr<Music> music_;
    std::unique_ptr<Archive> archive_;
};

// Allocates the store; the application keeps it for the game's lifetime.
Resource* createResource();

// Plays a sound cue of the App's resource store once; the handle holds a
// looping cue. A missing cue plays nothing (named on stderr when `report`).
XactCueHandle playSound(const char* cue, bool report = false);

// Told of every cue playSound is asked for, before the store is looked at,
// on the playing thread (headless tests record plays with it); null by default.
extern void (*soundPlayRecorder)(const char* cue);

} // namespace strivalon
