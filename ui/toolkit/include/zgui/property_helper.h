// Text forms of every value type; while a layout loads, parsed pixel values are scaled.
#pragma once

#include "zgui/string.h"
#include "zgui/u_dim.h"
#include "zgui/colour.h"

namespace ZGUI {

class Image;
class ImageAnimation;

// An image named by the hashes of its imageset name and its own name.
struct ImageHashId {
    uint32_t d_imagesetHash;
    uint32_t d_imageHash;
    bool operator==(const ImageHashId& o) const {
        return d_imagesetHash == o.d_imagesetHash && d_imageHash == o.d_imageHash;
    }
};

class PropertyHelper {
public:
    // Data-type names the look definitions and the layout loader test for.
    static constexpr const char* ImageTypeName = "image";
    static constexpr const char* ColourRectTypeName = "colorrect";
    static constexpr const char* ColourTypeName = "color";
    static constexpr const char* URectTypeName = "urect";
    static constexpr const char* UVector2TypeName = "uvector2";
    static constexpr const char* FloatTypeName = "float";

    // Multiplies parsed pixel values while set (points at the System's layout scale).
    static float* ms_valueScale;

    static float stringToFloat(const String& str);
    static uint stringToUint(const String& str);
    static int stringToInt(const String& str);
    static bool stringToBool(const String& str);
    static Size stringToSize(const String& str);
    static Point stringToPoint(const String& str);
    static Rect stringToRect(const String& str);
    static UDim stringToUDim(const String& str);
    static UVector2 stringToUVector2(const String& str);
    static URect stringToURect(const String& str);
    static Vector3 stringToVector3(const String& str);
    static colour stringToColour(const String& str);
    static ColourRect stringToColourRect(const String& str);
    static ImageHashId stringToImageHashId(const String& str);

    static String floatToString(float val);
    static String uintToString(uint val);
    static String intToString(int val);
    static String boolToString(bool val);
    static String sizeToString(const Size& val);
    static String pointToString(const Point& val);
    static String rectToString(const Rect& val);
    static String udimToString(const UDim& val);
    static String uvector2ToString(const UVector2& val);
    static String urectToString(const URect& val);
    static String vector3ToString(const Vector3& val);
    static String colourToString(const colour& val);
    static String colourRectToString(const ColourRect& val);
    static String imageHashIdToHashString(const ImageHashId& val);
    // Images by text: "set:<imageset> image:<image>"; null for an empty or unknown reference.
    static const Image* stringToImage(const String& str);
    static String imageToString(const Image* image);
    static const Image* imageHashIdToImage(const ImageHashId& id);
    static String imageHashIdToString(const ImageHashId& id) { return imageToString(imageHashIdToImage(id)); }
    // The image of the hash text "s:<imageset hash> i:<image hash>" as image text; empty when unknown.
    static String imageHashIdToImageString(const String& str);
    // Animations by text: "set:<imageset> animate:<animation>", each name at most 127 bytes; null
    // for an empty text, one that does not parse, or an imageset or animation that does not exist.
    static const ImageAnimation* stringToAnimation(const String& str);
    static String animationToString(const ImageAnimation* animation);
    // "s:<imageset hash> i:<image hash>" (signed decimals) to the image, or null.
    static const Image* hashStringToImage(const String& str);

private:
    static float scaled(float v) { return ms_valueScale ? v * *ms_valueScale : v; }
};

}  // namespace ZGUI
