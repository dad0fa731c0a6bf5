/*
 * Drives a cut-scene from load to teardown. Load ends the running movie, runs the new one's Lua
 * scripts, which fill the role map through the Create and ChgRoleKeyFrame calls, and applies frame
 * 0; Play then lets the 20 Hz tick move the timeline. A tick does one thing: swap to a queued
 * movie, perform a requested jump, end or loop, or advance the roles by a frame. Keyframes may run
 * scripts that call back in here and destroy roles or end the movie, so walks look roles up by
 * name, test m_Loaded again and put off deletions. FinishMovie gives back what the load took.
 */
#include "client/logic/movie/movie_scene_mgr.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/logic_links.h"
#include "client/core/represent_unit.h"
#include "script/script_call.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/movie/movie_camera_role.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_effect_role.h"
#include "client/logic/movie/movie_entity_role.h"
#include "client/logic/movie/movie_image_role.h"
#include "client/logic/movie/movie_script_role.h"
#include "client/logic/movie/movie_simple_roles.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "engine/graphic/iaudio_system.h"

namespace {

// The first two names are the roles that seeks and advances visit ahead of the rest; the third is
// the camera that CreateCameraRole makes only in editor mode.
const char* const kGlobalScript = "GlobalScript";
const char* const kDirector = "Director";
const char* const kEditCamera = "EditCamera";

}  // namespace

const SMovieUpperHooks& SGetMovieUpperHooks() { return SGetLogicHooks(&SLogicWorldLinks::pMovieHooks); }

namespace movieimpl {

SMapSet* MapSet()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMapSet : nullptr;
}

SNpcSet* NpcSet()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pNpcSet : nullptr;
}

SClientPlayerCtrMgr* PlayerCtr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientPlayerCtrMgr : nullptr;
}

SMovieSceneMgr* SceneMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMovieSceneMgr : nullptr;
}

SMovieDialogMgr* DialogMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMovieDialogMgr : nullptr;
}

void ReadPlacement(const SRepresentUnit& unit, int32_t out[6])
{
    unit.GetPos(out[0], out[1], out[2]);
    // The unit hands out its turn facing first, while a keyframe keeps the facing third, so the
    // targets are passed in reverse.
    unit.GetRotation(out[5], out[4], out[3]);
}

int32_t KeepMovedPlacement(const int32_t before[6], const int32_t after[6], SLogicMovieKeyFrameData& kf)
{
    int32_t changed = 0;
    for (int i = 0; i < 6; ++i) {
        // The test is against the earlier reading, not the keyframe, so a value that nobody moved
        // stays as the keyframe has it. With before {100, 200, 0, 0, 0, 64} and after {100, 250,
        // 0, 0, 0, 64} only m_Pos[1] is written, as 250; indexes 3 to 5 go to m_Rot[0] to
        // m_Rot[2].
        if (after[i] == before[i])
            continue;
        (i < 3 ? kf.m_Pos[i] : kf.m_Rot[i - 3]) = after[i];
        changed = 1;
    }
    return changed;
}

SPlayerMovie* LocalPlayerMovie() { return SGetMovieUpperHooks().LocalPlayerMovie ? SGetMovieUpperHooks().LocalPlayerMovie() : nullptr; }

int32_t LocalPlayerProf()
{
    int32_t prof = -1;
    uint32_t intro = 0;
    bool onMap = false;
    // The hook fills all three values by reference; the last two are needed only for the call.
    // When it is absent or fails the answer is -1, whatever it may have written to prof.
    if (!SGetMovieUpperHooks().LocalPlayerFacts || !SGetMovieUpperHooks().LocalPlayerFacts(prof, intro, onMap))
        return -1;
    return prof;
}

}  // namespace movieimpl

using namespace movieimpl;

// Frees role objects only. The environment swap is undone by Unload, which Unit and OnExit call.
// No role is deleted twice, as DeleteRole takes a role out of the map before it parks it in
// m_DeadRoles.
SMovieSceneMgr::~SMovieSceneMgr()
{
    for (auto& r : m_Roles)
        delete r.second;
    for (SMovieRole* r : m_DeadRoles)
        delete r;
}

bool SMovieSceneMgr::Init()
{
    // A world without a core (tools, tests) has no scheduler to register with.
    if (!SRegTimeTrigger(STTL_20FPS, &SMovieSceneMgr::TimeTrigger20FPSInvoker, this, &SMovieSceneMgr::IsTickIdle) && SGetClientCore())
        return false;
    m_PendingFrame = -1;
    m_PendingDoOnly = 0;
    m_JumpAction.clear();
    m_EndAction.clear();
    // Movie scripts reach this object through the global MovieMgr, so with a script environment
    // present a failure to set it fails the whole Init.
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        if (!env->PushObject(SSCRIPTOBJARG{this, "SMovieSceneMgr"}) || !env->SetByPath("MovieMgr"))
            return false;
    }
    if (IGraphic* g = SGetClientGraphic())
        g->SetImageUnitBaseCoordinate(1600, 900);
    return true;
}

void SMovieSceneMgr::Unit() { Unload(); }

void SMovieSceneMgr::OnExit() { Unload(); }

// Counts the manager object alone, without the roles and keyframes it holds on the heap.
uint32_t SMovieSceneMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SMovieSceneMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

void SMovieSceneMgr::TimeTrigger20FPSInvoker(void* self) { static_cast<SMovieSceneMgr*>(self)->TimeTrigger20FPS(); }

// Without a movie table the result is 0, so callers see every flag as unset and need no check of
// their own.
int32_t SMovieSceneMgr::TableFlags(int32_t movieId) const
{
    SMovieCfg* cfg = SGetMovieTable();
    return cfg ? cfg->GetFlags(movieId) : 0;
}

void SMovieSceneMgr::RunScript(const char* text)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env || !text || !*text)
        return;
    // A copy: the script may replace the text it runs from.
    const std::string copy(text);
    env->DoString(copy.c_str());
}

// --- loading and playing ---

bool SMovieSceneMgr::LoadExt(int32_t movieId, int32_t sceneMovie, int32_t x, int32_t y, int32_t z,
                             const SLogicVectorBase& anchorRot, int32_t edge002, int32_t edge004, int32_t unused1,
                             int32_t keepCamera, int32_t combatView008, int32_t reuseScene, int32_t choice020, int32_t fade,
                             int32_t noNpcRoles080, int32_t showPlayer, int32_t playerControl)
{
    return Load(movieId, sceneMovie, SLogicVectorBase{x, y, z}, anchorRot, edge002, edge004, unused1, keepCamera,
                combatView008, reuseScene, choice020, fade, noNpcRoles080, showPlayer, playerControl);
}

// Prepares a movie and shows its first frame, but leaves the timeline stopped until Play. An id
// refused at either check returns before Unload, so a movie already running stays loaded. The
// result says whether a scene is still loaded at the end, which is false too when a script run by
// the first seek ended the movie.
bool SMovieSceneMgr::Load(int32_t movieId, int32_t sceneMovie, const SLogicVectorBase& anchorPosIn,
                          const SLogicVectorBase& anchorRotIn, int32_t edge002, int32_t edge004, int32_t /*unused1*/,
                          int32_t keepCamera, int32_t combatView008, int32_t reuseScene, int32_t choice020,
                          int32_t fade, int32_t noNpcRoles080, int32_t showPlayer, int32_t playerControl)
{
    SEFStatTimer timer(kMovieCounter);
    // Ids below 1 name no movie (and would not form a script function name).
    if (movieId <= 0)
        return false;
    // Copies: the caller may hand in the manager's own anchor, which Unload clears.
    const SLogicVectorBase anchorPos = anchorPosIn;
    const SLogicVectorBase anchorRot = anchorRotIn;
    if (!IsEditorMode()) {
        if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
            // A map change whose scene switch is still pending finishes before the movie takes the
            // view: the switch closes the old map, which resets the view, and puts the new map's
            // camera on the role, which control no longer does once a movie plays.
            if (m_MovieId == 0 && ctr->HasDlySwitchScene()) {
                ctr->FlushDlySwitchScene();
                ctr->ResetMapCamera(0);
            }
            // The controller hears the id the caller asked for; the variant is picked only below,
            // and FinishMovie later reports the id that really played.
            ctr->OnMovieLoad(movieId, playerControl);
        }
    }

    // The variant of the viewer's profession.
    int32_t prof = -1;
    SNpc* me = SGetLocalPlayerNpc();
    if (me)
        prof = me->GetProfession();
    // Without a local character, or with one that has no profession yet, the index selected at
    // login takes its place.
    if (!me || prof == -1) {
        SClientLogicWorld* w = SGetLogicWorld();
        prof = w && w->m_pClientLoginMgr ? w->m_pClientLoginMgr->GetCurSelIdx() : -1;
    }
    if (SMovieCfg* cfg = SGetMovieTable()) {
        if (prof >= 0 && prof <= 3) {
            // Only professions 0 to 3 have variants, and 0 from the table keeps the id. If movie
            // 120 maps profession 2 to 122, all that follows, from flags to script names, uses
            // 122; a negative entry is refused just below.
            const int32_t variant = cfg->GetProfChg(movieId, prof);
            if (variant != 0)
                movieId = variant;
        }
    }
    if (movieId <= 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Warning: movie variant %d refused", movieId);
        SClientLog(kLogClient, "%s", line);
        return false;
    }

    // Noted before Unload, so that audio checks made while the old movie ends look at the flags of
    // the coming one, and Stop does not pause the sounds between the two. m_ReuseScene still
    // belongs to the old movie here.
    if (m_MovieId != 0 && m_ReuseScene == 0) {
        m_Chaining = 1;
        m_NextMovieId = movieId;
    } else {
        m_Chaining = 0;
        m_NextMovieId = 0;
    }
    const int32_t flags = TableFlags(movieId);
    if (flags & MOVIE_FLAG_SCENE)
        sceneMovie = 1;
    // A fade needs both the caller's wish and the table's flag; either one alone gives none.
    const bool fadeOn = fade != 0 && (flags & MOVIE_FLAG_FADE) != 0;
    PreBegin(0, fadeOn ? 1 : 0);
    Unload();

    // The new movie's state is stored only after Unload, because FinishMovie resets the anchor,
    // the movie id and the camera and scene settings; anything set earlier would be lost.
    m_SceneMovie = sceneMovie != 0 ? 1 : 0;
    m_AnchorPos = anchorPos;
    m_AnchorRot = anchorRot;
    m_PendingFrame = -1;
    m_PendingDoOnly = 0;
    m_PlayFlags = 0;
    m_QueuedMovieId = 0;
    m_MovieId = movieId;
    m_KeepCamera = keepCamera != 0 ? 1 : 0;
    m_ReuseScene = reuseScene != 0 ? 1 : 0;
    SMovieCfg* cfg = SGetMovieTable();
    m_JumpAction = cfg ? cfg->GetStrCol(movieId, MOVIE_CFG_JUMP_ACTION) : "";
    m_EndAction = cfg ? cfg->GetStrCol(movieId, MOVIE_CFG_END_ACTION) : "";
    if (edge002)
        m_PlayFlags |= MOVIE_PLAY_MARK;
    if (edge004)
        m_PlayFlags |= MOVIE_PLAY_EDGE;
    if (combatView008)
        m_PlayFlags |= MOVIE_PLAY_COMBAT_VIEW;
    if (fadeOn)
        m_PlayFlags |= MOVIE_PLAY_FADE;
    if (!(flags & MOVIE_FLAG_NO_STARTARG))
        m_PlayFlags |= MOVIE_PLAY_START2;
    if (noNpcRoles080)
        m_PlayFlags |= MOVIE_PLAY_NO_NPC_ROLES;
    if (choice020)
        m_PlayFlags |= MOVIE_PLAY_CHOICE20;
    if (flags & MOVIE_FLAG_STARTARG)
        m_PlayFlags |= MOVIE_PLAY_MARK;
    // Has to follow the edge004 test above: the table's flag wins over the caller by taking the
    // bit away again.
    if (flags & MOVIE_FLAG_NO_EDGE)
        m_PlayFlags &= ~static_cast<uint32_t>(MOVIE_PLAY_EDGE);
    // The bit holds the reverse of the argument: showPlayer 0 sets it. The tick turns it round
    // again when it passes the setting on to a queued movie.
    if (showPlayer == 0)
        m_PlayFlags |= MOVIE_PLAY_SHOW_PLAYER;

    // PopEnv in FinishMovie is the counterpart, so once this has run, the movie must end through
    // Unload or through the FinishMovie call at the bottom.
    PushEnv();

    if (IScriptEnv* env = SGetClientScriptEnv()) {
        char text[256];
        // For movie 120 this runs 120.lua, then 120pre.lua, and then calls MovieEnv.Load120. The
        // two files come first because they have to define that function.
        std::snprintf(text, sizeof text, "./scripts/movie/%d.lua", movieId);
        env->DoFile(text);
        std::snprintf(text, sizeof text, "./scripts/movie/%dpre.lua", movieId);
        env->DoFile(text);
        // The movie's loader runs once and is dropped; its name carries the id, its call takes no text.
        std::snprintf(text, sizeof text, "Load%d", movieId);
        {
            SScriptCallHelper load(env, SScriptFuncPath("MovieEnv", text), true);
            load.Call();
        }
        // The buffer still holds the loader's name, so nil overwrites the very function just
        // called and the collector step below can begin to reclaim it.
        if (env->PushNil())
            env->SetByNames(SScriptFuncPath("MovieEnv", text).m_Names);
        lua_gc(env->GetLuaState(), LUA_GCSTEP, 1000);
    }

    // A full movie enters the movie scene whether it fades or not, a scene movie only when it
    // fades, and the editor not at all.
    if (!IsEditorMode() && !(m_SceneMovie && !(m_PlayFlags & MOVIE_PLAY_FADE)))
        EnterMovieScene();
    // Puts the roles in their opening state before Play, running the scripts of frame 0. If the
    // loader set no length, Seek rejects frame 0 and nothing happens.
    Seek(0);
    if (IGraphic* g = SGetClientGraphic())
        g->GoOnMoveCamera();
    SResetTimeTrigger(STTL_20FPS, &SMovieSceneMgr::TimeTrigger20FPSInvoker);
    m_Chaining = 0;
    m_NextMovieId = 0;
    // Scripts that built no scene leave nothing for Unload to end: the swap into the movie is
    // given back here, or the world would stay hidden, muted and in movie mode.
    if (!m_Loaded && m_EnvPushed)
        FinishMovie();
    return m_Loaded != 0;
}

// Plays a full movie anchored at the world origin, with fading allowed, the player shown and
// player control passed as 1.
void SMovieSceneMgr::DirectPlay(int32_t movieId)
{
    const SLogicVectorBase zero{0, 0, 0};
    Load(movieId, 0, zero, zero, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1);
    Play(0);
}

// Plays a scene movie anchored at the character's place and facing, without character roles.
// `focus` is also handed over as keepCamera, which is what NotiCombatInterruptable tests later.
// Without a character the anchor is the origin and no combat id is kept.
void SMovieSceneMgr::CombatPlay(int32_t movieId, SNpc* npc, int32_t focus)
{
    const SLogicVectorBase pos = npc ? npc->GetPos() : SLogicVectorBase{0, 0, 0};
    const SLogicVectorBase rot{0, 0, npc ? npc->GetDir() : 0};
    const int32_t npcId = npc ? npc->GetId() : 0;
    Load(movieId, 1, pos, rot, 1, 0, 0, focus, 1, 0, 0, 0, 1, 1, 0);
    Play(0);
    // Set after Load: the Unload inside it clears the combat fields through FinishMovie, so
    // earlier values would not survive. The same holds for the two fields below.
    m_CombatMovie = 1;
    // The load ran scripts: the character is looked up again.
    SNpcSet* set = NpcSet();
    SNpc* live = npcId != 0 && set ? set->FindNpcByID(static_cast<uint32_t>(npcId)) : nullptr;
    if (npcId != 0) {
        m_CombatNpcId = npcId;
        m_CombatInterrupted = 0;
        if (focus && live)
            SGetClientScene().Camera().SetFocus(&live->GetRepresent().GetMesh(), 1500);
    }
}

void SMovieSceneMgr::Play(uint32_t flags)
{
    if (!m_Loaded)
        return;
    if (IGraphic* g = SGetClientGraphic())
        g->GoOnScene();
    if (IAudioSystem* a = SGetClientAudioSystem())
        a->PauseAllSound(false);
    // A quarter second of hold at the end of a full movie.
    if (!IsEditorMode() && !m_SceneMovie)
        m_TotalFrames += 5;
    m_Playing = 1;
    m_LoopCount = 0;
    // The caller's bits join those Load chose rather than replace them. MOVIE_PLAY_LOOP is not one
    // that Load sets.
    m_PlayFlags |= flags;
}

void SMovieSceneMgr::Stop()
{
    // Without this test, stopping a movie that is not playing would still pause the scene and
    // reset the time scale.
    if (!m_Playing)
        return;
    if (!IsSceneMovie()) {
        if (IGraphic* g = SGetClientGraphic())
            g->PauseScene();
        // Sounds go on when another movie follows directly or when the table flag keeps the audio;
        // otherwise they are paused along with the scene.
        if (!m_Chaining && !CurNeedLocalAudio()) {
            if (IAudioSystem* a = SGetClientAudioSystem())
                a->PauseAllSound(true);
        }
    }
    // Outside the test above, so that scene movies get normal speed back as well.
    SChgTimeScale(1.0f, -1);
    m_Playing = 0;
}

// Brings the roles to the state of the given frame at once. Valid frames run from 0 to
// m_TotalFrames - 1; others are ignored, including a negative number turned unsigned, which
// becomes huge.
void SMovieSceneMgr::Seek(uint32_t frame)
{
    if (frame >= m_TotalFrames)
        return;
    // An explicit seek replaces a jump still waiting from Goto.
    m_PendingFrame = -1;
    if (IsEditorMode())
        SFireSceneFadeEvent(false, 0);
    SChgTimeScale(1.0f, -1);
    SeekAll(frame);
    // A script run by the walk may have ended the movie; the frame is stored only when there is
    // still a timeline it belongs to.
    if (m_Loaded)
        m_CurFrame = frame;
}

// Applies just the keyframes lying exactly on the frame, so a role without one keeps its present
// look. It leaves m_CurFrame to the caller, and frame 0 is ignored.
void SMovieSceneMgr::DoOnly(uint32_t frame)
{
    if (frame == 0)
        return;
    DoOnlyAll(frame);
}

// Only records the jump, which the next tick carries out, so a keyframe script can call it without
// moving the roles in the middle of a walk. A frame of -1 means no request. It also sets a
// suspended movie going again.
void SMovieSceneMgr::Goto(int32_t frame, int32_t doOnly)
{
    m_PendingFrame = frame;
    m_PendingDoOnly = doOnly;
    // Only a loaded movie has a timeline to resume.
    if (!IsEditorMode() && m_Loaded)
        m_Playing = 1;
}

// Clears only the playing flag. Unlike Stop, it leaves the engine scene, the sounds and the time
// scale as they are.
void SMovieSceneMgr::Suspend()
{
    if (m_Loaded && !IsEditorMode())
        m_Playing = 0;
}

void SMovieSceneMgr::Resume()
{
    if (m_Loaded && !IsEditorMode())
        m_Playing = 1;
}

void SMovieSceneMgr::ChgTotalFrames(uint32_t frames)
{
    if (frames == 0)
        return;
    m_TotalFrames = frames;
    // Keeps the current frame inside the new length: at frame 90, a cut to 60 frames seeks to 59.
    if (m_CurFrame >= frames)
        Seek(frames - 1);
}

void SMovieSceneMgr::MovieJump()
{
    if (!m_Loaded)
        return;
    // A jump action takes the place of the unload, so whether and how the movie ends is then up to
    // that script.
    if (!m_JumpAction.empty())
        RunScript(m_JumpAction.c_str());
    else
        Unload();
}

void SMovieSceneMgr::PreBegin(int32_t /*ignored*/, int32_t fade)
{
    if (!fade)
        return;
    SFireSceneFadeEvent(true, 10);
    SWaitWithTick(10);
}

void SMovieSceneMgr::PreEnd()
{
    if (IsEditorMode())
        return;
    bool jumped = false;
    // Cutting a scene-flagged movie short with more than 10 frames left first brings it to its
    // final state. With 200 frames, ending at 150 passes (200 > 160) and leads to a seek to 199;
    // ending at 195 does not (200 > 205 is false). A movie that runs out by itself is at its last
    // frame and never gets here.
    if ((TableFlags(m_MovieId) & MOVIE_FLAG_SCENE) && m_TotalFrames > m_CurFrame + 10) {
        m_PlayFlags |= MOVIE_PLAY_FADE;
        jumped = true;
    }
    if ((!m_SceneMovie || jumped) && (m_PlayFlags & MOVIE_PLAY_FADE)) {
        SFireSceneFadeEvent(true, 10);
        SWaitWithTick(10);
    }
    // Comes after the wait, so the jump to the last frame happens once the fade has had its time.
    // Its scripts may end the movie, which is why Unload tests m_Loaded a second time.
    if (jumped && m_TotalFrames > 0)
        Seek(m_TotalFrames - 1);
}

// Fires the fade event with false, the opposite of Faidin and of the fades in PreBegin and PreEnd,
// and returns only after the wait.
void SMovieSceneMgr::Faidout()
{
    SFireSceneFadeEvent(false, 10);
    SWaitWithTick(10);
}

void SMovieSceneMgr::Faidin()
{
    SFireSceneFadeEvent(true, 10);
    SWaitWithTick(10);
}

void SMovieSceneMgr::Unload()
{
    if (!m_Loaded)
        return;
    PreEnd();
    // A keyframe run by the final seek may have ended the movie already.
    if (!m_Loaded)
        return;
    FinishMovie();
}

void SMovieSceneMgr::FinishMovie()
{
    // Both values are read before the teardown below clears them; the dialog and the controller
    // need them at the end.
    const int32_t ended = m_MovieId;
    const bool sceneMovie = IsSceneMovie();
    m_Playing = 0;
    PopEnv();
    DestroyScene();
    m_SceneMovie = 0;
    m_KeepCamera = 0;
    m_CombatNpcId = 0;
    m_CombatMovie = 0;
    m_CombatInterrupted = 0;
    m_AnchorPos = SLogicVector();
    m_AnchorRot = SLogicVector();
    // The movie's fields are all reset before the dialog manager and the controller are told, so a
    // movie started from one of those calls is not wiped by this teardown.
    m_MovieId = 0;
    if (SMovieDialogMgr* d = DialogMgr()) {
        // The dialog moves on only when one is open and the movie it names as its predecessor is
        // the one that just ended.
        if (d->GetCurMovieDialogId() >= 1 && d->GetPreMovieDialogMovieId() == ended)
            d->GotoNextMovieDialog();
    }
    if (SClientPlayerCtrMgr* ctr = PlayerCtr())
        ctr->OnMovieUnloaded(sceneMovie ? 0 : 1, ended);
}

// --- the tick ---

bool SMovieSceneMgr::IsTickIdle(void* self)
{
    // Has to match the early returns of TimeTrigger20FPS: a playing movie has nothing to do while
    // it waits for input, a stopped one when there are no roles to animate. New work in the tick
    // needs its case here too.
    const SMovieSceneMgr* mgr = static_cast<const SMovieSceneMgr*>(self);
    return mgr->m_Playing ? mgr->m_WaitInput != 0 : mgr->m_Roles.empty();
}

void SMovieSceneMgr::TimeTrigger20FPS()
{
    SEFStatTimer timer(kMovieCounter);
    if (!m_Playing) {
        // The cast keeps animating while the timeline is stopped.
        for (auto& r : m_Roles) {
            if (SNpc* npc = r.second->GetRoleNpc())
                npc->TimeTrigger20FPS();
        }
        return;
    }
    if (m_WaitInput)
        return;
    if (m_QueuedMovieId != 0) {
        const int32_t queued = m_QueuedMovieId;
        const int32_t before = m_MovieId;
        // Cleared before Load, since an id that Load refuses returns early there and would
        // otherwise be tried again on each tick.
        m_QueuedMovieId = 0;
        const SLogicVectorBase pos = m_AnchorPos;
        const SLogicVectorBase rot = m_AnchorRot;
        const int32_t showPlayer = (m_PlayFlags & MOVIE_PLAY_SHOW_PLAYER) ? 0 : 1;
        // The queued movie takes over the scene mode, the anchor and the player's visibility from
        // the one it follows; the other settings are fixed here.
        Load(queued, m_SceneMovie, pos, rot, 0, 1, 1, 0, 0, 0, 0, 1, 0, showPlayer, 1);
        Play(0);
        // Remembers where a chain began: for 10, then 11, then 12, the first swap stores 10 and
        // the second leaves it alone.
        if (m_ChainFirstMovieId == 0)
            m_ChainFirstMovieId = before;
        return;
    }
    if (m_PendingFrame != -1) {
        if (IGraphic* g = SGetClientGraphic())
            g->StopCameraInterpolation();
        const uint32_t target = static_cast<uint32_t>(m_PendingFrame);
        // Set here because DoOnly does not do it. It also settles a target past the end: in a
        // movie of 300 frames, Goto(500) makes Seek do nothing, and the next tick finds 501 >= 300
        // and ends or loops the movie.
        m_CurFrame = target;
        if (m_PendingDoOnly)
            DoOnly(target);
        else
            Seek(target);
        m_PendingFrame = -1;
        m_PendingDoOnly = 0;
        return;
    }
    // The short case is kept apart because the lengths are unsigned: 2 - 3 would wrap to a huge
    // number and never be reached. With 300 frames this holds from frame 297, so NearEnd is called
    // on more than one tick.
    const bool nearEnd = m_TotalFrames <= 3 ? m_CurFrame >= m_TotalFrames : m_CurFrame >= m_TotalFrames - 3;
    if (nearEnd) {
        if (SPlayerMovie* pm = LocalPlayerMovie())
            pm->NearEnd();
    }
    // The last frame is m_TotalFrames - 1, so with 300 frames the movie ends on the tick that
    // finds it at 299. A length of 0 ends at once.
    if (m_CurFrame + 1 >= m_TotalFrames) {
        // Looping is tested first and so applies in the editor as well. Otherwise the editor only
        // stops, which keeps the roles for editing, while the game unloads.
        if (m_PlayFlags & MOVIE_PLAY_LOOP) {
            ++m_LoopCount;
            Seek(0);
        } else if (IsEditorMode()) {
            Stop();
        } else {
            Unload();
        }
        return;
    }
    // The manager's frame moves before the roles, each of which counts its own frame on, so
    // scripts run by the advance already see the new one.
    ++m_CurFrame;
    AdvanceAll();
}

// --- walking the roles ---

namespace {

// The names in order at the start of a walk: scripts run by a role may add, rename or destroy
// roles, so each is looked up again before it is visited.
std::vector<std::string> Snapshot(const SMovieSceneMgr::RoleMap& roles)
{
    std::vector<std::string> names;
    names.reserve(roles.size());
    for (const auto& r : roles)
        names.push_back(r.first);
    return names;
}

}  // namespace

// Keeps roles alive while one of their methods is on the stack: with the depth above 0, DeleteRole
// parks a role instead of freeing it.
SMovieSceneMgr::SRoleUse::SRoleUse(SMovieSceneMgr* mgr) : m_Mgr(mgr)
{
    if (m_Mgr)
        ++m_Mgr->m_WalkDepth;
}

SMovieSceneMgr::SRoleUse::~SRoleUse()
{
    // Only the outermost use frees the parked roles. A SeekRole called by a script during
    // AdvanceAll takes the depth from 1 to 2 and back to 1, freeing nothing; the end of the walk
    // brings it to 0.
    if (!m_Mgr || --m_Mgr->m_WalkDepth != 0)
        return;
    for (SMovieRole* r : m_Mgr->m_DeadRoles)
        delete r;
    m_Mgr->m_DeadRoles.clear();
}

// Visits the named roles first, then the others in map order, and stops as soon as a visit has
// unloaded the movie. A name that is missing, or whose role has been destroyed or renamed
// meanwhile, is passed over.
template <class F>
void SMovieSceneMgr::Walk(const char* first, const char* second, bool skipFirstInRest, F&& visit)
{
    SRoleUse use(this);
    auto one = [&](const std::string& name) {
        auto it = m_Roles.find(name);
        if (it != m_Roles.end())
            visit(it->second);
        return m_Loaded != 0;
    };
    bool go = true;
    if (first)
        go = one(first);
    if (go && second)
        go = one(second);
    if (go) {
        // The names are taken after the leading roles ran, so roles those created are included;
        // roles created later in the loop wait for the next walk.
        for (const std::string& name : Snapshot(m_Roles)) {
            if ((second && name == second) || (skipFirstInRest && first && name == first))
                continue;
            if (!one(name))
                break;
        }
    }
}

void SMovieSceneMgr::SeekAll(uint32_t frame)
{
    Walk(kGlobalScript, kDirector, true, [frame](SMovieRole* r) { r->SeekTo(frame); });
}

void SMovieSceneMgr::DoOnlyAll(uint32_t frame)
{
    // Only the director is moved to the front here; the global script role takes its ordinary
    // place among the rest.
    Walk(kDirector, nullptr, true, [frame](SMovieRole* r) { r->DoAt(frame); });
}

void SMovieSceneMgr::AdvanceAll()
{
    Walk(kGlobalScript, kDirector, true, [](SMovieRole* r) { r->Advance(); });
}

// Clears the manager's own references to the role before it goes. A new member that points at a
// role must be reset here too.
void SMovieSceneMgr::DeleteRole(RoleMap::iterator it)
{
    SMovieRole* r = it->second;
    if (m_SelectedRole == r)
        m_SelectedRole = nullptr;
    if (m_CurCamera == r) {
        // The camera lets go of the view while the object is still whole.
        r->Enable(0);
        m_CurCamera = nullptr;
    }
    if (m_Director == r)
        m_Director = nullptr;
    // Erasing the entry would leave the stored iterator dangling, so a script's entity walk
    // standing on this role ends here.
    if (m_EntityIterValid && m_EntityIter == it)
        m_EntityIterValid = false;
    m_Roles.erase(it);
    // A role may be on the stack of a walk (its own keyframe script destroyed it).
    if (m_WalkDepth > 0)
        m_DeadRoles.push_back(r);
    else
        delete r;
}

// Takes ownership in either case: a role whose name is taken is deleted at once, so after false
// the caller must not touch the pointer.
bool SMovieSceneMgr::AddRole(SMovieRole* role)
{
    if (!role)
        return false;
    if (m_Roles.count(role->GetName()) != 0) {
        delete role;
        return false;
    }
    m_Roles[role->GetName()] = role;
    return true;
}

// --- roles ---

int32_t SMovieSceneMgr::CreateCameraRole(const char* name)
{
    if (!name)
        return 0;
    // The script is told 1 though no role exists. Later calls with the name find nothing;
    // ChgRoleKeyFrame, for one, returns 0.
    if (!IsEditorMode() && std::string(name) == kEditCamera)
        return 1;
    return AddRole(new SMovieCameraRole(this, name, 0, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateNormalNpcRole(const char* name, int32_t templateId)
{
    if (!name)
        return 0;
    // Also reports success without creating anything, as for the edit camera above.
    if (m_PlayFlags & MOVIE_PLAY_NO_NPC_ROLES)
        return 1;
    // A taken name is refused before a character is made for it.
    if (m_Roles.count(name) != 0)
        return 0;
    return AddRole(new SMovieEntityRole(this, name, templateId, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateRefNpcRole(const char* name, int32_t refKind, int32_t templateId)
{
    if (!name)
        return 0;
    if (m_PlayFlags & MOVIE_PLAY_NO_NPC_ROLES)
        return 1;
    if (m_Roles.count(name) != 0)
        return 0;
    return AddRole(new SMovieEntityRole(this, name, refKind, templateId, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateEffectRole(const char* name, const char* res)
{
    // A null name is caught before the role is built. A taken one shows up only in AddRole, which
    // then deletes the finished object.
    return name && AddRole(new SMovieEffectRole(this, name, res, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateAudioRole(const char* name, const char* res)
{
    return name && AddRole(new SMovieAudioRole(this, name, res, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateImageRole(const char* name, const char* res)
{
    return name && AddRole(new SImageRole(this, name, res, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateScriptRole(const char* name)
{
    return name && AddRole(new SMovieScriptRole(this, name, 1)) ? 1 : 0;
}

int32_t SMovieSceneMgr::CreateOneTimeEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b,
                                            int32_t c)
{
    // Plays outside the role map, so it has no keyframes and DestroyRole cannot reach it.
    return SPlayGlobalEffect(name, x, y, z, a, b, c, nullptr) ? 1 : 0;
}

SMovieRole* SMovieSceneMgr::FindRole(const char* name)
{
    if (!name)
        return nullptr;
    auto it = m_Roles.find(name);
    return it != m_Roles.end() ? it->second : nullptr;
}

SNpc* SMovieSceneMgr::FindNpcRole(const char* name)
{
    SMovieRole* r = FindRole(name);
    return r ? r->GetRoleNpc() : nullptr;
}

SNpc* SMovieSceneMgr::FindNpcRoleById(int32_t npcId)
{
    for (auto& r : m_Roles) {
        SNpc* npc = r.second->GetRoleNpc();
        if (npc && npc->IsValid() && npc->GetId() == npcId)
            return npc;
    }
    return nullptr;
}

SRepresentUnit* SMovieSceneMgr::FindNodeRole(const char* name)
{
    SMovieRole* r = FindRole(name);
    return r ? r->GetNodeUnit() : nullptr;
}

// Changes only the key and the name; the object stays, so the selection, the current camera and
// the director remain valid. A taken name is refused, which includes the role's own.
int32_t SMovieSceneMgr::RenameRole(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return 0;
    auto it = m_Roles.find(oldName);
    if (it == m_Roles.end() || m_Roles.count(newName) != 0 || !it->second->IsRenamable())
        return 0;
    SMovieRole* r = it->second;
    if (m_EntityIterValid && m_EntityIter == it)
        m_EntityIterValid = false;
    m_Roles.erase(it);
    r->SetName(newName);
    m_Roles[newName] = r;
    return 1;
}

void SMovieSceneMgr::DestroyRole(const char* name)
{
    if (!name)
        return;
    auto it = m_Roles.find(name);
    if (it != m_Roles.end())
        DeleteRole(it);
}

void SMovieSceneMgr::SeekRole(const char* name, uint32_t frame, int32_t doOnly)
{
    SMovieRole* r = FindRole(name);
    if (!r)
        return;
    // The keyframe script run below may destroy this very role; the guard delays the deletion
    // until the call has returned. The other role calls here use it for the same reason.
    SRoleUse use(this);
    if (doOnly)
        r->DoAt(frame);
    else
        r->SeekTo(frame);
}

int32_t SMovieSceneMgr::ForceRoleVisible(const char* name, int32_t flag)
{
    SMovieRole* r = FindRole(name);
    if (!r)
        return 0;
    SRoleUse use(this);
    r->ForceVisible(flag, 1);
    return 1;
}

int32_t SMovieSceneMgr::ChgRoleAttr(const char* name, const char* key, const char* value)
{
    SMovieRole* r = FindRole(name);
    // Attributes change only on a stopped timeline, and only for the role SelectRole made current.
    if (!r || m_Playing || r != m_SelectedRole)
        return 0;
    SRoleUse use(this);
    return r->ChgAttr(key, value);
}

// Moves a point from the scene the movie was authored in to where it plays: the offset from
// m_RelativePos is turned by the difference of the two rotations and added to the anchor. Without
// a turn, relative (1000, 2000, 0), anchor (5000, 5000, 100) and point (1100, 2050, 0) give offset
// (100, 50, 0) and result (5100, 5050, 100).
void SMovieSceneMgr::AuthoredToWorld(int32_t pos[3]) const
{
    const int32_t dx = pos[0] - m_RelativePos.x;
    const int32_t dy = pos[1] - m_RelativePos.y;
    const int32_t dz = pos[2] - m_RelativePos.z;
    // Starts from the unturned offset, which is what remains when the math utility is missing or
    // not ready.
    int32_t ox = dx, oy = dy, oz = dz;
    if (g_pMathUtility && g_pMathUtility->IsReady())
        g_pMathUtility->TransDeltaLocalToWorld(dx, dy, dz, m_AnchorRot.z - m_RelativeRot.z,
                                               m_AnchorRot.y - m_RelativeRot.y, m_AnchorRot.x - m_RelativeRot.x, ox,
                                               oy, oz);
    pos[0] = m_AnchorPos.x + ox;
    pos[1] = m_AnchorPos.y + oy;
    pos[2] = m_AnchorPos.z + oz;
}

int32_t SMovieSceneMgr::ChgRoleKeyFrame(const char* name, uint32_t frame, int32_t kind, int32_t x, int32_t y,
                                        int32_t z, int32_t a, int32_t b, int32_t c, const char* text, int32_t trans,
                                        const char* text2, const char* text3)
{
    SMovieRole* r = FindRole(name);
    if (!r || m_Playing)
        return 0;
    SLogicMovieKeyFrameData kf;
    kf.m_Visible = kind;
    kf.m_Pos[0] = x;
    kf.m_Pos[1] = y;
    kf.m_Pos[2] = z;
    kf.m_Rot[0] = a;
    kf.m_Rot[1] = b;
    kf.m_Rot[2] = c;
    // The editor keeps the authored numbers, so what it edits does not depend on an anchor. In the
    // game, place and turn are converted once here and the roles hold world values.
    if (!IsEditorMode()) {
        AuthoredToWorld(kf.m_Pos);
        kf.m_Rot[0] += m_AnchorRot.x - m_RelativeRot.x;
        kf.m_Rot[1] += m_AnchorRot.y - m_RelativeRot.y;
        kf.m_Rot[2] += m_AnchorRot.z - m_RelativeRot.z;
    }
    kf.m_Text = text ? text : "";
    kf.m_Trans = trans;
    kf.m_Text2 = text2 ? text2 : "";
    kf.m_Text3 = text3 ? text3 : "";
    // The keyframe script may destroy the role (or end the movie) while it is compiled.
    SRoleUse use(this);
    if (!r->SetKeyFrame(frame, kf))
        return 0;
    // Shows the edit at once, provided the name still leads to the same role after SetKeyFrame.
    if (IsEditorMode() && FindRole(name) == r) {
        r->SeekTo(m_CurFrame);
        int32_t out[6];
        // For a track, the editor host may turn the two names into coordinates, which then replace
        // them in the stored keyframe: out {10, 20, 30, 40, 50, 60} becomes "10,20,30" and
        // "40,50,60".
        if (trans == MOVIE_TRANS_TRACK && m_EditorHost &&
            m_EditorHost->NamesToCoords(kf.m_Text2.c_str(), kf.m_Text3.c_str(), out)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d,%d,%d", out[0], out[1], out[2]);
            kf.m_Text2 = buf;
            std::snprintf(buf, sizeof buf, "%d,%d,%d", out[3], out[4], out[5]);
            kf.m_Text3 = buf;
            // The seek may have run scripts that destroyed the role.
            if (SMovieRole* again = FindRole(name))
                again->SetKeyFrame(frame, kf);
        }
    }
    return 1;
}

int32_t SMovieSceneMgr::RmvRoleKeyFrame(const char* name, uint32_t frame)
{
    SMovieRole* r = FindRole(name);
    if (!r || m_Playing)
        return 0;
    SRoleUse use(this);
    if (!r->RmvKeyFrame(frame))
        return 0;
    // Shows what the remaining keyframes give at the current frame; when none lies at or before
    // it, SeekTo calls Valid(0).
    r->SeekTo(m_CurFrame);
    return 1;
}

void SMovieSceneMgr::ChgRoleByNpc(const char* name, SNpc* npc)
{
    SNpc* target = FindNpcRole(name);
    if (!target || !npc || !npc->IsValid())
        return;
    target->ChgRes(npc->GetFigureId());
    // Parts 0 to 3 are copied; OnNpcFigureChged likewise passes over part 4.
    for (int32_t i = 0; i < 4; ++i)
        target->ChgFigure(i, npc->GetFigurePart(i));
}

void SMovieSceneMgr::ChgRoleRes(const char* name, int32_t res)
{
    if (SNpc* npc = FindNpcRole(name))
        npc->ChgRes(res);
}

void SMovieSceneMgr::ChgRoleFigure(const char* name, int32_t part, int32_t value)
{
    if (SNpc* npc = FindNpcRole(name))
        npc->ChgFigure(part, static_cast<uint32_t>(value));
}

void SMovieSceneMgr::DetachMap(const char* name)
{
    SNpc* npc = FindNpcRole(name);
    if (!npc)
        return;
    if (SLMap* map = SGetLMap(npc->GetMapIndex()))
        map->RemoveNpc(npc);
}

void SMovieSceneMgr::OnNpcFigureChged(int32_t poolIndex, int32_t part, int32_t value)
{
    // Only full movies have roles that follow the local player's looks, so a scene movie ignores
    // the change.
    if (IsSceneMovie() || part == 4)
        return;
    SNpc* npc = SGetLiveNpc(poolIndex);
    if (!npc || !npc->IsClientPlayer())
        return;
    for (auto& r : m_Roles)
        r.second->OnPlayerFigureChged(part, value);
}

void SMovieSceneMgr::PreloadRoles()
{
    SRoleUse use(this);
    // Goes over the map itself and not a snapshot of names, so a Preload must not destroy or
    // rename its own role.
    for (auto& r : m_Roles)
        r.second->Preload();
}

void SMovieSceneMgr::RestartIterEntityRole()
{
    m_EntityIter = m_Roles.begin();
    m_EntityIterValid = true;
}

// Hands out entity roles one per call, after RestartIterEntityRole. The position has already moved
// past the returned role, so the caller may destroy that one; destroying or renaming the role it
// now stands on ends the walk with null.
SMovieRole* SMovieSceneMgr::NextIterEntityRole()
{
    if (!m_EntityIterValid)
        return nullptr;
    while (m_EntityIter != m_Roles.end()) {
        SMovieRole* r = m_EntityIter->second;
        ++m_EntityIter;
        if (r->GetKind() == MOVIE_ROLE_ENTITY)
            return r;
    }
    m_EntityIterValid = false;
    return nullptr;
}

bool SMovieSceneMgr::CurNeedLocalAudio() const
{
    if (IsSceneMovie())
        return true;
    // While Load is swapping movies the coming one decides, otherwise the current one. Scene
    // movies have already answered yes above.
    return (TableFlags(m_NextMovieId != 0 ? m_NextMovieId : m_MovieId) & MOVIE_FLAG_KEEP_AUDIO) != 0;
}

bool SMovieSceneMgr::CurNeedHoldAudio() const
{
    return m_NextMovieId != 0 && (TableFlags(m_NextMovieId) & MOVIE_FLAG_KEEP_AUDIO) != 0;
}

void SMovieSceneMgr::NotiCombatInterruptable()
{
    // Noted only for a movie loaded with keepCamera, which CombatPlay sets from its focus
    // argument.
    if (m_KeepCamera)
        m_CombatInterrupted = 1;
}

void SMovieSceneMgr::ReqStop()
{
    if (SPlayerMovie* pm = LocalPlayerMovie())
        pm->ReqStopMovie();
}

void SMovieSceneMgr::SwitchCamera(const char* name)
{
    SMovieRole* r = FindRole(name);
    // Asking for the camera already in use does nothing, so it is not switched off and on again.
    if (!r || r->GetKind() != MOVIE_ROLE_CAMERA || r == m_CurCamera)
        return;
    SRoleUse use(this);
    if (m_CurCamera)
        m_CurCamera->Enable(0);
    m_CurCamera = r;
    r->Enable(1);
}

// --- editor mode ---

bool SMovieSceneMgr::IsEditCameraUsing() const { return m_CurCamera && m_CurCamera->GetName() == kEditCamera; }

void SMovieSceneMgr::SwitchEditView(const char* name)
{
    SMovieRole* r = FindRole(name);
    if (!IsEditorMode() || !r || (r->GetKind() != MOVIE_ROLE_CAMERA && r->GetKind() != MOVIE_ROLE_DIRECTOR))
        return;
    SRoleUse use(this);
    // The director and the current camera are both switched off first, so that only the chosen
    // role drives the view afterwards.
    if (m_Director)
        m_Director->Enable(0);
    if (m_CurCamera)
        m_CurCamera->Enable(0);
    if (r->GetKind() == MOVIE_ROLE_DIRECTOR) {
        r->Enable(1);
    } else {
        m_CurCamera = r;
        r->Enable(1);
    }
}

void SMovieSceneMgr::SelectRole(const char* name)
{
    if (!IsEditorMode())
        return;
    m_EditorHost->SelectNode(-1);
    SRoleUse use(this);
    if (m_SelectedRole)
        m_SelectedRole->Select(0);
    // An unknown name gives null here and so simply clears the selection.
    m_SelectedRole = FindRole(name);
    if (m_SelectedRole)
        m_SelectedRole->Select(1);
}

bool SMovieSceneMgr::NeedCapture() const
{
    return IsEditorMode() && (!m_SelectedRole || m_SelectedRole->GetKind() != MOVIE_ROLE_IMAGE);
}

int32_t SMovieSceneMgr::HandleMouseEvent(const SMovieMouseEvent& ev)
{
    if (!IsEditorMode() || !m_SelectedRole || m_Playing)
        return 0;
    const SLogicMovieKeyFrameData* cur = m_SelectedRole->FindCurKeyFrame();
    if (!cur)
        return 0;
    // The role edits a copy, so the stored keyframe changes only through SetKeyFrame below.
    SLogicMovieKeyFrameData kf = *cur;
    SRoleUse use(this);
    SMovieRole* role = m_SelectedRole;
    // The copy is dropped when the role reports no change, or when handling the event changed the
    // selection or destroyed the role, which also clears m_SelectedRole.
    if (!role->HandleMouseEvent(kf, ev) || role != m_SelectedRole)
        return 0;
    role->SetKeyFrame(m_CurFrame, kf);
    return 1;
}
