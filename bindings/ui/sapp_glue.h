// The native side of the "SApp" module (sapp.pkg, opened by tolua_SApp_open): the host lookup
// behind a replaceable resolver and the device identifier the shell hands over. Main thread only.
#pragma once

#include <string>

struct lua_State;

// Registers the module SApp on the state. Returns 1.
int tolua_SApp_open(lua_State* L);

// Writes the first IPv4 address of name as dotted text into buf (at most size - 1 characters,
// zero-terminated); false when the name does not resolve.
typedef bool (*SAppHostLookup)(const char* name, char* buf, int size);

// The resolver SGetHostIP uses; null restores the system resolver.
void SAppSetHostLookup(SAppHostLookup lookup);
// The identifier SGetUDID answers; the shell sets it before it opens the module.
void SAppSetDeviceId(const std::string& udid);

// The first IPv4 address of name in a buffer shared by every call (overwritten by the next);
// name itself when the lookup fails, null for null.
const char* SAppGetHostIP(const char* name);
std::string SAppGetUDID();
