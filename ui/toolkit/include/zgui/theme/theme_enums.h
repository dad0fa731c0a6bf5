// The enumerations of the look model and their spellings in look files and window properties.
// Every conversion matches the whole text exactly (case included); anything else gives the
// table's default, without a message.
#pragma once

#include "zgui/rendered_string.h"
#include "zgui/string.h"

namespace ZGUI {

enum DimensionType {
    DT_LEFT_EDGE = 0,
    DT_X_POSITION = 1,
    DT_TOP_EDGE = 2,
    DT_Y_POSITION = 3,
    DT_RIGHT_EDGE = 4,
    DT_BOTTOM_EDGE = 5,
    DT_WIDTH = 6,
    DT_HEIGHT = 7,
    DT_X_OFFSET = 8,
    DT_Y_OFFSET = 9,
    DT_INVALID = 10
};

enum DimensionOperator { DOP_NOOP = 0, DOP_ADD = 1, DOP_SUBTRACT = 2, DOP_MULTIPLY = 3, DOP_DIVIDE = 4 };

enum FontMetricType { FMT_LINE_SPACING = 0, FMT_BASELINE = 1, FMT_HORZ_EXTENT = 2 };

enum FrameImageComponent {
    FIC_BACKGROUND = 0,
    FIC_TOP_LEFT_CORNER = 1,
    FIC_TOP_RIGHT_CORNER = 2,
    FIC_BOTTOM_LEFT_CORNER = 3,
    FIC_BOTTOM_RIGHT_CORNER = 4,
    FIC_LEFT_EDGE = 5,
    FIC_RIGHT_EDGE = 6,
    FIC_TOP_EDGE = 7,
    FIC_BOTTOM_EDGE = 8,
    FIC_FRAME_IMAGE_COUNT = 9
};

// Images and frame backgrounds; their vertical formatting is the rendered strings' VerticalFormatting.
enum HorizontalFormatting { HF_LEFT_ALIGNED = 0, HF_CENTRE_ALIGNED = 1, HF_RIGHT_ALIGNED = 2, HF_STRETCHED = 3, HF_TILED = 4 };

enum VerticalTextFormatting { VTF_TOP_ALIGNED = 0, VTF_CENTRE_ALIGNED = 1, VTF_BOTTOM_ALIGNED = 2 };
enum HorizontalTextFormatting {
    HTF_LEFT_ALIGNED = 0,
    HTF_RIGHT_ALIGNED = 1,
    HTF_CENTRE_ALIGNED = 2,
    HTF_JUSTIFIED = 3,
    HTF_WORDWRAP_LEFT_ALIGNED = 4,
    HTF_WORDWRAP_RIGHT_ALIGNED = 5,
    HTF_WORDWRAP_CENTRE_ALIGNED = 6,
    HTF_WORDWRAP_JUSTIFIED = 7
};

enum ImageryRenderMode { IRM_NORMAL = 0, IRM_GRAY = 1 };

// The shared words; top and left alignment are the defaults and are never compared.
namespace ThemeWords {
const String& Gray();
const String& CentreAligned();
const String& RightAligned();
const String& Tiled();
const String& Stretched();
const String& BottomAligned();
const String& TopAligned();
const String& LeftAligned();
}  // namespace ThemeWords

DimensionType stringToDimensionType(const String& str);
String dimensionTypeToString(int type);
FontMetricType stringToFontMetricType(const String& str);
String fontMetricTypeToString(int metric);
DimensionOperator stringToDimensionOperator(const String& str);
FrameImageComponent stringToFrameImageComponent(const String& str);
VerticalFormatting stringToVerticalFormatting(const String& str);
HorizontalFormatting stringToHorizontalFormatting(const String& str);
// Window alignments (VA_* and HA_* of the window).
int stringToVerticalAlignment(const String& str);
int stringToHorizontalAlignment(const String& str);
VerticalTextFormatting stringToVerticalTextFormatting(const String& str);
HorizontalTextFormatting stringToHorizontalTextFormatting(const String& str);
ImageryRenderMode stringToImageryRenderMode(const String& str);
bool isUVector2Type(const String& str);

}  // namespace ZGUI
