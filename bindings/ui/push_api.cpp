// The push script environment's base API: the glue functions and the push service object.
#include "bindings/ui/push_api.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/base64.h"
#include "base/crc32.h"
#include "base/log.h"
#include "platform/notifications.h"
#include "script/script_env.h"
#include "system/codepage.h"

// Generated from push_api.pkg.
int tolua_push_api_open(lua_State* L);

namespace {

// Plans and cancels local notifications through the platform layer, and passes Schedule on to a
// hook that a higher layer installs. The hook is one atomic pointer for the whole process, not a
// member, so every SPushService shares it and Schedule has no effect until it is set. Notification
// text goes through SPushGbkToUtf8 on its way to the platform. The free functions check pointers
// or narrow lengths where needed, then forward to the base and system helpers.
std::atomic<SPushService::ScheduleHook> g_ScheduleHook{nullptr};


}  // namespace

void SPushService::SetScheduleHook(ScheduleHook hook)
{
    // Pairs with the acquire load in GetScheduleHook: a thread that sees the new pointer also sees
    // what the installing thread wrote before it.
    g_ScheduleHook.store(hook, std::memory_order_release);
}

SPushService::ScheduleHook SPushService::GetScheduleHook()
{
    return g_ScheduleHook.load(std::memory_order_acquire);
}

SPushService::~SPushService()
{
    if (m_pEnv)
        m_pEnv->Release();
    m_pEnv = nullptr;
    delete m_pLog;
    m_pLog = nullptr;
}

void SPushService::Schedule()
{
    // The hook is read once into a local, so a concurrent reset to null cannot fall between the
    // test and the call.
    if (ScheduleHook hook = GetScheduleHook())
        hook(m_pEnv);
}

void SPushService::TriggerNotify(const char* textA, const char* textB, unsigned int fireTime, int number,
                                 unsigned int repeat)
{
    // textA and number are part of the script's call but not of the notification.
    char body[1024];
    SPushGbkToUtf8(textB, body, sizeof(body));

    plat::LocalNotification n;
    n.fireTime = fireTime != 0 ? fireTime : SGetTime();
    n.repeat = repeat == 86400 ? plat::RepeatInterval::Day
               : repeat == 604800 ? plat::RepeatInterval::Week
                                  : plat::RepeatInterval::None;
    n.badgeNumber = 1;
    n.soundName = "default";
    n.alertBody = body;
    plat::LocalNotifications::Instance().Schedule(n);
}

void SPushService::ClearNotify()
{
    plat::LocalNotifications::Instance().CancelAll();
}

int SPushApiOpen(lua_State* L)
{
    return L ? tolua_push_api_open(L) : 0;
}

void SPushGbkToUtf8(const char* text, char* buf, int size)
{
    if (buf == nullptr || size <= 0)
        return;
    buf[0] = '\0';
    if (text == nullptr || size == 1)
        return;
    // GBK never shrinks in UTF-8, so a prefix longer than the buffer cannot fit.
    int len = static_cast<int>(strnlen(text, static_cast<size_t>(size - 1)));
    // Each failed try drops one byte from the end, so a cut through the middle of a two-byte
    // character is mended on the next try. With size 1024 the first try takes at most 1023 bytes.
    for (; len > 0; --len) {
        if (SConvertToUTF8(text, len, buf, size, "gbk") >= 0)
            return;
    }
    // No prefix converted, and a failed try may have left bytes behind.
    buf[0] = '\0';
}

void SPushBase64Encode(unsigned char& dst, unsigned int& dstLen, unsigned char& src, unsigned int srcLen)
{
    // The references name single bytes, so a longer length would run past them: dstLen 5 becomes
    // 1, 0 stays 0.
    unsigned int cap = std::min(dstLen, 1u);
    SBase64Encode(&dst, &cap, &src, std::min(srcLen, 1u));
    dstLen = cap;
}

void SPushBase64Decode(unsigned char& dst, unsigned int& dstLen, unsigned char& src, unsigned int srcLen)
{
    unsigned int cap = std::min(dstLen, 1u);
    SBase64Decode(&dst, &cap, &src, std::min(srcLen, 1u));
    dstLen = cap;
}

unsigned int SPushToCrc32(unsigned char& data, int len)
{
    // A len of -3 gives 0, and 8 gives 1.
    return SToCrc32(&data, std::max(0, std::min(len, 1)));
}

unsigned int SPushGetFileCrcExt(const char* path)
{
    return path ? SGetFileCrcExt(path) : 0;
}

unsigned int SPushGetTime()
{
    return SGetTime();
}

void SPushGetDateTime(SDATETIME* d)
{
    if (d)
        SGetDateTime(d);
}

void SPushToDataTime(unsigned int seconds, SDATETIME* d)
{
    if (d)
        SToDataTime(seconds, d);
}

unsigned int SPushFromDataTime(SDATETIME* d)
{
    return d ? SFromDataTime(d) : 0xFFFFFFFFu;
}
