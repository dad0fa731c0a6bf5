// Named calls to the server: the CRC-32 of the function name followed by type-tagged arguments,
// sent directly or as reliable requests.
#pragma once

#include <cstdint>

#include "script/script_call.h"

class IScriptEnv;

// Length of the named-call header: the category byte and the name's CRC-32.
constexpr int kC2SCallHeaderLen = 5;

// Sends a client record on the client core's game connection, directly (ensure false) or through
// the reliable request queue. timeLimitMs -1: no limit. False without a client core, without a
// connection for a direct send, or for an ensured, counted send with a time limit while the link
// is down. Main thread only.
bool SSendToSvr(const void* record, uint32_t length, bool ensure, int32_t timeLimitMs, bool counted);

// Builds one named call. Main thread only.
template <unsigned int N>
class SC2SRPCCaller {
public:
    explicit SC2SRPCCaller(const char* name);
    SC2SRPCCaller(const SC2SRPCCaller&) = delete;
    SC2SRPCCaller& operator=(const SC2SRPCCaller&) = delete;

    // The arguments go in through the packer, in call order.
    SScriptValPacker& GetPacker() { return m_Packer; }
    template <class... T>
    bool PushVal(const T&... values)
    {
        return m_Packer.PushVal(values...);
    }

    // Sends header and arguments; false for a nameless call or a refused send.
    bool DoCall(bool ensure, int32_t timeLimitMs, bool counted);

    const unsigned char* GetData() const { return m_Buf; }
    // Header plus packed bytes; 0 for a nameless call.
    uint32_t GetLength() const;

private:
    SScriptValPacker m_Packer;
    unsigned char m_Buf[N];
    int32_t m_HeaderLen;
};

extern template class SC2SRPCCaller<8192u>;
typedef SC2SRPCCaller<8192u> SC2SRPCCallerDef;

// Registers SCallSvr, SCallSvrET, SCallSvrENT and SCallSvrSENT in the environment's globals.
bool SRegisterC2SScriptFuncs(IScriptEnv* env);
