// Server records handed to the program's logic modules: a world holding the thirty modules with
// their links, tables and hooks as the program wires them, initialised once. The input is a
// stream of records, each a 16-bit little-endian length and the record, its first byte the
// category that picks the module (login, players, NPCs, skills, states, items, chat, tasks, team,
// friends, mail, auction, ranking, shop, league, GM, creatures, sign-up, map, verification).
#include <cstdint>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/record_samples.h"

namespace {

struct Harness {
    SStrOutput log;
    SClientLogicWorld* world = nullptr;

    Harness()
    {
        SSetClientLog(&log);
        // Current from its making on: the modules reach their links through it.
        world = new SClientLogicWorld(znvtest::LogicWorldLinks());
        world->Init();
        log.Clear();
    }
};

Harness& Get()
{
    static Harness* h = new Harness();
    return *h;
}

void Put16(std::string& s, size_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::string Framed(const std::string& record)
{
    std::string s;
    Put16(s, record.size());
    return s + record;
}

// A record of a category with a sub-kind and a body of small numbers, a name and a count.
std::string Record(uint8_t category, uint8_t kind)
{
    std::string r;
    r.push_back(static_cast<char>(category));
    r.push_back(static_cast<char>(kind));
    for (int i = 0; i < 12; ++i) {
        r.push_back(static_cast<char>(i + 1));
        r.append(3, '\0');
    }
    r += "name\0";
    r.push_back('\x02');
    r.append(16, '\x01');
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Get();
    std::vector<std::string> seeds;
    // Every category the modules register, a few kinds each, one seed per category.
    for (int category = 3; category <= 130; ++category) {
        std::string seed;
        for (uint8_t kind = 0; kind < 4; ++kind)
            seed += Framed(Record(static_cast<uint8_t>(category), kind));
        seeds.push_back(seed);
    }
    // Category 5: (index, value) triples of the player's data versions.
    seeds.push_back(Framed(std::string("\x05\x00\x34\x12\x07\xFF\xFF\xFF\x01\x00\x03\x09", 12)));
    // Every record layout a module declares, written whole (one entry per list), one seed per
    // category.
    for (int category = 0; category < SClientLogicWorld::CATEGORY_COUNT; ++category) {
        IClientLogicModule* m = Get().world->GetCategoryModule(category);
        const SRecordSchema* schema = m ? m->GetRecordSchema() : nullptr;
        if (!schema)
            continue;
        std::string seed;
        for (uint16_t i = 0; i < schema->count; ++i) {
            const SRecordLayout& layout = schema->layouts[i];
            if (!schema->bySubId && layout.key != category)
                continue;
            const znvtest::SSample s =
                znvtest::Sample(static_cast<uint8_t>(category), schema->bySubId, layout, true);
            seed += Framed(std::string(s.bytes.begin(), s.bytes.end()));
        }
        seeds.push_back(seed);
    }
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = Get();
    size_t at = 0;
    while (size - at >= 2) {
        const size_t n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (n == 0 || n > size - at)
            break;
        // A copy of exactly the record's bytes, so reading past its end shows.
        const std::vector<uint8_t> record(data + at, data + at + n);
        h.world->DispatchToModule(record.data(), static_cast<uint32_t>(n));
        at += n;
    }
    // Each input is one session, left as the program leaves the game: the players, NPCs and
    // items it made go back to their pools, which are freed at exit without their destructors.
    h.world->OnExit();
    h.log.Clear();
    return 0;
}
