// Raising a script event of the social modules: a plain function found by its dotted path,
// inside performance counter 1; a missing function is skipped.
#pragma once

#include "base/ef_stat.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "script/script_call.h"

template <class... A>
void SRaiseSocialEvent(const char* path, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(1);
    SCallScriptPath(env, path, nullptr, 0, args...);
}

// The one refusal line for a record a social module reads itself; `what` names the record kind.
inline void SLogSocialRefused(const char* module, const uint8_t* msg, uint32_t length, const char* what)
{
    SRefuseRecord(module, msg && length > 0 ? msg[0] : 0, msg && length > 1 ? msg[1] : 0, length, what);
}

// A text field of n bytes (n > 0) into a buffer of at least n bytes: ends at the first NUL, or
// after n - 1 bytes when the field holds none.
inline void SCopySocialText(char* to, const uint8_t* from, size_t n)
{
    size_t len = 0;
    while (len + 1 < n && from[len] != 0)
        ++len;
    for (size_t i = 0; i < len; ++i)
        to[i] = static_cast<char>(from[i]);
    to[len] = 0;
}
