// Vegetation batches draw the vertices of a frame, material after material, through the renderer's
// dynamic vertex batch, which takes a bounded number of bytes per upload: the frame is cut into
// chunks of at most that many vertices, and each material's run is drawn piece by piece.
#pragma once

#include <algorithm>
#include <cstdint>

// Calls draw(entry, first vertex within the chunk, vertex count) for every entry whose run of
// vertices overlaps the chunk [chunkFirst, chunkFirst + chunkCount); runs lie one after the other
// in entry order, counts(i) vertices each.
template <class Counts, class Draw>
void SForEachChunkPiece(uint32_t entries, Counts counts, uint32_t chunkFirst, uint32_t chunkCount, Draw draw)
{
    const uint32_t chunkEnd = chunkFirst + chunkCount;
    uint32_t start = 0;
    for (uint32_t i = 0; i < entries && start < chunkEnd; ++i) {
        const uint32_t end = start + counts(i);
        const uint32_t from = std::max(start, chunkFirst), to = std::min(end, chunkEnd);
        if (from < to) draw(i, from - chunkFirst, to - from);
        start = end;
    }
}
