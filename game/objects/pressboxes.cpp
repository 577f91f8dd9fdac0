/*
 * Defines the constant boxes that the header declares extern; without those declarations a const
 * at namespace scope would be private to this file. Each box comes from two opposite corners,
 * which corners() sorts axis by axis. No box reaches above y = 0, and taller shapes grow towards
 * negative y.
 */
#include "game/objects/pressboxes.h"


namespace strivalon {

namespace {
// The box of two corners, evaluated at compile time so that the constants hold
// their values before any other static initialiser can read them.
constexpr vek::Box corners(float x0, float y0, float z0, float x1, float y1, float z1) {
    vek::Box b;
    b.max.x = x0 > x1 ? x0 : x1;
    b.max.y = y0 > y1 ? y0 : y1;
    b.max.z = z0 > z1 ? z0 : z1;
    b.min.x = x0 < x1 ? x0 : x1;
    b.min.y = y0 < y1 ? y0 : y1;
    b.min.z = z0 < z1 ? z0 : z1;
    return b;
}
static_assert(corners(1, 2, 3, -1, -2, -3).min.z == -3 && corners(-1, -2, -3, 1, 2, 3).max.y == 2,
              "corner order does not matter");
} // namespace

const vek::Box pressBox01 = corners(-30, -30, -30, 30, 0, 30);
// Flat: both corners have y = -30, so the box has no height.
const vek::Box pressBox02 = corners(-10, -30, -10, 10, -30, 10);
// The four boxes touch end to end from y = -30 to -80, with half-widths 20, 30, 20, 30.
const vek::Box pressBox03[4] = {
    corners(-20, -40, -20, 20, -30, 20),
    corners(-30, -60, -30, 30, -40, 30),
    corners(-20, -70, -20, 20, -60, 20),
    corners(-30, -80, -30, 30, -70, 30),
};
const vek::Box pressBox04 = corners(-30, -30, -30, 30, 0, 30);
const vek::Box pressBox05 = corners(-10, -30, -10, 10, -30, 10);
const vek::Box pressBox06[2] = {
    corners(-20, -40, -20, 20, -30, 20),
    corners(-30, -60, -30, 30, -40, 30),
};
const vek::Box pressBox07 = corners(-30, -70, -30, 30, -40, 30);
const vek::Box pressBox08 = corners(-10, -160, -10, 10, -160, 10);
const vek::Box pressBox09[2] = {
    corners(-30, -40, -30, 30, -30, 30),
    corners(-20, -60, -20, 20, -40, 20),
};
// Two columns, x from 90 to 170 on either side, joined by a bar at y -40 to 0.
const vek::Box pressBox10[3] = {
    corners(-170, -230, -30, -90, 0, 30),
    corners(90, -230, -30, 170, 0, 30),
    corners(-90, -40, -30, 90, 0, 30),
};
// The same columns, with the bar at their other end, y -230 to -190.
const vek::Box pressBox11[3] = {
    corners(-170, -230, -30, -90, 0, 30),
    corners(90, -230, -30, 170, 0, 30),
    corners(-90, -230, -30, 90, -190, 30),
};
const vek::Box pressBox12 = corners(-90, -230, -30, 90, -190, 30);
const vek::Box pressBox13 = corners(-90, -40, -30, 90, 0, 30);
// Continues the columns of pressBox10 from y = -230 to -310.
const vek::Box pressBox14[2] = {
    corners(-170, -310, -30, -90, -230, 30),
    corners(90, -310, -30, 170, -230, 30),
};
const vek::Box pressBox15 = corners(-240, -40, -50, 240, 0, -20);
const vek::Box pressBox16 = corners(-60, -40, -20, 60, 0, 20);

} // namespace strivalon
