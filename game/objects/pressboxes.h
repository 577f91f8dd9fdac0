#pragma once
#include "vek/box.h"

namespace strivalon {

// Collision and bound boxes of the press terrain parts, in model units.
extern const vek::Box pressBox01;
extern const vek::Box pressBox02;
extern const vek::Box pressBox03[4];
extern const vek::Box pressBox04;
extern const vek::Box pressBox05;
extern const vek::Box pressBox06[2];
extern const vek::Box pressBox07;
extern const vek::Box pressBox08;
extern const vek::Box pressBox09[2];
extern const vek::Box pressBox10[3];
extern const vek::Box pressBox11[3];
extern const vek::Box pressBox12;
extern const vek::Box pressBox13;
extern const vek::Box pressBox14[2];
extern const vek::Box pressBox15;
extern const vek::Box pressBox16;

} // namespace strivalon
