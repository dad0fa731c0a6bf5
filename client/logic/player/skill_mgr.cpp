// The skill module: pool front, descriptive ring, script queries and the skill messages.
#include "client/logic/player/skill_mgr.h"

#include <cstdio>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/player/missle_msg_link.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "engine/graphic/igraphic.h"
#include "client/core/wire_fields.h"

int32_t SSkillMgr::s_CalcCounter = 0;
int32_t SSkillMgr::s_PrecalcCounter = 0;
SCombatUnit* SSkillMgr::s_ActingUnit = nullptr;

namespace {

using SWireFields::I32;
using SWireFields::U16;

SSkillCombatMsgHook s_CombatMsgHook = nullptr;

// The local player's skill list, or null without the player's character.
SNpcSkillList* LocalSkillList()
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    const int32_t npc = link.GetLocalPlayerNpc();
    return npc >= 0 ? link.GetSkillList(npc) : nullptr;
}

// Length of a begin-fight record's side records (19 onwards), or 0 when they do not fit.
uint32_t CombatBeginLength(const uint8_t* msg, uint32_t length)
{
    if (length < 19)
        return 19;
    const uint32_t records = uint32_t{msg[17]} + msg[18];
    uint32_t pos = 19;
    for (uint32_t i = 0; i < records; ++i) {
        if (length - pos < 2)
            return pos + 2;
        pos += 2 + U16(msg + pos);
        if (pos > length)
            return pos;
    }
    return pos;
}

}  // namespace

void SSetSkillCombatMsgHook(SSkillCombatMsgHook hook) { s_CombatMsgHook = hook; }

uint32_t SSkillMsgMinLength(const uint8_t* msg, uint32_t length)
{
    if (!msg || length < 1)
        return 1;
    switch (msg[0]) {
    case 74: return SKILL_LIST_MSG_HEADER;
    case 75: return 7;
    case 76: return 3;
    case 78: return 17;
    case 79: return 32;
    case 80: return 47;
    case 81: return 52;
    case 82: return 27;
    case 83: return length >= 6 && msg[5] == 1 ? 10 : 6;
    case 84: return 22;
    case 85:
        if (length < 2)
            return 2;
        switch (msg[1]) {
        case 0: return CombatBeginLength(msg, length);
        case 2: case 3: return 3;
        case 4: return 21;
        case 5: return 5;
        case 6: return 12;
        case 7: case 8: return 6;
        default: return 2;
        }
    case 87: return 50;
    case 88: return 5;
    default: return 1;
    }
}

bool SSkillMgr::Init()
{
    // A world without the environment "Client" (tools, tests) starts all the same.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SSkillMgr"}) || !env->SetByPath("SkillMgr")))
        return false;
    m_RingCursor = 0;
    ResetCombatScopes();
    return true;
}

void SSkillMgr::ResetCombatScopes()
{
    s_CalcCounter = 0;
    s_PrecalcCounter = 0;
    s_ActingUnit = nullptr;
}

std::string& SSkillMgr::TipText()
{
    static std::string s_Tip;
    return s_Tip;
}

uint32_t SSkillMgr::GetMemUsed(std::ostringstream& out)
{
    const SMtFLArrayBase* pool = SGetSkillPool();
    const uint32_t bytes = static_cast<uint32_t>((pool ? pool->GetMemUsed() : 0) + sizeof(*this));
    out << "SSkillMgr:" << bytes << "\n";
    return bytes;
}

SSkill* SSkillMgr::CreateSkill(int32_t id, int32_t state)
{
    SMtFLArray<SSkill>* pool = SGetSkillArray();
    if (state < 0 || state > 2 || id <= 0 || id > SGetSkillTemplateRowCount() || !pool)
        return nullptr;
    const int index = pool->Require();
    if (index < 0)
        return nullptr;
    SSkill* skill = pool->Get(index);
    skill->Init(id, state);
    return skill;
}

void SSkillMgr::DestorySkill(SSkill* skill)
{
    SMtFLArray<SSkill>* pool = SGetSkillArray();
    if (!skill || !pool)
        return;
    const int index = pool->GetIndex(skill);
    if (index >= 0)
        pool->Release(index);
}

SSkill* SSkillMgr::GetDescSkill(int32_t id)
{
    if (!SGetSkillTemplateRow(id).IsValid())
        return nullptr;
    SSkill* slot = &m_DescRing[m_RingCursor];
    m_RingCursor = (m_RingCursor + 1) % DESC_RING;
    slot->Init(id, SKILL_STATE_USABLE);
    return slot;
}

SSkill* SSkillMgr::GetClientDsplySkill(int32_t id, int32_t level, bool copy)
{
    SSkill* skill = GetDescSkill(id);
    if (!skill)
        return nullptr;
    if (copy) {
        SNpcSkillList* list = LocalSkillList();
        if (const SSkill* own = list ? list->FindSkill(id) : nullptr)
            skill->CopyFrom(*own);
    }
    skill->SetLevel(level);
    return skill;
}

SSkill* SSkillMgr::GetClientDsplyOrgLvSkill(int32_t id, int32_t level)
{
    SSkill* skill = GetClientDsplySkill(id, level, true);
    if (skill)
        skill->ModLevel(-skill->GetExtraLevel());
    return skill;
}

int32_t SSkillMgr::GetClientDsplySkillOrgLv(int32_t id)
{
    SNpcSkillList* list = LocalSkillList();
    const SSkill* own = list ? list->FindSkill(id) : nullptr;
    return own ? own->GetLevel() : 1;
}

int32_t SSkillMgr::GetClientDsplySkillLv(int32_t id)
{
    SNpcSkillList* list = LocalSkillList();
    const SSkill* own = list ? list->FindSkill(id) : nullptr;
    return own ? own->GetTotalLevel() : 1;
}

namespace {
template <class F>
int32_t LearnValue(SSkillMgr& mgr, int32_t id, F f)
{
    SSkill* skill = mgr.GetDescSkill(id);
    if (!skill)
        return 0;
    skill->SetLevel(0);
    return f(*skill);
}
}  // namespace

int32_t SSkillMgr::GetSkillLearnExp(int32_t id)
{
    return LearnValue(*this, id, [](SSkill& s) { return s.GetLvUpCostExpOnetime(1); });
}
int32_t SSkillMgr::GetSkillLearnLv(int32_t id)
{
    return LearnValue(*this, id, [](SSkill& s) { return s.GetLvUpReqOnetime(1); });
}
int32_t SSkillMgr::GetSkillLearnMoney(int32_t id)
{
    return LearnValue(*this, id, [](SSkill& s) { return s.GetLvUpCostMoney(1); });
}
int32_t SSkillMgr::GetSkillLearnProfeciency(int32_t id)
{
    return LearnValue(*this, id, [](SSkill& s) { return s.GetLvUpCostProfeciency(1); });
}

int32_t SSkillMgr::GetSkillInitStatus(int32_t id)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    return row.IsValid() && row.GetInt(SKILLT_INITUSABLE) != 0 ? 2 : 1;
}

bool SSkillMgr::IsCate(int32_t id, int32_t cate)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    if (!row.IsValid())
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (row.GetInt(SKILLT_CATEGORY_0 + i) == cate)
            return true;
    return false;
}

bool SSkillMgr::IsCreatureSkill(int32_t id) { return IsCate(id, 11) || IsCate(id, 12) || IsCate(id, 13); }

bool SSkillMgr::IsShortcutSkill(int32_t id)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    const int32_t def = row.GetInt(SKILLT_DEF_USE_TYPE);
    return row.IsValid() && (def == 0 || def == 19);
}

bool SSkillMgr::NeedPressCast(int32_t id)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    return row.IsValid() && row.GetInt(SKILLT_DEF_USE_TYPE) == 19;
}

int32_t SSkillMgr::GetSkillLearnType(int32_t id)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    return row.IsValid() ? row.GetInt(SKILLT_LEARNTYPE) : 0;
}

int32_t SSkillMgr::GetMainSeriesLearnType(int32_t series) { return SGetMainSeriesLearnType(series); }

void SSkillMgr::ModifySkillDmgParam(const char* motion, const char* action, int32_t hit, int32_t value, float timeA,
                                    float timeB)
{
    if (!motion || !action || hit < 0)
        return;
    const int32_t first = static_cast<int32_t>(2.0f * timeB / 3.0f + 0.5f);
    const int32_t second = static_cast<int32_t>(2.0f * timeA / 3.0f + 0.5f);
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!link.ModifyMotionHit(motion, action, hit, value, first, second))
        return;
    if (IGraphic* graphic = SGetClientGraphic())
        graphic->SetCallBackTriggerFrame(motion, action, hit, static_cast<int32_t>(timeB), static_cast<int32_t>(timeA));
    char text[256];
    std::snprintf(text, sizeof text, "SkillMgr:ModifySkillDmgParam('%s','%s',%d,%d,%f,%f)", motion, action, hit, value,
                  static_cast<double>(timeA), static_cast<double>(timeB));
    link.ReqChatInRoom(1, text);
}

int32_t SSkillMgr::GetCastFailedStringId(int32_t code)
{
    if (code == 1)
        return 145;
    if (code >= 5 && code <= 13)
        return 146 + (code - 5);
    return 0;
}

void SSkillMgr::ShowCastFailed(int32_t code)
{
    SSysMessageId(static_cast<uint32_t>(GetCastFailedStringId(code)), code, 6, 0);
}

void SSkillMgr::OnCastFailed(int32_t code) { SRaiseSkillEvent("CastFailed", code); }

void SRaiseSkillAddEvent(SSkill* skill)
{
    SClientLogicWorld* w = SGetLogicWorld();
    const bool first = !(w && w->m_pClientLoginMgr && w->m_pClientLoginMgr->IsEnterGameSettled());
    SRaiseSkillEvent("AddSkill", SSCRIPTOBJARG{skill, "SSkill"}, first);
}

void SSkillMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 1)
        return;
    const uint32_t need = SSkillMsgMinLength(data, length);
    if (length < need) {
        SRefuseRecord("Skill", data[0], 0, length, "length");
        return;
    }
    switch (data[0]) {
    case 74: OnSkillList(data, length); break;
    case 75: OnCastResult(data); break;
    case 76: OnSkillValues(data, length); break;
    case 85:
        if (s_CombatMsgHook)
            s_CombatMsgHook(data, length);
        break;
    case 87: OnFormationSlots(data); break;
    case 88: OnSkillPoints(data); break;
    case 78: case 79: case 80: case 81: case 82: case 83: case 84: SDispatchMissleMsg(data, length); break;
    default: break;
    }
}

void SSkillMgr::OnSkillList(const uint8_t* msg, uint32_t length)
{
    if (SNpcSkillList* list = LocalSkillList())
        list->ApplySkillListMsg(msg, length);
}

void SSkillMgr::OnCastResult(const uint8_t* msg)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    const int32_t npc = link.FindNpcById(static_cast<uint32_t>(I32(msg + 1)));
    const int32_t code = msg[6];
    if (npc < 0 || code == 0)
        return;
    if (msg[5] != 0)
        link.CancelCast(npc);
    else if (link.IsClientPlayer(npc))
        link.ClearCastLock();
    if (code == 1)
        return;
    ShowCastFailed(code);
    OnCastFailed(code);
}

void SSkillMgr::OnSkillValues(const uint8_t* msg, uint32_t length)
{
    if (SNpcSkillList* list = LocalSkillList())
        list->ApplySkillValuesMsg(msg, length);
}

void SSkillMgr::OnSkillPoints(const uint8_t* msg)
{
    if (SNpcSkillList* list = LocalSkillList())
        list->SetSkillPoints(I32(msg + 1));
}

void SSkillMgr::OnFormationSlots(const uint8_t* msg)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (link.GetLocalPlayerNpc() < 0)
        return;
    for (int32_t i = 0; i < 8; ++i) {
        const uint8_t* e = msg + 2 + 6 * i;
        link.ChgMatrix(i, e[0], I32(e + 1), msg[1]);
    }
}
