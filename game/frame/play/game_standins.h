#pragma once
// Stand-ins for what the Game calls and later work builds. Each block names
// the work that replaces it; until then they keep the Game runnable headless.
#include <cstdint>
#include <string>
#include <vector>

#include "game/frame/input/input.h"
#include "game/frame/play/player.h"
#include "game/objects/object.h"
#include "vek/collision.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// ---- First stage of the course (replaced by the stages work): a stage that
// spawns nothing. It joins the Game and accepts "setSceneCount".
class StageStandIn : public GameObject {
public:
    explicit StageStandIn(int32_t position);
    vek::vector4& getPosition() override { return position_; }
    vek::matrix44& getMatrix() override { return matrix_; }
    bool call(const std::string& name, const boost::any& value) override;
    int32_t getCoursePosition() const { return course_; }
    int32_t getSceneCount() const { return scene_; }

private:
    vek::vector4 position_;
    vek::matrix44 matrix_;
    int32_t course_;
    int32_t scene_ = 0;
};

} // namespace strivalon
