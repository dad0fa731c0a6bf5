// The viewed-player cache.
#include "client/logic/social/view_utility_mgr.h"

#include <cstring>

#include "base/crc32.h"
#include "client/core/client_core.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/local/player.h"
#include "client/logic/player/local/player_set.h"

namespace {

void CopyField(char* to, const uint8_t* from, size_t n)
{
    const void* nul = std::memchr(from, 0, n);
    const size_t len = nul ? static_cast<const uint8_t*>(nul) - from : n - 1;
    std::memcpy(to, from, len);
    to[len] = 0;
}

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

uint32_t SClientViewUtilityMgr::Key(const char* name)
{
    return SToCrc32(name, static_cast<int>(std::strlen(name)));
}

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
    if (!msg || length < RECORD_BYTES)
        return 0;
    const uint32_t now = SUnixTimeStamp();
    char name[17];
    CopyField(name, msg + 1, 17);
    const uint32_t key = Key(name);
    if (!MakeRoom(now))
        return 0;
    const auto old = m_ViewInfos.find(key);
    SViewInfo info = old != m_ViewInfos.end() ? old->second : SViewInfo();
    std::memcpy(info.Name, name, sizeof info.Name);
    info.Prof = msg[18];
    info.Level = msg[19] | (msg[20] << 8);
    info.Figure = static_cast<int32_t>(msg[21] | (msg[22] << 8) | (msg[23] << 16) | (static_cast<uint32_t>(msg[24]) << 24));
    CopyField(info.Desc, msg + 25, 17);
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
    if (it->second.UpdateTime + FRESH_SECONDS < SUnixTimeStamp()) {
        m_ViewInfos.erase(it);
        return false;
    }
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
    return it == m_ViewInfos.end() ? 0 : it->second.Sex + 2 * it->second.Prof + 1;
}

SNpc* SClientViewUtilityMgr::ShowViewModel(const char* name, int32_t slot)
{
    SNpcSet* npcs = SNpcSet::GetInstance();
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
    model->ChgRes(info->Figure);
    SPlayerSet::ApplyPlayerBaseAttr(model);
    return model;
}
