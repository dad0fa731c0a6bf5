// The second half of the cut-scene manager: the presentation swap into a movie and back, and the
// building and destruction of the movie's scene.
#include <cstdio>

#include "client/core/client_core.h"
#include "client/core/client_scene.h"
#include "client/core/text_format.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "client/core/client_cfg_data.h"
#include "client/logic/movie/movie_camera_role.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_script_role.h"
#include "client/logic/movie/movie_simple_roles.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "engine/graphic/iaudio_system.h"

using namespace movieimpl;

namespace {

// The introduction movie of professions 0..2.
const int32_t kIntroMovies[3] = {135, 135, 137};
// Spawn rows closer than one map region to the local player are left to the world.
constexpr int64_t kSpawnKeepOut = 40960;

SLMap* ClientMap()
{
    SMapSet* set = MapSet();
    return set ? set->GetClientMap() : nullptr;
}

}  // namespace

// An invalid template id gives an empty string instead of null, so callers can build a std::string
// from the result and test it with empty().
const char* SMovieSceneMgr::SceneName(int32_t mapTemplateId) const
{
    SMapTemplateQueryer q(mapTemplateId);
    return q.IsValid() ? q.GetStr(MAPT_RES_NAME) : "";
}

// Outside editor mode PushEnv calls this before it touches the camera. In editor mode CreateScene
// calls it instead, because PushEnv skips it there.
void SMovieSceneMgr::FireStartMovie()
{
    if (!IsSceneMovie())
        RaisePlayerEvent("StartMovie", (m_PlayFlags & MOVIE_PLAY_MARK) ? 1 : 0,
                         (m_PlayFlags & MOVIE_PLAY_START2) ? 1 : 0);
    if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
        ctr->StopForMovie();
        ctr->ShowScreenEffect(0);
    }
    if (!IsSceneMovie()) {
        if (IGraphic* g = SGetClientGraphic())
            g->SetMovieMode(1);
    }
    // The fade flag adds a further argument of 1. Flags 0x044 raise the event with (1, 1), flags
    // 0x004 with (1) alone, and flags 0x040 with (0, 1).
    const int32_t edge = (m_PlayFlags & MOVIE_PLAY_EDGE) ? 1 : 0;
    if (m_PlayFlags & MOVIE_PLAY_FADE)
        RaisePlayerEvent("MovieEdgeVisible", edge, 1);
    else
        RaisePlayerEvent("MovieEdgeVisible", edge);
    RaisePlayerEvent("OnNoInterruptEnter");
}

// World sound is left alone for a scene movie, for a reused scene and when CurNeedLocalAudio says
// the movie needs it. Otherwise PopEnv turns the map music back on, but only when the map changed
// and CurNeedHoldAudio is false.
void SMovieSceneMgr::MuteWorldAudio()
{
    if (IsSceneMovie() || m_ReuseScene || CurNeedLocalAudio())
        return;
    if (IAudioSystem* a = SGetClientAudioSystem())
        a->StopAllSound();
    SGetClientScene().SetBgMusic("", 0, false);
    SGetClientScene().EnableMapMusic(0);
}

// The counterpart of PopEnv. It reads m_PlayFlags, m_KeepCamera, m_CombatMovie and the scene-movie
// flag, so these must be set before the call.
void SMovieSceneMgr::PushEnv()
{
    m_EnvPushed = true;
    if (!IsEditorMode())
        FireStartMovie();
    if (IGraphic* g = SGetClientGraphic()) {
        g->StopCurrentCurve();
        g->StopCameraAction();
        g->StopShakeCamera();
    }
    SClientCamera& camera = SGetClientScene().Camera();
    // The camera stops following its target in either case; keep-camera passes 1500 instead of 0
    // and also leaves the focus in place below.
    camera.SetFollow(nullptr, m_KeepCamera ? 1500 : 0, 0, 0, "", "");
    if (!m_KeepCamera)
        camera.ClearFocus();
    if (IsSceneMovie()) {
        if (m_PlayFlags & MOVIE_PLAY_SHOW_PLAYER) {
            if (SNpc* me = SGetLocalPlayerNpc())
                me->GetRepresent().SetVisible(1, 1, 0);
        }
    } else {
        if (SNpcSet* set = NpcSet())
            set->SetAllNpcHidden(0);
        // A combat movie plays with the fighting units on show, so they are left as they are.
        // PopEnv makes the same test before it shows them again.
        if (!m_CombatMovie) {
            if (SLMap* map = ClientMap())
                map->GetCombatMgr().SetUnitsVisible(false);
        }
    }
    MuteWorldAudio();
}

// Compares resource names, not template ids, so two map templates that share one resource count as
// the same map. A missing client map or movie map counts as changed.
bool SMovieSceneMgr::IsMapChanged() const
{
    SMapSet* set = MapSet();
    SLMap* client = set ? set->GetClientMap() : nullptr;
    SLMap* movie = set ? set->GetMovieMap() : nullptr;
    if (!client)
        return true;
    const std::string clientRes = client->GetResName();
    return !movie || clientRes != movie->GetResName();
}

// Undoes PushEnv. It must run while the movie map still exists: once DestroyScene has unloaded it,
// IsMapChanged could no longer find the two maps equal.
void SMovieSceneMgr::PopEnv()
{
    m_EnvPushed = false;
    SClientCamera::StopAction();
    if (IGraphic* g = SGetClientGraphic()) {
        g->GoOnScene();
        g->GoOnMoveCamera();
        g->StopCurrentCurve();
        g->StopCameraAction();
        g->StopShakeCamera();
    }
    if (!m_KeepCamera)
        SGetClientScene().Camera().ClearFocus();
    SClientPlayerCtrMgr* ctr = PlayerCtr();
    // Becomes true only when a delayed switch back to the client map's scene has been requested;
    // it decides the character handling at the end.
    bool sceneSwitch = false;
    if (IsSceneMovie()) {
        // While movies are chained the view is not restored, since the next movie takes over.
        if (!m_Chaining && ctr) {
            if (m_PlayFlags & MOVIE_PLAY_COMBAT_VIEW)
                ctr->RestoreCombatView();
            else
                ctr->RestoreView(0);
        }
    } else {
        // Taken once up front, so that the audio step and the scene switch below act on the same
        // answer.
        const bool changed = IsMapChanged();
        if (!CurNeedHoldAudio() && changed) {
            IAudioSystem* audio = SGetClientAudioSystem();
            if (audio)
                audio->StopAllSound();
            SGetClientScene().SetBgMusic("", 0, false);
            SGetClientScene().EnableMapMusic(1);
            if (audio)
                audio->PauseAllSound(false);
        }
        if (!m_CombatMovie) {
            if (SLMap* map = ClientMap())
                map->GetCombatMgr().SetUnitsVisible(true);
        }
        if (!m_Chaining) {
            if (SLMap* map = ClientMap()) {
                const std::string name = SceneName(map->GetTemplateID());
                if (ctr) {
                    // Only a different map needs the immediate switch and the wait for its load.
                    // With the same resource the delayed request below is enough.
                    if (changed) {
                        ctr->SwitchSceneNow(name.c_str(), "", 0, 0);
                        ctr->WaitSceneLoad(1, 0);
                    }
                    // This branch is also taken in editor mode, where IsSceneMovie() is false
                    // whatever m_SceneMovie holds, so the raw field can still be nonzero here.
                    ctr->ReqDlySwitchScene(name.c_str(), 1, m_SceneMovie ? 0 : 1,
                                           (m_PlayFlags & MOVIE_PLAY_COMBAT_VIEW) ? 1 : 0, "", 0, 0, "", 1);
                    sceneSwitch = true;
                }
            }
            SEnableSceneFog(1);
        }
    }
    if (!IsEditorMode())
        FireEndMovie();
    SEnableScreenBlur(false);
    SChgTimeScale(1.0f, -1);
    // Cleared only now, because the choice of combat view above still reads the flags.
    m_PlayFlags = 0;
    if (m_CombatMovie && ctr)
        ctr->SetCombatView(ctr->GetCombatScene(), 0);
    // Reached without a switch for a scene movie, a chained movie, or when the client map or the
    // player control is missing.
    if (!sceneSwitch) {
        if (SNpcSet* set = NpcSet())
            set->SetAllNpcHidden(1);
    }
}

// PopEnv calls this outside editor mode and DestroyScene calls it in editor mode, so each mode
// gets its end events from one place.
void SMovieSceneMgr::FireEndMovie()
{
    if (!m_Chaining) {
        if (SPlayerMovie* pm = LocalPlayerMovie())
            pm->ReqStopMovie();
    }
    if (!IsSceneMovie()) {
        if (!m_Chaining && !IsEditorMode()) {
            int32_t prof = -1;
            uint32_t intro = 0;
            bool onMap = false;
            const SMovieUpperHooks& hooks = SGetMovieUpperHooks();
            if (hooks.LocalPlayerFacts && hooks.LocalPlayerFacts(prof, intro, onMap) && intro != 0 && prof >= 0 &&
                prof <= 2) {
                // The intro test uses the first movie of a chain when one is recorded. With
                // m_ChainFirstMovieId 137, m_MovieId 140 and profession 2, it compares 137 with
                // kIntroMovies[2], which is 137, and the intro counts as finished.
                const int32_t movie = m_ChainFirstMovieId != 0 ? m_ChainFirstMovieId : m_MovieId;
                if (movie == kIntroMovies[prof]) {
                    if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
                        ctr->PlayAudio(8, 0, 0, 0, 2);
                        ctr->AddDlyAction(9, 6000);
                    }
                    RaisePlayerEvent("NewMovieEnd");
                }
            }
            // Reset only when no further movie is chained, so the first id survives every link up
            // to the last.
            m_ChainFirstMovieId = 0;
        }
        if (IGraphic* g = SGetClientGraphic())
            g->SetMovieMode(0);
        RaisePlayerEvent("EndMovie", 0, m_MovieId);
    }
    RaisePlayerEvent("MovieEdgeVisible", 0);
    if (!IsEditorMode()) {
        SEFStatTimer timer(kScriptEventCounter);
        if (m_MovieId == SGetPlayerCommonVar(PLAYERCFG_INSTANCE_MOVIE))
            RaisePlayerEvent("OnInstRwdEnd");
    }
    RaisePlayerEvent("OnNoInterruptLeave");
    SFireSceneFadeEvent(false, 10);
    SWaitWithTick(10);
    // The end script is skipped when the next movie is the same one again. It runs last, after the
    // end events and the wait.
    if (m_NextMovieId != m_MovieId && !m_EndAction.empty()) {
        // The table's text is filled by typed substitution, never used as a format itself.
        std::string text = SFormatText(m_EndAction.c_str(), m_NextMovieId);
        // The script text is cut to 1023 bytes, so a longer one loses its tail before it runs.
        if (text.size() > 1023)
            text.resize(1023);
        RunScript(text.c_str());
    }
}

// Builds the scene in a fixed order: old scene out, map and curves in, characters spawned,
// built-in roles added, and only then marked as loaded. Id 0 does nothing and leaves a loaded
// scene in place.
void SMovieSceneMgr::CreateScene(int32_t mapTemplateId)
{
    if (mapTemplateId == 0)
        return;
    // Must come before m_SceneMapId is set, because DestroyScene uses the old id and then clears
    // the field.
    if (m_Loaded)
        DestroyScene();
    m_SceneMapId = mapTemplateId;
    if (!IsSceneMovie()) {
        if (SMapSet* set = MapSet())
            set->ReloadMovie(mapTemplateId);
    } else if (SClientPlayerCtrMgr* ctr = PlayerCtr()) {
        ctr->ReleaseHeldScene();
    }
    const std::string scene = SceneName(mapTemplateId);
    if (IsEditorMode()) {
        SGetClientScene().LoadScene(scene.c_str());
        SGetClientScene().SwitchMap(scene.c_str());
        MuteWorldAudio();
        FireStartMovie();
    }
    if (!scene.empty())
        SGetClientScene().LoadMapCurve(scene.c_str());
    if (!IsSceneMovie())
        SpawnLocalNpcs(true);
    // The edit camera starts with a keyframe at frame 0 taken from the present camera position and
    // rotation, so the editor opens on the view it already had.
    if (IsEditorMode()) {
        auto* edit = new SMovieCameraRole(this, "EditCamera", 1, 0);
        SLogicMovieKeyFrameData kf;
        SGetCameraPos(kf.m_Pos[0], kf.m_Pos[1], kf.m_Pos[2]);
        SGetCameraRotation(kf.m_Rot[0], kf.m_Rot[1], kf.m_Rot[2]);
        edit->SetKeyFrame(0, kf);
        // AddRole takes ownership and deletes the role when its name is taken, so the pointer must
        // not be used after this call.
        AddRole(edit);
    }
    AddRole(new SMovieDirector(this, "Director", 0));
    AddRole(new SMovieSubtitileRole(this, "Subtitle", 0));
    AddRole(new SMovieScriptRole(this, "GlobalScript", 0));
    // The director is looked up by name because the pointer given to AddRole may no longer be
    // valid. The editor keeps it in m_Director and shows the edit camera; in play it is enabled at
    // once.
    if (SMovieRole* director = FindRole("Director")) {
        if (IsEditorMode()) {
            m_Director = director;
            SwitchEditView("EditCamera");
        } else {
            director->Enable(1);
        }
    }
    Stop();
    m_WaitInput = 0;
    // Set last, so IsProcess() and GetCurProcessMovieId() answer 0 while the scene is still being
    // built.
    m_Loaded = 1;
}

// Creates movie-controlled characters from the map's spawn rows of object type 0. With checked
// set, a row must also be marked to stay in movies and, outside editor mode, lie far enough from
// the local player and not be shown by the world already.
void SMovieSceneMgr::SpawnLocalNpcs(bool checked)
{
    STabConfigHelper* table = SGetMapSpawnTable(m_SceneMapId);
    SNpcSet* set = NpcSet();
    if (!table || !set)
        return;
    SNpc* me = SGetLocalPlayerNpc();
    for (int32_t row = 0; row < table->GetRowNum(); ++row) {
        if (table->GetInt(row, MSPAWN_OBJTYPE) != 0)
            continue;
        const SLogicVectorBase pos{table->GetInt(row, MSPAWN_X), table->GetInt(row, MSPAWN_Y),
                                   table->GetInt(row, MSPAWN_Z)};
        if (checked) {
            if (table->GetInt(row, MSPAWN_MOVIESTAY) == 0)
                continue;
            if (!IsEditorMode()) {
                // Without a local player there is no distance to measure, so outside editor mode a
                // checked spawn creates nothing.
                if (!me || !g_pMathUtility)
                    continue;
                // 64-bit squares: map coordinates reach 2^31.
                const int64_t dx = static_cast<int64_t>(pos.x) - me->GetPos().x;
                const int64_t dy = static_cast<int64_t>(pos.y) - me->GetPos().y;
                // Height is ignored. An offset of (30000, 20000) gives about 36055 and the row is
                // skipped; (30000, 30000) gives about 42426 and it may spawn. Exactly 40960 is
                // skipped too.
                if (g_pMathUtility->Sqrt(dx * dx + dy * dy) <= kSpawnKeepOut)
                    continue;
                // The world already shows this point's character: no second one for the movie.
                if (set->HasSpawnNpc(row))
                    continue;
            }
        }
        uint32_t id = 0;
        const int32_t slot = SNpcSet::AllocNpcSlot(false, &id);
        if (slot < 0)
            continue;
        SNpc* npc = SGetNpcPool() ? SGetNpcPool()->Get(slot) : nullptr;
        if (!npc || id == 0 ||
            !npc->InitWithTemplate(slot, static_cast<int32_t>(id), table->GetInt(row, MSPAWN_OBJID), 1, -1, 1, 1)) {
            // The slot was already allocated, so it has to be given back on failure or it would
            // stay taken.
            SNpcSet::FreeNpcSlot(false, slot);
            continue;
        }
        npc->SetMovieControlled(true);
        npc->SetType(1);
        npc->GetRepresent().SetMovieRoleFlag(1);
        npc->GetRepresent().SetRenderMode(2);
        npc->GetRepresent().EnableFade(0);
        npc->Turn(table->GetInt(row, MSPAWN_DIR), 1, 1, 1, 0);
        npc->UpdatePos(pos, 0, 0, 0);
        // Recording the slot is what lets RemoveLocalNpcs find this character again.
        m_LocalNpcs.insert(slot);
    }
}

void SMovieSceneMgr::RemoveLocalNpcs()
{
    SNpcSet* set = NpcSet();
    SMapSet* maps = MapSet();
    // Walks a copy, since erasing from the set being iterated would invalidate the loop's
    // iterator.
    const std::set<int32_t> slots = m_LocalNpcs;
    for (int32_t slot : slots) {
        m_LocalNpcs.erase(slot);
        // A slot without a live character needs nothing more than being dropped from the set.
        SNpc* npc = SGetLiveNpc(slot);
        if (!npc)
            continue;
        // Read before the character leaves its map, because handing it back to the client map
        // needs the position.
        const SLogicVectorBase pos = npc->GetPos();
        if (SLMap* map = SGetLMap(npc->GetMapIndex()))
            map->RemoveNpc(npc);
        // A character that belongs to the world stays: it is handed back to the client map.
        if ((npc->GetSpecialFlags() & 0x10000) && set && maps && maps->GetClientMap()) {
            set->AddNpcToMap(slot, maps->GetClientMapIndex(), pos.x, pos.y, pos.z);
            continue;
        }
        npc->Uninit();
        SNpcSet::FreeNpcSlot(false, slot);
    }
}

// Zero removes everything in m_LocalNpcs, including what CreateScene spawned. Nonzero spawns
// without the stay, distance and already-shown tests, and in editor mode adds a marker for each
// revive row.
void SMovieSceneMgr::EnableLocalSpawn(int32_t on)
{
    if (!on) {
        RemoveLocalNpcs();
        return;
    }
    SpawnLocalNpcs(false);
    if (!IsEditorMode())
        return;
    // Editor markers on the revive points.
    auto* revive = dynamic_cast<SMapReviveCfg*>(SGetMapReviveCfg(m_SceneMapId));
    if (!revive)
        return;
    for (int32_t row = 0; row < revive->GetRowNum(); ++row) {
        uint32_t id = 0;
        const int32_t slot = SNpcSet::AllocNpcSlot(false, &id);
        if (slot < 0)
            continue;
        SNpc* npc = SGetNpcPool() ? SGetNpcPool()->Get(slot) : nullptr;
        if (!npc || id == 0 || !npc->InitWithTemplate(slot, static_cast<int32_t>(id), 258, 1, -1, 1, 1)) {
            SNpcSet::FreeNpcSlot(false, slot);
            continue;
        }
        npc->SetMovieControlled(true);
        npc->SetType(1);
        npc->GetRepresent().SetMovieRoleFlag(1);
        npc->GetRepresent().SetRenderMode(2);
        npc->GetRepresent().EnableFade(0);
        SLogicVectorBase pos{0, 0, 0};
        // Revive rows are counted from 1 in GetPos and in the report to the host, while the loop
        // counts from 0: index 0 is row 1.
        revive->GetPos(row + 1, pos);
        npc->UpdatePos(pos, 0, 0, 0);
        m_LocalNpcs.insert(slot);
        // The host is not null here, because the function has already returned outside editor
        // mode.
        m_EditorHost->ReportMarker(npc->GetRepresent().GetNodeId(), row + 1);
    }
}

void SMovieSceneMgr::EnterMovieScene()
{
    // With a nonzero anchor the movie plays at that place in the present world, so no scene is
    // switched.
    if (!IsZero(m_AnchorPos))
        return;
    SMapTemplateQueryer q(m_SceneMapId);
    if (!q.IsValid())
        return;
    const std::string name = q.GetStr(MAPT_RES_NAME);
    SClientPlayerCtrMgr* ctr = PlayerCtr();
    if (m_ReuseScene) {
        if (ctr) {
            ctr->SwitchSceneNow(name.c_str(), "", 0, 0);
            ctr->WaitSceneLoad(1, 0);
            ctr->ReqSwitchScene(name.c_str(), 0, 1, 0, "");
        }
        MuteWorldAudio();
        if (IGraphic* g = SGetClientGraphic())
            g->PauseCamera();
        // Seeking a role can run scripts that unload the movie. The guard delays the deletion of
        // roles until both seeks are over.
        SRoleUse use(this);
        if (SMovieRole* director = FindRole("Director"))
            director->SeekTo(0);
        // Checked after the director's seek, which may have unloaded the movie; DestroyScene
        // clears both fields.
        if (m_CurCamera && m_Loaded)
            m_CurCamera->SeekTo(0);
        return;
    }
    if (ctr) {
        ctr->SwitchSceneNow(name.c_str(), "", 1, IsSceneMovie() ? 0 : 8);
        ctr->WaitSceneLoad(1, 0);
        ctr->ReqSwitchScene(name.c_str(), 0, 1, 0, "");
    }
    MuteWorldAudio();
}

// Does nothing unless a scene is loaded, so a repeated call is harmless. The movie id, play flags,
// anchor and chaining state are not reset here.
void SMovieSceneMgr::DestroyScene()
{
    if (!m_Loaded)
        return;
    if (IsEditorMode()) {
        Stop();
        FireEndMovie();
    }
    // The name has to be fetched while m_SceneMapId still holds the map, as it is cleared below.
    const std::string scene = SceneName(m_SceneMapId);
    if (!scene.empty())
        SGetClientScene().UnLoadMapCurve(scene.c_str());
    // A chained movie keeps the spawned characters, and their slots stay in m_LocalNpcs for a
    // later removal.
    if (!m_Chaining)
        RemoveLocalNpcs();
    // Starts from begin() each time instead of stepping an iterator, so the loop relies on
    // DeleteRole taking the entry out of the map.
    while (!m_Roles.empty())
        DeleteRole(m_Roles.begin());
    // The saved iterator pointed into the map just emptied and must not be used until the
    // iteration is restarted.
    m_EntityIterValid = false;
    if (!IsSceneMovie()) {
        if (SMapSet* set = MapSet())
            set->UnloadMovie();
        if (IsEditorMode())
            SGetClientScene().UnloadScene();
    }
    m_SceneMapId = 0;
    m_Loaded = 0;
    m_CurFrame = 0;
    m_WaitInput = 0;
    // These three point to roles deleted above, so they must not outlive them.
    m_SelectedRole = nullptr;
    m_CurCamera = nullptr;
    m_Director = nullptr;
    m_TotalFrames = 0;
    m_RelativePos = SLogicVector();
    m_RelativeRot = SLogicVector();
    m_Playing = 0;
}
