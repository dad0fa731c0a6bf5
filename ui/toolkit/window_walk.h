// The prefetching walk over a list of windows that the frame and the layout share.
#pragma once

#include <vector>

#include "zgui/window.h"

namespace ZGUI {

// How many siblings ahead a walk asks for the windows' lines: enough to cover the memory's
// latency with the visits between, few enough that they are still there when visited.
constexpr size_t kWalkAhead = 4;

template <typename Visit>
void Window::visitPrefetching(const std::vector<Window*>& windows, bool buffers, Visit&& visit) {
    Window* const* const list = windows.data();
    const size_t count = windows.size();
    for (size_t i = 0; i < count && i < kWalkAhead; ++i) prefetchWalked(list[i]);
    for (size_t i = 0; i < count; ++i) {
        if (i + kWalkAhead < count) prefetchWalked(list[i + kWalkAhead]);
        // The next window's lines were asked for a few visits ago; its buffer is the next wait.
        if (buffers && i + 1 < count && list[i + 1] && list[i + 1]->d_geometry)
            __builtin_prefetch(list[i + 1]->d_geometry);
        visit(list[i]);
    }
}

}  // namespace ZGUI
