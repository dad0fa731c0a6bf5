// Placing a character beyond the plain moves: jumps and dodges, teleports, revive points, the
// client's own runs and the arrival on a map.
#include <cstdint>

#include "client/core/logic_links.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_template.h"

namespace {

// CollisionMap answers null on a map with this flag, so bodies are neither registered nor
// unregistered there.
constexpr uint32_t kMapNoCollision = 0x2000;
// Bit of the broadcast numeric without which RegisterBody fills the record but does not hand it to
// the map.
constexpr uint32_t kPlaceBroadcastBarrier = 0x8;
// Tested against GetFunctionType(); the 0x100 in GetCollideType is a bit of the broadcast numeric
// and unrelated to this one.
constexpr int32_t kFunctionBoss = 0x100;

// A map whose characters take part in collision.
INpcMapLink* CollisionMap(int32_t mapIndex)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !SIsValidNpcMap(mapIndex) || link->TestMapFlag(mapIndex, kMapNoCollision))
        return nullptr;
    return link;
}

// Radius or height of the character's figure at its scale; 0 without the figure row.
int32_t BodySize(const SNpc& npc, int32_t column)
{
    SNpcFigureQueryer q(npc.GetFigureId());
    // The scale is in thousandths: a figure value of 150 at scale 1500 gives 225. The product is
    // formed in 64 bits so that it cannot overflow before the division, which drops the fraction.
    return q.IsValid() ? static_cast<int32_t>(int64_t{q.GetInt(column)} * npc.GetScaleP() / 1000) : 0;
}

}  // namespace

// ---- collision body ----

int32_t SNpc::GetBarrierMode() const
{
    SNpcTemplateQueryer q(m_TemplateId);
    if (!q.IsValid())
        return 0;
    // A player answers 1 whatever its template's column holds, but still needs a valid template
    // row to get this far.
    return m_Type == NPC_TYPE_PLAYER ? 1 : q.GetInt(NPCTA_BARRIER);
}

int32_t SNpc::GetCollideType() const
{
    const uint32_t flags = static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]);
    if (!(flags & 0x100))
        return 0;
    // This test stands before the map test, so such a character answers 6 even on a map without
    // collision.
    if (GetSpecialFlags() & 0x100000)
        return 6;
    if (!CollisionMap(m_MapIndex))
        return 0;
    const int32_t pass = m_Collide.m_PassType;
    if (pass == 0 || !m_BodyRegistered)
        return 4;
    // With the pass types RegisterBody sets, a registered player (2) gives 5, an ordinary barrier
    // character (1) gives 6 and a scene object (4) gives 7.
    return pass == 2 ? 5 : pass == 1 ? 6 : 7;
}

int32_t SNpc::GetCollideMask() const
{
    INpcMapLink* link = SGetNpcMapLink();
    // Only bits set in both masks remain: 0x7 on a map with 0x5 gives 0x5. Off a valid map the
    // character's own mask counts alone.
    return link && SIsValidNpcMap(m_MapIndex) ? m_CollideMask & link->GetCollideMask(m_MapIndex) : m_CollideMask;
}

// Refreshes the whole collision record from the character's state, then registers it if the
// barrier mode and the broadcast bit allow. The record is refilled even when registration is
// refused or has already happened. The map is given the address of m_Collide, and UnregisterBody
// passes the same address back.
void SNpc::RegisterBody()
{
    INpcMapLink* link = CollisionMap(m_MapIndex);
    if (!link)
        return;
    const int32_t barrier = GetBarrierMode();
    SNpcCollideRecord& body = m_Collide;
    body.m_Kind = m_Type != NPC_TYPE_PLAYER && barrier == 2 ? SNpcCollideRecord::KIND_MOTION
                                                            : SNpcCollideRecord::KIND_NORMAL;
    body.m_Dir = m_Dir;
    body.m_Boss = (GetFunctionType() & kFunctionBoss) != 0 ? 1 : 0;
    // The motion set knows no body sizes: a body sized by the motion carries -1.
    body.m_Height = body.m_Kind == SNpcCollideRecord::KIND_MOTION ? -1 : GetH();
    body.m_Radius = GetR();
    switch (m_Type) {
    case NPC_TYPE_PLAYER: body.m_Obstacle = 1; body.m_PassType = 2; break;
    case NPC_TYPE_DIALOGER: body.m_Obstacle = -1; body.m_PassType = 0; break;
    case NPC_TYPE_SCENEOBJ: body.m_Obstacle = 2; body.m_PassType = 4; break;
    default:
        // Without a barrier the body gets the same obstacle and pass values as a dialoger, and the
        // barrier test below keeps it unregistered.
        body.m_Obstacle = barrier != 0 ? 0 : -1;
        body.m_PassType = barrier != 0 ? 1 : 0;
        break;
    }
    body.m_PoolIndex = m_PoolIndex;
    body.m_Pos = m_Pos;
    if (barrier != 0 && (static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & kPlaceBroadcastBarrier) &&
        !m_BodyRegistered && link->RegisterBody(m_MapIndex, &body))
        m_BodyRegistered = 1;
}

// Works on the map m_MapIndex names at the time of the call, so it has to run before the index
// changes to another map.
void SNpc::UnregisterBody()
{
    INpcMapLink* link = CollisionMap(m_MapIndex);
    if (!link || !m_BodyRegistered)
        return;
    link->UnregisterBody(m_MapIndex, &m_Collide);
    m_BodyRegistered = 0;
}

void SNpc::SetBarrier(bool on)
{
    // The bit must change first because RegisterBody reads it. Unregistering next clears
    // m_BodyRegistered, without which RegisterBody would not register again. With on false the
    // body ends up unregistered.
    SetBroadcastFlag(kPlaceBroadcastBarrier, on);
    UnregisterBody();
    RegisterBody();
}

void SNpc::UpdateBodySize()
{
    // Players do not pass this test, since GetBarrierMode never answers 2 for them.
    if (GetBarrierMode() != 2 || !(static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & kPlaceBroadcastBarrier) ||
        m_Collide.m_Kind != SNpcCollideRecord::KIND_MOTION)
        return;
    m_Collide.m_Height = -1;
    m_PosChanged = 0;
}

void SNpc::ClientResetColFilterToNut()
{
    // Gives any character the obstacle and pass values of a player, asking neither the barrier
    // mode nor the broadcast bit. The old registration goes first, before the record changes. The
    // boss mark and pool index stay as they were, and a later RegisterBody puts the type's own
    // values back.
    UnregisterBody();
    m_Collide.m_Kind = SNpcCollideRecord::KIND_NORMAL;
    m_Collide.m_PassValue = -1;
    m_Collide.m_Obstacle = 1;
    m_Collide.m_PassType = 2;
    m_Collide.m_Height = GetH();
    m_Collide.m_Radius = GetR();
    m_Collide.m_Dir = m_Dir;
    m_Collide.m_Pos = m_Pos;
    INpcMapLink* link = CollisionMap(m_MapIndex);
    if (link && !m_BodyRegistered && link->RegisterBody(m_MapIndex, &m_Collide))
        m_BodyRegistered = 1;
}

void SNpc::Jump(int32_t direction, int32_t face, int32_t move, int32_t kind, int32_t a, int32_t /*b*/)
{
    if (m_Action.CanChgDir())
        Turn(face, 1, 1, 1, 0);
    SLogicVectorBase v{0, 0, 0};
    // A cast that has not triggered yet keeps the mover's current offset; otherwise the offset is
    // worked out from the direction. Without a move, or before the math tables are ready, it stays
    // zero.
    if (!IsCasting() || m_Action.IsCastTriggered()) {
        if (move && g_pMathUtility && g_pMathUtility->IsReady()) {
            const int64_t speed = CalcMoveSpeed(direction, 0, 0);
            // Sine and cosine are fixed-point with 65536 for 1.0: speed 20 and a cosine of 32768
            // give 10. The 64-bit speed keeps the product from overflowing before the shift.
            v.x = static_cast<int32_t>(speed * g_pMathUtility->AngleCos(direction) >> 16);
            v.y = static_cast<int32_t>(speed * g_pMathUtility->AngleSin(direction) >> 16);
        }
    } else {
        m_Action.GetMover().GetMoveOffset(v);
    }
    m_Action.Jump(v.x, v.y, v.z, kind, a);
}

void SNpc::Dodge(int32_t face, int32_t direction, int32_t mode)
{
    // Face comes before direction here, the reverse of Jump, and the turn does not depend on
    // CanChgDir.
    Turn(face, 1, 1, 1, 0);
    m_Action.Dodge(direction, mode);
}

int32_t SNpc::TransTo(const SLogicVectorBase& pos, int32_t movieId, int32_t hideControl)
{
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase spot{};
    // Without a free spot the character stays where it is, and the player link is not told, so its
    // automatic actions go on.
    if (!link || !SIsValidNpcMap(m_MapIndex) || !link->FindFreeSpot(m_MapIndex, m_PoolIndex, pos, spot))
        return 0;
    bool moviePlays = false;
    if (this == SGetLocalPlayerNpc())
        moviePlays = SGetNpcPlayerLink().OnTransfer(movieId, hideControl);
    ChgPos(spot, moviePlays ? 0 : 1, 1);
    if (!moviePlays)
        m_Action.SetGroundCheckNeeded();
    return 1;
}

int32_t SNpc::TransToRevPos(int32_t index, int32_t movieId, int32_t hideControl)
{
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase pos{};
    if (!link || !link->GetRevivePos(m_MapIndex, index, pos))
        return 0;
    // Goes through the free-spot search and the player link, while MoveToRevivePos hands the
    // revive position straight to ChgPos.
    return TransTo(pos, movieId, hideControl);
}

int32_t SNpc::MoveToRevivePos(int32_t index, int32_t moveKind, int32_t notify)
{
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase pos{};
    if (!link || !link->GetRevivePos(m_MapIndex, index, pos))
        return 0;
    return ChgPos(pos, moveKind, notify);
}

void SNpc::TurnToRevPos(int32_t index)
{
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase pos{};
    if (link && link->GetRevivePos(m_MapIndex, index, pos))
        TurnToPos(pos, 1, 0);
}

void SNpc::ClientRunTo(int32_t x, int32_t y, int32_t z, int32_t walk, int32_t speedPercent, int32_t /*keepQueue*/)
{
    // Already on the exact point: the speed attributes stay untouched too.
    if (x == m_Pos.x && y == m_Pos.y && z == m_Pos.z)
        return;
    // Both speeds return to 100 first, so a percentage left by an earlier run in the other gait
    // does not linger. A walk at 80 then leaves walk 80 and run 100; a percentage of 0 or less
    // counts as 100.
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT, 100);
    SetCompoundAttr(NPC_CA_WALKSPEED, COMPOUND_CURRENT, 100);
    SetCompoundAttr(walk ? NPC_CA_WALKSPEED : NPC_CA_RUNSPEED, COMPOUND_CURRENT,
                    speedPercent > 0 ? speedPercent : 100);
    m_Action.StopRunSoon();
    // The command carries only x and y; z matters just for the test at the top.
    m_Action.DoCmd(NPCDO_RUN, x, y, walk ? 1 : 0, 0);
}

void SNpc::OnEnterMap()
{
    INpcMapLink* link = SGetNpcMapLink();
    if (m_PlayerIndex < 0 || !link || !SIsValidNpcMap(m_MapIndex))
        return;
    // Flag 0x20 leaves the fight state as it is. Without it, 0x40 wins over 0x80 when a map has
    // both.
    if (!link->TestMapFlag(m_MapIndex, 0x20)) {
        if (link->TestMapFlag(m_MapIndex, 0x40))
            SetFightState(true);
        else if (link->TestMapFlag(m_MapIndex, 0x80))
            SetFightState(false);
    }
    if (m_MapIndex == link->GetClientMapIndex())
        SGetNpcPlayerLink().OnChgMapReady(m_PlayerId);
}

int32_t SNpc::GetR() const { return BodySize(*this, NPCFIG_R); }

int32_t SNpc::GetH() const { return BodySize(*this, NPCFIG_H); }

void SNpc::ReleaseDrops()
{
    // The releaser may reach scripts that queue more: take the list first.
    std::vector<uint32_t> drops;
    drops.swap(m_PendingDrops);
    // Drops start at half the body height: z 100 with height 60 gives 130. Without a figure row
    // the height is 0 and they start at the feet.
    const SLogicVectorBase start{m_Pos.x, m_Pos.y, m_Pos.z + GetH() / 2};
    // The drops are the ground-object module's: it lets them fly through the world's table.
    const SLogicWorldLinks* links = SGetLogicLinks();
    if (links && links->pfnNpcDropReleaser)
        for (uint32_t id : drops)
            links->pfnNpcDropReleaser(id, start);
}
