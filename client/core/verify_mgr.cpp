// The verify module: one block of 4096 bytes from the server, kept for the run.
#include "client/core/verify_mgr.h"

#include <cstring>
#include <sstream>

#include "client/core/record_schema.h"

namespace {

// Sub-id 0: the block, the bytes to the record's end. Other sub-ids are ignored with the
// refusal line.
using namespace SRecordFields;
constexpr SRecordField kVerifyBlock[] = {Rest("block")};
constexpr SRecordLayout kVerifyLayouts[] = {SRecordLayoutOf(0, kVerifyBlock)};
constexpr SRecordSchema kVerifySchema = SRecordSchemaOf("Verify", true, kVerifyLayouts);
struct VfBlock {
    static constexpr const auto& kFields = kVerifyBlock;
    SRecordArea block;
};

}  // namespace

bool SClientVerifyMgr::Init()
{
    memset(m_Block, 0, sizeof(m_Block));
    return true;
}

uint32_t SClientVerifyMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientVerifyMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

const SRecordSchema* SClientVerifyMgr::GetRecordSchema() const { return &kVerifySchema; }

void SClientVerifyMgr::ProcessRecord(const SRecordValues& v)
{
    const SRecordArea block = SRecordAs<VfBlock>(v).block;
    memset(m_Block, 0, sizeof(m_Block));
    const uint32_t n = block.size < BLOCK_SIZE ? block.size : static_cast<uint32_t>(BLOCK_SIZE);
    if (n > 0)
        memcpy(m_Block, block.data, n);
}
