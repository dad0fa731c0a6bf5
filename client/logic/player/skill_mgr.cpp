// The skill module: pool front, descriptive ring, script queries and the skill messages.
#include "client/logic/player/skill_mgr.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/player/combat_records.h"
#include "client/logic/player/missle_msg_link.h"
#include "client/logic/player/missle_records.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_records.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "engine/graphic/igraphic.h"

// Creates and returns pooled skills, lends out skills for display, answers script queries from the
// template table and routes the server's skill records. The layouts below describe each record;
// ProcessRecord then picks a handler by category, which updates the local player's skill list or
// passes missile and turn-combat records on. The display and learning queries all draw on one ring
// of skills, so a pointer they return is overwritten after enough further queries. The counters
// and the acting unit are static and are reset by Init.
int32_t SSkillMgr::s_CalcCounter = 0;
int32_t SSkillMgr::s_PrecalcCounter = 0;
SCombatUnit* SSkillMgr::s_ActingUnit = nullptr;

namespace {

// The local player's skill list, or null without the player's character.
SNpcSkillList* LocalSkillList()
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    const int32_t npc = link.GetLocalPlayerNpc();
    // A negative index means there is no character, so the handlers below drop their record.
    return npc >= 0 ? link.GetSkillList(npc) : nullptr;
}

// The skill records after their category byte; the category picks the layout.
using namespace SRecordFields;
using namespace SSkillRecords;
using namespace SMissleRecords;
// Records the module takes and does nothing with (77, 86): the server sends them.
constexpr SRecordField kIgnored[] = {Rest("ignored")};
// The turn-combat records go to the combat above the skills, checked by their own layouts first.
constexpr SRecordField kCombat[] = {U8("sub-id"), Rest("combat")};
// Gives each category its layout. A category added here also needs a case in ProcessRecord, or it
// ends in the default branch and has no effect.
constexpr SRecordLayout kSkillLayouts[] = {
    SRecordLayoutOf(74, kSkillList),    SRecordLayoutOf(75, kCastResult),         SRecordLayoutOf(76, kSkillValues),
    SRecordLayoutOf(77, kIgnored),      SRecordLayoutOf(78, kMisslePlace),        SRecordLayoutOf(79, kMissleCast),
    SRecordLayoutOf(80, kMissleCreate), SRecordLayoutOf(81, kMissleCreateMoving), SRecordLayoutOf(82, kMissleMotion),
    SRecordLayoutOf(83, kMissleEnd),    SRecordLayoutOf(84, kMissleSpeed),        SRecordLayoutOf(85, kCombat),
    SRecordLayoutOf(86, kIgnored),      SRecordLayoutOf(87, kFormation),          SRecordLayoutOf(88, kSkillPoints)};
constexpr SRecordSchema kSkillSchema = SRecordSchemaOf("Skill", false, kSkillLayouts);

// The turn-combat records of category 85 by their sub-ids.
using namespace SCombatRecords;
// Sub-ids 2 and 3 share one layout and are told apart later by the sub-id.
constexpr SRecordLayout kCombatLayouts[] = {SRecordLayoutOf(0, kBeginFight), SRecordLayoutOf(2, kPartner),
                                            SRecordLayoutOf(3, kPartner),    SRecordLayoutOf(4, kAct),
                                            SRecordLayoutOf(5, kStrategy),   SRecordLayoutOf(6, kSync),
                                            SRecordLayoutOf(7, kResult),     SRecordLayoutOf(8, kFinishRound)};
constexpr SRecordSchema kCombatSchema = SRecordSchemaOf("Skill", true, kCombatLayouts);

}  // namespace

bool SSkillMgr::Init()
{
    // A world without the environment "Client" (tools, tests) starts all the same.
    IScriptEnv* env = SGetClientScriptEnv();
    // Makes this object available to scripts as SkillMgr. If there is an environment but this
    // fails, Init fails too.
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SSkillMgr"}) || !env->SetByPath("SkillMgr")))
        return false;
    m_RingCursor = 0;
    ResetCombatScopes();
    return true;
}

// These values are static and outlive a manager object, so without the reset they would carry over
// into the next start.
void SSkillMgr::ResetCombatScopes()
{
    s_CalcCounter = 0;
    s_PrecalcCounter = 0;
    s_ActingUnit = nullptr;
}

std::string& SSkillMgr::TipText()
{
    // Built on first use and shared by reference, so a later writer changes the text for everyone
    // holding it.
    static std::string s_Tip;
    return s_Tip;
}

uint32_t SSkillMgr::GetMemUsed(std::ostringstream& out)
{
    const SMtFLArrayBase* pool = SGetSkillPool();
    // The pool may not exist yet and then counts as 0. The same figure is written to the stream
    // and returned.
    const uint32_t bytes = static_cast<uint32_t>((pool ? pool->GetMemUsed() : 0) + sizeof(*this));
    out << "SSkillMgr:" << bytes << "\n";
    return bytes;
}

SSkill* SSkillMgr::CreateSkill(int32_t id, int32_t state)
{
    SMtFLArray<SSkill>* pool = SGetSkillArray();
    // Checked before the pool is asked, so a refused call uses up no place. Valid ids run from 1
    // to the row count and states from 0 to 2.
    if (state < 0 || state > 2 || id <= 0 || id > SGetSkillTemplateRowCount() || !pool)
        return nullptr;
    const int index = pool->Require();
    // A negative index means the pool has no place to give.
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
    // Only a skill for which the pool reports an index is released; for other pointers nothing
    // happens.
    if (index >= 0)
        pool->Release(index);
}

// Lends out the next skill of the ring, freshly set up as usable. It takes no pool place and must
// not be released. Do not keep the pointer: the DESC_RING-th later successful call sets up the
// same skill again.
SSkill* SSkillMgr::GetDescSkill(int32_t id)
{
    // An unknown id is turned away before the cursor moves, so it does not cost a ring place.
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
        // Without a local character, or when the skill is not held, the display skill keeps its
        // plain template values.
        if (const SSkill* own = list ? list->FindSkill(id) : nullptr)
            skill->CopyFrom(*own);
    }
    // Set after the copy, which could otherwise replace the requested level with that of the held
    // skill.
    skill->SetLevel(level);
    return skill;
}

SSkill* SSkillMgr::GetClientDsplyOrgLvSkill(int32_t id, int32_t level)
{
    SSkill* skill = GetClientDsplySkill(id, level, true);
    // Takes the copied extra level back off: asked for level 5 with 2 extra, the skill's own level
    // becomes 3.
    if (skill)
        skill->ModLevel(-skill->GetExtraLevel());
    return skill;
}

int32_t SSkillMgr::GetClientDsplySkillOrgLv(int32_t id)
{
    SNpcSkillList* list = LocalSkillList();
    const SSkill* own = list ? list->FindSkill(id) : nullptr;
    // A skill that is not held is shown as level 1. This is the skill's own level, while
    // GetClientDsplySkillLv gives the total.
    return own ? own->GetLevel() : 1;
}

int32_t SSkillMgr::GetClientDsplySkillLv(int32_t id)
{
    SNpcSkillList* list = LocalSkillList();
    const SSkill* own = list ? list->FindSkill(id) : nullptr;
    return own ? own->GetTotalLevel() : 1;
}

namespace {
// Shared by the four learning queries below: sets a ring skill to level 0 and lets the caller's
// function read what level 1 needs. An unknown id gives 0.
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
    // An unknown skill gives 1, the same as one whose template does not start it usable.
    return row.IsValid() && row.GetInt(SKILLT_INITUSABLE) != 0 ? 2 : 1;
}

bool SSkillMgr::IsCate(int32_t id, int32_t cate)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    if (!row.IsValid())
        return false;
    // A skill has up to three categories in neighbouring columns, and a match in one of them is
    // enough.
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
    // Type 19 is a shortcut skill as well; NeedPressCast separates it from type 0.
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

// Changes one hit of a motion, first in the motion data, then in the graphics, and finally posts
// the call as text to the room chat.
void SSkillMgr::ModifySkillDmgParam(const char* motion, const char* action, int32_t hit, int32_t value, float timeA,
                                    float timeB)
{
    if (!motion || !action || hit < 0)
        return;
    // Scales the time by two thirds and rounds to the nearest whole: a timeB of 10 gives 6.67, so
    // 7. The graphics call below takes the unscaled times instead.
    const int32_t first = static_cast<int32_t>(2.0f * timeB / 3.0f + 0.5f);
    const int32_t second = static_cast<int32_t>(2.0f * timeA / 3.0f + 0.5f);
    ISkillNpcLink& link = SGetSkillNpcLink();
    // If the motion data does not accept the change, the graphics stay as they are and nothing is
    // posted.
    if (!link.ModifyMotionHit(motion, action, hit, value, first, second))
        return;
    if (IGraphic* graphic = SGetClientGraphic())
        graphic->SetCallBackTriggerFrame(motion, action, hit, static_cast<int32_t>(timeB), static_cast<int32_t>(timeA));
    char text[256];
    // The text is cut to fit the buffer and always ends with a zero, however long the names are.
    std::snprintf(text, sizeof text, "SkillMgr:ModifySkillDmgParam('%s','%s',%d,%d,%f,%f)", motion, action, hit, value,
                  static_cast<double>(timeA), static_cast<double>(timeB));
    link.ReqChatInRoom(1, text);
}

int32_t SSkillMgr::GetCastFailedStringId(int32_t code)
{
    if (code == 1)
        return 145;
    // Codes 5 to 13 map to strings 146 to 154 in order, so code 7 gives 148. Codes without a
    // string, such as 2 to 4, give 0.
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
    // True until entering the game has settled, so a script can tell the skills loaded at login
    // from those gained later. With no world or login manager it is true as well.
    const bool first = !(w && w->m_pClientLoginMgr && w->m_pClientLoginMgr->IsEnterGameSettled());
    SRaiseSkillEvent("AddSkill", SSCRIPTOBJARG{skill, "SSkill"}, first);
}

const SRecordSchema* SSkillMgr::GetRecordSchema() const { return &kSkillSchema; }
const SRecordSchema& SGetCombatRecordSchema() { return kCombatSchema; }
const SRecordSchema& SGetSkillRecordSchema() { return kSkillSchema; }

// Expects a record already decoded by the skill schema, since the handlers read its fields by the
// layout of its category.
void SSkillMgr::ProcessRecord(const SRecordValues& v)
{
    switch (v.GetCategory()) {
    case 74: OnSkillList(v); break;
    case 75: OnCastResult(v); break;
    case 76: OnSkillValues(v); break;
    case 83:
        // Kind 1 needs at least 4 bytes of value. The layout cannot tell the kinds apart, so a
        // shorter record is refused here, before the missile code gets it.
        if (const SMissleEnd r = SRecordAs<SMissleEnd>(v); r.kind == 1 && r.value.size < 4) {
            SRefuseRecord("Skill", 83, 0, v.GetLength(), "value");
            break;
        }
        SDispatchMissleMsg(v);
        break;
    case 85: {
        // The first layout read only the sub-id and left the rest raw, so the whole record is
        // decoded a second time by the combat schema.
        const SRecordArea whole = v.GetSpan();
        SRecordValues combat;
        // The turn combat above the skills takes them once decoded by their sub-id's layout.
        if (SDecodeRecordOrRefuse(kCombatSchema, whole.data, whole.size, combat))
            SGetLogicLink(&SLogicWorldLinks::pfnSkillCombatMsg, "skill combat messages")(combat);
        break;
    }
    case 87: OnFormationSlots(v); break;
    case 88: OnSkillPoints(v); break;
    case 78: case 79: case 80: case 81: case 82: case 84: SDispatchMissleMsg(v); break;
    // Categories 77 and 86 end here: they are accepted and have no effect.
    default: break;
    }
}

void SSkillMgr::OnSkillList(const SRecordValues& v)
{
    if (SNpcSkillList* list = LocalSkillList())
        list->ApplySkillListMsg(v);
}

void SSkillMgr::OnCastResult(const SRecordValues& v)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    const SSkillRecords::SCastResult r = SRecordAs<SSkillRecords::SCastResult>(v);
    const int32_t npc = link.FindNpcById(static_cast<uint32_t>(r.npc));
    const int32_t code = static_cast<int32_t>(r.code);
    // A character not known here or a code of 0 leaves everything as it is, including the cast
    // lock.
    if (npc < 0 || code == 0)
        return;
    // A cancel applies to whichever character the record names. Otherwise only the client's own
    // player has a lock to clear.
    if (r.cancel != 0)
        link.CancelCast(npc);
    else if (link.IsClientPlayer(npc))
        link.ClearCastLock();
    // Code 1 still cancels or unlocks above, but shows no message and raises no event.
    if (code == 1)
        return;
    ShowCastFailed(code);
    OnCastFailed(code);
}

void SSkillMgr::OnSkillValues(const SRecordValues& v)
{
    if (SNpcSkillList* list = LocalSkillList())
        list->ApplySkillValuesMsg(v);
}

void SSkillMgr::OnSkillPoints(const SRecordValues& v)
{
    // The record holds the new total, which replaces the old points instead of being added.
    if (SNpcSkillList* list = LocalSkillList())
        list->SetSkillPoints(SRecordAs<SSkillRecords::SSkillPoints>(v).points);
}

void SSkillMgr::OnFormationSlots(const SRecordValues& v)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (link.GetLocalPlayerNpc() < 0)
        return;
    const SSkillRecords::SFormation r = SRecordAs<SSkillRecords::SFormation>(v);
    const int32_t value = static_cast<int32_t>(r.value);
    int32_t i = 0;
    r.slots.Each<SSkillRecords::SFormationSlot>([&link, &i, value](const SSkillRecords::SFormationSlot& e) {
        // The position in the record is the slot index, so the third entry goes to index 2. All
        // entries share the one value from the record.
        link.ChgMatrix(i++, static_cast<int32_t>(e.kind), e.id, value);
    });
}
