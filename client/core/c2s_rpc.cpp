// Named calls: record building, the send rule and the script functions that make them.
#include "client/core/c2s_rpc.h"

#include <lua.hpp>

#include <cstring>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "script/script_env.h"

namespace {

// Script-visible settings of each script function.
constexpr int32_t kScriptCallTimeLimitMs = 10000;

}  // namespace

bool SSendToSvr(const void* record, uint32_t length, bool ensure, int32_t timeLimitMs, bool counted)
{
    SClientCommunication* comm = SGetClientCommunication();
    if (!comm)
        return false;
    return comm->SendToSvr(record, length, ensure, timeLimitMs, counted);
}

template <unsigned int N>
SC2SRPCCaller<N>::SC2SRPCCaller(const char* name) : m_Buf{}, m_HeaderLen(-1)
{
    static_assert(N > kC2SCallHeaderLen, "buffer must hold the header");
    if (!name)
        return;
    // Only the checksum of the name goes into the record, never the name itself; strlen leaves the
    // terminating zero out of the sum.
    const uint32_t crc = SToCrc32(name, static_cast<int>(strlen(name)));
    m_Buf[0] = C2S_NAMED_CALL;
    // Lowest byte first, by shifts, so the record does not depend on the machine's byte order: a
    // sum of 0x12345678 is stored as 78 56 34 12.
    m_Buf[1] = static_cast<unsigned char>(crc);
    m_Buf[2] = static_cast<unsigned char>(crc >> 8);
    m_Buf[3] = static_cast<unsigned char>(crc >> 16);
    m_Buf[4] = static_cast<unsigned char>(crc >> 24);
    m_HeaderLen = kC2SCallHeaderLen;
    // The packer writes right behind the header, so header and arguments form one contiguous
    // record that is sent without copying. With N = 8192 the arguments have 8187 bytes.
    m_Packer.SetBuffer(m_Buf + kC2SCallHeaderLen, static_cast<int>(N - kC2SCallHeaderLen));
}

template <unsigned int N>
uint32_t SC2SRPCCaller<N>::GetLength() const
{
    if (m_HeaderLen < 0)
        return 0;
    return static_cast<uint32_t>(m_HeaderLen + m_Packer.GetLen());
}

template <unsigned int N>
bool SC2SRPCCaller<N>::DoCall(bool ensure, int32_t timeLimitMs, bool counted)
{
    if (m_HeaderLen < 0)
        return false;
    return SSendToSvr(m_Buf, GetLength(), ensure, timeLimitMs, counted);
}

// The member bodies exist only in this file, so another buffer size needs its own instantiation
// here to link.
template class SC2SRPCCaller<8192u>;

namespace {

// Arguments: the server function's name, then its values. One result: 1 sent or queued, else 0.
// Never raises: every failure is the result 0.
int ScriptCall(lua_State* L, bool ensure, int32_t timeLimitMs, bool counted)
{
    bool ok = false;
    const int top = lua_gettop(L);
    IScriptEnv* env = SScriptGetUpvalueEnv(L);
    // The exact type test refuses a number as name, which lua_isstring would let through.
    if (env && top >= 1 && lua_type(L, 1) == LUA_TSTRING) {
        SC2SRPCCaller<8192u> call(lua_tostring(L, 1));
        // The values start at stack index 2 and number top - 1: a name with three values gives top
        // 4 and count 3. A name alone skips the packing and sends the bare 5-byte header; when
        // packing fails, nothing is sent.
        if (top < 2 || call.GetPacker().PushScriptVals(env, 2, top - 1))
            ok = call.DoCall(ensure, timeLimitMs, counted);
    }
    // Drops whatever the packing may have left on the stack, so the result lies directly above the
    // arguments.
    lua_settop(L, top);
    lua_pushnumber(L, ok ? 1 : 0);
    return 1;
}

int LuaSCallSvr(lua_State* L) { return ScriptCall(L, false, kScriptCallTimeLimitMs, true); }
int LuaSCallSvrET(lua_State* L) { return ScriptCall(L, true, kScriptCallTimeLimitMs, true); }
int LuaSCallSvrENT(lua_State* L) { return ScriptCall(L, true, -1, true); }
int LuaSCallSvrSENT(lua_State* L) { return ScriptCall(L, true, -1, false); }

}  // namespace

bool SRegisterC2SScriptFuncs(IScriptEnv* env)
{
    static const SScriptFuncReg funcs[] = {
        {"SCallSvr", LuaSCallSvr},
        {"SCallSvrET", LuaSCallSvrET},
        {"SCallSvrENT", LuaSCallSvrENT},
        {"SCallSvrSENT", LuaSCallSvrSENT},
        {nullptr, nullptr},
    };
    return env && env->RegisterFuncs(nullptr, funcs);
}
