#include "game/stages/stage04/scenes.h"

namespace strivalon {
namespace stage04 {

namespace {
typedef TurnRange R;
const vek::vector4 down(0.0f, -1.0f, 0.0f, 1.0f);
const vek::vector4 up(0.0f, 1.0f, 0.0f, 1.0f);
const vek::vector4 left(-1.0f, 0.0f, 0.0f, 1.0f);
} // namespace

SceneEx::HeavyFighter_Turns1::HeavyFighter_Turns1()
    : HeavyFighter_Turns({down, 2.0f,
                          {R::fly(1, 334), R::turn(335, 424, 90.0f), R::fly(425, 624), R::turn(625, 714, -90.0f, 90.0f),
                           R::fly(715, 914)},
                          915}) {}

SceneEx::HeavyFighter_Turns2::HeavyFighter_Turns2()
    : HeavyFighter_Turns({down, 2.0f,
                          {R::fly(1, 149), R::turn(150, 239, 90.0f), R::fly(240, 514), R::turn(515, 604, -90.0f, 90.0f),
                           R::fly(605, 704), R::turn(705, 794, 90.0f), R::fly(795, 1194)},
                          1195}) {}

SceneEx::HeavyFighter_Turns3::HeavyFighter_Turns3(int32_t first, int32_t second)
    : HeavyFighter_LegTurns(up, -1.0f, first, second) {}

SceneEx::HeavyFighter_Turns4::HeavyFighter_Turns4()
    : HeavyFighter_Turns({left, 2.0f, {R::fly(1, 149), R::turn(150, 239, 90.0f), R::fly(240, 514)}, 515}) {}

SceneEx::HeavyFighter_Turns5::HeavyFighter_Turns5(int32_t first, int32_t second)
    : HeavyFighter_LegTurns(up, 1.0f, first, second) {}

} // namespace stage04
} // namespace strivalon
