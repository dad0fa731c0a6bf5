#include "client/logic/movie/movie_role.h"

#include "client/logic/movie/movie_internal.h"
#include "client/core/client_graphic.h"
#include "script/script_env.h"
#include "script/tolua_custom.h"

#include <cstring>
#include <iterator>
#include <vector>

// A script may still hold the role (FindRole, the entity walk): its reference stops reaching it.
SMovieRole::~SMovieRole()
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    for (const char* type : {"SMovieRole", "SMovieCameraRole", "SMovieEntityRole", "SMovieEffectRole", "SMovieScriptRole",
                             "SMovieAudioRole", "SMovieSubtitileRole", "SMovieDirector", "SImageRole"})
        znv_tolua_forget(env->GetLuaState(), this, type);
}

SMovieRole::SMovieRole(SMovieSceneMgr* mgr, int32_t kind, const char* name, int32_t renamable)
    : m_Kind(kind), m_Name(name ? name : ""), m_Renamable(renamable), m_Mgr(mgr)
{
}

int32_t SMovieRole::SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf)
{
    m_KeyFrames[frame] = kf;
    return 1;
}

int32_t SMovieRole::RmvKeyFrame(uint32_t frame) { return m_KeyFrames.erase(frame) != 0 ? 1 : 0; }

void SMovieRole::InitKeyFrame(SLogicMovieKeyFrameData& out) { out = SLogicMovieKeyFrameData(); }

const SLogicMovieKeyFrameData* SMovieRole::FindCurKeyFrame() const
{
    auto it = m_KeyFrames.find(m_CurFrame);
    return it != m_KeyFrames.end() ? &it->second : nullptr;
}

const SLogicMovieKeyFrameData* SMovieRole::CurKeyFrame() const
{
    auto it = m_KeyFrames.upper_bound(m_CurFrame);
    if (it == m_KeyFrames.begin())
        return nullptr;
    return &(--it)->second;
}

void SMovieRole::DoKeyFrame(KeyFrameMap::const_iterator it, int32_t prevTrans)
{
    auto next = std::next(it);
    const SLogicMovieKeyFrameData* n = next != m_KeyFrames.end() ? &next->second : nullptr;
    const uint32_t span = n ? next->first - it->first : 0;
    // Copies: a keyframe script may change the role's keyframes while Do runs.
    const SLogicMovieKeyFrameData k = it->second;
    if (n) {
        const SLogicMovieKeyFrameData nextCopy = *n;
        Do(it->first, &k, &nextCopy, span, prevTrans);
    } else {
        Do(it->first, &k, nullptr, span, prevTrans);
    }
}

void SMovieRole::SeekTo(uint32_t f)
{
    m_CurFrame = f;
    auto it = m_KeyFrames.upper_bound(f);
    if (it == m_KeyFrames.begin()) {
        Valid(0);
        return;
    }
    --it;
    const uint32_t kFrame = it->first;
    SeekLifeUpdate(kFrame);
    // SeekLifeUpdate may have run scripts: look the keyframe up again.
    it = m_KeyFrames.find(kFrame);
    if (it == m_KeyFrames.end())
        return;
    DoKeyFrame(it, 0);
    if (f > kFrame)
        Interpolation(f - kFrame);
}

void SMovieRole::DoAt(uint32_t f)
{
    m_CurFrame = f;
    auto it = m_KeyFrames.find(f);
    if (it != m_KeyFrames.end())
        DoKeyFrame(it, 0);
}

void SMovieRole::Advance()
{
    ++m_CurFrame;  // from kNoFrame the first advance gives 0
    auto it = m_KeyFrames.find(m_CurFrame);
    if (it == m_KeyFrames.end())
        return;
    const int32_t prev = it == m_KeyFrames.begin() ? 0 : std::prev(it)->second.m_Trans;
    DoKeyFrame(it, prev);
}

// --- helpers shared by the role kinds ---

namespace movieimpl {

namespace {

// The role scopes open now, innermost last (main thread only): a role's script can reach another
// role's scripts (a picture changed from a script role seeks the image role, which runs its own
// fragments), and the inner scope hands the global back to the outer one's object.
struct SOpenRoleScope {
    const void* m_pScope;
    SSCRIPTOBJARG m_Object;
    const char* m_Global;
};
std::vector<SOpenRoleScope>& OpenRoleScopes()
{
    static std::vector<SOpenRoleScope> open;
    return open;
}

}  // namespace

SRoleScriptScope::SRoleScriptScope(void* object, const char* type, const char* global)
    : m_Env(SGetClientScriptEnv()), m_Global(global)
{
    if (!m_Env)
        return;
    OpenRoleScopes().push_back({this, SSCRIPTOBJARG{object, type}, global});
    // Global creation first: setting a new global with the guard on would raise outside a call.
    m_Env->SetGlobalModiMode(1);
    if (m_Env->PushObject(SSCRIPTOBJARG{object, type}))
        m_Env->SetByPath(m_Global);
}

SRoleScriptScope::~SRoleScriptScope()
{
    if (!m_Env)
        return;
    std::vector<SOpenRoleScope>& open = OpenRoleScopes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->m_pScope == this) {
            open.erase(std::next(it).base());
            break;
        }
    }
    // The global goes back to the object of the scope that opened before this one on it; the
    // guard stays off while any scope is open, as the outer scope still sets its global at its end.
    const SOpenRoleScope* outer = nullptr;
    for (auto it = open.rbegin(); it != open.rend() && !outer; ++it)
        if (std::strcmp(it->m_Global, m_Global) == 0)
            outer = &*it;
    if (outer ? m_Env->PushObject(outer->m_Object) : m_Env->PushNil())
        m_Env->SetByPath(m_Global);
    if (open.empty())
        m_Env->SetGlobalModiMode(0);
}

void SRoleScriptScope::Run(const std::string& text)
{
    if (!m_Env || text.empty())
        return;
    const std::string copy(text);
    m_Env->DoString(copy.c_str());
}

void SMovieFragments::Compile(void* role, const char* type, uint32_t frame, const std::string& text)
{
    EraseFrame(frame);
    if (text.empty())
        return;
    m_Compiling = static_cast<int32_t>(frame);
    {
        SRoleScriptScope scope(role, type);
        scope.Run(text);
    }
    m_Compiling = -1;
}

void SMovieFragments::Take(int32_t index, const char* text)
{
    if (index < 0 || m_Compiling < 0)
        return;
    Append(static_cast<uint32_t>(index), static_cast<uint32_t>(m_Compiling), text);
}

void SMovieFragments::Append(uint32_t index, uint32_t frame, const char* text)
{
    if (index >= m_Tracks.size())
        return;
    std::string& frag = m_Tracks[index][frame];
    frag += ' ';
    frag += text ? text : "";
}

void SMovieFragments::EraseFrame(uint32_t frame)
{
    for (auto& t : m_Tracks)
        t.erase(frame);
}

const std::string* SMovieFragments::At(uint32_t index, uint32_t frame) const
{
    if (index >= m_Tracks.size())
        return nullptr;
    auto it = m_Tracks[index].find(frame);
    return it != m_Tracks[index].end() && !it->second.empty() ? &it->second : nullptr;
}

const std::string* SMovieFragments::LatestBefore(uint32_t index, uint32_t frame, uint32_t* at) const
{
    if (index >= m_Tracks.size())
        return nullptr;
    const auto& t = m_Tracks[index];
    for (auto it = t.lower_bound(frame); it != t.begin();) {
        --it;
        if (!it->second.empty()) {
            if (at)
                *at = it->first;
            return &it->second;
        }
    }
    return nullptr;
}

}  // namespace movieimpl
