// The player's league part.
#include "client/logic/social_player/player_league.h"

#include <string>

#include "base/ef_stat.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/npc/npc.h"
#include "client/logic/social_player/league_obj.h"
#include "script/script_call.h"

namespace {

// Keeps the local player's league membership, position and rights, and shows them as a title on
// the character. Server events enter through OnEvent, which updates the state, usually posts a
// system message and then calls a script function. The league object, the character and the chat
// channel are reached through hooks that may be null, so each one is tested before its call. Init
// has to come first, because it binds the owner index and league object that the title code uses.
const SPlayerLeagueHooks& LeagueHooks() { return SGetLogicHooks(&SLogicWorldLinks::pLeagueHooks); }

void LeagueEnv(const char* function)
{
    SCallScriptNamesTimed(1, SGetClientScriptEnv(), SScriptFuncPath("OnLeagueEnv", function), false, nullptr, 0);
}

// System message n: its string id, n, 11, 1.
void LeagueSysMsg(uint32_t n)
{
    const SStringRes* res = SGetStringRes();
    SSysMessageId(res ? res->MsgStringId(n) : 0, static_cast<int32_t>(n), 11, 1);
}

}  // namespace

void SPlayerLeague::Init(int32_t owner)
{
    m_Owner = owner;
    m_LeagueObj = LeagueHooks().LeagueObj ? LeagueHooks().LeagueObj() : nullptr;
    m_Position = -1;
    ResetValues();
    m_InLeague = 0;
    m_SecondFlag = 0;
    m_ThirdFlag = 0;
    // The powers are copied, so a later change in the league object reaches this part only through
    // SetPosPower.
    for (int32_t p = 0; p < POSITION_NUM; ++p)
        m_PosPowers[p] = m_LeagueObj ? m_LeagueObj->Positions[p].Power : 0;
}

void SPlayerLeague::Reset()
{
    m_LeagueObj = nullptr;
    m_Owner = -1;
}

void SPlayerLeague::ResetValues()
{
    m_Further[0] = 0;
    m_Further[1] = 0;
    m_LastValue = -1;
}

// Position -1 yields 0, which is how GetMyPower reports no rights outside a league.
int32_t SPlayerLeague::GetPosPower(int32_t pos) const
{
    return pos >= 0 && pos < POSITION_NUM ? m_PosPowers[pos] : 0;
}

void SPlayerLeague::EnterLeague(uint32_t flag)
{
    m_InLeague = flag;
    // A zero flag only records the state; leaving the channel and clearing the title is
    // LeaveLeague's work.
    if (!flag)
        return;
    m_SecondFlag = 0;
    m_ThirdFlag = 0;
    if (LeagueHooks().AddChannel)
        LeagueHooks().AddChannel(LEAGUE_CHANNEL);
    RefreshTitle(true);
}

void SPlayerLeague::LeaveLeague()
{
    m_InLeague = 0;
    m_ThirdFlag = 0;
    // The state is cleared before the script call below, so a script that asks for the position
    // already sees -1.
    m_Position = -1;
    ResetValues();
    if (LeagueHooks().RmvChannel)
        LeagueHooks().RmvChannel(LEAGUE_CHANNEL);
    if (m_LeagueObj)
        LeagueEnv("OnPlyLgInfoChg");
    RefreshTitle(false);
}

// Only positions 4 and 0 react, each leaving its own flag behind as membership ends; with another
// position nothing changes.
void SPlayerLeague::OnStateDropped()
{
    if (m_Position == 4) {
        m_ThirdFlag = 1;
        m_InLeague = 0;
    } else if (m_Position == 0) {
        m_SecondFlag = 1;
        m_InLeague = 0;
        m_ThirdFlag = 0;
    }
}

void SPlayerLeague::SetPosPower(int32_t pos, int32_t power)
{
    if (pos >= 0 && pos < POSITION_NUM)
        m_PosPowers[pos] = power;
}

void SPlayerLeague::RefreshTitle(bool show)
{
    SNpc* npc = LeagueHooks().OwnerNpc ? LeagueHooks().OwnerNpc(m_Owner) : nullptr;
    if (!npc)
        return;
    std::string text;
    if (show) {
        // Outside a league a show request returns without touching the present text. Hiding skips
        // this block and sets an empty text.
        if (!m_InLeague || !m_LeagueObj)
            return;
        // Data texts are formats: filled by type, never handed to printf.
        if (m_Position == 0)
            text = SFormatText(SIdToString(TITLE_LEADER_STRING), m_LeagueObj->LeagueName, m_LeagueObj->Positions[0].Name);
        else
            text = SFormatText(SIdToString(TITLE_STRING), m_LeagueObj->LeagueName);
    }
    npc->SetDesc(text.c_str(), true);
}

void SPlayerLeague::OnEvent(uint32_t kind, int32_t value)
{
    switch (kind) {
    case 0:
    case 1: LeaveLeague(); break;
    // Only the position is stored; the title keeps its text until the next RefreshTitle.
    case 2: m_Position = value; break;
    case 3:
        LeagueSysMsg(0);
        LeagueEnv("OnRespondSuc");
        break;
    case 4:
        // Leaving comes first, so the script function below runs with the membership already gone.
        LeaveLeague();
        LeagueSysMsg(0);
        LeagueEnv("OnCancelRespondSuc");
        break;
    case 5:
        LeagueSysMsg(18);
        LeagueEnv("OnApplyCrtLgSuc");
        break;
    case 6:
        LeagueSysMsg(28);
        LeagueEnv("OnApplyInLgSuc");
        break;
    case 7:
    case 12:
        LeaveLeague();
        LeagueEnv("OnQuitLgSuc");
        break;
    case 8:
        if (m_LeagueObj)
            LeagueEnv("OnRefBulletin");
        break;
    case 9:
        if (m_LeagueObj)
            LeagueEnv("OnRefDeclaration");
        break;
    case 10: LeagueEnv("OnModPosNameSuc"); break;
    case 11: LeagueEnv("OnCanUseLeagueFunc"); break;
    case 13:
    case 15:
        LeagueSysMsg(0);
        LeagueEnv("OnSetWarLimitSuc");
        break;
    default: break;
    }
}
