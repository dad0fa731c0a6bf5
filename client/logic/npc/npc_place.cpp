// Placing a character beyond the plain moves: jumps and dodges, teleports, revive points, the
// client's own runs and the arrival on a map.
#include <cstdint>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"

void SNpc::Jump(int32_t direction, int32_t face, int32_t move, int32_t kind, int32_t a, int32_t /*b*/)
{
    if (m_Action.CanChgDir())
        Turn(face, 1, 1, 1, 0);
    SLogicVectorBase v{0, 0, 0};
    if (!IsCasting() || m_Action.IsCastTriggered()) {
        if (move && g_pMathUtility && g_pMathUtility->IsReady()) {
            const int64_t speed = CalcMoveSpeed(direction, 0, 0);
            v.x = static_cast<int32_t>(speed * g_pMathUtility->AngleCos(direction) >> 16);
            v.y = static_cast<int32_t>(speed * g_pMathUtility->AngleSin(direction) >> 16);
        }
    } else {
        m_Action.GetMover().GetMoveOffset(v);
    }
    m_Action.Jump(v.x, v.y, v.z, a * 256 + (kind & 0xFF));
}

void SNpc::Dodge(int32_t face, int32_t direction, int32_t mode)
{
    Turn(face, 1, 1, 1, 0);
    m_Action.Dodge(direction, mode);
}

int32_t SNpc::TransTo(const SLogicVectorBase& pos, int32_t movieId, int32_t hideControl)
{
    INpcMapLink* link = SGetNpcMapLink();
    SLogicVectorBase spot{};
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
    if (x == m_Pos.x && y == m_Pos.y && z == m_Pos.z)
        return;
    SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT, 100);
    SetCompoundAttr(NPC_CA_WALKSPEED, COMPOUND_CURRENT, 100);
    SetCompoundAttr(walk ? NPC_CA_WALKSPEED : NPC_CA_RUNSPEED, COMPOUND_CURRENT,
                    speedPercent > 0 ? speedPercent : 100);
    m_Action.StopRunSoon();
    m_Action.DoCmd(NPCDO_RUN, x, y, walk ? 1 : 0, 0);
}

void SNpc::OnEnterMap()
{
    INpcMapLink* link = SGetNpcMapLink();
    if (m_PlayerIndex < 0 || !link || !SIsValidNpcMap(m_MapIndex))
        return;
    if (!link->TestMapFlag(m_MapIndex, 0x20)) {
        if (link->TestMapFlag(m_MapIndex, 0x40))
            SetFightState(true);
        else if (link->TestMapFlag(m_MapIndex, 0x80))
            SetFightState(false);
    }
    if (m_MapIndex == link->GetClientMapIndex())
        SGetNpcPlayerLink().OnChgMapReady(m_PlayerId);
}
