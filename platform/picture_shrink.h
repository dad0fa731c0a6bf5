// A picture made smaller for a window smaller than the game's display: each window pixel is the
// average of the picture's pixels it covers, so thin strokes (a letter's stem) stay as they are
// drawn instead of vanishing or doubling as a nearest-pixel pick makes them.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// RGBA rows, top first, from w x h to dw x dh (each at least 1 and at most the source's size;
// a larger size is taken as the source's). `out` gets dw * dh * 4 bytes.
void ShrinkPicture(const uint8_t* rgba, int w, int h, int dw, int dh, std::vector<uint8_t>* out);

}  // namespace plat
