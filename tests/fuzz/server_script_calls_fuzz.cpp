// The server's script calls into the sample's own handlers ("scripts/s2crpc.lua"): the client
// started as the program starts it over the sample world, logged in through the fake game server
// on loopback, its role on the meadow. Each call is a script-call record handed to the client's
// own game connection, which unpacks its tagged values and calls S2C[id] with them.
// Input: calls, each a byte choosing the id (an index into the sorted ids the sample's S2C table
// holds; past them, the byte itself as an id no handler has), a 16-bit little-endian length and
// that many bytes of tagged values (cut at the input's end). The call that takes the role back to
// the role list is left out: it ends the world the next inputs play in.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"
#include "tests/support/null_graphic.h"
#include "tests/support/started_client.h"
#include "tests/support/started_world.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

namespace {

// The id of the server's call that takes the role out of the world.
constexpr uint32_t kToRoleList = 4;

// The client and the fake server in the sample world, the sample's own handlers of the server's
// calls kept.
struct ServerCallsHarness : znvtest::FuzzWorld {
    ServerCallsHarness() : znvtest::FuzzWorld(nullptr) {}
    // The ids the sample's S2C table holds, sorted, but the one left out.
    std::vector<uint32_t> m_Ids;
};

ServerCallsHarness& Calls()
{
    static ServerCallsHarness* h = new ServerCallsHarness;
    return *h;
}

// The client ends at exit as the program ends it, before the pools and tables its start made.
void EndServerCallsAtExit() { delete &Calls(); }

std::vector<uint32_t> HandlerIds(lua_State* L)
{
    std::vector<uint32_t> ids;
    lua_getglobal(L, "S2C");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            if (lua_type(L, -2) == LUA_TNUMBER && lua_isfunction(L, -1)) {
                const lua_Number n = lua_tonumber(L, -2);
                if (n >= 0 && n < 4294967296.0 && static_cast<uint32_t>(n) != kToRoleList)
                    ids.push_back(static_cast<uint32_t>(n));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string PackedArgs(void (*fill)(SScriptValPacker&))
{
    unsigned char buffer[4096];
    SScriptValPacker packer;
    packer.SetBuffer(buffer, sizeof(buffer));
    fill(packer);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(packer.GetLen()));
}

void PutCall(std::string& seed, size_t choice, const std::string& args)
{
    seed += static_cast<char>(choice);
    seed += static_cast<char>(args.size() & 0xFF);
    seed += static_cast<char>(args.size() >> 8);
    seed += args;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ServerCallsHarness& h = Calls();
    if (!h.Enter()) {
        fprintf(stderr, "the client did not enter the world\n%s\n", h.m_Client.Log().GetString().c_str());
        abort();
    }
    h.m_Ids = HandlerIds(SGetClientScriptEnv()->GetLuaState());
    if (h.m_Ids.empty()) {
        fprintf(stderr, "the sample's S2C table holds no handler\n");
        abort();
    }
    fprintf(stderr, "%zu handlers of the server's calls\n", h.m_Ids.size());
    h.m_Client.Log().Clear();
    std::atexit(&EndServerCallsAtExit);

    // Every handler with each argument list, one seed a list, and one call of an id no handler has.
    const std::vector<std::string> argLists = {
        PackedArgs([](SScriptValPacker&) {}),
        PackedArgs([](SScriptValPacker& p) { p.PushVal(1, 1); }),
        PackedArgs([](SScriptValPacker& p) { p.PushVal(-1, -2147483647 - 1, 4000000000u); }),
        PackedArgs([](SScriptValPacker& p) { p.PushVal(0, 0, 0, 0, 0, 0, 0, 0); }),
        PackedArgs([](SScriptValPacker& p) { p.PushVal(std::string(300, 'x'), "%s%n", ""); }),
        PackedArgs([](SScriptValPacker& p) {
            p.BeginTable();
            p.PushTableKeyVal("k", 1);
            p.PushTableKeyVal(2, "v");
            p.EndTable();
            p.PushNil();
            p.PushVal(2147483647);
        }),
    };
    std::vector<std::string> seeds;
    for (const std::string& args : argLists) {
        std::string seed;
        for (size_t i = 0; i < h.m_Ids.size(); ++i)
            PutCall(seed, i, args);
        PutCall(seed, 255, args);
        seeds.push_back(seed);
    }
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ServerCallsHarness& h = Calls();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const int top = lua_gettop(L);
    size_t at = 0;
    while (at + 3 <= size) {
        const size_t choice = data[at];
        const uint32_t id = choice < h.m_Ids.size() ? h.m_Ids[choice] : static_cast<uint32_t>(choice);
        size_t length = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
        at += 3;
        if (length > size - at)
            length = size - at;
        if (id == kToRoleList)
            continue;
        std::vector<uint8_t> rec = {2, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
        rec.insert(rec.end(), data + at, data + at + length);
        at += length;
        SGetClientCore()->m_Communication.Dispatch(rec.data(), static_cast<uint32_t>(rec.size()));
    }
    // One frame of the client runs what the calls started or queued.
    h.EndInput(L, top);
    return 0;
}
