// Whole-sheet pictures: the shapes of "draw" lines, in picture coordinates
// (0,0 the top left of the picture's area), drawn in manifest order over the
// picture's background, with smooth edges. Colours are r,g,b[,a].
//
//   gradient top=C bottom=C                      the whole area, top to bottom
//   rect at=X,Y size=W,H color=C [color2=C]      color2 at the bottom
//   disc at=X,Y r=R color=C [color2=C]           color2 at the rim
//   ring at=X,Y r=R width=W color=C [color2=C]   color2 at the outer edge
//   poly points=X,Y;X,Y;... color=C [color2=C]   color2 at the bottom
//   line from=X,Y to=X,Y width=W color=C [color2=C]  color2 at the end
//   stars n=N seed=S color=C [size=R] [in=X,Y,W,H]   dots of random size and brightness
#pragma once
#include <string>
#include <vector>

#include "tools/sheetpack/manifest.h"
#include "vek/bitmap.h"

namespace sheetpack {

struct Rgba {
    float r, g, b, a;
};

// "r,g,b[,a]"; def when empty.
Rgba parseColor(const std::string& s, Rgba def);
void put(vek::Bitmap& bm, int x, int y, Rgba c);
Rgba get(const vek::Bitmap& bm, int x, int y);
// "over" of colour c with coverage k onto straight-alpha pixels.
void over(vek::Bitmap& bm, int x, int y, Rgba c, float k);

// Draws the shapes into the area at (ax, ay) of size aw x ah; false with the
// line in error on a missing or bad value.
bool drawShapes(vek::Bitmap& bm, int ax, int ay, int aw, int ah, const std::vector<const Entry*>& shapes,
                std::string& error);

} // namespace sheetpack
