// Colours with four float channels and a cached packed ARGB value, alone or per rectangle corner.
#pragma once

#include <cstdint>

namespace ZGUI {

// A colour keeps four float channels as its real state and a packed 32-bit value as a cache of
// them. The setters that take floats only store channels and clear the cache flag, so several
// changes in a row cost one packing at the next getARGB. Comparison goes through the packed value,
// while arithmetic works on the floats. ColourRect builds on this with one colour per corner and
// takes its own equality from the corners.
typedef uint32_t argb_t;

class colour {
public:
    // Opaque black: 0xFF000000 already matches alpha 1 and three zero channels, so the cache can
    // start out valid.
    colour() : d_alpha(1.0f), d_red(0), d_green(0), d_blue(0), d_argb(0xFF000000u), d_argbValid(1) {}
    colour(float red, float green, float blue, float alpha = 1.0f)
        : d_alpha(alpha), d_red(red), d_green(green), d_blue(blue), d_argb(0), d_argbValid(0) {}
    // No field has an initialiser here, so setARGB has to write all four channels as well as the
    // cache flag.
    explicit colour(argb_t argb) { setARGB(argb); }

    // Can write the mutable cache even on a const colour, so threads sharing one need their own
    // locking.
    argb_t getARGB() const { return d_argbValid ? d_argb : packARGB(); }
    float getAlpha() const { return d_alpha; }
    float getRed() const { return d_red; }
    float getGreen() const { return d_green; }
    float getBlue() const { return d_blue; }
    float getHue() const;
    float getSaturation() const;
    float getLumination() const;

    void setARGB(argb_t argb);
    void set(float red, float green, float blue, float alpha) {
        d_alpha = alpha;
        d_red = red;
        d_green = green;
        d_blue = blue;
        d_argbValid = 0;
    }
    void setAlpha(float alpha) {
        d_alpha = alpha;
        d_argbValid = 0;
    }
    void setRed(float red) {
        d_red = red;
        d_argbValid = 0;
    }
    void setGreen(float green) {
        d_green = green;
        d_argbValid = 0;
    }
    void setBlue(float blue) {
        d_blue = blue;
        d_argbValid = 0;
    }
    void setRGB(float red, float green, float blue) {
        d_red = red;
        d_green = green;
        d_blue = blue;
        d_argbValid = 0;
    }
    void setHSL(float hue, float saturation, float luminance, float alpha = 1.0f);

    // Alpha is added like the other channels and nothing is clamped here: red 0.75 plus red 0.5 is
    // stored as 1.25.
    colour operator+(const colour& c) const {
        return colour(d_red + c.d_red, d_green + c.d_green, d_blue + c.d_blue, d_alpha + c.d_alpha);
    }
    colour operator-(const colour& c) const {
        return colour(d_red - c.d_red, d_green - c.d_green, d_blue - c.d_blue, d_alpha - c.d_alpha);
    }
    // Channels that differ by too little to change the packed value compare equal.
    bool operator==(const colour& c) const { return getARGB() == c.getARGB(); }
    bool operator!=(const colour& c) const { return !(*this == c); }

    // The packed value between two packed colours at `position` (0 to 1).
    static argb_t gradient(argb_t from, argb_t to, float position);

    // These are public, so code that writes one directly must also clear d_argbValid, or getARGB
    // keeps returning the old packed value.
    float d_alpha, d_red, d_green, d_blue;
    // Packs and caches the value: vertices are packed every redraw, most with the value cached.
    argb_t packARGB() const;
    mutable argb_t d_argb;
    mutable uint8_t d_argbValid;
};

class ColourRect {
public:
    ColourRect() {}
    explicit ColourRect(const colour& col) : d_top_left(col), d_top_right(col), d_bottom_left(col), d_bottom_right(col) {}
    ColourRect(const colour& top_left, const colour& top_right, const colour& bottom_left, const colour& bottom_right)
        : d_top_left(top_left), d_top_right(top_right), d_bottom_left(bottom_left), d_bottom_right(bottom_right) {}

    // Copying a colour copies its cache too, so if `col` is already packed, no corner needs
    // packing again.
    void setColours(const colour& col) { d_top_left = d_top_right = d_bottom_left = d_bottom_right = col; }
    void setAlpha(float alpha);
    void setTopAlpha(float alpha);
    void setBottomAlpha(float alpha);
    void setLeftAlpha(float alpha);
    void setRightAlpha(float alpha);
    void modulateAlpha(float alpha);
    bool isMonochromatic() const;
    colour getColourAtPoint(float x, float y) const;
    ColourRect getSubRectangle(float left, float right, float top, float bottom) const;
    ColourRect& operator*=(const ColourRect& other);
    bool operator==(const ColourRect& o) const {
        return d_top_left == o.d_top_left && d_top_right == o.d_top_right && d_bottom_left == o.d_bottom_left &&
               d_bottom_right == o.d_bottom_right;
    }
    bool operator!=(const ColourRect& o) const { return !(*this == o); }

    colour d_top_left, d_top_right, d_bottom_left, d_bottom_right;
};

}  // namespace ZGUI
