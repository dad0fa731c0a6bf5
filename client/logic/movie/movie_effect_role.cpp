/*
 * Carries one effect unit through a cut-scene. The unit is created on demand by Valid, Do or
 * SeekLifeUpdate; Do places it at a keyframe and starts its motion to the next one, and the two
 * seek methods move its time. Keyframes store rotation as roll, pitch, yaw in m_Rot[0] to
 * m_Rot[2], while the unit takes yaw first, so the indices run backwards in each rotation call.
 */
#include "client/logic/movie/movie_effect_role.h"

#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_scene_mgr.h"

namespace {

// A keyframe reached by a transition glides the effect into place instead of jumping.
constexpr int32_t kEffectArriveMs = 136;
constexpr int32_t kEffectTurnMs = 200;

}  // namespace

SMovieEffectRole::SMovieEffectRole(SMovieSceneMgr* mgr, const char* name, const char* effectName, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_EFFECT, name, renamable), m_EffectName(effectName ? effectName : "")
{
}

SMovieEffectRole::~SMovieEffectRole() { m_EffectUnit.Destroy(); }

void SMovieEffectRole::CreateAt(int32_t x, int32_t y, int32_t z)
{
    // A node of -1 means that there is no unit yet. With a live one the call changes nothing, not
    // even the position, so callers may repeat it freely.
    if (m_EffectUnit.GetNode() == -1)
        m_EffectUnit.Create(m_EffectName.c_str(), x, y, z, nullptr, 0, nullptr);
}

int32_t SMovieEffectRole::ChgAttr(const char* key, const char* value)
{
    // The key must match exactly, including case; any other gives 0 to say that it was not taken.
    if (!key || std::string(key) != "Effectname")
        return 0;
    m_EffectName = value ? value : "";
    // A role that has not been put on a frame yet only stores the name.
    if (m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
    return 1;
}

void SMovieEffectRole::ForceVisible(int32_t visible, int32_t /*force*/)
{
    m_ForceVisible = visible;
    // Hiding takes effect at once. Showing waits for a current keyframe, since before the first
    // one the effect has no place in the scene; Do applies the stored flag later.
    if (!visible || CurKeyFrame())
        m_EffectUnit.SetVisible(visible, 0);
}

void SMovieEffectRole::Select(int32_t flag)
{
    if (!m_Mgr || !m_Mgr->IsEditorMode())
        return;
    m_Selected = flag;
    if (flag)
        m_Mgr->GetEditorHost()->SelectNode(m_EffectUnit.GetNode());
}

void SMovieEffectRole::Valid(int32_t flag)
{
    if (flag)
        CreateAt(0, 0, 0);
    else
        m_EffectUnit.Destroy();
}

void SMovieEffectRole::Do(uint32_t, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next,
                          uint32_t span, int32_t prevTrans)
{
    if (!k)
        return;
    // A new unit appears at the keyframe's own position, so the glide below has no distance to
    // cover.
    CreateAt(k->m_Pos[0], k->m_Pos[1], k->m_Pos[2]);
    if (prevTrans != 0) {
        m_EffectUnit.MoveTo(k->m_Pos[0], k->m_Pos[1], k->m_Pos[2], kEffectArriveMs);
        m_EffectUnit.Rotate(k->m_Rot[2], k->m_Rot[1], k->m_Rot[0], kEffectTurnMs);
    } else {
        m_EffectUnit.SetPos(k->m_Pos[0], k->m_Pos[1], k->m_Pos[2]);
        m_EffectUnit.SetRotation(k->m_Rot[2], k->m_Rot[1], k->m_Rot[0]);
    }
    // A forced hide overrides the keyframe; otherwise the keyframe's own visibility counts.
    m_EffectUnit.SetVisible(m_ForceVisible ? k->m_Visible : 0, 0);
    // The last keyframe still places and shows the effect, but has no motion to start.
    if (!next)
        return;
    int32_t d = SMovieFramesToMs(span);
    if (k->m_Trans == MOVIE_TRANS_TRACK) {
        m_EffectUnit.MoveByCameraAction(k->m_Text2.c_str(), d);
    } else if (k->m_Trans == MOVIE_TRANS_LINE) {
        // Only a line motion gets the extra 50 ms, so 1000 ms of frames give 1050; a track runs
        // for exactly the segment.
        d += 50;
        if (!movieimpl::SameKeyPos(*k, *next))
            m_EffectUnit.MoveTo(next->m_Pos[0], next->m_Pos[1], next->m_Pos[2], d);
        if (!movieimpl::SameKeyRot(*k, *next))
            m_EffectUnit.Rotate(next->m_Rot[2], next->m_Rot[1], next->m_Rot[0], d);
    }
}

void SMovieEffectRole::SeekLifeUpdate(uint32_t frame)
{
    // The unit must exist before it can be sought; the origin is only a start, as Do gives it the
    // keyframe's position.
    CreateAt(0, 0, 0);
    if (m_KeyFrames.empty())
        return;
    const uint32_t first = m_KeyFrames.begin()->first;
    // The effect's age counts from its first keyframe. The 64-bit difference keeps an earlier
    // frame negative: frame 10 with a first keyframe at 30 gives -20 instead of a huge unsigned
    // number.
    if (frame != first)
        m_EffectUnit.Seek(SMovieFramesToMs(static_cast<int64_t>(frame) - first));
    // The unit may have been created just above with a new node, so the editor's selection is
    // pointed at it again.
    if (m_Mgr && m_Mgr->IsEditorMode() && m_Selected)
        m_Mgr->GetEditorHost()->SelectNode(m_EffectUnit.GetNode());
}

void SMovieEffectRole::Interpolation(uint32_t offset) { m_EffectUnit.Seek(SMovieFramesToMs(offset)); }

void SMovieEffectRole::InitKeyFrame(SLogicMovieKeyFrameData& out)
{
    SMovieRole::InitKeyFrame(out);
    if (const SLogicMovieKeyFrameData* cur = FindCurKeyFrame()) {
        for (int i = 0; i < 3; ++i) {
            out.m_Pos[i] = cur->m_Pos[i];
            out.m_Rot[i] = cur->m_Rot[i];
        }
        out.m_Visible = cur->m_Visible;
        return;
    }
    int32_t yaw = 0, pitch = 0, roll = 0;
    m_EffectUnit.GetPos(out.m_Pos[0], out.m_Pos[1], out.m_Pos[2]);
    // When the unit can give no rotation, the values from the base InitKeyFrame stay.
    if (m_EffectUnit.GetRotation(yaw, pitch, roll)) {
        out.m_Rot[0] = roll;
        out.m_Rot[1] = pitch;
        out.m_Rot[2] = yaw;
    }
    out.m_Visible = m_EffectUnit.IsVisible();
}

int32_t SMovieEffectRole::HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev)
{
    if (!m_Mgr || !m_Mgr->IsEditorMode())
        return 0;
    // Zero-filled, so a slot that neither reading sets compares as unmoved.
    int32_t before[6] = {0}, after[6] = {0};
    movieimpl::ReadPlacement(m_EffectUnit, before);
    m_Mgr->GetEditorHost()->HandleMouse(ev);
    movieimpl::ReadPlacement(m_EffectUnit, after);
    return movieimpl::KeepMovedPlacement(before, after, kf);
}
