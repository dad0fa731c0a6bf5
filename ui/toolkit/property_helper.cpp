// Text forms of the value types: scanf-style parsing, printf-style formatting into bounded buffers.
#include "zgui/property_helper.h"

#include "zgui/imageset.h"
#include "zgui/exceptions.h"
#include "zgui/imageset_manager.h"

#include <cstdio>
#include <cstring>

namespace ZGUI {

float* PropertyHelper::ms_valueScale = nullptr;

namespace {
// Starting value for colour parsing: it remains wherever the text yields no hex digits.
const uint32_t kOpaqueBlack = 0xFF000000u;

// Name hash of raw bytes with the toolkit's rule (each byte taken as it is).
uint32_t hashBytes(const char* s) {
    uint32_t h = 0;
    // Unsigned arithmetic wraps at 32 bits. "ab" gives 97 * 31 + 98 = 3105. The cast keeps bytes
    // above 127 positive where char is signed.
    for (; *s; ++s) h = h * 31u + static_cast<unsigned char>(*s);
    return h;
}

// The plain forms markup and layouts use, read without scanf (and without building the UTF-8
// form): exactly 8 hex digits, or 1 to 6 decimal digits. Anything else goes to scanf.
bool plainHex8(const String& str, uint32_t& val) {
    if (str.length() != 8) return false;
    uint32_t v = 0;
    for (String::size_type i = 0; i < 8; ++i) {
        const utf32 c = str[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up by four bits, so eight digits fill the 32 bits
        // exactly and nothing is shifted out.
        v = v << 4 | d;
    }
    // Written only on success: after a failure the caller's default is still in place for the
    // scanf attempt.
    val = v;
    return true;
}

bool plainDigits(const String& str, float& val) {
    const String::size_type n = str.length();
    // Six digits give at most 999999, which neither overflows the integer nor loses precision as a
    // float. Signs, dots and blanks are refused below and left to scanf.
    if (n == 0 || n > 6) return false;
    uint32_t v = 0;
    for (String::size_type i = 0; i < n; ++i) {
        const utf32 c = str[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    val = float(v);  // exact below 2^24
    return true;
}
}  // namespace

// Both routes end in scaled(), so "120" read digit by digit and "120.0" read by scanf give the
// same result. Text without a number counts as 0.
float PropertyHelper::stringToFloat(const String& str) {
    float val = 0;
    if (!plainDigits(str, val)) std::sscanf(str.c_str(), " %g", &val);
    return scaled(val);
}

// Reads a leading number and ignores what follows, so "12px" gives 12; text without a number gives
// 0. Unlike the float form, the result is not passed through scaled().
uint PropertyHelper::stringToUint(const String& str) {
    uint val = 0;
    std::sscanf(str.c_str(), " %u", &val);
    return val;
}

int PropertyHelper::stringToInt(const String& str) {
    int val = 0;
    std::sscanf(str.c_str(), " %d", &val);
    return val;
}

// Just these two spellings count as true; "1", "TRUE" and empty text give false.
bool PropertyHelper::stringToBool(const String& str) {
    // Equality by name hash, as every String comparison of whole texts.
    return str == String("True") || str == String("true");
}

// Fields are filled in order until the text stops matching, and the rest keep 0: "w:10" gives
// width 10 and height 0 before scaling.
Size PropertyHelper::stringToSize(const String& str) {
    Size val(0, 0);
    std::sscanf(str.c_str(), " w:%g h:%g", &val.d_width, &val.d_height);
    return Size(scaled(val.d_width), scaled(val.d_height));
}

Point PropertyHelper::stringToPoint(const String& str) {
    Point val(0, 0);
    std::sscanf(str.c_str(), " x:%g y:%g", &val.d_x, &val.d_y);
    return Point(scaled(val.d_x), scaled(val.d_y));
}

// The order of the labels matters: "l:1 t:2 b:4" stops at the missing r, so right and bottom both
// stay 0.
Rect PropertyHelper::stringToRect(const String& str) {
    float l = 0, t = 0, r = 0, b = 0;
    std::sscanf(str.c_str(), " l:%g t:%g r:%g b:%g", &l, &t, &r, &b);
    return Rect(scaled(l), scaled(t), scaled(r), scaled(b));
}

UDim PropertyHelper::stringToUDim(const String& str) {
    UDim ud;
    std::sscanf(str.c_str(), " { %g , %g }", &ud.d_scale, &ud.d_offset);
    // Only the offset goes through scaled(). The scale part is left as read, so in "{0.5,10}" the
    // 0.5 is untouched.
    ud.d_offset = scaled(ud.d_offset);
    return ud;
}

UVector2 PropertyHelper::stringToUVector2(const String& str) {
    UVector2 uv;
    std::sscanf(str.c_str(), " { { %g , %g } , { %g , %g } }", &uv.d_x.d_scale, &uv.d_x.d_offset, &uv.d_y.d_scale,
                &uv.d_y.d_offset);
    uv.d_x.d_offset = scaled(uv.d_x.d_offset);
    uv.d_y.d_offset = scaled(uv.d_y.d_offset);
    return uv;
}

// The four pairs are min x, min y, max x and max y, each as scale then offset, in the order
// urectToString() writes them. As in stringToUDim(), just the offsets are scaled.
URect PropertyHelper::stringToURect(const String& str) {
    URect ur;
    std::sscanf(str.c_str(), " { { %g , %g } , { %g , %g } , { %g , %g } , { %g , %g } }", &ur.d_min.d_x.d_scale,
                &ur.d_min.d_x.d_offset, &ur.d_min.d_y.d_scale, &ur.d_min.d_y.d_offset, &ur.d_max.d_x.d_scale,
                &ur.d_max.d_x.d_offset, &ur.d_max.d_y.d_scale, &ur.d_max.d_y.d_offset);
    ur.d_min.d_x.d_offset = scaled(ur.d_min.d_x.d_offset);
    ur.d_min.d_y.d_offset = scaled(ur.d_min.d_y.d_offset);
    ur.d_max.d_x.d_offset = scaled(ur.d_max.d_x.d_offset);
    ur.d_max.d_y.d_offset = scaled(ur.d_max.d_y.d_offset);
    return ur;
}

// The components are taken as read, without scaled().
Vector3 PropertyHelper::stringToVector3(const String& str) {
    Vector3 val;
    std::sscanf(str.c_str(), " x:%g y:%g z:%g", &val.d_x, &val.d_y, &val.d_z);
    return val;
}

// Eight plain hex digits take the quick route. Shorter text is read by scanf as a smaller number,
// so "FF00" becomes 0x0000FF00 with alpha 0, while text without hex digits stays opaque black.
colour PropertyHelper::stringToColour(const String& str) {
    uint32_t val = kOpaqueBlack;
    if (!plainHex8(str, val)) std::sscanf(str.c_str(), " %8X", &val);
    return colour(val);
}

ColourRect PropertyHelper::stringToColourRect(const String& str) {
    // Eight characters are taken as one colour for the whole rectangle. The four-corner form is
    // longer than that even with a single digit per corner.
    if (str.length() == 8) {
        uint32_t all = kOpaqueBlack;
        std::sscanf(str.c_str(), "%8X", &all);
        return ColourRect(colour(all));
    }
    uint32_t tl = kOpaqueBlack, tr = kOpaqueBlack, bl = kOpaqueBlack, br = kOpaqueBlack;
    std::sscanf(str.c_str(), "tl:%8X tr:%8X bl:%8X br:%8X", &tl, &tr, &bl, &br);
    return ColourRect(colour(tl), colour(tr), colour(bl), colour(br));
}

ImageHashId PropertyHelper::stringToImageHashId(const String& str) {
    ImageHashId id = {0, 0};
    char imageSet[128] = "";
    char imageName[128] = "";
    // Both names must be read, otherwise the id stays {0, 0}. Each %127s leaves room for the
    // terminator and stops at a blank, so names containing blanks do not match whole.
    if (std::sscanf(str.c_str(), " set:%127s image:%127s", imageSet, imageName) == 2) {
        id.d_imagesetHash = hashBytes(imageSet);
        id.d_imageHash = hashBytes(imageName);
    }
    return id;
}

namespace {
// N is the buffer size in bytes. snprintf() cuts longer text to fit and still terminates it, so a
// new caller must pick N large enough for its longest output.
template <size_t N, typename... Args>
String format(const char* fmt, Args... args) {
    char buff[N];
    std::snprintf(buff, sizeof(buff), fmt, args...);
    return String(buff);
}
}  // namespace

// %g keeps six significant digits, so 1234567 becomes "1.23457e+06" and does not read back
// exactly. The value is written as it stands; nothing here reverses the scaled() of
// stringToFloat().
String PropertyHelper::floatToString(float val) { return format<64>("%g", double(val)); }
String PropertyHelper::uintToString(uint val) { return format<64>("%u", val); }
String PropertyHelper::intToString(int val) { return format<64>("%d", val); }
String PropertyHelper::boolToString(bool val) { return String(val ? "True" : "False"); }

String PropertyHelper::sizeToString(const Size& val) {
    return format<128>("w:%g h:%g", double(val.d_width), double(val.d_height));
}

String PropertyHelper::pointToString(const Point& val) {
    return format<128>("x:%g y:%g", double(val.d_x), double(val.d_y));
}

String PropertyHelper::rectToString(const Rect& val) {
    return format<256>("l:%g t:%g r:%g b:%g", double(val.d_left), double(val.d_top), double(val.d_right),
                       double(val.d_bottom));
}

// Written without blanks; stringToUDim() still accepts it, because a blank in a scanf format also
// matches no blank at all.
String PropertyHelper::udimToString(const UDim& val) {
    return format<128>("{%g,%g}", double(val.d_scale), double(val.d_offset));
}

String PropertyHelper::uvector2ToString(const UVector2& val) {
    return format<256>("{{%g,%g},{%g,%g}}", double(val.d_x.d_scale), double(val.d_x.d_offset),
                       double(val.d_y.d_scale), double(val.d_y.d_offset));
}

String PropertyHelper::urectToString(const URect& val) {
    return format<512>("{{%g,%g},{%g,%g},{%g,%g},{%g,%g}}", double(val.d_min.d_x.d_scale),
                       double(val.d_min.d_x.d_offset), double(val.d_min.d_y.d_scale), double(val.d_min.d_y.d_offset),
                       double(val.d_max.d_x.d_scale), double(val.d_max.d_x.d_offset), double(val.d_max.d_y.d_scale),
                       double(val.d_max.d_y.d_offset));
}

String PropertyHelper::vector3ToString(const Vector3& val) {
    return format<128>("x:%g y:%g z:%g", double(val.d_x), double(val.d_y), double(val.d_z));
}

// Padding with zeros to eight digits keeps a zero alpha visible: 0x0000FF00 becomes "0000FF00",
// the form that plainHex8() accepts.
String PropertyHelper::colourToString(const colour& val) { return format<16>("%.8X", val.getARGB()); }

// The text is 47 characters long, four corners of 11 and three blanks, so it fits the buffer and
// stringToColourRect() cannot take it for a single colour.
String PropertyHelper::colourRectToString(const ColourRect& val) {
    return format<64>("tl:%.8X tr:%.8X bl:%.8X br:%.8X", val.d_top_left.getARGB(), val.d_top_right.getARGB(),
                      val.d_bottom_left.getARGB(), val.d_bottom_right.getARGB());
}

// A missing manager, an unknown imageset and an unknown image all end in null, so callers cannot
// tell which one it was.
const Image* PropertyHelper::imageHashIdToImage(const ImageHashId& id) {
    ImagesetManager* ism = ImagesetManager::getSingletonPtr();
    Imageset* set = ism ? ism->get(id.d_imagesetHash) : nullptr;
    return set ? set->getImageByHash(id.d_imageHash) : nullptr;
}

const Image* PropertyHelper::stringToImage(const String& str) {
    // The hash lookup comes first; the names are parsed a second time only after a miss.
    const Image* image = imageHashIdToImage(stringToImageHashId(str));
    if (image) return image;
    // An imageset that is not loaded is asked for by name, so the manager's exception says which.
    char set[128] = "";
    char name[128] = "";
    ImagesetManager* ism = ImagesetManager::getSingletonPtr();
    if (ism && std::sscanf(str.c_str(), " set:%127s image:%127s", set, name) == 2 && !ism->isDefined(set)) {
        // The exception goes no further than this: the caller gets null, just as for an unknown
        // image in a loaded imageset.
        try {
            ism->get(String(set));
        } catch (const UnknownObjectException&) {
        }
    }
    return nullptr;
}

// Null becomes empty text. The labels match what stringToImage() reads.
String PropertyHelper::imageToString(const Image* image) {
    if (!image) return String();
    return "set:" + image->getImagesetName() + " image:" + image->getName();
}

// Turns the "s: i:" form into the text of imageHashIdToString(). A number that cannot be read
// counts as 0.
String PropertyHelper::imageHashIdToImageString(const String& str) {
    int32_t set = 0;
    int32_t image = 0;
    std::sscanf(str.c_str(), " s:%d i:%d", &set, &image);
    return imageHashIdToString(ImageHashId{uint32_t(set), uint32_t(image)});
}

const ImageAnimation* PropertyHelper::stringToAnimation(const String& str) {
    if (str.empty()) return nullptr;
    char set[128] = {0}, name[128] = {0};
    if (std::sscanf(str.c_str(), " set:%127s animate:%127s", set, name) != 2) return nullptr;
    ImagesetManager* ism = ImagesetManager::getSingletonPtr();
    // Asked first because get() by name throws for an unknown imageset, and this method answers
    // with null instead.
    if (!ism || !ism->isDefined(set)) return nullptr;
    return ism->get(String(set)).getAnimate(name);
}

String PropertyHelper::animationToString(const ImageAnimation* animation) {
    if (!animation) return String();
    return "set:" + animation->getImagesetName() + " animate:" + animation->getName();
}

// Hashes are written as signed numbers, so 0xFFFFFFFF appears as -1. hashStringToImage() reads
// them signed and casts back, which restores the same 32 bits.
String PropertyHelper::imageHashIdToHashString(const ImageHashId& val) {
    return format<64>("s:%d i:%d", int32_t(val.d_imagesetHash), int32_t(val.d_imageHash));
}

const Image* PropertyHelper::hashStringToImage(const String& str) {
    int set = 0, image = 0;
    if (std::sscanf(str.c_str(), " s:%d i:%d", &set, &image) != 2) return nullptr;
    return imageHashIdToImage(ImageHashId{uint32_t(set), uint32_t(image)});
}

}  // namespace ZGUI
