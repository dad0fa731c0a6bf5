// A character's look and texts: figure parts, the model's figure, names, description, dialogue
// facing and the client-only presentation switches.
#include <algorithm>
#include <cstring>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Copies at most N - 1 bytes and the terminator; true when the text changed.
template <size_t N>
bool StoreText(char (&dst)[N], const char* src)
{
    // The cut text is built aside first, so the comparison sees what would really be stored: a
    // long source whose first N - 1 bytes match the stored text counts as unchanged. The cut is by
    // bytes, not characters.
    char next[N];
    const size_t n = std::min(std::strlen(src), N - 1);
    std::memcpy(next, src, n);
    next[n] = 0;
    if (std::strcmp(next, dst) == 0)
        return false;
    std::memcpy(dst, next, n + 1);
    return true;
}

}  // namespace

void SNpc::SetName(const char* name)
{
    // A null name clears the text. The change bit is raised only when the stored text differs, so
    // repeating a name costs nothing.
    if (StoreText(m_Name, name ? name : ""))
        m_ChangeFlags |= 0x2;
}

void SNpc::SetAppendName(const char* name)
{
    if (!StoreText(m_AppendName, name ? name : ""))
        return;
    m_ChangeFlags |= 0x2;
    // A player's title is shown to others: its unwanted words are masked.
    if (m_Type == NPC_TYPE_PLAYER) {
        // Masking happens in place after the store, so the next call compares its raw text with
        // the masked one; a title that had words masked counts as changed when it is set again.
        if (const STextFilter* filter = SGetTextFilterCfg())
            filter->FilterText(m_AppendName, '*');
    }
}

void SNpc::SetDesc(const char* desc, bool markChanged)
{
    // The order of the conditions matters: the text is stored even when markChanged is false,
    // which only holds back the change bit. Null keeps the old description.
    if (desc && StoreText(m_Desc, desc) && markChanged)
        m_ChangeFlags |= 0x2;
}

void SNpc::SetMasterName(const char* name)
{
    // Unlike the couple name, null leaves the old text in place and no change bit is raised.
    if (name)
        StoreText(m_MasterName, name);
}

void SNpc::SetCoupleName(const char* name)
{
    if (StoreText(m_CoupleName, name ? name : ""))
        m_ChangeFlags |= 0x2;
}

void SNpc::SetSpawnGroupName(const char* name)
{
    if (name)
        StoreText(m_SpawnGroup, name);
}

void SNpc::ChgFigure(int32_t kind, uint32_t part)
{
    // An unchanged part ends here, before the representation, the UI model and the script event
    // are touched.
    if (kind < 0 || kind >= LOOK_PARTS || m_FigureParts[kind] == part)
        return;
    m_FigureParts[kind] = part;
    m_Represent.ChgFigurePart(kind, static_cast<int32_t>(part));
    if (this != SGetLocalPlayerNpc())
        return;
    // The UI's model of the player wears the same part.
    SNpcSet* npcs = SNpcSet::Instance();
    // The part is written straight into the model, because ChgFigure on it would skip the update
    // whenever its own stored part already matched.
    if (SNpc* model = npcs ? npcs->GetModelNpc(0) : nullptr) {
        model->m_FigureParts[kind] = part;
        model->m_Represent.ChgFigurePart(kind, static_cast<int32_t>(part));
    }
    // A change of part kind 2 raises no script event. For the others the script runs last, when
    // both the character and the model already carry the new part.
    if (kind != 2) {
        if (IScriptEnv* env = SGetClientScriptEnv()) {
            SScriptCallHelper call(env, SScriptFuncPath("OnRepresentEvent", "SelfRPChged"), false);
            call.Call();
        }
    }
}

void SNpc::ResetAllFigureParts()
{
    // Going through ChgFigure keeps its checks and side effects: for the local player each part
    // that really changes is mirrored to the UI model and, except kind 2, reported to the script.
    for (int32_t kind = 0; kind < LOOK_PARTS; ++kind)
        ChgFigure(kind, 1);
}

void SNpc::ChgRes(int32_t figure)
{
    // The same figure returns early, so the model is not created again for nothing.
    if (m_Numeric[NPC_NUM_FIGUREID] == figure)
        return;
    m_Numeric[NPC_NUM_FIGUREID] = figure;
    CreateModel(1);
}

void SNpc::FaceTalker(SNpc* other)
{
    // The talk motions come with the special actions; the facing is the character's turn.
    if (other)
        TurnToPos(other->GetPos(), 1, 0);
}

void SNpc::FaceTalkerIfPlayer(SNpc* other)
{
    if (m_Type == NPC_TYPE_PLAYER && other)
        FaceTalker(other);
}

void SNpc::FaceLastTalker()
{
    // The last talker is kept as an index and looked up at each call; a null result is ignored by
    // FaceTalkerIfPlayer.
    if (m_Type == NPC_TYPE_PLAYER)
        FaceTalkerIfPlayer(SGetLiveNpc(SGetNpcPlayerLink().GetLastDlgerIndex()));
}

void SNpc::TalkAround(const char* text)
{
    // The hook is optional: with none installed, nothing is shown. A null text is passed on as an
    // empty one.
    if (const auto show = SGetNpcUpperHooks().ShowSpeech)
        show(this, text ? text : "", 0);
}

void SNpc::TalkAroundID(uint32_t stringId, int32_t extra)
{
    const SStringRes* res = SGetStringRes();
    // Without a string table, or when the id gives no text, the hook is still called, with an
    // empty text.
    const char* text = res ? res->IdToText(stringId) : nullptr;
    if (const auto show = SGetNpcUpperHooks().ShowSpeech)
        show(this, text ? text : "", extra);
}

void SNpc::HideTalk()
{
    if (const auto hide = SGetNpcUpperHooks().HideSpeech)
        hide(this);
}

void SNpc::SetVisible(bool visible) { m_Represent.SetVisible(0, visible ? 1 : 0, 1); }

void SNpc::SetMovieControlled(bool on)
{
    m_MovieControlled = on ? 1 : 0;
    // The deferred command is dropped on both switches, so none held from before carries over into
    // or out of movie control.
    m_Action.ClearDeferredCmd();
    // Only entering movie control touches the fade; leaving it does not switch the fade back on
    // here.
    if (on)
        m_Represent.EnableFade(0);
}

// The float divisor keeps the fraction: 500 per mille gives 0.5, where integer division would give
// 0.
void SNpc::ResetSoundScale(int32_t perMille) { m_Represent.GetMesh().SetSoundVolume(perMille / 1000.0f); }

void SNpc::ResetSoundType(int32_t type) { m_Represent.GetMesh().EnableSoundRollOff(type); }

// This one counts in percent, not per mille: 50 gives 0.5.
void SNpc::ResetAlpha(int32_t percent) { m_Represent.ResetAlpha(1, percent / 100.0f); }

void SNpc::ClientChgScale(int32_t perMille) { m_Represent.SetScale(perMille / 1000.0f); }

void SNpc::ClientChgFace(const char* name, int32_t loop)
{
    if (name)
        m_Represent.PlayFace(name, loop);
}

void SNpc::ClientSleepTrigger(const char* name, const char* action)
{
    // This can only switch a trigger off, for the action the caller names; EnableActTrigger goes
    // both ways.
    if (name)
        m_Represent.GetMesh().EnableTrigger(name, action, false);
}

void SNpc::EnableActTrigger(const char* name, bool on)
{
    // The action name is fetched at the time of the call, so switching a trigger on and later off
    // may address different actions if the mesh's action 0 changed in between.
    if (name)
        m_Represent.GetMesh().EnableTrigger(name, m_Represent.GetMesh().GetActionName(0), on);
}
