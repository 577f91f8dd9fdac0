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

// ---- Player ship (replaced by the player-ship work): turns by the turn
// words of its stream, dies when killed; it neither moves nor shoots.
class MinimalPlayer : public IPlayer {
public:
    MinimalPlayer(int32_t session, const std::string& name, const RefPtr<InputStream>& stream);
    vek::vector4& getPosition() override { return position_; }
    vek::matrix44& getMatrix() override { return matrix_; }
    float getDrawPriority() override { return 9.0f; }
    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getVolume() override { return 1.0f; }
    void onUpdate(UpdateMessage*) override;

    vek::vector4* getDirection() override { return &direction_; }
    int32_t getChargeLevel() override { return 0; }
    float getCharge() override { return 0.0f; }
    void setPosition(const vek::vector4& p) override;
    void setCharge(float) override {}
    void setInvincible(int32_t) override {}
    float getLife() override { return 100.0f; }

    int32_t getSession() const { return session_; }
    const std::string& getName() const { return name_; }

private:
    int32_t session_;
    std::string name_;
    RefPtr<InputStream> stream_;
    vek::vector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 direction_{1.0f, 0.0f, 0.0f, 1.0f};
    vek::matrix44 matrix_;
    vek::SimplePointCollisionModel model_;
};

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
