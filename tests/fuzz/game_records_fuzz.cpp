// The game connection's record dispatch: a stream of records, each a 16-bit little-endian length
// and the record, routed by category: bundles (plain and LZO-compressed, nested), echoes, script
// calls of S2C with their tagged values, acknowledgements and module records.
#include <cstdint>
#include <string>
#include <vector>

#include "base/compressor.h"
#include "base/output.h"
#include "client/core/client_communication.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Takes module records and does nothing with them, so the routing runs without any game logic
// behind it.
class SDropModule : public IClientLogicModule {
public:
    void ProcessSvrMsg(const uint8_t*, uint32_t) override {}
};

// Members are built in the order declared: links has to stand before world, whose constructor
// takes it.
struct Harness {
    SStrOutput log;
    SMLZOCompressor lzo;
    // Records reach a module of the harness only: no link is reached.
    SLogicWorldLinks links;
    SClientLogicWorld world{links, SClientLogicWorld::SNoModules{}};
    SDropModule module;
    IScriptEnv* env = nullptr;
    SClientCommunication comm;

    Harness()
    {
        SSetClientLog(&log);
        SSetRecordLengthAny(131, 255);
        env = SCreateScriptEnv("Client");
        // 7 and 8 are the ids the seeds call. Handler 8 needs a table with a field k: for the
        // seeded table, k = "v" with one entry at index 1, it returns "v1".
        if (env != nullptr)
            env->DoString("S2C = {} S2C[7] = function(...) Got = select('#', ...) end "
                          "S2C[8] = function(t) return t.k .. #t end");
        world.Register(&module, 3, 255);
        SClientCommContext ctx;
        ctx.m_pScriptEnv = env;
        ctx.m_pCompressor = &lzo;
        ctx.m_pWorld = &world;
        comm.SetContext(ctx);
    }
};

Harness& Get()
{
    // Never deleted, so no destructor runs at exit. One harness serves all inputs, and script
    // state set by one input is still there for the next.
    static Harness* h = new Harness();
    return *h;
}

// Low byte first: 300 (0x012C) becomes 2C 01. Only the low 16 bits are kept, so a size has to stay
// below 65536.
void Put16(std::string& s, size_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A record of three bytes becomes 03 00 and then the three bytes, the form the dispatch loop reads
// back.
std::string Framed(const std::string& record)
{
    std::string s;
    Put16(s, record.size());
    return s + record;
}

// The record is the byte 2, the id, three zero bytes and the packed values. The strings are built
// with explicit lengths because a zero byte would end a plain C string.
std::string ScriptCall(uint8_t id)
{
    unsigned char values[256];
    SScriptValPacker packer;
    packer.SetBuffer(values, sizeof(values));
    packer.BeginTable();
    packer.PushTableKeyVal("k", "v");
    packer.PushTableKeyVal(1, 2);
    packer.EndTable();
    packer.PushVal(5, "text");
    return std::string("\x02", 1) + std::string(1, static_cast<char>(id)) + std::string(3, '\0') +
           std::string(reinterpret_cast<const char*>(values), static_cast<size_t>(packer.GetLen()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Get();
    // Three framed records back to back: a script call, one starting with 0x83 and one starting
    // with 0x01. The same run of bytes becomes the content of both bundles.
    const std::string inner = Framed(ScriptCall(7)) + Framed(std::string("\x83\x01\x02", 3)) + Framed(std::string("\x01\x00\x00\x00\x00", 5));
    const std::string plainBundle = std::string("\x00\x00", 2) + inner;
    // Sized for the worst case first. packedLen goes in as the room available and comes back as
    // the bytes used, to which the string is then cut.
    std::string packed(SMLZOCompressor::MaxCompressedSize(static_cast<unsigned int>(inner.size())), '\0');
    unsigned int packedLen = static_cast<unsigned int>(packed.size());
    SMLZOCompressor().Compress(&packed[0], &packedLen, reinterpret_cast<const unsigned char*>(inner.data()),
                               static_cast<unsigned int>(inner.size()));
    packed.resize(packedLen);
    // The second byte tells the two bundles apart: 0 before plain records, 1 before compressed
    // ones.
    const std::string lzoBundle = std::string("\x00\x01", 2) + packed;
    znvfuzz::WriteSeeds({
        Framed(ScriptCall(7)) + Framed(ScriptCall(8)),
        Framed(plainBundle) + Framed(lzoBundle),
        Framed(std::string("\x00\x00", 2) + Framed(plainBundle)),
        Framed(std::string("\x82\x01\x00\x00\x00", 5)) + Framed(std::string("\x04", 1) + std::string(59, 'x')),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = Get();
    size_t at = 0;
    // at never passes size, so the subtraction cannot wrap. A single byte left at the end is
    // ignored.
    while (size - at >= 2) {
        // Bytes 05 00 give n = 5. A length of 0 is allowed and dispatches an empty record.
        const size_t n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        // A length that runs past the input ends the loop; the cut-off record is not dispatched.
        if (n > size - at)
            break;
        // A copy of exactly the record's bytes, so reading past its end shows.
        const std::vector<uint8_t> record(data + at, data + at + n);
        h.comm.Dispatch(record.data(), static_cast<uint32_t>(n));
        at += n;
    }
    // The harness outlives the input, so without this the log would grow through the whole run.
    h.log.Clear();
    return 0;
}
