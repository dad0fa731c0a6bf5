// Area-averaged shrinking of a picture, one axis after the other.
#include "platform/picture_shrink.h"

#include <algorithm>

namespace plat {

namespace {

// The source pixels one target pixel covers along an axis, with their shares of it (summing to 1).
struct Span {
    int first = 0;
    std::vector<float> shares;
};

// Cuts the axis into equal stretches of from / to source pixels, splitting a pixel on a border
// between both neighbours. From 5 to 2 the step is 2.5: target 0 takes pixels 0, 1, 2 with shares
// 0.4, 0.4, 0.2, target 1 starts at pixel 2 with 0.2, 0.4, 0.4.
std::vector<Span> Spans(int from, int to)
{
    std::vector<Span> spans(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step, b = (i + 1) * step;
        Span& s = spans[static_cast<size_t>(i)];
        s.first = static_cast<int>(a);
        // The p < from test keeps a rounded-up b from reaching past the last source pixel.
        for (int p = s.first; p < from && p < b; ++p) {
            const double cover = std::min<double>(p + 1, b) - std::max<double>(p, a);
            if (cover > 0) s.shares.push_back(static_cast<float>(cover / step));
        }
    }
    return spans;
}

}  // namespace

void ShrinkPicture(const uint8_t* rgba, int w, int h, int dw, int dh, std::vector<uint8_t>* out)
{
    dw = std::max(1, std::min(dw, w));
    dh = std::max(1, std::min(dh, h));
    // Shares depend only on the position along an axis, so one set serves all rows and one all
    // columns.
    const std::vector<Span> across = Spans(w, dw), down = Spans(h, dh);
    // Rows shrunk across first, kept as floats until the columns are shrunk down.
    std::vector<float> rows(static_cast<size_t>(h) * dw * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * w * 4;
        float* dst = &rows[static_cast<size_t>(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            const Span& s = across[static_cast<size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < s.shares.size(); ++k) {
                const uint8_t* p = src + (static_cast<size_t>(s.first) + k) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += s.shares[k] * p[c];
            }
            for (int c = 0; c < 4; ++c) dst[x * 4 + c] = sum[c];
        }
    }
    // The source pixels are no longer read from here on; the second pass works from rows alone.
    out->assign(static_cast<size_t>(dw) * dh * 4, 0);
    for (int y = 0; y < dh; ++y) {
        const Span& s = down[static_cast<size_t>(y)];
        uint8_t* dst = out->data() + static_cast<size_t>(y) * dw * 4;
        // Runs over single channels, not pixels, so alpha is averaged just like the colours.
        for (int x = 0; x < dw * 4; ++x) {
            float sum = 0;
            for (size_t k = 0; k < s.shares.size(); ++k)
                sum += s.shares[k] * rows[(static_cast<size_t>(s.first) + k) * dw * 4 + x];
            // Adding 0.5 makes the cast round to nearest (99.6 gives 100); the cap stops a full
            // 255 from becoming 255.5 or more.
            dst[x] = static_cast<uint8_t>(std::min(255.0f, sum + 0.5f));
        }
    }
}

}  // namespace plat
