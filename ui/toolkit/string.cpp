// The toolkit's copy-on-write UTF-32 text with cached UTF-8 form and name hash.
#include "zgui/string.h"

#include "system/codepage.h"
#include "zgui/system.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

namespace ZGUI {

namespace {

// Never freed: its count starts at 1 and empty Strings do not count their references, so
// Strings made before or after any other static use it safely.
String::Rep g_emptyRep = {1, 0, 1, nullptr, 0, 0, 0, 0, {0}};

// Bytes before the code points in a Rep; allocRep adds room for the text itself, so this must stay
// the offset of the trailing array.
const size_t kRepHeader = offsetof(String::Rep, d_codePoints);

// The limits must match encodeOne, because c_str sizes its buffer with this and then writes with
// that.
inline String::size_type utf8Len(utf32 cp) {
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    return 4;
}

// Writes the UTF-8 bytes of one code point; returns their number.
inline unsigned encodeOne(utf32 cp, utf8* out) {
    if (cp < 0x80) {
        out[0] = utf8(cp);
        return 1;
    }
    // Example: 0xE9 gives 0xC3, from 0xC0 | 3, and 0xA9, from 0x80 | 0x29.
    if (cp < 0x800) {
        out[0] = utf8(0xC0 | (cp >> 6));
        out[1] = utf8(0x80 | (cp & 0x3F));
        return 2;
    }
    // Example: 0x20AC gives 0xE2 0x82 0xAC: the top 4 bits, then 6, then 6.
    if (cp < 0x10000) {
        out[0] = utf8(0xE0 | (cp >> 12));
        out[1] = utf8(0x80 | ((cp >> 6) & 0x3F));
        out[2] = utf8(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = utf8(0xF0 | (cp >> 18));
    out[1] = utf8(0x80 | ((cp >> 12) & 0x3F));
    out[2] = utf8(0x80 | ((cp >> 6) & 0x3F));
    out[3] = utf8(0x80 | (cp & 0x3F));
    return 4;
}

// Sequence length by first byte. A continuation byte met here, 0x80 to 0xBF, counts as the start
// of a pair. Counting and decoding both use this, so they agree on the number of code points even
// for malformed text.
inline unsigned leadLength(utf8 b) {
    if (b < 0x80) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

// Decodes one code point from at most `avail` bytes (a cut-off sequence uses what is there).
inline utf32 decodeOne(const utf8* src, String::size_type avail, unsigned& used) {
    unsigned n = leadLength(src[0]);
    if (n > avail) n = unsigned(avail);
    used = n;
    utf8 b0 = src[0];
    if (b0 < 0x80) return b0;
    utf32 cp;
    unsigned want = leadLength(b0);
    if (want == 2) {
        cp = b0 & 0x1F;
    } else if (want == 3) {
        cp = b0 & 0x0F;
    } else {
        cp = b0 & 0x07;
    }
    // Missing bytes count as zero bits: 0xE2 0x82 with nothing after it gives 2, then 130, then
    // 8320 (0x2080).
    for (unsigned i = 1; i < want; ++i) cp = (cp << 6) | (i < n ? (src[i] & 0x3F) : 0);
    return cp;
}

// One buffer per direction, 0 for ansiToUtf8 and 1 for toAnsi, so the two do not overwrite each
// other. They grow when needed and are shared by all Strings.
std::vector<char>& ansiBuffer(int which) {
    static std::vector<char> buffers[2] = {std::vector<char>(128, 0), std::vector<char>(128, 0)};
    return buffers[which];
}

const char* codePageName() {
    System* sys = System::getSingletonPtr();
    return sys ? sys->d_codePage.c_str() : "";
}

}  // namespace

void String::addRef(Rep* rep) {
    if (rep != &g_emptyRep) ++rep->d_refCount;
}

// Returns a representation with one reference, length 0 and room for num code points plus the
// closing zero, or null when memory runs out. The memory is raw, so each field must be set here; a
// new field needs its line too.
String::Rep* String::allocRep(size_type num) {
    const size_t bytes = kRepHeader + (size_t(num) + 1) * sizeof(utf32);
    Rep* rep = static_cast<Rep*>(std::malloc(bytes));
    if (!rep) return nullptr;
    rep->d_refCount = 1;
    rep->d_length = 0;
    rep->d_capacity = int32_t(num + 1);
    rep->d_utf8Buffer = nullptr;
    rep->d_utf8Length = 0;
    rep->d_utf8Capacity = 0;
    rep->d_hash = 0;
    rep->d_hashDirty = 1;
    rep->d_codePoints[0] = 0;
    return rep;
}

// The last String to let go frees the UTF-8 copy along with the text. Null and the shared empty
// representation are ignored.
void String::releaseRep(Rep* rep) {
    if (!rep || rep == &g_emptyRep) return;
    if (--rep->d_refCount == 0) {
        std::free(rep->d_utf8Buffer);
        std::free(rep);
    }
}

void String::reportError(const char* message) {
    // Without a System the message is dropped.
    if (System* sys = System::getSingletonPtr()) sys->logEvent(String(message));
}

// Takes 64 bits so that callers can add two lengths without the sum wrapping round before the
// test.
bool String::checkLength(uint64_t len) {
    if (len > max_length) {
        reportError("Resulting ZGUI::String would be too big");
        return false;
    }
    return true;
}

// Moves this String to a new representation of its own with room for len code points, keeping as
// much text as fits: 10 code points and len 4 keep the first 4. It allocates on every call with a
// nonzero len, which also ends sharing. On failure it returns false and leaves the String as it
// was.
bool String::grow(size_type len) {
    if (len == 0) {
        releaseRep(d_rep);
        d_rep = &g_emptyRep;
        return true;
    }
    if (!checkLength(len)) return false;
    Rep* rep = allocRep(len);
    if (!rep) return false;
    const size_type keep = d_rep->d_length < len ? d_rep->d_length : len;
    std::memcpy(rep->d_codePoints, d_rep->d_codePoints, keep * sizeof(utf32));
    rep->d_codePoints[keep] = 0;
    rep->d_length = keep;
    releaseRep(d_rep);
    d_rep = rep;
    return true;
}

// Call after grow or on an unshared representation, once the code points are written: it places
// the closing zero and marks the cached hash stale. The empty representation is shared by all
// empty Strings and must not be written to, hence the early return.
void String::setLen(size_type len) {
    if (d_rep == &g_emptyRep) return;
    d_rep->d_length = len;
    d_rep->d_codePoints[len] = 0;
    d_rep->d_hashDirty = 1;
}

// ---- construction -------------------------------------------------------------------------

String::String() : d_rep(&g_emptyRep) {}

String::String(const String& str) : d_rep(str.d_rep) { addRef(d_rep); }

// Takes over the reference without counting; the source is left as a usable empty String.
String::String(String&& str) noexcept : d_rep(str.d_rep) { str.d_rep = &g_emptyRep; }

String::String(const String& str, size_type str_idx, size_type str_num) : d_rep(&g_emptyRep) {
    assign(str, str_idx, str_num);
}

String::String(const utf8* utf8_str) : d_rep(&g_emptyRep) {
    if (utf8_str) assign(utf8_str, size_type(std::strlen(reinterpret_cast<const char*>(utf8_str))));
}

String::String(const utf8* utf8_str, size_type chars_len) : d_rep(&g_emptyRep) { assign(utf8_str, chars_len); }

// Plain char text is not decoded: each byte becomes one code point, so the byte 0xE9 becomes
// U+00E9. The utf8 overloads decode sequences instead. Null gives an empty String.
String::String(const char* cstr) : d_rep(&g_emptyRep) {
    if (cstr) assign(cstr, size_type(std::strlen(cstr)));
}

String::String(const char* chars, size_type chars_len) : d_rep(&g_emptyRep) { assign(chars, chars_len); }

String::String(const std::string& std_str, size_type str_idx, size_type str_num) : d_rep(&g_emptyRep) {
    assign(std_str, str_idx, str_num);
}

String::String(size_type num, utf32 code_point) : d_rep(&g_emptyRep) { assign(num, code_point); }

String::~String() { releaseRep(d_rep); }

String& String::operator=(const String& str) {
    // The new reference is taken before the old one is dropped; in a self-assignment the other
    // order could free the text still needed.
    addRef(str.d_rep);
    releaseRep(d_rep);
    d_rep = str.d_rep;
    return *this;
}

String& String::operator=(String&& str) noexcept {
    // Moving onto itself would otherwise release the text and then empty the String.
    if (this != &str) {
        releaseRep(d_rep);
        d_rep = str.d_rep;
        str.d_rep = &g_emptyRep;
    }
    return *this;
}

String& String::operator=(const char* cstr) {
    return assign(cstr ? cstr : "", cstr ? size_type(std::strlen(cstr)) : 0);
}

String& String::operator=(const utf8* utf8_str) {
    return assign(utf8_str, utf8_str ? size_type(std::strlen(reinterpret_cast<const char*>(utf8_str))) : 0);
}

String& String::operator=(const std::string& std_str) { return assign(std_str); }

String& String::operator=(utf32 code_point) { return assign(1, code_point); }

// ---- assign --------------------------------------------------------------------------------

String& String::assign(const String& str, size_type str_idx, size_type str_num) {
    if (str_idx > str.length()) {
        reportError("Index is out of range for ZGUI::String object");
        return *this;
    }
    const size_type avail = str.length() - str_idx;
    if (str_num == npos || str_num > avail) str_num = avail;
    // The whole text is shared by reference; a real part needs its own copy.
    if (str_idx == 0 && str_num == str.length()) return *this = str;
    // Built aside and swapped in last, so str may be this String and a failed allocation leaves
    // the old text. The old representation is let go when tmp is destroyed.
    String tmp;
    if (str_num && !tmp.grow(str_num)) return *this;
    std::memcpy(tmp.d_rep->d_codePoints, str.d_rep->d_codePoints + str_idx, str_num * sizeof(utf32));
    tmp.setLen(str_num);
    swap(tmp);
    return *this;
}

String& String::assign(const std::string& std_str, size_type str_idx, size_type str_num) {
    if (str_idx > std_str.size()) {
        reportError("Index is out of range for std::string object");
        return *this;
    }
    const size_type avail = size_type(std_str.size()) - str_idx;
    if (str_num == npos || str_num > avail) str_num = avail;
    String tmp;
    if (str_num && !tmp.grow(str_num)) return *this;
    for (size_type i = 0; i < str_num; ++i)
        tmp.d_rep->d_codePoints[i] = static_cast<unsigned char>(std_str[str_idx + i]);
    tmp.setLen(str_num);
    swap(tmp);
    return *this;
}

String& String::assign(const utf8* utf8_str, size_type str_num) {
    if (str_num == npos) {
        reportError("Length for utf8 encoded string can not be 'npos'");
        return *this;
    }
    if (!utf8_str) str_num = 0;
    // Counted first so the array has the exact size; encode then decodes into it. A count of 0
    // must skip encode, which reads a length of 0 as a request to measure the text itself.
    const size_type cps = encoded_size(utf8_str, str_num);
    String tmp;
    if (cps && !tmp.grow(cps)) return *this;
    if (cps) {
        const size_type got = encode(utf8_str, tmp.d_rep->d_codePoints, cps, str_num);
        tmp.setLen(got);
    }
    swap(tmp);
    return *this;
}

String& String::assign(const char* chars, size_type chars_len) {
    if (chars_len == npos) {
        reportError("Length for char array can not be 'npos'");
        return *this;
    }
    if (!chars) chars_len = 0;
    String tmp;
    if (chars_len && !tmp.grow(chars_len)) return *this;
    for (size_type i = 0; i < chars_len; ++i) tmp.d_rep->d_codePoints[i] = static_cast<unsigned char>(chars[i]);
    tmp.setLen(chars_len);
    swap(tmp);
    return *this;
}

// Each 16-bit unit becomes one code point, so a surrogate pair stays two.
String& String::assign(const unsigned short* units, size_type units_len) {
    if (!units || units_len == npos) units_len = 0;
    String tmp;
    if (units_len && !tmp.grow(units_len)) return *this;
    for (size_type i = 0; i < units_len; ++i) tmp.d_rep->d_codePoints[i] = units[i];
    tmp.setLen(units_len);
    swap(tmp);
    return *this;
}

String& String::assign(size_type num, utf32 code_point) {
    if (num == npos) {
        reportError("Code point count can not be 'npos'");
        return *this;
    }
    String tmp;
    if (num && !tmp.grow(num)) return *this;
    for (size_type i = 0; i < num; ++i) tmp.d_rep->d_codePoints[i] = code_point;
    tmp.setLen(num);
    swap(tmp);
    return *this;
}

// ---- append, insert, replace, erase ---------------------------------------------------------

String& String::append(const String& str) {
    if (str.empty()) return *this;
    // An empty target can share the other text instead of copying it.
    if (empty()) return *this = str;
    return append(str, 0, npos);
}

String& String::append(const String& str, size_type str_idx, size_type str_num) {
    // Appending is replacing nothing at the end; bounds and length are checked there.
    return replace(length(), 0, str, str_idx, str_num);
}

String& String::append(const std::string& std_str, size_type str_idx, size_type str_num) {
    if (str_idx > std_str.size()) {
        reportError("Index is out of range for std::string");
        return *this;
    }
    const size_type avail = size_type(std_str.size()) - str_idx;
    if (str_num == npos || str_num > avail) str_num = avail;
    return append(std_str.data() + str_idx, str_num);
}

String& String::operator+=(const char* cstr) {
    return cstr ? append(cstr, size_type(std::strlen(cstr))) : *this;
}

String& String::append(const utf8* utf8_str, size_type len) {
    if (len == npos) {
        reportError("Length for utf8 encoded string can not be 'npos'");
        return *this;
    }
    // An empty length must stop here, since encode would take 0 to mean up to the closing zero.
    if (!utf8_str || len == 0) return *this;
    const size_type cps = encoded_size(utf8_str, len);
    if (!checkLength(uint64_t(length()) + cps)) return *this;
    const size_type old = length();
    // tmp first shares this text; grow then gives it a copy with the extra room, and the original
    // stays intact until the swap.
    String tmp(*this);
    if (!tmp.grow(old + cps)) return *this;
    encode(utf8_str, tmp.d_rep->d_codePoints + old, cps, len);
    tmp.setLen(old + cps);
    swap(tmp);
    return *this;
}

String& String::append(const char* chars, size_type chars_len) {
    if (chars_len == npos) {
        reportError("Length for char array can not be 'npos'");
        return *this;
    }
    if (!chars || chars_len == 0) return *this;
    if (!checkLength(uint64_t(length()) + chars_len)) return *this;
    const size_type old = length();
    String tmp(*this);
    if (!tmp.grow(old + chars_len)) return *this;
    for (size_type i = 0; i < chars_len; ++i) tmp.d_rep->d_codePoints[old + i] = static_cast<unsigned char>(chars[i]);
    tmp.setLen(old + chars_len);
    swap(tmp);
    return *this;
}

String& String::append(size_type num, utf32 code_point) {
    if (num == npos) {
        reportError("Code point count can not be 'npos'");
        return *this;
    }
    return insert(length(), num, code_point);
}

String& String::insert(size_type idx, const String& str, size_type str_idx, size_type str_num) {
    if (idx > length()) {
        reportError("Index is out of range for ZGUI::String");
        return *this;
    }
    return replace(idx, 0, str, str_idx, str_num);
}

String& String::insert(size_type idx, size_type num, utf32 code_point) {
    if (idx > length()) {
        reportError("Index is out of range for ZGUI::String");
        return *this;
    }
    if (num == npos) {
        reportError("Code point count can not be 'npos'");
        return *this;
    }
    if (num == 0) return *this;
    if (!checkLength(uint64_t(length()) + num)) return *this;
    // Head, inserted run and tail are copied into new storage: "abcd" with idx 2 and three x gives
    // "abxxxcd".
    String tmp;
    if (!tmp.grow(length() + num)) return *this;
    utf32* out = tmp.d_rep->d_codePoints;
    std::memcpy(out, ptr(), idx * sizeof(utf32));
    for (size_type i = 0; i < num; ++i) out[idx + i] = code_point;
    std::memcpy(out + idx + num, ptr() + idx, (length() - idx) * sizeof(utf32));
    tmp.setLen(length() + num);
    swap(tmp);
    return *this;
}

// Builds the result from head, new part and tail. Replacing 3 code points of "abcdef" at idx 2
// with "XY" copies 2, then 2, then 6 - 2 - 3 = 1, giving "abXYf" of length 5. All reads come from
// the old representations, so str may be this String.
String& String::replace(size_type idx, size_type len, const String& str, size_type str_idx, size_type str_num) {
    if (idx > length() || str_idx > str.length()) {
        reportError("Index is out of range for ZGUI::String");
        return *this;
    }
    // Lengths past the end are cut to what is there, npos included, so the subtractions below
    // cannot go under zero.
    if (len == npos || len > length() - idx) len = length() - idx;
    const size_type avail = str.length() - str_idx;
    if (str_num == npos || str_num > avail) str_num = avail;
    if (len == 0 && str_num == 0) return *this;
    const uint64_t newLen = uint64_t(length()) - len + str_num;
    if (!checkLength(newLen)) return *this;
    String tmp;
    // A new length of 0 leaves tmp empty, and the swap then clears this String.
    if (newLen && !tmp.grow(size_type(newLen))) return *this;
    if (newLen) {
        utf32* out = tmp.d_rep->d_codePoints;
        std::memcpy(out, ptr(), idx * sizeof(utf32));
        std::memcpy(out + idx, str.ptr() + str_idx, str_num * sizeof(utf32));
        std::memcpy(out + idx + str_num, ptr() + idx + len, (length() - idx - len) * sizeof(utf32));
        tmp.setLen(size_type(newLen));
    }
    swap(tmp);
    return *this;
}

String& String::erase(size_type idx, size_type len) {
    if (idx > length()) {
        reportError("Index is out of range for ZGUI::String");
        return *this;
    }
    if (len == npos || len > length() - idx) len = length() - idx;
    if (len == 0) return *this;
    const size_type newLen = length() - len;
    // A representation nobody shares is closed up where it stands.
    if (newLen && d_rep != &g_emptyRep && d_rep->d_refCount == 1) {
        // memmove, because the two ranges may overlap. setLen afterwards closes the text and marks
        // the hash stale.
        std::memmove(d_rep->d_codePoints + idx, d_rep->d_codePoints + idx + len,
                     (length() - idx - len) * sizeof(utf32));
        setLen(newLen);
        return *this;
    }
    // Shared text is left to its other holders; this String gets a shortened copy, or becomes
    // empty.
    String tmp;
    if (newLen && !tmp.grow(newLen)) return *this;
    if (newLen) {
        std::memcpy(tmp.d_rep->d_codePoints, ptr(), idx * sizeof(utf32));
        std::memcpy(tmp.d_rep->d_codePoints + idx, ptr() + idx + len, (length() - idx - len) * sizeof(utf32));
        tmp.setLen(newLen);
    }
    swap(tmp);
    return *this;
}

// Shrinking relies on grow keeping the first num code points; lengthening appends copies of
// code_point. A num of 0 ends on the shared empty representation, where setLen does nothing.
void String::resize(size_type num, utf32 code_point) {
    if (num == length()) return;
    if (num < length()) {
        String tmp(*this);
        if (tmp.grow(num)) {
            tmp.setLen(num);
            swap(tmp);
        }
        return;
    }
    append(num - length(), code_point);
}

void String::reserve(size_type num) {
    // Zero asks for storage cut to the present length.
    if (num == 0) num = length();
    if (num == 0) return;
    String tmp(*this);
    if (!tmp.grow(num)) return;
    tmp.setLen(tmp.d_rep->d_length);
    swap(tmp);
}

void String::clear() {
    releaseRep(d_rep);
    d_rep = &g_emptyRep;
}

void String::swap(String& str) noexcept {
    Rep* t = d_rep;
    d_rep = str.d_rep;
    str.d_rep = t;
}

// ---- queries -------------------------------------------------------------------------------

const char* String::c_str() const {
    Rep* rep = d_rep;
    if (rep == &g_emptyRep) return "";
    // Starts at 1 for the closing zero.
    uint64_t need = 1;
    for (size_type i = 0; i < rep->d_length; ++i) need += utf8Len(rep->d_codePoints[i]);
    // The buffer belongs to the representation, so Strings sharing it return the same pointer. It
    // is replaced when too small and refilled on every call; the pointer must not be kept beyond
    // the next change of the text or the end of its last holder.
    if (rep->d_utf8Capacity < need) {
        utf8* buf = static_cast<utf8*>(std::calloc(size_t(need), 1));
        if (!buf) return "";
        std::free(rep->d_utf8Buffer);
        rep->d_utf8Buffer = buf;
        rep->d_utf8Capacity = uint32_t(need);
    }
    utf8* out = rep->d_utf8Buffer;
    for (size_type i = 0; i < rep->d_length; ++i) out += encodeOne(rep->d_codePoints[i], out);
    *out = 0;
    rep->d_utf8Length = uint32_t(need);
    return reinterpret_cast<const char*>(rep->d_utf8Buffer);
}

// Multiplies by 31 and adds each UTF-8 byte: "ab" gives 97 * 31 + 98 = 3105. The result is cached
// in the representation, so all Strings sharing it gain, and setLen must mark it stale after an
// edit.
uint32_t String::computeHash() const {
    Rep* rep = d_rep;
    uint32_t h = 0;
    utf8 bytes[4];
    for (size_type i = 0; i < rep->d_length; ++i) {
        const unsigned n = encodeOne(rep->d_codePoints[i], bytes);
        for (unsigned k = 0; k < n; ++k) h = h * 31u + bytes[k];
    }
    rep->d_hash = h;
    rep->d_hashDirty = 0;
    return h;
}

String::size_type String::getMemoryUsage() const {
    if (d_rep == &g_emptyRep) return 4;
    return 40 + 4 * size_type(d_rep->d_capacity) + d_rep->d_utf8Capacity;
}

String String::substr(size_type idx, size_type len) const {
    // idx equal to the length is allowed and gives an empty String; len is clipped by assign.
    if (idx > length()) {
        reportError("Index is out of range for this ZGUI::String");
        return String();
    }
    return String(*this, idx, len);
}

String::size_type String::find(const String& str, size_type idx) const {
    // This test comes first, so an empty str is found just at positions inside the text.
    if (idx >= length()) return npos;
    if (str.empty()) return idx;
    const size_type n = str.length();
    for (size_type i = idx; i + n <= length(); ++i)
        if (std::memcmp(ptr() + i, str.ptr(), n * sizeof(utf32)) == 0) return i;
    return npos;
}

String::size_type String::find(const char* chars, size_type idx, size_type chars_len) const {
    if (chars_len == npos) {
        reportError("Length for utf8 encoded string can not be 'npos'");
        return 0;
    }
    return find(String(chars, chars_len), idx);
}

String::size_type String::find(utf32 code_point, size_type idx) const {
    for (size_type i = idx; i < length(); ++i)
        if (ptr()[i] == code_point) return i;
    return npos;
}

String::size_type String::rfind(const String& str, size_type idx) const {
    const size_type n = str.length();
    if (n > length()) return npos;
    // Moves the start back to the last place where str fits: length 6 and n 2 start at 4, also for
    // npos.
    if (idx > length() - n) idx = length() - n;
    if (n == 0) return idx;
    // Counts down to 0 inclusive with an unsigned index: the test runs before the decrement.
    for (size_type i = idx + 1; i-- > 0;)
        if (std::memcmp(ptr() + i, str.ptr(), n * sizeof(utf32)) == 0) return i;
    return npos;
}

namespace {

// An empty set holds nothing, so find_first_not_of then returns idx itself if that lies inside the
// text.
inline bool holds(const String& set, utf32 cp) {
    const utf32* p = set.ptr();
    for (const utf32* e = p + set.length(); p != e; ++p)
        if (*p == cp) return true;
    return false;
}

}  // namespace

String::size_type String::find_first_of(const String& str, size_type idx) const {
    for (size_type i = idx; i < length(); ++i)
        if (holds(str, ptr()[i])) return i;
    return npos;
}

String::size_type String::find_first_not_of(const String& str, size_type idx) const {
    for (size_type i = idx; i < length(); ++i)
        if (!holds(str, ptr()[i])) return i;
    return npos;
}

String::size_type String::find_last_of(const String& str, size_type idx) const {
    // Without this, length() - 1 would wrap round for an empty text.
    if (empty()) return npos;
    if (idx > length() - 1) idx = length() - 1;
    for (size_type i = idx + 1; i-- > 0;)
        if (holds(str, ptr()[i])) return i;
    return npos;
}

String::size_type String::find_last_not_of(const String& str, size_type idx) const {
    if (empty()) return npos;
    if (idx > length() - 1) idx = length() - 1;
    for (size_type i = idx + 1; i-- > 0;)
        if (!holds(str, ptr()[i])) return i;
    return npos;
}

String::size_type String::find_last_of(const char* chars, size_type idx, size_type chars_len) const {
    if (chars_len == npos) {
        reportError("Length for utf8 encoded string can not be 'npos'");
        return 0;
    }
    return find_last_of(String(chars, chars_len), idx);
}

// ---- comparison ----------------------------------------------------------------------------

int String::compare(const String& str) const {
    if (d_rep == str.d_rep) return 0;
    // The sign follows the hashes, not the alphabet: "b" hashes to 98 and "aa" to 3104, so "b"
    // comes before "aa". Use the ranged overloads for text order.
    return int32_t(get_hash_val() - str.get_hash_val());
}

int String::compare(const utf8* utf8_str) const {
    const size_type bytes = utf8_str ? size_type(std::strlen(reinterpret_cast<const char*>(utf8_str))) : 0;
    // The last argument is in code points, not bytes, hence encoded_size.
    return compare(0, length(), utf8_str, encoded_size(utf8_str, bytes));
}

namespace {
// A difference decides first and is reduced to -1 or 1; with equal common parts the shorter text
// comes first.
inline int rangeResult(int diff, String::size_type a, String::size_type b) {
    if (diff != 0) return diff < 0 ? -1 : 1;
    if (a < b) return -1;
    return a == b ? 0 : 1;
}
}  // namespace

// Compares code point by code point over the shorter range, so this is text order: "abc" against
// "abcd" gives -1. An index out of range is logged and returns 0.
int String::compare(size_type idx, size_type len, const String& str, size_type str_idx, size_type str_len) const {
    if (idx > length() || str_idx > str.length()) {
        reportError("Index is out of range for ZGUI::String");
        return 0;
    }
    if (len == npos || len > length() - idx) len = length() - idx;
    if (str_len == npos || str_len > str.length() - str_idx) str_len = str.length() - str_idx;
    const size_type n = len < str_len ? len : str_len;
    const utf32* a = ptr() + idx;
    const utf32* b = str.ptr() + str_idx;
    for (size_type i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return rangeResult(0, len, str_len);
}

int String::compare(size_type idx, size_type len, const char* chars, size_type chars_len) const {
    if (idx > length()) {
        reportError("Index is out of range for ZGUI::String");
        return 0;
    }
    if (chars_len == npos) {
        reportError("Length for char array can not be 'npos'");
        return 0;
    }
    if (len == npos || len > length() - idx) len = length() - idx;
    const size_type n = len < chars_len ? len : chars_len;
    const utf32* a = ptr() + idx;
    for (size_type i = 0; i < n; ++i) {
        // Unsigned, so a byte such as 0xE9 compares as 233 whether or not char is signed.
        const utf32 b = static_cast<unsigned char>(chars[i]);
        if (a[i] != b) return a[i] < b ? -1 : 1;
    }
    return rangeResult(0, len, chars_len);
}

int String::compare(size_type idx, size_type len, const utf8* utf8_str, size_type str_cplen) const {
    if (idx > length()) {
        reportError("Index is out of range for ZGUI::String");
        return 0;
    }
    if (str_cplen == npos) {
        reportError("Length for utf8 encoded string can not be 'npos'");
        return 0;
    }
    if (len == npos || len > length() - idx) len = length() - idx;
    const size_type n = len < str_cplen ? len : str_cplen;
    // The byte count bounds the walk when the caller's text is shorter than claimed.
    const size_type bytes = utf8_str ? size_type(std::strlen(reinterpret_cast<const char*>(utf8_str))) : 0;
    const int diff = n ? utf32_comp_utf8(ptr() + idx, utf8_str, n, bytes) : 0;
    return rangeResult(diff, len, str_cplen);
}

// ---- encoding ------------------------------------------------------------------------------

String::size_type String::encoded_size(const utf8* buf, size_type len) {
    if (!buf) return 0;
    size_type count = 0;
    size_type i = 0;
    // A sequence cut off by the end may carry i past len but still counts once: 'a', 0xE2, 0x82
    // moves i to 1, then 4, and counts 2.
    while (i < len) {
        i += leadLength(buf[i]);
        ++count;
    }
    return count;
}

String::size_type String::encoded_size(utf32 code_point) { return utf8Len(code_point); }

// Decodes until the source or dest is used up and returns the number of code points written; no
// closing zero is added. A src_len of 0 means up to the terminator.
String::size_type String::encode(const utf8* src, utf32* dest, size_type dest_len, size_type src_len) {
    if (!src) return 0;
    if (src_len == 0) src_len = size_type(std::strlen(reinterpret_cast<const char*>(src)));
    size_type out = 0;
    size_type i = 0;
    while (i < src_len && out < dest_len) {
        unsigned used;
        dest[out++] = decodeOne(src + i, src_len - i, used);
        i += used;
    }
    return out;
}

String::size_type String::encode(const utf32* src, utf8* dest, size_type dest_len, size_type src_len) {
    if (!src) return 0;
    if (src_len == 0)
        while (src[src_len]) ++src_len;
    size_type out = 0;
    for (size_type i = 0; i < src_len; ++i) {
        const size_type n = utf8Len(src[i]);
        // A code point that does not fit whole is left out, so dest does not end in half a
        // sequence.
        if (out + n > dest_len) break;
        out += encodeOne(src[i], dest + out);
    }
    return out;
}

int String::utf32_comp_utf8(const utf32* buf1, const utf8* buf2, size_type cp_count) {
    return utf32_comp_utf8(buf1, buf2, cp_count, npos);
}

int String::utf32_comp_utf8(const utf32* buf1, const utf8* buf2, size_type cp_count, size_type byte_count) {
    size_type pos = 0;
    for (size_type i = 0; i < cp_count; ++i) {
        utf32 cp = 0;
        // Past the end of the bytes the text reads as zero code points.
        if (buf2 && pos < byte_count) {
            unsigned used;
            cp = decodeOne(buf2 + pos, byte_count - pos, used);
            pos += used;
        }
        const int diff = int(buf1[i] - cp);
        if (diff) return diff;
    }
    return 0;
}

// ---- code pages ----------------------------------------------------------------------------

namespace {
const char* convert(std::vector<char>& buf, const char* text, size_t len, size_t need, bool toUtf8) {
    // Doubling the estimate leaves spare room for later calls: need 600 turns a 128-byte buffer
    // into 1200.
    if (buf.size() < need + 1) buf.resize(2 * need, 0);
    const int room = int(buf.size()) - 1;
    const int n = toUtf8 ? SConvertToUTF8(text, int(len), buf.data(), room, codePageName())
                         : SConvertFromUTF8(text, int(len), buf.data(), room, codePageName());
    if (n < 0) {
        // A failed conversion gives an empty text rather than the buffer's stale content.
        buf[0] = 0;
    } else if (n < room) {
        buf[size_t(n)] = 0;
    } else {
        buf[buf.size() - 1] = 0;
    }
    return buf.data();
}
}  // namespace

const char* String::ansiToUtf8(const char* text) {
    if (!text) text = "";
    const size_t len = std::strlen(text);
    // Allows about 3 bytes for each source byte, in multiples of 4: 5 bytes give 18, cut to 16.
    const size_t need = (3 * len + 3) & ~size_t(3);
    return convert(ansiBuffer(0), text, len, need, true);
}

// The pointer leads into a buffer that the next toAnsi call on any String overwrites, so copy the
// text to keep it.
const char* String::toAnsi() const {
    const char* text = c_str();
    const size_t len = std::strlen(text);
    const size_t need = (len + 3) & ~size_t(3);
    return convert(ansiBuffer(1), text, len, need, false);
}

// ---- free operators ------------------------------------------------------------------------

bool String::FastLessCompare::operator()(const String& a, const String& b) const {
    // Shorter texts come first; equal lengths are ordered by raw memory. This is a consistent
    // order for lookups, not an alphabetical one, and needs no hash.
    const size_type la = a.length();
    const size_type lb = b.length();
    if (la != lb) return la < lb;
    return std::memcmp(a.ptr(), b.ptr(), la * sizeof(utf32)) < 0;
}

bool operator==(const String& a, const String& b) { return a.compare(b) == 0; }
bool operator!=(const String& a, const String& b) { return a.compare(b) != 0; }
// Orders by signed hash value, so sorted containers using it are not alphabetical.
bool operator<(const String& a, const String& b) { return int32_t(a.get_hash_val()) < int32_t(b.get_hash_val()); }
bool operator>(const String& a, const String& b) { return int32_t(a.get_hash_val()) > int32_t(b.get_hash_val()); }

// Compares the text itself, one byte per code point, not the hashes. Null equals an empty String.
bool operator==(const String& a, const char* b) {
    return a.compare(0, a.length(), b ? b : "", b ? String::size_type(std::strlen(b)) : 0) == 0;
}
bool operator==(const char* a, const String& b) { return b == a; }
bool operator!=(const String& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const String& b) { return !(b == a); }
bool operator==(const String& a, const utf8* b) { return a.compare(b) == 0; }
bool operator==(const utf8* a, const String& b) { return b.compare(a) == 0; }
bool operator!=(const String& a, const utf8* b) { return a.compare(b) != 0; }
bool operator!=(const utf8* a, const String& b) { return b.compare(a) != 0; }

// r shares the text of a until append gives it its own, so a stays unchanged.
String operator+(const String& a, const String& b) {
    String r(a);
    return r.append(b);
}
String operator+(const std::string& a, const String& b) {
    String r(a);
    return r.append(b);
}
String operator+(const String& a, const utf8* b) {
    String r(a);
    return b ? r.append(b, String::size_type(std::strlen(reinterpret_cast<const char*>(b)))) : r;
}
String operator+(const String& a, utf32 code_point) {
    String r(a);
    return r.append(1, code_point);
}
String operator+(const String& a, const char* b) {
    String r(a);
    return r += b;
}
String operator+(const char* a, const String& b) {
    String r(a);
    return r.append(b);
}

// Writes the UTF-8 form; a zero code point inside the text ends the output there.
std::ostream& operator<<(std::ostream& s, const String& str) {
    const char* text = str.c_str();
    if (!text) {
        s.setstate(std::ios_base::failbit);
        return s;
    }
    return s << text;
}

}  // namespace ZGUI
