// Helpers shared by the cut-scene sources: the neighbouring modules of the logic world and the
// player script events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/ef_stat.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "client/logic/movie/movie_role.h"
#include "script/script_call.h"

class SMapSet;
class SRepresentUnit;
class SNpcSet;
class SClientPlayerCtrMgr;
class SMovieSceneMgr;
class SMovieDialogMgr;
class SPlayerMovie;

namespace movieimpl {

// Script events run under performance counter 1; the tick and the load under counter 7.
constexpr uint32_t kScriptEventCounter = 1;
constexpr uint32_t kMovieCounter = 7;

// Whether two keyframes stand at the same place / face the same way: a transition between them
// has nothing to move or turn.
inline bool SameKeyPos(const SLogicMovieKeyFrameData& a, const SLogicMovieKeyFrameData& b)
{
    return a.m_Pos[0] == b.m_Pos[0] && a.m_Pos[1] == b.m_Pos[1] && a.m_Pos[2] == b.m_Pos[2];
}

inline bool SameKeyRot(const SLogicMovieKeyFrameData& a, const SLogicMovieKeyFrameData& b)
{
    return a.m_Rot[0] == b.m_Rot[0] && a.m_Rot[1] == b.m_Rot[1] && a.m_Rot[2] == b.m_Rot[2];
}

// A unit's place and turn as a keyframe holds them: x, y, z, then roll, pitch and yaw.
void ReadPlacement(const SRepresentUnit& unit, int32_t out[6]);
// Copies the place and turn values of `after` that differ from `before` (the editor moved
// something) into the keyframe; 1 when any did.
int32_t KeepMovedPlacement(const int32_t before[6], const int32_t after[6], SLogicMovieKeyFrameData& kf);

// The modules of the logic world, or null.
SMapSet* MapSet();
SNpcSet* NpcSet();
SClientPlayerCtrMgr* PlayerCtr();
SMovieSceneMgr* SceneMgr();
SMovieDialogMgr* DialogMgr();
// The local player's movie part, or null.
SPlayerMovie* LocalPlayerMovie();
// The local player's profession (-1 without one).
int32_t LocalPlayerProf();

// Calls "OnPlayerEvent.<function>" with the arguments; nothing without the function.
template <class... A>
void RaisePlayerEvent(const char* function, const A&... args)
{
    SCallScriptNamesTimed(kScriptEventCounter, SGetClientScriptEnv(), SScriptFuncPath("OnPlayerEvent", function), false,
                          nullptr, 0, args...);
}

// Runs role scripts in the "Client" environment with a global (normally "CurMovieRole") set to
// an object and global creation allowed; both are undone when the scope ends.
class SRoleScriptScope {
public:
    SRoleScriptScope(void* object, const char* type, const char* global = "CurMovieRole");
    ~SRoleScriptScope();
    SRoleScriptScope(const SRoleScriptScope&) = delete;
    SRoleScriptScope& operator=(const SRoleScriptScope&) = delete;
    // Runs a copy of the text: the script may replace the string it runs from.
    void Run(const std::string& text);

private:
    IScriptEnv* m_Env;
    const char* m_Global;
};

// Script fragments by attribute index and frame, filled by ExcScript while a keyframe script
// is compiled.
class SMovieFragments {
public:
    explicit SMovieFragments(size_t tracks) : m_Tracks(tracks) {}
    size_t Count() const { return m_Tracks.size(); }
    // Drops the frame's fragments and runs its keyframe script as `role` (of the bound `type`);
    // what the script hands to Take while it runs is stored at the frame.
    void Compile(void* role, const char* type, uint32_t frame, const std::string& text);
    // A fragment from the script being compiled; ignored outside Compile or for an index < 0.
    void Take(int32_t index, const char* text);
    // The frame being compiled, or -1.
    int32_t CompilingFrame() const { return m_Compiling; }
    // Appends a blank and the text at the frame; an index out of range is ignored.
    void Append(uint32_t index, uint32_t frame, const char* text);
    void EraseFrame(uint32_t frame);
    // The fragment exactly at the frame, or null when there is none or it is empty.
    const std::string* At(uint32_t index, uint32_t frame) const;
    // The last non-empty fragment before the frame, or null; its frame goes to `at`.
    const std::string* LatestBefore(uint32_t index, uint32_t frame, uint32_t* at = nullptr) const;

private:
    std::vector<std::map<uint32_t, std::string>> m_Tracks;
    int32_t m_Compiling = -1;
};

}  // namespace movieimpl
