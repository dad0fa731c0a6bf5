/*
 * Steps through the stages of one row of the movie-dialogue table. StartMovieDialog resets the
 * state, and GotoNextMovieDialog then plays the stage under m_Stage, either a movie or a spoken
 * line, and moves the counter past it. A stage with neither ends the dialogue through
 * StopMovieDialog, which notifies, unloads the movie and runs the end script and end call. An
 * m_DialogId of 0 means that no dialogue runs, and most entry points return early on it.
 */
#include "client/logic/movie/movie_dialog_mgr.h"

#include <sstream>

#include "client/core/c2s_rpc.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_cfg.h"
#include "script/script_call.h"

using namespace movieimpl;

namespace {

// The reserved model slot of the dialogue screen.
constexpr int32_t kDlgModelSlot = 10;

}  // namespace

bool SMovieDialogMgr::Init()
{
    // A world without scripts (tools, tests) runs without the script object.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SMovieDialogMgr"}) || !env->SetByPath("MovieDialogMgr")))
        return false;
    m_DialogId = 0;
    m_Stage = 0;
    return true;
}

uint32_t SMovieDialogMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SMovieDialogMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

int32_t SMovieDialogMgr::StageInt(int32_t stage, int32_t field) const
{
    SMovieDialogCfg* cfg = SGetMovieDialogTable();
    if (!cfg || m_DialogId < 1 || stage < 0)
        return -1;
    // Dialogue 7, stage 2, action field 3 reads row 6, column 5 + 4 * 2 + 3 = 16.
    return cfg->GetInt(m_DialogId - 1, MOVIEDLG_STAGE + 4 * stage + field);
}

const char* SMovieDialogMgr::StageStr(int32_t stage, int32_t field) const
{
    SMovieDialogCfg* cfg = SGetMovieDialogTable();
    if (!cfg || m_DialogId < 1 || stage < 0)
        return "";
    return cfg->GetStr(m_DialogId - 1, MOVIEDLG_STAGE + 4 * stage + field);
}

const char* SMovieDialogMgr::RowEndScript() const
{
    SMovieDialogCfg* cfg = SGetMovieDialogTable();
    return cfg && m_DialogId >= 1 ? cfg->GetStr(m_DialogId - 1, MOVIEDLG_ENDSCRIPT) : "";
}

void SMovieDialogMgr::StartMovieDialog(int32_t id)
{
    if (id == 0)
        return;
    m_DialogId = id;
    m_Stage = 0;
    // An appended script or call belongs to one dialogue, so it has to be added after the start.
    // m_EndCallValue can stay, since it is read only along with a path.
    m_EndScript.clear();
    m_EndCallPath.clear();
    GotoNextMovieDialog();
}

void SMovieDialogMgr::GotoNextMovieDialog()
{
    int32_t prof = -1;
    uint32_t intro = 0;
    bool onMap = false;
    const SMovieUpperHooks& hooks = SGetMovieUpperHooks();
    // Without the hook, the player's facts or a map, the stage counter is left alone, so a later
    // call tries the same stage again.
    if (!hooks.LocalPlayerFacts || !hooks.LocalPlayerFacts(prof, intro, onMap) || !onMap || m_DialogId < 1)
        return;
    const int32_t stage = m_Stage;
    const int32_t movieId = StageInt(stage, MOVIEDLG_STAGE_MOVIE);
    if (movieId >= 1) {
        // Counted before the load: the movie's end compares its id with this stage's.
        ++m_Stage;
        if (SMovieSceneMgr* mgr = SceneMgr())
            mgr->DirectPlay(movieId);
        return;
    }
    const std::string subtitle = StageStr(stage, MOVIEDLG_STAGE_SUBTITLE);
    // Neither movie nor subtitle marks the end of the row. With stages 0 to 2 filled, the fourth
    // call finds stage 3 empty and stops the dialogue.
    if (subtitle.empty()) {
        StopMovieDialog();
        return;
    }
    const int32_t npcTemplate = StageInt(stage, MOVIEDLG_STAGE_NPC);
    // The character's action is played by the character subsystem's special action when it
    // offers one; the line is shown either way.
    ++m_Stage;
    // The event carries the speaker and the text itself, because the GetCur readers already answer
    // for the following stage by now.
    RaisePlayerEvent("OnShowNpcDlg", npcTemplate, subtitle.c_str());
}

void SMovieDialogMgr::PlayNextMovieDialog()
{
    if (m_DialogId < 1)
        return;
    SMovieSceneMgr* mgr = SceneMgr();
    if (mgr && mgr->IsProcess())
        mgr->Unload();
    else
        GotoNextMovieDialog();
}

void SMovieDialogMgr::StopMovieDialog()
{
    if (m_DialogId == 0)
        return;
    // The id is kept for the end script's row and cleared before anything is notified or unloaded.
    // Should one of those calls lead back into this class, StopMovieDialog, GotoNextMovieDialog
    // and PlayNextMovieDialog find no dialogue and return.
    const int32_t old = m_DialogId;
    m_DialogId = 0;
    m_Stage = 0;
    NtyStopNpcDialog();
    if (SMovieSceneMgr* mgr = SceneMgr())
        mgr->Unload();
    // An appended script already begins with the row's own script, so the row is read only when
    // nothing is stored. RowEndScript would not do here, as m_DialogId is 0 by now.
    if (m_EndScript.empty()) {
        SMovieDialogCfg* cfg = SGetMovieDialogTable();
        m_EndScript = cfg && old >= 1 ? cfg->GetStr(old - 1, MOVIEDLG_ENDSCRIPT) : "";
    }
    // Copies: the script may start another dialogue, which empties the end script and call.
    const std::string text = m_EndScript;
    const std::string path = m_EndCallPath;
    const int32_t value = m_EndCallValue;
    // Cleared before the script runs, so that a call set by a dialogue which the script starts is
    // not wiped afterwards. m_EndScript stays readable until the next start.
    m_EndCallPath.clear();
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    // The script runs before the call, so the called function sees its effects.
    if (!text.empty())
        env->DoString(text.c_str());
    if (!path.empty()) {
        SScriptCallHelper call(env, path.c_str(), 0);
        call.CallWith(nullptr, 0, value);
    }
}

void SMovieDialogMgr::AddAppendEndScript(const char* text)
{
    if (m_DialogId < 1)
        return;
    // Built from the row each time, so a later append replaces an earlier one. A row script "A()"
    // with the text "B()" gives "A();B()"; appending "C()" after that gives "A();C()". An end call
    // set before is dropped as well.
    m_EndScript = RowEndScript();
    m_EndCallPath.clear();
    if (!m_EndScript.empty())
        m_EndScript += ";";
    m_EndScript += text ? text : "";
}

void SMovieDialogMgr::AddAppendEndCall(const char* path, int32_t value)
{
    if (m_DialogId < 1 || !path)
        return;
    // Drops a text appended earlier: the last of the two append methods decides what follows the
    // row's script.
    m_EndScript = RowEndScript();
    m_EndCallPath = path;
    m_EndCallValue = value;
}

void SMovieDialogMgr::NtyStopNpcDialog()
{
    RaisePlayerEvent("OnNpcDlgStop");
    SC2SRPCCallerDef call("NtyStopMvDlg");
    call.DoCall(true, 10000, true);
}

int32_t SMovieDialogMgr::GetPreMovieDialogMovieId() const
{
    if (m_Stage <= 0)
        return 0;
    // The counter already points past the started stage, hence the - 1.
    const int32_t m = StageInt(m_Stage - 1, MOVIEDLG_STAGE_MOVIE);
    SMovieCfg* cfg = SGetMovieTable();
    const int32_t e = cfg ? cfg->GetEndMovieId(m) : 0;
    // The end movie takes precedence over the stage's movie, and the profession variant is looked
    // up in the row of the winner. Movie 12 with end movie 15 gives 15, or 40 if row 15 names 40
    // for this profession. A spoken line has no movie and gives 0.
    const int32_t candidate = e != 0 ? e : m;
    const int32_t prof = LocalPlayerProf();
    if (prof < 0)
        return 0;
    const int32_t variant = cfg ? cfg->GetProfChg(candidate, prof) : 0;
    return variant > 0 ? variant : candidate;
}

int32_t SMovieDialogMgr::GetCurMovieDialogMovieId() const { return StageInt(m_Stage, MOVIEDLG_STAGE_MOVIE); }

const char* SMovieDialogMgr::GetCurMovieDialogSubTitle() const { return StageStr(m_Stage, MOVIEDLG_STAGE_SUBTITLE); }

int32_t SMovieDialogMgr::GetCurDialogNpcTmpId() const { return StageInt(m_Stage, MOVIEDLG_STAGE_NPC); }

int32_t SMovieDialogMgr::GetCurDialogNpcActionId() const { return StageInt(m_Stage, MOVIEDLG_STAGE_ACTION); }

int32_t SMovieDialogMgr::GetClientDlgModelID()
{
    SNpc* me = SGetLocalPlayerNpc();
    SNpcSet* set = NpcSet();
    if (!me || !set)
        return -1;
    const int32_t p = me->GetProfession();
    // For profession 2 the template is 5 plus the result of SProfToSex.
    const int32_t templateId = 2 * p + 1 + SProfToSex(p);
    // The slot is emptied first, so each call builds the model afresh from the player's present
    // profession and figure parts. If creation leaves the slot empty, the result is -1.
    set->DestroyModelNpcAt(kDlgModelSlot);
    set->CreateModelNpcAt(kDlgModelSlot, templateId);
    SNpc* model = set->GetModelNpc(kDlgModelSlot);
    if (!model)
        return -1;
    for (int32_t i = 0; i < 4; ++i)
        model->ChgFigure(i, me->GetFigurePart(i));
    return model->GetRepresent().GetNodeId();
}
