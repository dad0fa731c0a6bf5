// Word boundaries for edit boxes and the character sets word wrapping cuts at.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

class TextUtils {
public:
    static const String DefaultWhitespace;
    static const String DefaultAlphanumerical;
    static const String DefaultWrapDelimiters;

    // The start of the word before `idx`, skipping the blanks just before it.
    static String::size_type getWordStartIdx(const String& text, String::size_type idx);
    // The start of the word after the one at `idx`; the length when there is none.
    static String::size_type getNextWordStartIdx(const String& text, String::size_type idx);
    static void trimTrailingChars(String& text, const String& chars);

private:
    TextUtils() = delete;
};

}  // namespace ZGUI
