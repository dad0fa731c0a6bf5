// The viewed-player cache.
#include "client/logic/social/view_utility_mgr.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "base/crc32.h"
#include "client/core/client_core.h"
#include "client/core/login_records.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"

namespace {

// The head of an equipment view (category 106) the cache keeps: the name and description (their
// last bytes count as their NULs), profession, level and figure; the viewer reads the 13 bytes
// after them.
using namespace SRecordFields;
// The sizes add up to RECORD_BYTES: 1 + 17 + 1 + 2 + 4 + 17 + 13 = 55. StoreViewInfo compares the
// decoder's result with that constant, so a change to a field here must change it too.
constexpr SRecordField kViewHeadFields[] = {U8("category"), NameCut("name", 17), U8("prof"), U16("level"),
                                            U32("figure"),  NameCut("desc", 17), Skip(13)};
constexpr SRecordLayout kViewHead = SRecordLayoutOf(0, kViewHeadFields);
// The members stand in the order of kViewHeadFields, with the skipped tail as the last one; keep
// the two in step.
struct ViewHead {
    static constexpr const auto& kFields = kViewHeadFields;
    uint32_t category;
    std::string name;
    uint32_t prof, level, figure;
    std::string desc;
    SRecordSkip rest;
};

}  // namespace

bool SClientViewUtilityMgr::Init()
{
    m_ViewInfos.clear();
    return true;
}

uint32_t SClientViewUtilityMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientViewUtilityMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientViewUtilityMgr::OnExit() { m_ViewInfos.clear(); }

// The CRC covers the bytes before the NUL and is the whole map key, so two names with the same CRC
// would share one entry. The name must not be null; the public lookups check that first.
uint32_t SClientViewUtilityMgr::Key(const char* name)
{
    return SToCrc32(name, static_cast<int>(std::strlen(name)));
}

// Each round drops the entry with the smallest UpdateTime below now. An entry stamped in the
// current second never qualifies, so 64 of those make it return false and nothing is erased.
bool SClientViewUtilityMgr::MakeRoom(uint32_t now)
{
    while (m_ViewInfos.size() >= MAX_ENTRIES) {
        auto oldest = m_ViewInfos.end();
        for (auto it = m_ViewInfos.begin(); it != m_ViewInfos.end(); ++it)
            if (it->second.UpdateTime < now && (oldest == m_ViewInfos.end() || it->second.UpdateTime < oldest->second.UpdateTime))
                oldest = it;
        if (oldest == m_ViewInfos.end())
            return false;
        m_ViewInfos.erase(oldest);
    }
    return true;
}

uint32_t SClientViewUtilityMgr::StoreViewInfo(const uint8_t* msg, uint32_t length)
{
    SRecordValues v;
    if (!msg || SDecodeRecordEntry(kViewHead, msg, length, v) != RECORD_BYTES)
        return 0;
    const uint32_t now = SUnixTimeStamp();
    const ViewHead r = SRecordAs<ViewHead>(v);
    char name[17];
    // The key is made from this cut copy, the same text that goes into info.Name, so lookups have
    // to pass the name in that form.
    SCopyTextField(name, sizeof name, r.name.c_str());
    const uint32_t key = Key(name);
    // Room is made before the lookup below, because erasing afterwards could invalidate the
    // iterator it returns.
    if (!MakeRoom(now))
        return 0;
    const auto old = m_ViewInfos.find(key);
    // Starting from the old entry keeps Sex and PartsHeld, which this record does not carry; a new
    // entry has both at 0.
    SViewInfo info = old != m_ViewInfos.end() ? old->second : SViewInfo();
    std::memcpy(info.Name, name, sizeof info.Name);
    info.Prof = static_cast<int32_t>(r.prof);
    info.Level = static_cast<int32_t>(r.level);
    info.Figure = static_cast<int32_t>(r.figure);
    SCopyTextField(info.Desc, sizeof info.Desc, r.desc.c_str());
    info.Zero = 0;
    info.UpdateTime = now;
    m_ViewInfos[key] = info;
    return RECORD_BYTES;
}

SClientViewUtilityMgr::SViewInfo* SClientViewUtilityMgr::FindViewInfo(const char* name)
{
    if (!name)
        return nullptr;
    const auto it = m_ViewInfos.find(Key(name));
    return it == m_ViewInfos.end() ? nullptr : &it->second;
}

bool SClientViewUtilityMgr::IsViewFresh(const char* name, uint32_t* wanted)
{
    if (!name)
        return false;
    const auto it = m_ViewInfos.find(Key(name));
    if (it == m_ViewInfos.end())
        return false;
    // An entry stored at second 100 is still fresh at 105 and is dropped at 106.
    if (it->second.UpdateTime + FRESH_SECONDS < SUnixTimeStamp()) {
        m_ViewInfos.erase(it);
        return false;
    }
    // With *wanted 0x06 and PartsHeld 0x02, lacking is 0x04 and the result is false. Bits outside
    // PART_BITS are masked off, and a null wanted asks only about the age.
    const uint32_t lacking = (wanted ? *wanted : 0) & PART_BITS & ~it->second.PartsHeld;
    if (wanted)
        *wanted = lacking;
    return lacking == 0;
}

int32_t SClientViewUtilityMgr::GetViewFigure(const char* name) const
{
    if (!name)
        return 0;
    const auto it = m_ViewInfos.find(Key(name));
    // Sex 1 and Prof 2 give 1 + 4 + 1 = 6. The added 1 keeps 0 free to mean no entry.
    return it == m_ViewInfos.end() ? 0 : it->second.Sex + 2 * it->second.Prof + 1;
}

SNpc* SClientViewUtilityMgr::ShowViewModel(const char* name, int32_t slot)
{
    SNpcSet* npcs = SNpcSet::Instance();
    const int32_t figure = GetViewFigure(name);
    if (!SGetLocalPlayer() || !npcs || figure <= 0)
        return nullptr;
    npcs->CreateModelNpcAt(slot, figure);
    SNpc* model = npcs->GetModelNpc(slot);
    // Making the model may run scripts that touch the cache.
    const SViewInfo* info = FindViewInfo(name);
    if (!model || !info)
        return nullptr;
    model->SetName(info->Name);
    model->SetLevel(info->Level);
    model->SetDesc(info->Desc, false);
    // The model was created from the sex and profession number; the record's own Figure is applied
    // to it here.
    model->ChgRes(info->Figure);
    SPlayerSet::ApplyPlayerBaseAttr(model);
    return model;
}
