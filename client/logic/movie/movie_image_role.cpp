/*
 * Shows a picture on the virtual screen and animates its position, rotation, alpha and scale
 * between keyframes. Valid creates the image unit on demand, Do applies a keyframe and starts the
 * changes towards the next, and script fragments on two tracks run last and can override both. A
 * seek runs the latest earlier fragment of each track again or sets its default. Visibility is
 * expressed through alpha, so hiding the picture keeps the unit alive.
 */
#include "client/logic/movie/movie_image_role.h"

#include "client/logic/movie/movie_scene_mgr.h"

using namespace movieimpl;

namespace {

const char* const kImageRoleType = "SImageRole";

// Turns percent into a factor: 50 becomes 0.5 and 100 becomes 1.0.
float ImagePercent(int32_t v) { return static_cast<float>(v) / 100.0f; }

}  // namespace

SImageRole::SImageRole(SMovieSceneMgr* mgr, const char* name, const char* imageName, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_IMAGE, name, renamable), m_ImageName(imageName ? imageName : "")
{
}

bool SImageRole::HasKeyFrameUpToNow() const { return CurKeyFrame() != nullptr; }

int32_t SImageRole::ChgAttr(const char* key, const char* value)
{
    if (!key || std::string(key) != "ImageName")
        return 0;
    m_ImageName = value ? value : "";
    // Valid creates a unit just when none exists, so the old one has to go before the new name can
    // take effect.
    m_ImageUnit.Destroy();
    if (m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
    return 1;
}

int32_t SImageRole::SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf)
{
    SMovieRole::SetKeyFrame(frame, kf);
    m_Frags.Compile(this, kImageRoleType, frame, kf.m_Text);
    return 1;
}

int32_t SImageRole::RmvKeyFrame(uint32_t frame)
{
    const int32_t removed = SMovieRole::RmvKeyFrame(frame);
    m_Frags.EraseFrame(frame);
    return removed;
}

void SImageRole::ExcScript(int32_t index, const char* text) { m_Frags.Take(index, text); }

// Alpha serves as the switch here. Showing needs a current keyframe, so the picture does not
// appear before its first one.
void SImageRole::ForceVisible(int32_t visible, int32_t /*force*/)
{
    m_ForceVisible = visible;
    if (!visible || HasKeyFrameUpToNow())
        m_ImageUnit.SetAlpha(visible ? 1.0f : 0.0f);
}

void SImageRole::Select(int32_t flag)
{
    if (!m_Mgr || !m_Mgr->IsEditorMode())
        return;
    m_Selected = flag;
    m_ImageUnit.SetHostValue(flag);
}

// Calling it again with a set flag keeps the existing unit, whose id is other than -1. Flag 0
// destroys the unit, and a later set flag creates it again from m_ImageName.
void SImageRole::Valid(int32_t flag)
{
    if (flag) {
        if (m_ImageUnit.GetID() == -1)
            m_ImageUnit.Create(m_ImageName.c_str());
    } else {
        m_ImageUnit.Destroy();
    }
}

void SImageRole::Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next,
                    uint32_t span, int32_t prevTrans)
{
    if (!k)
        return;
    Valid(1);
    // The placement is set directly when no transition led here; after one, the changes it started
    // are left to finish.
    if (prevTrans == 0) {
        m_ImageUnit.SetPos(k->m_Pos[0], k->m_Pos[1], k->m_Pos[2]);
        m_ImageUnit.SetRot(k->m_Rot[MOVIE_IMAGE_ROT]);
        m_ImageUnit.SetAlpha(m_ForceVisible ? ImagePercent(k->m_Rot[MOVIE_IMAGE_ALPHA]) : 0.0f);
        const float scale = ImagePercent(k->m_Rot[MOVIE_IMAGE_SCALE]);
        m_ImageUnit.SetScale(scale, scale);
    }
    // Checked after the placement and also when a transition led here, so a hidden keyframe
    // overrides the alpha set above.
    if (!k->m_Visible)
        m_ImageUnit.SetAlpha(0.0f);
    if (next && (k->m_Trans == MOVIE_TRANS_LINE || k->m_Trans == kMovieTransCurve)) {
        // The changes last 50 ms longer than the span, so 1000 ms becomes 1050. Values that are
        // equal in both keyframes start no change, and the curve applies to the position alone.
        const int32_t d = SMovieFramesToMs(span) + 50;
        if (next->m_Pos[0] != k->m_Pos[0] || next->m_Pos[1] != k->m_Pos[1] || next->m_Pos[2] != k->m_Pos[2])
            m_ImageUnit.ChangePos(next->m_Pos[0], next->m_Pos[1], next->m_Pos[2], d,
                                  k->m_Trans == kMovieTransCurve ? 1 : 0);
        if (next->m_Rot[MOVIE_IMAGE_ROT] != k->m_Rot[MOVIE_IMAGE_ROT])
            m_ImageUnit.ChangeRot(next->m_Rot[MOVIE_IMAGE_ROT], d);
        if (next->m_Rot[MOVIE_IMAGE_ALPHA] != k->m_Rot[MOVIE_IMAGE_ALPHA])
            m_ImageUnit.ChangeAlpha(m_ForceVisible ? ImagePercent(next->m_Rot[MOVIE_IMAGE_ALPHA]) : 0.0f, d);
        if (next->m_Rot[MOVIE_IMAGE_SCALE] != k->m_Rot[MOVIE_IMAGE_SCALE]) {
            const float scale = ImagePercent(next->m_Rot[MOVIE_IMAGE_SCALE]);
            m_ImageUnit.ChangeScale(scale, scale, d);
        }
    }
    SRoleScriptScope scope(this, kImageRoleType);
    for (uint32_t i = 0; i < kTracks; ++i) {
        if (const std::string* frag = m_Frags.At(i, frame))
            scope.Run(*frag);
        // A fragment can end the movie; the remaining track is then not run.
        if (m_Mgr && !m_Mgr->IsProcess())
            break;
    }
}

// Each track falls back to its own default: full alpha for track 0 and type 0 for track 1. With a
// fragment on track 1 at frame 30, a seek to 50 runs it again and a seek to 20 sets type 0.
void SImageRole::SeekLifeUpdate(uint32_t frame)
{
    SRoleScriptScope scope(this, kImageRoleType);
    if (const std::string* frag = m_Frags.LatestBefore(0, frame))
        scope.Run(*frag);
    else
        m_ImageUnit.SetAlpha(1.0f);
    if (const std::string* frag = m_Frags.LatestBefore(1, frame))
        scope.Run(*frag);
    else
        m_ImageUnit.SetType(0);
}

void SImageRole::Interpolation(uint32_t offset) { m_ImageUnit.SeekImage(SMovieFramesToMs(offset)); }

// A time of 0 sets the alpha at once; any other value fades to it.
void SImageRole::ChgAlpha(int32_t percent, int32_t ms)
{
    if (ms != 0)
        m_ImageUnit.ChangeAlpha(ImagePercent(percent), ms);
    else
        m_ImageUnit.SetAlpha(ImagePercent(percent));
}

void SImageRole::FullScreen(int32_t flag) { m_ImageUnit.SetType(flag ? 1 : 0); }

void SImageRole::InitKeyFrame(SLogicMovieKeyFrameData& out)
{
    SMovieRole::InitKeyFrame(out);
    if (const SLogicMovieKeyFrameData* cur = FindCurKeyFrame()) {
        // The whole current keyframe is taken over, then its texts and transition are dropped, so
        // the new keyframe does not repeat its scripts or movement.
        out = *cur;
        out.m_Text.clear();
        out.m_Text2.clear();
        out.m_Text3.clear();
        out.m_Trans = MOVIE_TRANS_NONE;
        return;
    }
    if (m_ImageUnit.GetID() == -1)
        return;
    m_ImageUnit.GetPos(out.m_Pos[0], out.m_Pos[1], out.m_Pos[2]);
    // Alpha counts as visible above half a percent: 0.01 gives 1 and 0.004 gives 0.
    out.m_Visible = m_ImageUnit.GetAlpha() > 0.005f ? 1 : 0;
}

// Edits the keyframe and not the image unit, and returns 1 when a value was changed. A drag moves
// the position by its offsets; a wheel step changes the one value its modifier selects.
int32_t SImageRole::HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev)
{
    if (!m_Mgr || !m_Mgr->IsEditorMode())
        return 0;
    if (ev.m_Event == 5 && ev.m_Button == 0) {
        if (ev.m_X == 0 && ev.m_Y == 0)
            return 0;
        kf.m_Pos[0] += ev.m_X;
        kf.m_Pos[1] += ev.m_Y;
        return 1;
    }
    if (ev.m_Event != 3 || ev.m_Y == 0)
        return 0;
    const int32_t step = ev.m_Y;
    // Rotation is tested first, then alpha, then scale, so the first match wins when several
    // modifier bits are set.
    if (ev.m_Modifiers & kMovieModRotate) {
        // Angles stay within 0..65535.
        int64_t rot = static_cast<int64_t>(kf.m_Rot[MOVIE_IMAGE_ROT]) + step;
        if (rot > 65535)
            rot %= 65535;
        else if (rot < 0)
            rot += 65535;
        kf.m_Rot[MOVIE_IMAGE_ROT] = static_cast<int32_t>(rot);
        return 1;
    }
    const int32_t index = (ev.m_Modifiers & kMovieModAlpha) ? MOVIE_IMAGE_ALPHA
                          : (ev.m_Modifiers & kMovieModScale) ? MOVIE_IMAGE_SCALE
                                                                : -1;
    if (index < 0)
        return 0;
    const int32_t before = kf.m_Rot[index];
    // Just the sign of the step counts: a step of 120 takes 50 to 51. At 0 a downward step is held
    // at 0 and reported as no change.
    const int32_t after = before + (step > 0 ? 1 : -1);
    kf.m_Rot[index] = after < 0 ? 0 : after;
    return kf.m_Rot[index] != before ? 1 : 0;
}
