// Spellings of the look enumerations.
#include "zgui/theme/theme_enums.h"

#include "zgui/window.h"

namespace ZGUI {

namespace ThemeWords {
// Built on first use so that start-up order between files does not matter.
const String& Gray() {
    // A function-local static is built once, on the first call, and the returned reference stays
    // good until static objects are destroyed at exit.
    static const String s("Gray");
    return s;
}
const String& CentreAligned() {
    static const String s("CentreAligned");
    return s;
}
const String& RightAligned() {
    static const String s("RightAligned");
    return s;
}
const String& Tiled() {
    static const String s("Tiled");
    return s;
}
const String& Stretched() {
    static const String s("Stretched");
    return s;
}
const String& BottomAligned() {
    static const String s("BottomAligned");
    return s;
}
const String& TopAligned() {
    static const String s("TopAligned");
    return s;
}
const String& LeftAligned() {
    static const String s("LeftAligned");
    return s;
}
}  // namespace ThemeWords

namespace {

// The position of each word is its DimensionType value, since both converters below use the index
// as the enumerator. Reordering the words or the enumerators alone would change meanings without
// an error, and the literal 10 in both functions must follow the length.
const char* const themeDimensionWords[] = {"LeftEdge",  "XPosition", "TopEdge", "YPosition", "RightEdge",
                                           "BottomEdge", "Width",    "Height",  "XOffset",   "YOffset"};

}  // namespace

// Compares whole words, so "Width" at index 6 gives DimensionType(6), and a string not in the
// table gives DT_INVALID.
DimensionType stringToDimensionType(const String& str) {
    for (int i = 0; i < 10; ++i)
        if (str == themeDimensionWords[i]) return DimensionType(i);
    return DT_INVALID;
}

// Takes an int and checks its range before indexing, so DT_INVALID or a stray number cannot read
// outside the table.
String dimensionTypeToString(int type) {
    if (type >= 0 && type < 10) return String(themeDimensionWords[type]);
    return String("Invalid");
}

// An unknown string is not reported and counts as FMT_HORZ_EXTENT.
FontMetricType stringToFontMetricType(const String& str) {
    if (str == "LineSpacing") return FMT_LINE_SPACING;
    if (str == "Baseline") return FMT_BASELINE;
    return FMT_HORZ_EXTENT;
}

String fontMetricTypeToString(int metric) {
    if (metric == FMT_HORZ_EXTENT) return String("HorzExtent");
    if (metric == FMT_BASELINE) return String("Baseline");
    return String("LineSpacing");
}

// DOP_NOOP is the answer for an unknown or empty string. FlatImagery::resolveDim ends a dimension
// chain at an operator outside DOP_ADD to DOP_DIVIDE.
DimensionOperator stringToDimensionOperator(const String& str) {
    if (str == "Add") return DOP_ADD;
    if (str == "Subtract") return DOP_SUBTRACT;
    if (str == "Multiply") return DOP_MULTIPLY;
    if (str == "Divide") return DOP_DIVIDE;
    return DOP_NOOP;
}

FrameImageComponent stringToFrameImageComponent(const String& str) {
    static const char* const words[] = {"TopLeftCorner", "TopRightCorner", "BottomLeftCorner", "BottomRightCorner",
                                        "LeftEdge",      "RightEdge",      "TopEdge",          "BottomEdge"};
    // The words stand in enumerator order starting from value 1, hence the added one:
    // "TopRightCorner" at index 1 gives 2. A string without a match means the background.
    for (int i = 0; i < 8; ++i)
        if (str == words[i]) return FrameImageComponent(i + 1);
    return FIC_BACKGROUND;
}

// Unknown strings fall back to TopAligned. These enumerators carry no prefix, unlike the HF_ ones
// of the horizontal version.
VerticalFormatting stringToVerticalFormatting(const String& str) {
    if (str == ThemeWords::CentreAligned()) return CentreAligned;
    if (str == ThemeWords::BottomAligned()) return BottomAligned;
    if (str == ThemeWords::Stretched()) return Stretched;
    if (str == ThemeWords::Tiled()) return Tiled;
    return TopAligned;
}

// Mirrors the vertical conversion, with left as the fallback.
HorizontalFormatting stringToHorizontalFormatting(const String& str) {
    if (str == ThemeWords::CentreAligned()) return HF_CENTRE_ALIGNED;
    if (str == ThemeWords::RightAligned()) return HF_RIGHT_ALIGNED;
    if (str == ThemeWords::Stretched()) return HF_STRETCHED;
    if (str == ThemeWords::Tiled()) return HF_TILED;
    return HF_LEFT_ALIGNED;
}

// Alignment places without resizing, so "Stretched" and "Tiled" are not recognised here and end up
// as VA_TOP.
int stringToVerticalAlignment(const String& str) {
    if (str == ThemeWords::CentreAligned()) return VA_CENTRE;
    if (str == ThemeWords::BottomAligned()) return VA_BOTTOM;
    return VA_TOP;
}

// As for the vertical case, "Stretched" and "Tiled" fall through, here to HA_LEFT.
int stringToHorizontalAlignment(const String& str) {
    if (str == ThemeWords::CentreAligned()) return HA_CENTRE;
    if (str == ThemeWords::RightAligned()) return HA_RIGHT;
    return HA_LEFT;
}

VerticalTextFormatting stringToVerticalTextFormatting(const String& str) {
    if (str == ThemeWords::CentreAligned()) return VTF_CENTRE_ALIGNED;
    if (str == ThemeWords::BottomAligned()) return VTF_BOTTOM_ALIGNED;
    return VTF_TOP_ALIGNED;
}

// The word-wrapped modes are separate whole words and not a flag added to a base mode, so each
// needs its own line. Anything unknown is plain left alignment without wrapping.
HorizontalTextFormatting stringToHorizontalTextFormatting(const String& str) {
    if (str == ThemeWords::CentreAligned()) return HTF_CENTRE_ALIGNED;
    if (str == ThemeWords::RightAligned()) return HTF_RIGHT_ALIGNED;
    if (str == "Justified") return HTF_JUSTIFIED;
    if (str == "WordWrapLeftAligned") return HTF_WORDWRAP_LEFT_ALIGNED;
    if (str == "WordWrapRightAligned") return HTF_WORDWRAP_RIGHT_ALIGNED;
    if (str == "WordWrapCentreAligned") return HTF_WORDWRAP_CENTRE_ALIGNED;
    if (str == "WordWrapJustified") return HTF_WORDWRAP_JUSTIFIED;
    return HTF_LEFT_ALIGNED;
}

// Only the exact word "Gray" selects IRM_GRAY; an empty or unknown string draws normally.
ImageryRenderMode stringToImageryRenderMode(const String& str) {
    return str == ThemeWords::Gray() ? IRM_GRAY : IRM_NORMAL;
}

bool isUVector2Type(const String& str) { return str == "UVector2"; }

}  // namespace ZGUI
