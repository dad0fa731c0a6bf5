// Launcher messages: the 532-byte records the launcher thread leaves in its FIFO for the launcher screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The launcher FIFO: its buffer size and its largest record (SFifo::Create).
constexpr uint32_t SLAUNCHER_FIFO_SIZE = 266000;
constexpr uint32_t SLAUNCHER_FIFO_MAX_RECORD = 2128;

enum SLauncherMsgType : int32_t {
    SLMSG_DONE = 0,              // switch to the game
    SLMSG_STOPPED = 1,           // the launcher thread ended without a game
    SLMSG_PROGRESS = 2,          // a = percent 0..100, b = duration in ms
    SLMSG_STATUS = 3,            // text = status key
    SLMSG_STATUS2 = 4,           // text = status key (second form)
    SLMSG_VERSION = 5,           // text = version line
    SLMSG_COUNTER = 6,           // text = "%d/%d" or empty
    SLMSG_WAIT_NETWORK = 7,      // reply
    SLMSG_TIPS = 8,              // a = 1 show the tip line, 0 hide it
    SLMSG_NEW_BUILD = 9,         // a new application build was installed
    SLMSG_NEW_APP = 10,          // text = address of the application's download page
    SLMSG_CONFIRM_DOWNLOAD = 11, // text = notice, reply
    SLMSG_CUSTOM_TIP = 12,       // text = tip in the GBK character set
};

// One message. It only travels inside the process, so it is copied whole; every field has a
// fixed size and the record has no padding (the targets are little-endian).
struct SLauncherMsg {
    int32_t m_Type;
    int32_t m_A;
    int32_t m_B;
    int32_t m_Reserved;  // zero
    char m_Text[512];    // zero-terminated, at most 511 characters
    // Id of the writer's 32-bit reply cell (types 7 and 11), else 0. An id, not an address:
    // an address does not fit 32 bits here.
    uint32_t m_Reply;
};

static_assert(sizeof(SLauncherMsg) == 532, "SLauncherMsg layout");
static_assert(offsetof(SLauncherMsg, m_Text) == 16 && offsetof(SLauncherMsg, m_Reply) == 528, "SLauncherMsg layout");
static_assert(std::is_trivially_copyable<SLauncherMsg>::value, "SLauncherMsg crosses threads as bytes");

