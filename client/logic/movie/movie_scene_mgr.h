// The SMovieSceneMgr game logic module (no server record category): the cut-scene player. It
// loads one movie at a time from its scripts, swaps the game's presentation into the movie and
// back, owns the movie's roles and steps their keyframes at 20 frames a second.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/logic_module.h"
#include "client/logic/movie/movie_role.h"

class SNpc;
class SPlayerMovie;
class SRepresentUnit;

// The optional editor host: with one, the manager runs in editor mode. Main thread only.
class IMovieEditorHost {
public:
    virtual ~IMovieEditorHost() = default;
    // Selects the scene node (-1 clears the selection).
    virtual void SelectNode(int32_t nodeId) = 0;
    // Turns two marker names into two coordinate triples; false when it cannot.
    virtual bool NamesToCoords(const char* a, const char* b, int32_t out[6]) = 0;
    // A marker character of a revive row was placed.
    virtual void ReportMarker(int32_t nodeId, int32_t row) = 0;
    // Lets the host move the camera by a mouse event.
    virtual void HandleMouse(const SMovieMouseEvent& ev) = 0;
};

// What the cut-scenes need of the local player, which lives in a layer above: the logic world's
// "movie hooks". Every hook may be null (no local player).
struct SMovieUpperHooks {
    // The local player's movie part, or null without a local player.
    SPlayerMovie* (*LocalPlayerMovie)() = nullptr;
    // The profession of the valid player at the pool index; false without one.
    bool (*PlayerProf)(int32_t index, int32_t& prof) = nullptr;
    // The local player's profession, intro flag and whether it is on a map; false without one.
    bool (*LocalPlayerFacts)(int32_t& prof, uint32_t& introFlag, bool& onMap) = nullptr;
    // The n-th (0-based) member of the player's team: its character template and pool index
    // (-1 when its character is unknown); false past the end.
    bool (*TeamMember)(int32_t n, int32_t& templateId, int32_t& poolIndex) = nullptr;
    // Hides the chat bubble over a character.
    void (*HideNpcMsg)(SNpc* npc) = nullptr;
};
const SMovieUpperHooks& SGetMovieUpperHooks();

// Play flags (m_PlayFlags).
enum : uint32_t {
    MOVIE_PLAY_LOOP = 0x001,
    MOVIE_PLAY_MARK = 0x002,
    MOVIE_PLAY_EDGE = 0x004,
    MOVIE_PLAY_COMBAT_VIEW = 0x008,
    MOVIE_PLAY_START2 = 0x010,
    MOVIE_PLAY_CHOICE20 = 0x020,
    MOVIE_PLAY_FADE = 0x040,
    MOVIE_PLAY_NO_NPC_ROLES = 0x080,
    MOVIE_PLAY_SHOW_PLAYER = 0x100,
};

// Main thread only: script calls, the 20 FPS tick and the callers in other modules all run on
// the game thread. Every operation on a role by name does nothing when no role has that name.
class SMovieSceneMgr : public IClientLogicModule {
public:
    using RoleMap = std::map<std::string, SMovieRole*>;

    SMovieSceneMgr() = default;
    ~SMovieSceneMgr() override;
    SMovieSceneMgr(const SMovieSceneMgr&) = delete;
    SMovieSceneMgr& operator=(const SMovieSceneMgr&) = delete;

    bool Init() override;
    void Unit() override;
    void OnExit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;

    // Holds the deletion of roles destroyed meanwhile (a script may unload the movie) until the
    // outermost use ends; every call into a role that can run scripts sits inside one.
    class SRoleUse {
    public:
        explicit SRoleUse(SMovieSceneMgr* mgr);
        ~SRoleUse();
        SRoleUse(const SRoleUse&) = delete;
        SRoleUse& operator=(const SRoleUse&) = delete;

    private:
        SMovieSceneMgr* m_Mgr;
    };

    // Null leaves editor mode. The host must outlive its installation.
    void SetEditorHost(IMovieEditorHost* host) { m_EditorHost = host; }
    bool IsEditorMode() const { return m_EditorHost != nullptr; }
    IMovieEditorHost* GetEditorHost() const { return m_EditorHost; }

    // Movie id; scene-movie flag; anchor position and rotation; then the flags 0x002, 0x004, an
    // unused value, keep-camera (interruption allowed), 0x008, reuse-scene (keep preload), 0x020,
    // fade, 0x080, show-player and player-control. True when the movie's scripts built its scene.
    bool Load(int32_t movieId, int32_t sceneMovie, const SLogicVectorBase& anchorPos,
              const SLogicVectorBase& anchorRot, int32_t edge002, int32_t edge004, int32_t unused1,
              int32_t keepCamera, int32_t combatView008, int32_t reuseScene, int32_t choice020, int32_t fade,
              int32_t noNpcRoles080, int32_t showPlayer, int32_t playerControl);
    bool LoadExt(int32_t movieId, int32_t sceneMovie, int32_t x, int32_t y, int32_t z, const SLogicVectorBase& anchorRot,
                 int32_t edge002, int32_t edge004, int32_t unused1, int32_t keepCamera, int32_t combatView008,
                 int32_t reuseScene, int32_t choice020, int32_t fade, int32_t noNpcRoles080, int32_t showPlayer,
                 int32_t playerControl);
    void DirectPlay(int32_t movieId);
    void CombatPlay(int32_t movieId, SNpc* npc, int32_t focus);
    void Play(uint32_t flags);
    void Stop();
    void Seek(uint32_t frame);
    void DoOnly(uint32_t frame);
    // Queues a jump for the next tick and resumes the timeline.
    void Goto(int32_t frame, int32_t doOnly);
    void Suspend();
    void Resume();
    void SetWaitInput(int32_t flag) { m_WaitInput = flag; }
    void ChgTotalFrames(uint32_t frames);
    void ContiPlay(int32_t movieId) { m_QueuedMovieId = movieId; }
    // The jump script takes any text (null empties it); the end script keeps its text unless
    // given a non-empty one.
    void ResetJumpAction(const char* text) { m_JumpAction = text ? text : ""; }
    void ResetEndAction(const char* text)
    {
        if (text && *text)
            m_EndAction = text;
    }
    const std::string& GetJumpAction() const { return m_JumpAction; }
    const std::string& GetEndAction() const { return m_EndAction; }
    void Unload();
    void MovieJump();
    // One timeline tick (the 20 FPS trigger; the login scene and combat call it directly too).
    void TimeTrigger20FPS();
    static void TimeTrigger20FPSInvoker(void* self);
    // Nothing loaded, or a movie that waits for the player's input.
    static bool IsTickIdle(void* self);
    bool IsSceneMovie() const { return m_SceneMovie != 0 && !IsEditorMode(); }

    // Presentation swap and scene (the second half of the module).
    void PushEnv();
    void PopEnv();
    void CreateScene(int32_t mapTemplateId);
    void DestroyScene();
    void EnableLocalSpawn(int32_t on);
    void PreBegin(int32_t ignored, int32_t fade);
    void PreEnd();
    void Faidout();
    void Faidin();

    // Roles. The Create operations answer 1 on success (also when flag 0x080 or the edit camera
    // rule makes them create nothing), 0 when the name is taken.
    int32_t CreateCameraRole(const char* name);
    int32_t CreateNormalNpcRole(const char* name, int32_t templateId);
    int32_t CreateRefNpcRole(const char* name, int32_t refKind, int32_t templateId);
    int32_t CreateEffectRole(const char* name, const char* res);
    int32_t CreateAudioRole(const char* name, const char* res);
    int32_t CreateImageRole(const char* name, const char* res);
    int32_t CreateScriptRole(const char* name);
    int32_t CreateOneTimeEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c);
    // Takes a role made by a role kind under its name; false (the role deleted) when the name
    // is taken.
    bool AddRole(SMovieRole* role);
    SMovieRole* FindRole(const char* name);
    // The live character of the named entity role, or null.
    SNpc* FindNpcRole(const char* name);
    // The live character of the first entity role (in name order) whose character has the id.
    SNpc* FindNpcRoleById(int32_t npcId);
    SRepresentUnit* FindNodeRole(const char* name);
    int32_t RenameRole(const char* oldName, const char* newName);
    void DestroyRole(const char* name);
    void SeekRole(const char* name, uint32_t frame, int32_t doOnly);
    int32_t ForceRoleVisible(const char* name, int32_t flag);
    int32_t ChgRoleAttr(const char* name, const char* key, const char* value);
    // Authored coordinates are moved into the world (outside editor mode) before they are stored.
    int32_t ChgRoleKeyFrame(const char* name, uint32_t frame, int32_t kind, int32_t x, int32_t y, int32_t z,
                            int32_t a, int32_t b, int32_t c, const char* text, int32_t trans,
                            const char* text2 = nullptr, const char* text3 = nullptr);
    int32_t RmvRoleKeyFrame(const char* name, uint32_t frame);
    void SetRelativePos(int32_t x, int32_t y, int32_t z) { m_RelativePos = {x, y, z}; }
    void SetRelativeRoltation(int32_t a, int32_t b, int32_t c) { m_RelativeRot = {a, b, c}; }
    void ChgRoleByNpc(const char* name, SNpc* npc);
    void ChgRoleRes(const char* name, int32_t res);
    void ChgRoleFigure(const char* name, int32_t part, int32_t value);
    void ChgRoleHairColor() {}
    void OnNpcAtkMotionDone() {}
    int32_t ReloadScripts() { return 1; }
    void DetachMap(const char* name);
    void OnNpcFigureChged(int32_t poolIndex, int32_t part, int32_t value);
    void PreloadRoles();
    // The next NextIterEntityRole answers the first entity role.
    void RestartIterEntityRole();
    SMovieRole* NextIterEntityRole();
    bool CurNeedLocalAudio() const;
    bool CurNeedHoldAudio() const;
    int32_t IsMaintainSeeking() const { return m_PendingDoOnly; }
    bool ShowTargetOnly() const { return !IsZero(m_AnchorPos); }
    void NotiCombatInterruptable();
    void ReqStop();
    int32_t FilterMovies() const { return 1; }
    void SwitchCamera(const char* name);

    // Editor mode.
    bool IsEditCameraUsing() const;
    void SwitchEditView(const char* name);
    void SelectRole(const char* name);
    bool NeedCapture() const;
    int32_t HandleMouseEvent(const SMovieMouseEvent& ev);

    // Accessors (booleans as 0/1).
    int32_t IsPlaying() const { return m_Playing == 1 ? 1 : 0; }
    int32_t IsStoped() const { return m_Playing == 0 ? 1 : 0; }
    void OnUserInput() { m_WaitInput = 0; }
    int32_t IsInputWaiting() const { return m_WaitInput; }
    int32_t IsProcess() const { return m_Loaded; }
    int32_t IsJustStart() const { return m_CurFrame == 0 ? 1 : 0; }
    uint32_t GetCurFrame() const { return m_CurFrame; }
    uint32_t GetEndFrame() const { return m_TotalFrames; }
    int32_t GetCurProcessMovieId() const { return m_Loaded ? m_MovieId : 0; }
    int32_t GetCurSceneMapId() const { return m_SceneMapId; }
    uint32_t GetCurPlayChoice() const { return m_PlayFlags; }
    int32_t IsContiLoading() const { return m_Chaining; }
    int32_t IsPreloadKeeping() const { return m_ReuseScene; }
    int32_t IsCombatMoving() const { return m_CombatMovie; }
    int32_t IsInterruptable() const { return m_CombatInterrupted; }
    int32_t GetCombatEnvID() const { return m_CombatNpcId; }
    int32_t IsCurLocal() const { return IsSceneMovie() ? 1 : 0; }
    int32_t NeedHideLocalNpc() const { return m_Loaded && !IsSceneMovie() ? 1 : 0; }
    int32_t NeedHideLocalSound() const { return NeedHideLocalNpc(); }
    int32_t NeedHideLocalEf() const { return NeedHideLocalNpc(); }
    int32_t IsRelativePlaying() const { return m_AnchorPos.x >= 0 && m_AnchorPos.y >= 0 && m_AnchorPos.z >= 0; }
    SLogicVector& GetRelativeDPos() { return m_AnchorPos; }
    SLogicVector GetRelativeDRot() const { return m_AnchorRot; }
    SLogicVector GetOriginalDPos() const { return m_RelativePos; }
    int32_t GetLoopCount() const { return m_LoopCount; }
    int32_t GetKeepCamera() const { return m_KeepCamera; }
    int32_t GetMovieId() const { return m_MovieId; }
    const SLogicVector& GetAnchorRot() const { return m_AnchorRot; }
    const SLogicVector& GetRelativeRot() const { return m_RelativeRot; }
    const RoleMap& GetRoles() const { return m_Roles; }
    const std::set<int32_t>& GetLocalNpcs() const { return m_LocalNpcs; }
    SMovieRole* GetCurCamera() const { return m_CurCamera; }
    // Moves an authored position into the world (outside editor mode): offset from the relative
    // origin, turned by the anchor-minus-relative angles, plus the anchor.
    void AuthoredToWorld(int32_t pos[3]) const;

private:
    static bool IsZero(const SLogicVectorBase& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
    void DeleteRole(RoleMap::iterator it);
    // Visits `first`, then `second`, then every other role in name order, each looked up again
    // before its visit; stops as soon as the movie is unloaded. Roles destroyed meanwhile are
    // deleted when the outermost walk ends.
    template <class F>
    void Walk(const char* first, const char* second, bool skipFirstInRest, F&& visit);
    // Seek, do-only and advance over the built-ins and the rest in name order; each stops as
    // soon as the movie is unloaded.
    void SeekAll(uint32_t frame);
    void DoOnlyAll(uint32_t frame);
    void AdvanceAll();
    int32_t TableFlags(int32_t movieId) const;
    void RunScript(const char* text);
    // The end of a movie after its last frame: the swap back, the scene destroyed, the fields
    // cleared and the dialogue and the player control told.
    void FinishMovie();
    void EnterMovieScene();
    void MuteWorldAudio();
    void FireStartMovie();
    void FireEndMovie();
    bool IsMapChanged() const;
    void SpawnLocalNpcs(bool checked);
    void RemoveLocalNpcs();
    const char* SceneName(int32_t mapTemplateId) const;

    int32_t m_SceneMapId = 0;
    RoleMap m_Roles;
    std::set<int32_t> m_LocalNpcs;
    uint32_t m_TotalFrames = 0;
    SLogicVector m_RelativePos;
    SLogicVector m_RelativeRot;
    int32_t m_Playing = 0;
    int32_t m_QueuedMovieId = 0;
    int32_t m_ChainFirstMovieId = 0;
    int32_t m_PendingFrame = -1;
    int32_t m_PendingDoOnly = 0;
    int32_t m_LoopCount = 0;
    uint32_t m_PlayFlags = 0;
    int32_t m_WaitInput = 0;
    int32_t m_Loaded = 0;
    uint32_t m_CurFrame = 0;
    int32_t m_SceneMovie = 0;
    int32_t m_KeepCamera = 0;
    int32_t m_Chaining = 0;
    int32_t m_NextMovieId = 0;
    SLogicVector m_AnchorPos;
    SLogicVector m_AnchorRot;
    int32_t m_MovieId = 0;
    int32_t m_ReuseScene = 0;
    int32_t m_CombatNpcId = 0;
    int32_t m_CombatMovie = 0;
    int32_t m_CombatInterrupted = 0;
    std::string m_JumpAction;
    std::string m_EndAction;
    SMovieRole* m_SelectedRole = nullptr;
    SMovieRole* m_CurCamera = nullptr;
    SMovieRole* m_Director = nullptr;
    RoleMap::iterator m_EntityIter;
    bool m_EntityIterValid = false;
    // Native state: the editor host and the deferred deletion of roles.
    IMovieEditorHost* m_EditorHost = nullptr;
    // Roles destroyed while a walk over the roles runs; deleted when the outermost walk ends.
    std::vector<SMovieRole*> m_DeadRoles;
    int32_t m_WalkDepth = 0;
    // Set by PushEnv, cleared by PopEnv: the presentation is swapped into a movie.
    bool m_EnvPushed = false;
};
