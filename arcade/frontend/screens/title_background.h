// The 3D scene behind the title, mode select and ranking screens: a column
// and a bowl of bobbing lit boxes seen by a camera that circles the column,
// with a glow of line patterns when the settings have "shader" on and
// "simplebg" off. Owned by its screen, which updates it once a frame and
// draws it in its own 3D set-up; randomness is cosmetic.
#pragma once
#include <memory>
#include <vector>

#include "game/objects/background_kit.h"
#include "vek/camera.h"
#include "vek/fbo.h"
#include "vek/light.h"
#include "vek/matrix.h"
#include "vek/shader.h"

namespace kgui {
class Window;
}

namespace strivalon {
namespace title {

class Background {
public:
    struct Block : BobbingBlock {
        explicit Block(const vek::vector4& position);
        void update();
    };

    Background();
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void update();
    // The lit pass: clears colour and depth, then the blocks nearest first;
    // then the glow when the settings allow it. dim below 1 darkens the
    // blocks as they are written, as a black layer of alpha 1 - dim laid
    // over them would (the lit program: within two levels), when no glow
    // follows; returns whether it did.
    bool draw(float dim = 1.0f);
    // Whether the glow's textures, programs and targets exist.
    bool hasGlow() const { return glow_.created(); }

    int32_t frames() const { return frames_; }
    // Leaving out the blocks that cannot show (on by default; tests compare
    // against the full draw) and how many the last lit pass left out.
    void setSkipping(bool on) { skipping_ = on; }
    int skipped() const { return skipped_; }
    // The lit pass draws every block from one buffer of the box (on by
    // default); off, from each block's own array.
    void setBoxBuffer(bool on) { boxBuffer_ = on; }
    // The lit pass lights, fogs and dims the blocks' corners in a program of
    // its own (on by default where it builds), so the fragments only take
    // their colour; off, in the fixed function with the blend's dimming.
    void setLitProgram(bool on) { litProgram_ = on; }
    bool hasLitProgram() const { return program_ != 0; }
    // With the lit program and the box buffer, the blocks' matrices given to
    // the program at once (on by default where it builds); off, the matrix
    // calls before each block's draw.
    void setSlotted(bool on) { slotted_ = on; }
    bool slotted() const { return slotProgram_ != 0; }
    const std::vector<Block>& blocks() const { return blocks_; }
    const vek::PerspectiveCamera& camera() const { return *camera_; }

private:
    vek::Ref<vek::PerspectiveCamera> camera_;
    vek::Ref<vek::Light> light_;
    vek::Ref<vek::Fog> fog_;
    std::vector<Block> blocks_;
    int32_t frames_ = 0;
    bool skipping_ = true;
    int skipped_ = 0;
    bool boxBuffer_ = true;
    GLuint box_ = 0;
    bool litProgram_ = true, programFailed_ = false;
    GLuint program_ = 0;
    GLint dimLocation_ = -1;
    bool programReady();
    GLuint linkLitProgram(int slots);
    enum { kSlotAttribute = 1 };
    bool slotted_ = true, slotProgramFailed_ = false;
    GLuint slotProgram_ = 0, slotBox_ = 0;
    GLint slotDim_ = -1, slotMvp_ = -1, slotPlace_ = -1;
    std::vector<float> slotMvps_, slotPlaces_;
    std::vector<GLint> slotFirsts_;
    std::vector<GLsizei> slotCounts_;
    bool slotProgramReady();
    void drawInSlots(const vek::matrix44& lens, const vek::matrix44& view, bool skip);
    void drawGlow();
    vek::Ref<vek::FrameBufferObject> lines_[4];
    SceneGlow glow_;
};

// Whether the box of 24 corners about `position` gives no pixel: all its
// corners beyond one side of the view volume,
// or all beyond the fog's end, where a block is drawn in the fog's colour over
// what can only be that colour too. A small margin keeps the test on the
// safe side of the pipeline's own rounding.
bool blockOutOfSight(const vek::matrix44& projection, const vek::matrix44& modelview, float fogEnd,
                     const vek::vector4& position, const BoxVertex (&corners)[24]);

// A new background, or null when memory runs out.
Background* createBackground();

// The background in the 3D set-up the screens share: matrices and viewport
// saved, the panel's projection set up, lighting and depth test on while it
// draws, everything restored afterwards. dim as for Background::draw.
bool drawBackground3D(Background& background, kgui::Window& panel, float dim = 1.0f);

}  // namespace title
}  // namespace strivalon
