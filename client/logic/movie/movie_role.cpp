#include "client/logic/movie/movie_role.h"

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
