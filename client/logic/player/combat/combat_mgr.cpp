// The combat manager.
#include "client/logic/player/combat/combat_mgr.h"

#include "client/logic/player/combat/combat_world.h"

namespace {

// Supplies a fight's random rolls, its side and player lookups and its table queries, while the
// methods that would drive the rounds do nothing or return fixed values. Rolls go through
// StepSeed, with separate seeds for the combat and the client, and SetCombatRandSeed starts both
// from one number. Maps and fight rows are not held here but fetched from the combat world by
// index or id. This log flag is shared by all managers.
bool g_CombatLog = false;

}  // namespace

// The iterator starts at the end of side 1, a valid position that refers to no unit. This reads
// m_Sides, so m_Sides must be declared before m_IterPos.
SCombatMgr::SCombatMgr() : m_IterPos(m_Sides[0].end()) {}

SCombatMgr::~SCombatMgr() { ReleaseArrangers(); }

bool SCombatMgr::Init(int32_t parentMapIndex)
{
    m_ParentMapIndex = parentMapIndex;
    return true;
}

// Forgets only the parent map; the seeds, sides and players keep their values.
void SCombatMgr::Reset() { m_ParentMapIndex = -1; }

void SCombatMgr::Update() {}

bool SCombatMgr::Play() { return false; }
void SCombatMgr::TriggerPlay() {}
void SCombatMgr::Stop() {}
void SCombatMgr::Unload() {}
void SCombatMgr::ScheduleRound() {}
void SCombatMgr::EndRound() {}
void SCombatMgr::Step() {}
void SCombatMgr::TriggerQueue() {}
void SCombatMgr::ChkQueue() {}
void SCombatMgr::ChkResult() {}
void SCombatMgr::Chk(int32_t) {}
void SCombatMgr::OnResult() {}
void SCombatMgr::Resort() { m_ResortRequested = 0; }
void SCombatMgr::QueueToEnd(SCombatUnit*) {}

bool SCombatMgr::SCombatQueueElem::operator<(const SCombatQueueElem&) const { return false; }
bool SCombatMgr::SCombatOrgQueueElem::operator<(const SCombatOrgQueueElem&) const { return false; }

// One step of a linear congruential generator. The unsigned arithmetic wraps at 32 bits by design
// of the method, and the result is bits 16 to 30, so 0 to 32767. A seed of 1 becomes 2745024 and
// returns 41.
int32_t SCombatMgr::StepSeed(uint32_t& seed)
{
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

// Scales a step to 0 up to n - 1 for a positive n: a step of 16384 with n = 100 gives 50. The
// product is 64-bit because it can exceed 32 bits. For n = 0 the seed does not advance, which
// matters wherever two sequences must stay equal.
int32_t SCombatMgr::DrawSeed(uint32_t& seed, int32_t n)
{
    if (n == 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(StepSeed(seed)) * n / 32768);
}

int32_t SCombatMgr::CombatRand(int32_t n) { return DrawSeed(m_CombatSeed, n); }
// A roll is 0 to 99, so 30 percent succeeds on 0 to 29, 0 never succeeds and 100 always does.
bool SCombatMgr::CombatRandP(int32_t percent) { return CombatRand(100) < percent; }

// Draws from the client seed, so these rolls do not shift the CombatRand sequence. Unlike
// CombatRand, it advances its seed even when n is 0.
int32_t SCombatMgr::ClientCombatRand(int32_t n)
{
    const int32_t r = StepSeed(m_ClientSeed);
    return static_cast<int32_t>(static_cast<int64_t>(r) * n / 32768);
}

bool SCombatMgr::ClientCombatRandP(int32_t percent) { return ClientCombatRand(100) < percent; }

void SCombatMgr::SetCombatRandSeed(int32_t seed)
{
    // The three seeds start equal and then advance separately, so the same seed and the same calls
    // repeat the same rolls.
    m_CombatSeed = m_LogSeed = m_ClientSeed = static_cast<uint32_t>(seed);
}

SLMap* SCombatMgr::GetParentMap() const { return SGetCombatWorld().GetMap(m_ParentMapIndex); }
SLMap* SCombatMgr::GetCombatMap() const { return SGetCombatWorld().GetMap(m_CombatMapIndex); }
// The unit at the front of the queue, or null when the queue is empty.
SCombatUnit* SCombatMgr::GetPreparingUnit() const { return m_Queue.empty() ? nullptr : m_Queue.front().m_Unit; }
SNpc* SCombatMgr::GetCombatFocuse() const { return nullptr; }

void SCombatMgr::SetSideCenter(int32_t side, const SLogicVectorBase& centre, int32_t r)
{
    // Side 2 uses slot 1 and any other value slot 0, so a wrong side number overwrites the data of
    // side 1.
    m_SideCenter[side == 2 ? 1 : 0] = centre;
    m_SideR[side == 2 ? 1 : 0] = r;
}

// Sides are numbered 1 and 2 and stored at 0 and 1. Other numbers give null, which callers must
// check.
SCombatMgr::SSide* SCombatMgr::GetSide(int32_t side)
{
    return side == 1 || side == 2 ? &m_Sides[side - 1] : nullptr;
}

const SCombatMgr::SSide* SCombatMgr::GetSide(int32_t side) const
{
    return side == 1 || side == 2 ? &m_Sides[side - 1] : nullptr;
}

SPlayer* SCombatMgr::FindCombater(uint32_t playerId) const
{
    const auto it = m_Players.find(playerId);
    return it == m_Players.end() ? nullptr : it->second;
}

SCombatUnit* SCombatMgr::FindUnit(uint32_t) const { return nullptr; }
SNpc* SCombatMgr::FindByID(uint32_t) const { return nullptr; }
int32_t SCombatMgr::SearchSide(const char*) const { return 0; }
SNpc* SCombatMgr::SearchPlayerNpc(int32_t) const { return nullptr; }
SCombatUnit* SCombatMgr::GetCombatUnit(int32_t, int32_t) const { return nullptr; }
SNpc* SCombatMgr::GetCombatUnitNpc(int32_t, int32_t) const { return nullptr; }
const char* SCombatMgr::GetCombatUnitName(int32_t, int32_t) const { return ""; }
int32_t SCombatMgr::GetCombatUnitType(int32_t, int32_t) const { return 0; }
SCombatUnit* SCombatMgr::RestartIter(int32_t) { return nullptr; }
SCombatUnit* SCombatMgr::NextIter() { return nullptr; }
int32_t SCombatMgr::CalcCombatSideLifeP(int32_t) const { return 0; }
int32_t SCombatMgr::CalcCombatSideLifePOrg(int32_t) const { return 0; }
int32_t SCombatMgr::CalcCombatSideVal(int32_t) const { return 0; }

int32_t SCombatMgr::GetFightInt(int32_t column) const
{
    // Without a fight id the table is not asked and the answer is -1; GetFightText answers with an
    // empty text instead.
    return m_FightId == 0 ? -1 : SGetCombatWorld().GetInstFightInt(m_FightId, column);
}

const char* SCombatMgr::GetFightText(int32_t column) const
{
    return m_FightId == 0 ? "" : SGetCombatWorld().GetInstFightText(m_FightId, column);
}

int32_t SCombatMgr::GetEqualRule() const
{
    const int32_t rule = GetFightInt(IFC_EQUAL_RULE);
    // A negative value, including the -1 for no fight, becomes rule 0.
    return rule < 0 ? 0 : rule;
}

bool SCombatMgr::IsPvp() const { return false; }
int32_t SCombatMgr::GetCate() const { return 0; }
int32_t SCombatMgr::GetUIEndStyle() const { return 0; }
bool SCombatMgr::ChkUIProperty(int32_t) const { return false; }
bool SCombatMgr::CanJump(SPlayer*) { return false; }
bool SCombatMgr::IsRef(SCombatUnit*, SCombatUnit*) const { return false; }
bool SCombatMgr::IsClientAIType(SNpc*) const { return false; }
bool SCombatMgr::IsRobotAI(SNpc*) { return false; }
void SCombatMgr::RefreshRobotState() {}
void SCombatMgr::ShowCombatMsg(const char*) {}
void SCombatMgr::DoScripts(const char*) {}
void SCombatMgr::Do(SCombatUnit*, int32_t, int32_t, int32_t, int32_t) {}
void SCombatMgr::EnableLog(bool on) { g_CombatLog = on; }
bool SCombatMgr::IsLogEnabled() { return g_CombatLog; }

SCombatUnit* SCombatMgr::AllocUnit() { return nullptr; }
void SCombatMgr::FreeUnit(SCombatUnit*) {}

uint32_t SCombatMgr::NextUnitId()
{
    // Ids run from 1 to 255 and then start again at 1, so 0 is not produced. A unit that outlives
    // 255 further draws can share its id with a new one.
    m_UnitIdCounter = m_UnitIdCounter < 255 ? m_UnitIdCounter + 1 : 1;
    return m_UnitIdCounter;
}

void SCombatMgr::OnUnitDeath(SCombatUnit*) {}
void SCombatMgr::ApplySvrAct(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void SCombatMgr::ApplySvrStrategy(uint32_t, int32_t) {}
void SCombatMgr::ApplySvrSync(const uint8_t*, uint32_t) {}
void SCombatMgr::ApplySvrFinishRound() {}
void SCombatMgr::OnSvrCombatMsg(const uint8_t*, uint32_t) {}

bool SCombatMgr::CallHook(const char*) { return false; }
bool SCombatMgr::CallHook(const char*, SCombatUnit*) { return false; }
bool SCombatMgr::CallHookNpc(const char*, SNpc*) { return false; }

int32_t SCombatMgr::CountSide(int32_t side) const
{
    const SSide* s = GetSide(side);
    // An unknown side counts as empty.
    return s ? static_cast<int32_t>(s->size()) : 0;
}

bool SCombatMgr::SideBeaten(int32_t) const { return false; }
void SCombatMgr::KillSide(int32_t, bool) {}
void SCombatMgr::WriteLog() {}
