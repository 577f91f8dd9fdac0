/*
 * Loads textures, sounds, shaders and vertex buffers and hands them out by name. The constructor
 * opens the archive first, because a texture with no loose file under the root is looked for
 * there. Textures and sounds are put into maps at that point, and the getters only search them;
 * shaders wait for the first request and are then shared by all stores of the process. An archive
 * entry is read through a temporary file that exists only while the callback given for it runs.
 */
#include "game/frame/resource/resource.h"

#include "game/frame/app/app.h"

#include "vek/bitmap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace strivalon {

// The constructor loads each of these, and one that is found neither loose nor in the archive
// makes it throw.
const char* const Resource::textureNames[19] = {
    "title.png",   "damage.png",  "warning.png", "lockon.png",   "gl.png",       "ray.png",      "rray.png",
    "laser.png",   "gravity.png", "flare.png",   "ring_r.png",   "ring_b.png",   "burner.png",   "burnerb.png",
    "explode1.png", "explode2.png", "11_arrow.png", "11_break.png", "11_shoot.png"};

const char* const Resource::soundNames[39] = {
    "explosion1", "explosion2", "explosion3", "explosion4", "explosion5", "explosion6", "lock", "warning",
    "charge1",    "charge2",    "charge3",    "se001",      "se002",      "se003",      "se004", "se005",
    "se006",      "se011",      "se012",      "se013",      "se014",      "se015",      "se016", "se017",
    "se018",      "se019",      "se020",      "se021",      "se022",      "se023",      "se024", "se025",
    "se026",      "se027",      "se028",      "se029",      "se030",      "se031",      "se032"};

const char* const Resource::vertexShaderNames[4] = {"simple.vsh", "stage2.vsh", "stage4.vsh", "title.vsh"};

const char* const Resource::fragmentShaderNames[8] = {"bloom.fsh",  "distortion.fsh", "glow.fsh",
                                                      "stage2.fsh", "stage04.fsh",    "stage4.fsh",
                                                      "title.fsh",  "title_glow.fsh"};

// Name, columns, rows. loadTexture cuts a picture into cells only if its name is listed here.
const Resource::AtlasGrid Resource::atlasGrids[2] = {{"explode1.png", 8, 8}, {"explode2.png", 16, 8}};

// Must be set before a Resource is constructed to have an effect on it; null skips the step.
void (*Resource::loadArcadeTextures)(Resource&) = nullptr;

// Finds, for each tile, the rectangle around its texels of nonzero alpha, as fractions of the tile
// from 0 to 1. Cells are stored row by row.
AtlasCells cutAtlas(const vek::Bitmap& bitmap, int columns, int rows)
{
    AtlasCells out;
    const int w = static_cast<int>(bitmap.getWidth()), h = static_cast<int>(bitmap.getHeight());
    // The signs are tested before the divisions. A grid that does not divide the picture evenly
    // gives an empty result: 100 texels in 8 columns would leave 4 over.
    if (columns <= 0 || rows <= 0 || w == 0 || w % columns || h % rows) return out;
    const int cw = w / columns, ch = h / rows;
    out.columns = columns;
    out.rows = rows;
    out.cells.resize(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The quad samples its tile and half a texel beyond it (clamped
            // at the picture's edges).
            const int x0 = c * cw, y0 = r * ch;
            // The limits start inverted, so the first visible texel sets all four, and maxX still
            // at -1 afterwards means that none was found.
            int minX = w, maxX = -1, minY = h, maxY = -1;
            for (int y = std::max(0, y0 - 1); y < std::min(h, y0 + ch + 1); ++y) {
                const vek::Pixel* row = bitmap.row(static_cast<uint32_t>(y));
                for (int x = std::max(0, x0 - 1); x < std::min(w, x0 + cw + 1); ++x)
                    if (row[x].a) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
            }
            AtlasCell& cell = out.cells[static_cast<size_t>(r) * columns + c];
            if (maxX < 0) {
                // A cell without area. The inverted limits must not reach the arithmetic below.
                cell.u0 = cell.u1 = cell.v0 = cell.v1 = 0.0f;
                continue;
            }
            // A texel's sample reaches the texels whose centres lie within
            // one texel of it: one texel of margin leaves alpha 0 outside.
            const int u0 = std::max(x0, minX - 1), u1 = std::min(x0 + cw, maxX + 2);
            // The limits are cut back to the tile, although the search went one texel beyond it.
            // If only the neighbour's texel at x0 - 1 is visible, u1 becomes x0 + 1 and the tile
            // keeps its first column.
            const int v0 = std::max(y0, minY - 1), v1 = std::min(y0 + ch, maxY + 2);
            // The upper limits are exclusive. With x0 = 32, cw = 32 and visible texels 40 to 50,
            // u0 = 39 and u1 = 52, which gives 0.21875 and 0.625.
            cell.u0 = static_cast<float>(u0 - x0) / cw;
            cell.u1 = static_cast<float>(u1 - x0) / cw;
            cell.v0 = static_cast<float>(v0 - y0) / ch;
            cell.v1 = static_cast<float>(v1 - y0) / ch;
        }
    return out;
}

namespace {

// A private directory for one unpacked entry, removed with everything the
// entry's name created in it.
class TempEntry {
public:
    TempEntry()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/strivalon-res-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy. If
        // it fails, dir_ stays empty, which ok() reports and the destructor takes as nothing to
        // remove.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) dir_ = buf.data();
    }
    ~TempEntry()
    {
        if (dir_.empty()) return;
        if (!name_.empty()) {
            // The file, then the folders of its name, innermost first.
            std::string rel = name_;
            vek::removePath(dir_ + "/" + rel);
            // For "a/b.png" the file goes first, then "a", and the directory itself last.
            for (size_t slash = rel.rfind('/'); slash != std::string::npos && slash > 0; slash = rel.rfind('/')) {
                rel.erase(slash);
                vek::removePath(dir_ + "/" + rel);
            }
        }
        vek::removePath(dir_);
    }
    bool ok() const { return !dir_.empty(); }
    const std::string& dir() const { return dir_; }
    void setName(const std::string& n) { name_ = n; }

private:
    std::string dir_;
    std::string name_;
};

// True for whatever exists and is not a directory, so a folder of the same name does not hide an
// archive entry.
bool isLooseFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Shaders are loaded once per process, by the store that gets the first request.
struct ShaderTable {
    bool loaded = false;
    std::vector<vek::Ref<vek::ShaderObject>> shaders;
};

ShaderTable& shaderTable(GLenum type)
{
    // Made on the first call and kept until the process ends; they belong to no single Resource.
    // Every type but the vertex one gets the fragment table.
    static ShaderTable vertex, fragment;
    return type == GL_VERTEX_SHADER_ARB ? vertex : fragment;
}

} // namespace

// A loose file wins over an archive entry of the same name. True means that `use` was called, not
// that it could read the file.
bool withAssetFile(const std::string& root, vek::VGZExtracter* archive, const std::string& name,
                   const std::function<void(const std::string& path)>& use)
{
    // Joined without a separator: a root that is not empty has to end in a slash.
    const std::string path = root + name;
    if (isLooseFile(path)) {
        use(path);
        return true;
    }
    return withArchiveEntry(archive, name, use);
}

// The path is good only during `use`: the file is removed on return, so the callback must finish
// reading and must not keep the path.
bool withArchiveEntry(vek::VGZExtracter* archive, const std::string& name,
                      const std::function<void(const std::string& path)>& use)
{
    if (!archive || !archive->exists(name)) return false;
    TempEntry temp;
    if (!temp.ok()) return false;
    // Set before unpacking, so that whatever a failed extraction leaves behind is removed too.
    temp.setName(name);
    if (!archive->extractToFile(name, temp.dir() + "/")) return false;
    use(temp.dir() + "/" + name);
    return true;
}

Resource::Resource(const std::string& root) : root_(root)
{
    openArchive();
    for (const char* name : textureNames) loadTexture(name);
    for (const char* name : soundNames) loadSound(name);
    if (loadArcadeTextures) loadArcadeTextures(*this);

    RefPtr<VertexBufferObject> plane(new VertexBufferObject(4, GL_T2F_V3F, 20, GL_STATIC_DRAW));
    // Each vertex is u, v, x, y, z, hence the stride of 20 bytes. They form a 2 x 2 square in the
    // plane x = 0, with u running from z = 1 to -1 and v from y = 1 to -1.
    static const float planeVertices[4 * 5] = {0, 0, 0, 1, 1, 0, 1, 0, -1, 1, 1, 1, 0, -1, -1, 1, 0, 0, 1, -1};
    if (void* p = plane->map()) {
        std::memcpy(p, planeVertices, sizeof planeVertices);
        plane->unmap();
    }
    models_["plane"] = plane;

    RefPtr<VertexBufferObject> cube(new VertexBufferObject(24, GL_N3F_V3F, 24, GL_STATIC_DRAW));
    const float* box = makeBoxVertices(vek::Box(vek::vector4(-7, -7, -7, 1), vek::vector4(7, 7, 7, 1)));
    if (void* p = cube->map()) {
        // 24 vertices of a normal and a position, 6 floats each, make 576 bytes; makeBoxVertices
        // has to supply that many.
        std::memcpy(p, box, 24 * 6 * sizeof(float));
        cube->unmap();
    }
    models_["cube"] = cube;

    // Only created here, with no vertices copied in. The stride of 32 bytes is 2 + 3 + 3 floats.
    models_["generic"] = RefPtr<VertexBufferObject>(new VertexBufferObject(24, GL_T2F_N3F_V3F, 32, 0));
}

Resource::~Resource() = default;

void Resource::openArchive()
{
    archive_.reset(new Archive);
    archive_->file.open(root_ + "resource.vgz", std::ios::in | std::ios::binary);
    archive_->stream.reset(new vek::biostream(static_cast<std::istream*>(&archive_->file)));
    // Without the file the extracter stays unset, and withArchiveEntry treats a null one as having
    // no entries; loose files still load.
    if (archive_->file.is_open()) archive_->extracter.reset(new vek::VGZExtracter(archive_->stream.get()));
}

vek::Ref<vek::Texture> Resource::loadTexture(const std::string& name)
{
    auto it = textures_.find(name);
    // A name loaded before returns the same texture, without reading the file again.
    if (it != textures_.end()) return it->second;
    vek::Ref<vek::Texture> texture;
    if (!withAssetFile(root_, getArchive(), name, [&](const std::string& path) {
            // A damaged file leaves the texture empty; say which file it was.
            vek::Bitmap bitmap;
            if (!bitmap.load(path))
                std::fprintf(stderr, "resource: %s: not a readable image (%s); drawn without it\n", name.c_str(),
                             path.c_str());
            texture = new vek::Texture();
            texture->create(bitmap);
            for (const AtlasGrid& g : atlasGrids)
                if (name == g.name) {
                    AtlasCells cells = cutAtlas(bitmap, g.columns, g.rows);
                    // An empty cut is not stored, so getAtlasCells answers null for it, as for a
                    // picture without a grid.
                    if (!cells.cells.empty()) atlases_[name] = std::move(cells);
                }
        }))
        throw std::runtime_error(name + ": texture not found");
    // Reached only if the file was found; a name that failed leaves no entry and can be tried
    // again.
    textures_[name] = texture;
    return texture;
}

void Resource::loadSound(const std::string& cueName)
{
    if (!sounds_.count(cueName)) sounds_[cueName] = RefPtr<Sound>(new Sound(cueName));
}

vek::Ref<vek::ShaderObject> Resource::loadVertexShader(const std::string& name)
{
    vek::Ref<vek::ShaderObject> shader;
    // The shader is built inside the callback, while an unpacked file still exists.
    if (!withAssetFile(root_, getArchive(), name, [&](const std::string& path) { shader = new vek::VertexShader(path); }))
        throw std::runtime_error(name + ": shader not found");
    return shader;
}

vek::Ref<vek::ShaderObject> Resource::loadFragmentShader(const std::string& name)
{
    vek::Ref<vek::ShaderObject> shader;
    if (!withAssetFile(root_, getArchive(), name,
                       [&](const std::string& path) { shader = new vek::FragmentShader(path); }))
        throw std::runtime_error(name + ": shader not found");
    return shader;
}

// The first request loads the whole list, even if fileName is not in it. The files come from the
// root of the store that was asked first, and later stores share the result.
vek::Ref<vek::ShaderObject> Resource::getShader(const char* const* names, int count, GLenum type,
                                                const std::string& fileName)
{
    ShaderTable& table = shaderTable(type);
    if (!table.loaded) {
        // All or nothing: a failure leaves the table unloaded, so the next
        // request tries again and reports the failure again.
        std::vector<vek::Ref<vek::ShaderObject>> loaded;
        for (int i = 0; i < count; ++i)
            loaded.push_back(type == GL_VERTEX_SHADER_ARB ? loadVertexShader(names[i]) : loadFragmentShader(names[i]));
        table.shaders.swap(loaded);
        table.loaded = true;
    }
    // Shaders were appended in the order of `names`, so one index serves both; each type must
    // always come with the same list. An unknown name gives an empty reference.
    for (int i = 0; i < count; ++i)
        if (fileName == names[i]) return table.shaders[i];
    return vek::Ref<vek::ShaderObject>();
}

// Never loads: a name that was not loaded earlier throws.
vek::Ref<vek::Texture> Resource::getTexture(const std::string& name)
{
    auto it = textures_.find(name);
    if (it == textures_.end()) throw std::runtime_error(name + ": texture not found");
    return it->second;
}

const AtlasCells* Resource::getAtlasCells(const std::string& name) const
{
    auto it = atlases_.find(name);
    return it == atlases_.end() ? nullptr : &it->second;
}

// An unknown name does not throw: operator[] adds an empty entry and returns it.
RefPtr<VertexBufferObject> Resource::getModel(const std::string& name) { return models_[name]; }

vek::Ref<vek::ShaderObject> Resource::getVertexShader(const std::string& fileName)
{
    // The count must match the length of the name array, here and in getFragmentShader.
    return getShader(vertexShaderNames, 4, GL_VERTEX_SHADER_ARB, fileName);
}

vek::Ref<vek::ShaderObject> Resource::getFragmentShader(const std::string& fileName)
{
    return getShader(fragmentShaderNames, 8, GL_FRAGMENT_SHADER_ARB, fileName);
}

RefPtr<Music> Resource::getMusic(const std::string& cueName)
{
    // A new object on each call, even for the same cue. The store keeps only the latest; an
    // earlier one lives on only while someone else holds a reference.
    music_ = RefPtr<Music>(new Music(cueName));
    return music_;
}

RefPtr<Sound> Resource::getSound(const std::string& cueName)
{
    auto it = sounds_.find(cueName);
    if (it == sounds_.end()) throw std::runtime_error(cueName + ": sound not found");
    return it->second;
}

Resource* createResource() { return new Resource(); }

void (*soundPlayRecorder)(const char* cue) = nullptr;

// Returns an empty handle if there is no App, no Resource or no such cue; `report` only decides
// whether the exception's text is printed.
XactCueHandle playSound(const char* cue, bool report)
{
    // Called before the lookups, so the recorder also gets cues that then play nothing.
    if (soundPlayRecorder) soundPlayRecorder(cue);
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    if (!r) return XactCueHandle();
    // A missing cue leaves the play silent rather than ending it.
    try {
        if (RefPtr<Sound> s = r->getSound(cue)) return s->play();
    } catch (const std::exception& e) {
        if (report) std::fprintf(stderr, "%s\n", e.what());
    }
    return XactCueHandle();
}

} // namespace strivalon
