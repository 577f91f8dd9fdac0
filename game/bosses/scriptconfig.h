#pragma once
// What the scripted bosses share: their Config table and the blocks their
// natives throw.
#include "game/bosses/framework.h"
#include "game/enemies/blocks.h"
#include "game/script/scriptvm.h"

namespace strivalon {

// Config.auto_destroy_time (seconds) sets the boss's escape timer; with
// Config.max_life, maxLife becomes "Config.max_life.<level>" (0 when that
// is no number). Missing values leave both as they are.
void readScriptConfig(ScriptVM& script, BossBase& boss, float& maxLife);

// Arguments i and i + 1 of a native as a point of the play plane.
vek::vector4 pointArg(lua_State* L, int i);

// A block at p flying at v, without acceleration or slow-down.
void throwBlock(MediumBlock* b, const vek::vector4& p, const vek::vector4& v);

} // namespace strivalon
