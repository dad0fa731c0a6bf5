// The "SApp" module's lookup and identifier.
#include "bindings/ui/sapp_glue.h"

#include <atomic>

#include "system/transport.h"

namespace {

// Resolves host names through a replaceable function and keeps a copy of the device identifier,
// which reads as empty until SAppSetDeviceId has run.
std::atomic<SAppHostLookup> g_HostLookup{nullptr};
std::string g_DeviceId;

}  // namespace

void SAppSetHostLookup(SAppHostLookup lookup)
{
    g_HostLookup.store(lookup, std::memory_order_release);
}

void SAppSetDeviceId(const std::string& udid)
{
    g_DeviceId = udid;
}

const char* SAppGetHostIP(const char* name)
{
    static char s_Address[256];
    if (!name) return nullptr;
    SAppHostLookup lookup = g_HostLookup.load(std::memory_order_acquire);
    if (!lookup) lookup = &SGetHostIP;
    // The buffer still holds the previous call's address; once emptied, a lookup that reports
    // success but writes nothing also falls back to name.
    s_Address[0] = '\0';
    if (!lookup(name, s_Address, static_cast<int>(sizeof(s_Address))) || !s_Address[0]) return name;
    s_Address[sizeof(s_Address) - 1] = '\0';
    return s_Address;
}

std::string SAppGetUDID()
{
    return g_DeviceId;
}
