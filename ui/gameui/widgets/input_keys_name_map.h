// SInputKeysNameMap: the display names of keyboard keys (by scan code) and of mouse buttons and
// modifier keys (by their bit), for key-binding texts. Read-only after it is built. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "zgui/string.h"

class SInputKeysNameMap {
public:
    // Built on first use.
    static SInputKeysNameMap* Instance();

    // The empty text for a code outside 0..255 or without a name.
    ZGUI::String GetKeyName(int32_t scanCode) const;
    // The empty text for any value but a single known bit.
    ZGUI::String GetSysKeyName(int32_t keyBit) const;

    SInputKeysNameMap(const SInputKeysNameMap&) = delete;
    SInputKeysNameMap& operator=(const SInputKeysNameMap&) = delete;

private:
    SInputKeysNameMap();

    std::map<uint8_t, ZGUI::String> m_Keys;
    std::map<uint8_t, ZGUI::String> m_SysKeys;
};
