// The entity role: a character on stage, either its own (made from an NPC template for the
// movie) or a participant (the local player or a team member), borrowed in scene movies and
// copied as a look-alike in full movies. Characters live in the shared pool and are tested for
// life before every use.
#pragma once

#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_role.h"

// Attribute indices of the fragments that a seek restores.
enum : uint32_t {
    MOVIE_ATTR_ACTION = 0,
    MOVIE_ATTR_FIGURE0 = 2,  // .. 5: figure parts 0 to 3
    MOVIE_ATTR_LIVE = 11,    // runs only while the timeline plays, on the role's own frame
    MOVIE_ATTR_ACTSPEED = 12,
    MOVIE_ATTR_SCALE = 13,
    MOVIE_ATTR_SOUNDSCALE = 15,
    MOVIE_ATTR_ALPHA = 16,
};

// Main thread only. Fragments run with "CurMovieRole" set to the character ("SNpc").
class SMovieEntityRole : public SMovieRole {
public:
    static constexpr uint32_t kAttrs = 17;
    static constexpr int32_t kOwnCharacter = -1;

    // An own character of the template.
    SMovieEntityRole(SMovieSceneMgr* mgr, const char* name, int32_t templateId, int32_t renamable);
    // A participant: 0 the local player, 1..4 a team member by position.
    SMovieEntityRole(SMovieSceneMgr* mgr, const char* name, int32_t refKind, int32_t templateId, int32_t renamable);
    // A borrowed character goes back to the world, a spawned one is removed.
    ~SMovieEntityRole() override;

    int32_t ChgAttr(const char* key, const char* value) override;
    int32_t SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf) override;
    int32_t RmvKeyFrame(uint32_t frame) override;
    void ForceVisible(int32_t visible, int32_t force) override;
    void Select(int32_t flag) override;
    void Valid(int32_t flag) override;
    void InitKeyFrame(SLogicMovieKeyFrameData& out) override;
    void Advance() override;
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override;
    void Interpolation(uint32_t offset) override;
    int32_t HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev) override;
    void SeekLifeUpdate(uint32_t frame) override;
    SNpc* GetRoleNpc() override;
    SRepresentUnit* GetNodeUnit() override;
    void OnPlayerFigureChged(int32_t part, int32_t value) override;

    // Script-visible.
    void ExcScript(int32_t index, const char* text);
    void GetPos(int32_t& x, int32_t& y, int32_t& z);
    int32_t GetDir();
    SNpc* GetNpc() { return GetRoleNpc(); }
    int32_t GetNpcIdx() const { return m_NpcIndex; }
    int32_t GetRtType() const { return m_RefKind; }
    int32_t RemoveKeyFrame(uint32_t frame) { return RmvKeyFrame(frame); }

    int32_t GetNpcTemplate() const { return m_NpcTemplate; }
    int32_t IsBorrowed() const { return m_Borrowed; }
    const movieimpl::SMovieFragments& GetFragments() const { return m_Attrs; }

private:
    // A character for the role: its pool index, or -1.
    int32_t SpawnNpc(int32_t templateId, bool& borrowed);
    int32_t AcquireRef(int32_t kind, int32_t templateId, bool& borrowed);
    // Gives a character back to the world or removes it.
    void Release(int32_t index, bool borrowed);
    // The live character, busy or not.
    SNpc* Live();
    // Runs inside the seek's script scope (scopes do not nest).
    void RestoreAction(uint32_t frame, movieimpl::SRoleScriptScope& scope);
    // The role takes a new character of that kind and template; 1 when it did.
    int32_t SwitchNpc(int32_t refKind, int32_t templateId);

    movieimpl::SMovieFragments m_Attrs{kAttrs};
    int32_t m_NpcIndex = -1;
    int32_t m_RefKind = kOwnCharacter;
    int32_t m_NpcTemplate = 0;
    int32_t m_ActAccPercent = 100;
    // Native: the character belongs to the world and goes back to it at the end.
    int32_t m_Borrowed = 0;
};
