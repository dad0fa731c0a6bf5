// The NPC module's operations for scripts: template queries, model slots, the player walk and
// the server's texts for characters.
#include <cstdio>

#include "client/core/client_graphic.h"

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "file/file_probe.h"
#include "script/script_env.h"

// Gives scripts a usable string in each case: an unknown template and a row whose name reads as
// null both end as "".
const char* SNpcSet::GetNpcName(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    const char* name = q.IsValid() ? q.GetStr(NPCTA_NAME) : nullptr;
    return name ? name : "";
}

int32_t SNpcSet::GetNpcDlgId(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    const int32_t id = q.IsValid() ? q.GetInt(NPCTA_DLGID) : 0;
    return id < 0 ? 0 : id;
}

bool SNpcSet::IsNpcAutoLsVisible(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    // Example: flags of 0 answer true, flags of 4194304 (bit 22 alone) answer false; an unknown
    // template is false before its flags are read.
    return q.IsValid() && (q.GetInt(NPCTA_SPECIAL_FLAG) & (1 << 22)) == 0;
}

bool SNpcSet::IsNpcCate(int32_t templateId, int32_t category)
{
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return false;
    // The categories stand in three columns in a row from NPCTA_CATE, and a match in one is
    // enough: a template with 5, 7 and 9 is of category 7.
    for (int32_t i = 0; i < 3; ++i)
        if (q.GetInt(NPCTA_CATE + i) == category)
            return true;
    return false;
}

int32_t SNpcSet::GetNpcMapId(int32_t templateId) const
{
    SNpcAutoPathPos pos;
    return GetNpcAutoPathPos(templateId, pos) ? pos.m_MapId : 0;
}

int32_t SNpcSet::GetClientModelID() const
{
    SNpc* model = GetModelNpc(0);
    return model ? model->GetRepresent().GetNodeId() : -1;
}

bool SNpcSet::IsOtherPlayersNpc(const SNpc& npc)
{
    if ((npc.GetType() != NPC_TYPE_PLAYER && npc.GetType() != NPC_TYPE_CREATURE) || npc.GetPlayerIndex() == 0)
        return false;
    const SNpc* me = SGetLocalPlayerNpc();
    const int32_t team = npc.GetNumeric(NPC_NUM_TEAMID);
    // Team 0 means no team, so two characters that both hold 0 are not teammates. Without a local
    // player's character neither exception applies.
    const bool sameTeam = me && team != 0 && team == me->GetNumeric(NPC_NUM_TEAMID);
    const bool mine = me && npc.GetOwner() == me;
    return !sameTeam && !mine;
}

void SNpcSet::VisibleForAllPlayer(bool visible)
{
    m_VisibleForOthers = visible ? 1 : 0;
    for (const auto& e : m_Npcs) {
        // The map stores pool indices, not pointers, so each is checked to be live before use.
        SNpc* npc = SGetLiveNpc(e.second);
        if (npc && IsOtherPlayersNpc(*npc))
            npc->GetRepresent().SetVisible(2, visible ? 1 : 0, 1);
    }
}

SNpc* SNpcSet::NextLocalPlayerNpcIter()
{
    if (m_PlayerCursor == m_Players.end())
        return nullptr;
    SNpc* npc = SGetLiveNpc(m_PlayerCursor->second);
    // The cursor moves on before the character is handed out, so the caller may remove that
    // character's entry without leaving the cursor on it.
    if (npc)
        ++m_PlayerCursor;
    return npc;
}

void SNpcSet::ProcessNpcName(uint32_t id, const char* text)
{
    if (SNpc* npc = FindNpcByID(id))
        npc->SetName(text);
}

void SNpcSet::ProcessNpcAppName(uint32_t id, const char* text)
{
    if (SNpc* npc = FindNpcByID(id))
        npc->SetAppendName(text);
}

void SNpcSet::ProcessNpcDesc(uint32_t id, const char* text)
{
    if (SNpc* npc = FindNpcByID(id))
        npc->SetDesc(text, true);
}

void SNpcSet::ProcessNpcCoupleName(uint32_t id, const char* text)
{
    if (SNpc* npc = FindNpcByID(id))
        npc->SetCoupleName(text);
}

void SNpcSet::ProcessNpcSynvValBuff(uint32_t id, int32_t slot, int32_t value)
{
    if (SNpc* npc = FindNpcByID(id))
        npc->SetValueBuffVal(slot, value);
}

bool SNpcSet::ReloadScripts()
{
    IScriptEnv* env = SGetClientScriptEnv();
    // The preload runs again on each call and must succeed before an AI script is tried.
    if (!env || !env->DoFile("./scripts/npc/preload_c.lua"))
        return false;
    char path[64];
    SFileProbe probe;
    for (int n = 1; n <= 1999; ++n) {
        std::snprintf(path, sizeof path, "./scripts/npc/ai/%d.lua", n);
        // Numbers without a file are skipped. A script already loaded is not run again, so changes
        // to it are not picked up here. A failing AI script does not change the result.
        if (probe.MayExist(path) && !env->IsLoaded(path))
            env->DoFile(path);
    }
    return true;
}
