// The key-name tables: scan codes as the toolkit numbers them, mouse and modifier bits as the
// toolkit's system keys.
#include "ui/gameui/widgets/input_keys_name_map.h"

#include "zgui/input_event.h"

namespace {

// Turns scan codes and mouse or modifier bits into the names used in key-binding texts. Two
// constant tables are copied into two maps when the single instance is built, and the code here
// does not change them afterwards. Both queries share one lookup, which answers an unknown code
// with an empty text instead of an error, so callers need no check beforehand.
struct KeyName {
    // The key of the map. Brace initialisation refuses a constant that does not fit a byte, so a
    // larger code stops the build instead of wrapping.
    uint8_t code;
    const char* name;
};

using ZGUI::Key;

// The order has no effect on lookup. If a code were listed twice, the later name would win,
// because the constructor assigns over the earlier one.
const KeyName kKeyNames[] = {
    {Key::Escape, "Esc"},
    {Key::One, "1"},
    {Key::Two, "2"},
    {Key::Three, "3"},
    {Key::Four, "4"},
    {Key::Five, "5"},
    {Key::Six, "6"},
    {Key::Seven, "7"},
    {Key::Eight, "8"},
    {Key::Nine, "9"},
    {Key::Zero, "0"},
    {Key::Minus, "-"},
    {Key::Equals, "="},
    {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},
    {Key::Q, "Q"},
    {Key::W, "W"},
    {Key::E, "E"},
    {Key::R, "R"},
    {Key::T, "T"},
    {Key::Y, "Y"},
    {Key::U, "U"},
    {Key::I, "I"},
    {Key::O, "O"},
    {Key::P, "P"},
    {Key::LeftBracket, "["},
    {Key::RightBracket, "]"},
    {Key::Return, "Return"},
    {Key::LeftControl, "Ctrl"},
    {Key::A, "A"},
    {Key::S, "S"},
    {Key::D, "D"},
    {Key::F, "F"},
    {Key::G, "G"},
    {Key::H, "H"},
    {Key::J, "J"},
    {Key::K, "K"},
    {Key::L, "L"},
    {Key::Semicolon, ";"},
    {Key::Apostrophe, "'"},
    {Key::Grave, "`"},
    {Key::LeftShift, "Shift"},
    {Key::Backslash, "\\"},
    {Key::Z, "Z"},
    {Key::X, "X"},
    {Key::C, "C"},
    {Key::V, "V"},
    {Key::B, "B"},
    {Key::N, "N"},
    {Key::M, "M"},
    {Key::Comma, ","},
    {Key::Period, "."},
    {Key::Slash, "/"},
    {Key::RightShift, "RShift"},
    {Key::Multiply, "Num*"},
    {Key::LeftAlt, "Alt"},
    {Key::Space, "Space"},
    {Key::Capital, "CapsLock"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::NumLock, "NumLock"},
    {Key::ScrollLock, "ScrollLock"},
    {Key::Numpad7, "Num7"},
    {Key::Numpad8, "Num8"},
    {Key::Numpad9, "Num9"},
    {Key::Subtract, "Num-"},
    {Key::Numpad4, "Num4"},
    {Key::Numpad5, "Num5"},
    {Key::Numpad6, "Num6"},
    {Key::Add, "Num+"},
    {Key::Numpad1, "Num1"},
    {Key::Numpad2, "Num2"},
    {Key::Numpad3, "Num3"},
    {Key::Numpad0, "Num0"},
    {Key::Decimal, "Num."},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::NumpadEnter, "NumEnter"},
    {Key::RightControl, "RCtrl"},
    {Key::Divide, "Num/"},
    {Key::SysRq, "SysRq"},
    {Key::RightAlt, "RAlt"},
    {Key::Pause, "Pause"},
    {Key::Home, "Home"},
    {Key::ArrowUp, "Up"},
    {Key::PageUp, "PageUp"},
    {Key::ArrowLeft, "Left"},
    {Key::ArrowRight, "Right"},
    {Key::End, "End"},
    {Key::ArrowDown, "Down"},
    {Key::PageDown, "PageDown"},
    {Key::Insert, "Insert"},
    {Key::Delete, "Delete"},
};

// The short names "s", "c" and "a" are the modifiers as the key-binding texts spell them.
const KeyName kSysKeyNames[] = {
    {1, "LeftMouse"}, {2, "RightMouse"}, {4, "s"}, {8, "c"}, {16, "MiddleMouse"}, {32, "X1Mouse"}, {64, "X2Mouse"}, {128, "a"},
};

ZGUI::String Lookup(const std::map<uint8_t, ZGUI::String>& table, int32_t code)
{
    // Must come before the cast, which keeps only the low byte: 300 would become 44 and -1 would
    // become 255, and either could return the name of another key.
    if (code < 0 || code > 255) return ZGUI::String();
    auto it = table.find(static_cast<uint8_t>(code));
    return it == table.end() ? ZGUI::String() : it->second;
}

}  // namespace

SInputKeysNameMap* SInputKeysNameMap::Instance()
{
    // Built at the first call and kept until the program ends. The pointer is not the caller's to
    // delete.
    static SInputKeysNameMap s_Map;
    return &s_Map;
}

SInputKeysNameMap::SInputKeysNameMap()
{
    for (const KeyName& k : kKeyNames) m_Keys[k.code] = ZGUI::String(k.name);
    // The bits 1 to 128 use up the whole byte. A ninth one would need a wider code type in the
    // row, the map and the range test of Lookup().
    for (const KeyName& k : kSysKeyNames) m_SysKeys[k.code] = ZGUI::String(k.name);
}

ZGUI::String SInputKeysNameMap::GetKeyName(int32_t scanCode) const { return Lookup(m_Keys, scanCode); }

// A combination has no row: 5, the left button with "s", gives the empty text, so a caller must
// ask for each bit separately.
ZGUI::String SInputKeysNameMap::GetSysKeyName(int32_t keyBit) const { return Lookup(m_SysKeys, keyBit); }
