// Type-tagged script values: unpacked onto a Lua stack, then packed again from it.
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "script/script_call.h"
#include "script/script_env.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// One environment serves every input: it is created at the first call and a null result is kept as
// well, so callers must check for null and put the Lua stack back themselves.
IScriptEnv* Env()
{
    static IScriptEnv* env = SCreateScriptEnv("Fuzz");
    return env;
}

std::string Packed(void (*fill)(SScriptValPacker&))
{
    unsigned char buffer[4096];
    SScriptValPacker packer;
    packer.SetBuffer(buffer, sizeof(buffer));
    fill(packer);
    // The bytes are copied out by length, since tagged values may hold zeros and the buffer ends
    // with this call.
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(packer.GetLen()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({
        Packed([](SScriptValPacker& p) { p.PushVal(7, -1, 4000000000u, "text", std::string(300, 'x')); }),
        Packed([](SScriptValPacker& p) {
            p.PushNil();
            p.BeginTable();
            p.PushTableKeyVal("k", 1);
            p.PushTableKeyVal(2, "v");
            p.PushVal("inner");
            p.BeginTable();
            p.PushTableKeyVal(1, 2);
            p.EndTable();
            p.EndTable();
        }),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IScriptEnv* env = Env();
    // The limit of 1048576 bytes also keeps the cast of size to int lossless.
    if (env == nullptr || size > 1 << 20)
        return 0;
    lua_State* L = env->GetLuaState();
    const int top = lua_gettop(L);
    if (SScriptUnpackVals(L, data, static_cast<int>(size))) {
        unsigned char buffer[4096];
        SScriptValPacker packer;
        packer.SetBuffer(buffer, sizeof(buffer));
        // With top at 2 and three values unpacked, packing starts at index 3 and takes 3.
        packer.PushScriptVals(env, top + 1, lua_gettop(L) - top);
    }
    // This also drops values a failed unpack left behind.
    lua_settop(L, top);
    return 0;
}
