// Rectangles, unified rectangles and colours: the operations that are not one-liners.
#include "zgui/u_dim.h"
#include "zgui/colour.h"

namespace ZGUI {

// ---- Rect ----------------------------------------------------------------------------------

void Rect::setPosition(const Point& pt) {
    // The size is derived from the edges, so it is taken before the corner moves. A rectangle
    // 10,10 to 30,20 moved to 5,5 keeps its 20 by 10 and ends at 25,15.
    const Size sz(getSize());
    d_left = pt.d_x;
    d_top = pt.d_y;
    setSize(sz);
}

Rect& Rect::constrainSizeMax(const Size& sz) {
    if (getWidth() > sz.d_width) setWidth(sz.d_width);
    if (getHeight() > sz.d_height) setHeight(sz.d_height);
    return *this;
}

Rect& Rect::constrainSizeMin(const Size& sz) {
    if (getWidth() < sz.d_width) setWidth(sz.d_width);
    if (getHeight() < sz.d_height) setHeight(sz.d_height);
    return *this;
}

// Expects min_sz to be no larger than max_sz on each axis. Each axis gets at most one correction,
// judged on the size at entry: with a maximum of 40 and a minimum of 60, a width of 50 becomes 40
// but a width of 30 becomes 60.
Rect& Rect::constrainSize(const Size& max_sz, const Size& min_sz) {
    const Size cur(getSize());
    if (cur.d_width > max_sz.d_width) {
        setWidth(max_sz.d_width);
    } else if (cur.d_width < min_sz.d_width) {
        setWidth(min_sz.d_width);
    }
    if (cur.d_height > max_sz.d_height) {
        setHeight(max_sz.d_height);
    } else if (cur.d_height < min_sz.d_height) {
        setHeight(min_sz.d_height);
    }
    return *this;
}

// ---- URect ---------------------------------------------------------------------------------

Rect URect::asAbsolute(const Size& base) const {
    // Horizontal terms resolve against the base's width and vertical ones against its height.
    return Rect(d_min.d_x.asAbsolute(base.d_width), d_min.d_y.asAbsolute(base.d_height),
                d_max.d_x.asAbsolute(base.d_width), d_max.d_y.asAbsolute(base.d_height));
}

Rect URect::asRelative(const Size& base) const {
    return Rect(d_min.d_x.asRelative(base.d_width), d_min.d_y.asRelative(base.d_height),
                d_max.d_x.asRelative(base.d_width), d_max.d_y.asRelative(base.d_height));
}

// ---- colour --------------------------------------------------------------------------------

argb_t colour::packARGB() const {
    // Truncation without clamping: colour channels outside 0..1 spill into their neighbours.
    // The alpha alone is clamped: faded alphas can pass 0 or 1 by a rounding step, and a
    // negative one has no unsigned value.
    const float alpha = d_alpha < 0 ? 0.0f : (d_alpha > 1 ? 1.0f : d_alpha);
    // Alpha takes the top byte, then red, green and blue. Opaque red 1, green 0.5, blue 0 packs to
    // 0xFFFF7F00, as 127.5 is cut to 127.
    d_argb = (argb_t(alpha * 255) << 24) | (argb_t(d_red * 255) << 16) | (argb_t(d_green * 255) << 8) |
             argb_t(d_blue * 255);
    // The packed form is cached even though the method is const. Code that changes a channel must
    // clear this flag, as setHSL does, or the old value would be reused.
    d_argbValid = 1;
    return d_argb;
}

void colour::setARGB(argb_t argb) {
    // Stored before the shifts below use up the argument.
    d_argb = argb;
    // Channels are peeled off from the low byte up: blue, green, red, alpha. 0x80FF0000 gives blue
    // 0, green 0, red 1 and alpha 128/255, about 0.502.
    d_blue = static_cast<float>(argb & 0xFF) / 255;
    argb >>= 8;
    d_green = static_cast<float>(argb & 0xFF) / 255;
    argb >>= 8;
    d_red = static_cast<float>(argb & 0xFF) / 255;
    argb >>= 8;
    d_alpha = static_cast<float>(argb & 0xFF) / 255;
    d_argbValid = 1;
}

namespace {
inline float max3(float a, float b, float c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline float min3(float a, float b, float c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
}  // namespace

float colour::getHue() const {
    const float pRed = d_red, pGreen = d_green, pBlue = d_blue;
    const float pMax = max3(pRed, pGreen, pBlue);
    const float pMin = min3(pRed, pGreen, pBlue);
    float pHue;
    // Greys have no hue; testing for them first also keeps the divisions below away from zero.
    if (pMax == pMin) {
        pHue = 0;
    } else {
        if (pMax == pRed) {
            // The strongest channel picks the sector, centred on 0 for red, 2 for green and 4 for
            // blue, and the other two shift it by at most 1 either way. Pure blue gives 4, hence a
            // hue of 4/6.
            pHue = (pGreen - pBlue) / (pMax - pMin);
        } else if (pMax == pGreen) {
            pHue = 2 + (pBlue - pRed) / (pMax - pMin);
        } else {
            pHue = 4 + (pRed - pGreen) / (pMax - pMin);
        }
    }
    float hue = pHue / 6;
    // Only reds leaning towards blue come out negative. For red 1, green 0, blue 0.5 the sector is
    // -0.5, the hue -0.083, and the wrap makes it 0.917.
    if (hue < 0) hue += 1;
    return hue;
}

float colour::getSaturation() const {
    const float pMax = max3(d_red, d_green, d_blue);
    const float pMin = min3(d_red, d_green, d_blue);
    const float pLum = (pMax + pMin) / 2;
    // Must precede the divisions: black would make the first divisor zero and white the second.
    if (pMax == pMin) return 0;
    if (pLum < 0.5f) return (pMax - pMin) / (pMax + pMin);
    // The divisor shrinks towards white as it does towards black in the dark half. Channels 1,
    // 0.5, 0.5 give 0.5 / 0.5 = 1, while 0.4, 0.2, 0.2 take the branch above and give 0.2 / 0.6,
    // about 0.33.
    return (pMax - pMin) / (2 - pMax - pMin);
}

float colour::getLumination() const {
    // The midpoint of the strongest and weakest channels; the middle one has no say.
    return (max3(d_red, d_green, d_blue) + min3(d_red, d_green, d_blue)) / 2;
}

void colour::setHSL(float hue, float saturation, float luminance, float alpha) {
    d_alpha = alpha;
    // The channels are about to change, so the cached packed value no longer matches them.
    d_argbValid = 0;
    if (saturation == 0) {
        d_red = d_green = d_blue = luminance;
        return;
    }
    // q is the highest channel value and p the lowest, with luminance halfway between. Luminance
    // 0.5 at saturation 1 gives q = 1 and p = 0.
    const float q = luminance < 0.5f ? luminance * (1 + saturation) : luminance + saturation - luminance * saturation;
    const float p = 2 * luminance - q;
    // Red, green and blue read the same curve a third of a turn apart.
    float t[3] = {hue + 1.0f / 3.0f, hue, hue - 1.0f / 3.0f};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        // One wrap is enough for a hue in 0..1, where the terms run from -1/3 to 4/3.
        if (t[i] < 0) t[i] += 1;
        if (t[i] > 1) t[i] -= 1;
        // The curve climbs from p to q over the first sixth, holds q to one half, falls back by
        // two thirds and then stays at p. With hue 0, p = 0 and q = 1, red reads 1/3 and gets 1,
        // while green at 0 and blue at 2/3 get 0.
        if (t[i] * 6 < 1) {
            out[i] = p + (q - p) * 6 * t[i];
        } else if (t[i] * 2 < 1) {
            out[i] = q;
        } else if (t[i] * 3 < 2) {
            out[i] = p + (q - p) * (2.0f / 3.0f - t[i]) * 6;
        } else {
            out[i] = p;
        }
    }
    d_red = out[0];
    d_green = out[1];
    d_blue = out[2];
}

// Blends each byte separately, alpha included, without building colour objects. Halfway from
// 0xFF000000 to 0xFFFFFFFF is 0xFF7F7F7F. The position must lie in 0..1, since nothing here clamps
// it.
argb_t colour::gradient(argb_t from, argb_t to, float position) {
    argb_t result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float a = static_cast<float>((from >> shift) & 0xFF) / 255;
        const float b = static_cast<float>((to >> shift) & 0xFF) / 255;
        result |= argb_t((a + position * (b - a)) * 255) << shift;
    }
    return result;
}

// ---- ColourRect ----------------------------------------------------------------------------

void ColourRect::setAlpha(float alpha) {
    d_top_left.setAlpha(alpha);
    d_top_right.setAlpha(alpha);
    d_bottom_left.setAlpha(alpha);
    d_bottom_right.setAlpha(alpha);
}

// The bottom corners keep their alpha, so a differing value makes a vertical fade; the left and
// right setters do the same horizontally.
void ColourRect::setTopAlpha(float alpha) {
    d_top_left.setAlpha(alpha);
    d_top_right.setAlpha(alpha);
}

void ColourRect::setBottomAlpha(float alpha) {
    d_bottom_left.setAlpha(alpha);
    d_bottom_right.setAlpha(alpha);
}

void ColourRect::setLeftAlpha(float alpha) {
    d_top_left.setAlpha(alpha);
    d_bottom_left.setAlpha(alpha);
}

void ColourRect::setRightAlpha(float alpha) {
    d_top_right.setAlpha(alpha);
    d_bottom_right.setAlpha(alpha);
}

void ColourRect::modulateAlpha(float alpha) {
    // Most windows are opaque: the values and their packed forms stay as they are.
    if (alpha == 1.0f) return;
    // Scales what is there, so repeated calls compound: 0.8 modulated by 0.5 twice becomes 0.4,
    // then 0.2.
    d_top_left.setAlpha(d_top_left.getAlpha() * alpha);
    d_top_right.setAlpha(d_top_right.getAlpha() * alpha);
    d_bottom_left.setAlpha(d_bottom_left.getAlpha() * alpha);
    d_bottom_right.setAlpha(d_bottom_right.getAlpha() * alpha);
}

bool ColourRect::isMonochromatic() const {
    return d_top_left == d_top_right && d_top_left == d_bottom_left && d_top_left == d_bottom_right;
}

namespace {
inline colour lerp(const colour& a, const colour& b, float t) {
    // A t of 0 gives a and 1 gives b; values outside that range extrapolate.
    return colour(a.d_red + t * (b.d_red - a.d_red), a.d_green + t * (b.d_green - a.d_green),
                  a.d_blue + t * (b.d_blue - a.d_blue), a.d_alpha + t * (b.d_alpha - a.d_alpha));
}

inline bool isOpaqueWhite(const colour& c) {
    return c.d_red == 1.0f && c.d_green == 1.0f && c.d_blue == 1.0f && c.d_alpha == 1.0f;
}

// Times opaque white the values are the other colour's: it is taken with its packed form, which
// a byte unpacked and packed again keeps.
inline colour multiply(const colour& a, const colour& b) {
    if (isOpaqueWhite(b)) return a;
    if (isOpaqueWhite(a)) return b;
    return colour(a.d_red * b.d_red, a.d_green * b.d_green, a.d_blue * b.d_blue, a.d_alpha * b.d_alpha);
}
}  // namespace

colour ColourRect::getColourAtPoint(float x, float y) const {
    // Blends along the top and bottom edges first, then between the two results. Both coordinates
    // are fractions of the rectangle, with 0,0 at the top left.
    const colour top = lerp(d_top_left, d_top_right, x);
    const colour bottom = lerp(d_bottom_left, d_bottom_right, x);
    return lerp(top, bottom, y);
}

ColourRect ColourRect::getSubRectangle(float left, float right, float top, float bottom) const {
    // Along either axis the blend is linear, so four sampled corners are enough to reproduce the
    // same gradient inside the smaller rectangle.
    return ColourRect(getColourAtPoint(left, top), getColourAtPoint(right, top), getColourAtPoint(left, bottom),
                      getColourAtPoint(right, bottom));
}

ColourRect& ColourRect::operator*=(const ColourRect& other) {
    // Each corner reads only its own counterpart, so multiplying a rectangle by itself works too.
    d_top_left = multiply(d_top_left, other.d_top_left);
    d_top_right = multiply(d_top_right, other.d_top_right);
    d_bottom_left = multiply(d_bottom_left, other.d_bottom_left);
    d_bottom_right = multiply(d_bottom_right, other.d_bottom_right);
    return *this;
}

}  // namespace ZGUI
