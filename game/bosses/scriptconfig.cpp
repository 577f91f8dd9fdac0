/*
 * Reads a scripted boss's escape time and maximum life, turns native arguments into points, and
 * sends blocks off at a constant velocity.
 */
#include "game/bosses/scriptconfig.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace strivalon {

void readScriptConfig(ScriptVM& script, BossBase& boss, float& maxLife) {
    if (script.exists("Config.auto_destroy_time")) {
        // Beyond the timer's range it is clamped.
        const float frames = std::trunc(script.getFloat("Config.auto_destroy_time") * 60.0f);
        // 30.5 seconds give 1830 frames. The clamp keeps the cast within int32_t, and a NaN, which
        // has no integer value, becomes 0.
        boss.setEscapeTimer(std::isnan(frames) ? 0 : static_cast<int32_t>(std::max(-2.0e9f, std::min(2.0e9f, frames))));
    }
    if (script.exists("Config.max_life"))
        maxLife = script.getFloat(("Config.max_life." + std::to_string(bossLevelIndex())).c_str());
}

vek::vector4 pointArg(lua_State* L, int i) {
    return vek::vector4(ScriptVM::numberArg(L, i), ScriptVM::numberArg(L, i + 1), 0.0f);
}

void throwBlock(MediumBlock* b, const vek::vector4& p, const vek::vector4& v) {
    b->setPosition(p);
    b->setVel(v);
    b->setAccel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
    b->setSpeedDecay(1.0f);
}

} // namespace strivalon
