/*
 * Finds word boundaries in text by sorting characters into alphanumericals, whitespace and the
 * rest, where a run of the rest, such as punctuation, counts as a word of its own. The backward
 * search trims trailing whitespace from a copy and then looks for the last character of another
 * class; the forward search skips the current run and then the whitespace after it. Neither one
 * changes the text it is given.
 */
#include "zgui/text_utils.h"

namespace ZGUI {

const String TextUtils::DefaultWhitespace(" \n\t\r");
const String TextUtils::DefaultAlphanumerical("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
const String TextUtils::DefaultWrapDelimiters(" \n\t\r");

String::size_type TextUtils::getWordStartIdx(const String& text, String::size_type idx) {
    String temp = text.substr(0, idx);
    trimTrailingChars(temp, DefaultWhitespace);
    if (temp.length() < 2) return 0;
    String::size_type p;
    if (DefaultAlphanumerical.find(temp[temp.length() - 1]) != String::npos)
        p = temp.find_last_not_of(DefaultAlphanumerical);
    else
        p = temp.find_last_of(DefaultAlphanumerical + DefaultWhitespace);
    // With "foo bar" and idx 7 the last non-word character is at 3, so the result is 4.
    return p == String::npos ? 0 : p + 1;
}

String::size_type TextUtils::getNextWordStartIdx(const String& text, String::size_type idx) {
    const String::size_type len = text.length();
    if (len == 0 || idx >= len) return len;
    const utf32 c = text[idx];
    String::size_type p;
    if (DefaultAlphanumerical.find(c) != String::npos)
        p = text.find_first_not_of(DefaultAlphanumerical, idx);
    else if (DefaultWhitespace.find(c) == String::npos)
        p = text.find_first_of(DefaultAlphanumerical + DefaultWhitespace, idx);
    else
        p = idx;
    if (p == String::npos || p >= len) return len;
    if (DefaultWhitespace.find(text[p]) != String::npos) {
        p = text.find_first_not_of(DefaultWhitespace, p);
        if (p == String::npos || p >= len) return len;
    }
    return p;
}

void TextUtils::trimTrailingChars(String& text, const String& chars) {
    const String::size_type p = text.find_last_not_of(chars);
    if (p == String::npos)
        text.clear();
    else
        text.resize(p + 1);
}

}  // namespace ZGUI
