/*
 * Turns the keyframes of one cut-scene role into commands for the client camera. Do starts the
 * segment that begins at a keyframe, Interpolation moves the running motion to an offset inside
 * it, and SeekLifeUpdate restores the focus that an earlier keyframe's script had set. All three
 * return at once while m_Enabled is 0. Keyframe scripts run with this role as "CurCamera" and
 * reach the focus methods through it. In editor mode the role also takes mouse input and writes a
 * moved camera back into a keyframe.
 */
#include "client/logic/movie/movie_camera_role.h"

#include "client/core/client_scene.h"
#include "client/core/represent_unit.h"
#include "client/logic/map/map_template.h"
#include "client/logic/movie/movie_internal.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"

using namespace movieimpl;

SMovieCameraRole::SMovieCameraRole(SMovieSceneMgr* mgr, const char* name, int32_t isEditCamera, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_CAMERA, name, renamable), m_IsEditCamera(isEditCamera)
{
}

void SMovieCameraRole::Select(int32_t flag)
{
    if (m_Mgr && m_Mgr->IsEditorMode())
        m_Selected = flag;
}

void SMovieCameraRole::Enable(int32_t flag)
{
    // A repeated flag does nothing, so enabling an enabled role does not seek the camera again.
    if (flag == m_Enabled)
        return;
    // The control model is set on disabling too: 0 for the role named "EditCamera", 2 for any
    // other name.
    if (m_Mgr && m_Mgr->IsEditorMode()) {
        if (IGraphic* g = SGetClientGraphic())
            g->SetCameraControlModel(m_Name == "EditCamera" ? 0 : 2, 0, 1, 0, 0);
    }
    // Set before the seek below, because Do, Interpolation and SeekLifeUpdate ignore a role that
    // is not enabled.
    m_Enabled = flag;
    // The camera jumps to the role's state.
    if (flag && m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
}

void SMovieCameraRole::RunCameraScript(const std::string& text)
{
    {
        SRoleScriptScope scope(this, "SMovieCameraRole", "CurCamera");
        scope.Run(text);
    }
}

void SMovieCameraRole::Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next,
                          uint32_t span, int32_t prevTrans)
{
    if (!k || !m_Enabled || !m_Mgr)
        return;
    // Whatever the new keyframe holds, a running camera action is stopped first, so that an
    // earlier track does not compete with the pose or motion set below.
    IGraphic* g = SGetClientGraphic();
    if (g)
        g->StopCameraAction();
    const bool keep = m_Mgr->GetKeepCamera() != 0;
    // True for the segment that ends one frame before the end frame: with end frame 100, a
    // keyframe at 60 with span 39 gives 99 on both sides. The 64-bit sum cannot wrap as an
    // unsigned one could.
    const bool last = next && keep && static_cast<int64_t>(frame) + span == static_cast<int64_t>(m_Mgr->GetEndFrame()) - 1;
    // With a kept camera, frame 0 does not snap to the keyframe; the motion starts from wherever
    // the camera already is.
    const bool firstFrameBlend = keep && m_Mgr->GetCurFrame() == 0;
    const bool seeking = m_Mgr->IsMaintainSeeking() != 0;
    const int32_t d = SMovieFramesToMs(span);
    // The pose is set outright only when no transition led here. After one, the camera is already
    // under way to this pose, and a jump would show.
    if (prevTrans == 0 && !seeking && !firstFrameBlend) {
        SClientCamera::SetCameraPos(k->m_Pos[0], k->m_Pos[1], k->m_Pos[2]);
        SClientCamera::SetCameraRot(k->m_Rot[0], k->m_Rot[1], k->m_Rot[2]);
    }
    if (next && k->m_Trans == MOVIE_TRANS_LINE) {
        // The motion lasts 50 ms longer than the segment: 1000 ms of frames give a motion of 1050
        // ms.
        const int32_t dd = d + 50;
        if (last) {
            // The last segment hands the camera back to the player.
            SNpc* me = SGetLocalPlayerNpc();
            SGetClientScene().Camera().SetFollow(me ? &me->GetRepresent().GetMesh() : nullptr, dd, 0, 0, "", "");
        } else {
            const bool samePos =
                next->m_Pos[0] == k->m_Pos[0] && next->m_Pos[1] == k->m_Pos[1] && next->m_Pos[2] == k->m_Pos[2];
            const bool sameRot =
                next->m_Rot[0] == k->m_Rot[0] && next->m_Rot[1] == k->m_Rot[1] && next->m_Rot[2] == k->m_Rot[2];
            // An unchanged position needs no motion, except while seeking: the snap above was
            // skipped then, so the motion's target is what places the camera. The rotation follows
            // the same rule.
            if (!samePos || seeking)
                SClientCamera::MoveCameraTo(next->m_Pos[0], next->m_Pos[1], next->m_Pos[2], dd);
            if (!sameRot || seeking)
                SClientCamera::RotCameraTo(next->m_Rot[0], next->m_Rot[1], next->m_Rot[2], dd);
        }
    }
    // A track needs the name of its camera action in m_Text2 and a valid map row, whose resource
    // name tells the scene; without either no action starts.
    if (k->m_Trans == MOVIE_TRANS_TRACK && !k->m_Text2.empty()) {
        SMapTemplateQueryer q(m_Mgr->GetCurSceneMapId());
        if (q.IsValid()) {
            const std::string scene = q.GetStr(MAPT_RES_NAME);
            const SLogicVector& ap = m_Mgr->GetRelativeDPos();
            const SLogicVector& ar = m_Mgr->GetAnchorRot();
            const SLogicVector rp = m_Mgr->GetOriginalDPos();
            const SLogicVector& rr = m_Mgr->GetRelativeRot();
            // OR finds any nonzero component, where a sum could cancel out: 5 and -5 add up to 0,
            // but their OR is not 0.
            const int32_t anchored = (ap.x | ap.y | ap.z | ar.x | ar.y | ar.z) != 0 ? 1 : 0;
            // One track following another blends over 1000, as does the first frame of a kept
            // camera; any other track starts with 0.
            const int32_t blend = (prevTrans == MOVIE_TRANS_TRACK || firstFrameBlend) ? 1000 : 0;
            SClientCamera::PlayCameraAction(scene.c_str(), k->m_Text2.c_str(), ap.x, ap.y, ap.z, ar.x, ar.y, ar.z,
                                            rp.x, rp.y, rp.z, rr.x, rr.y, rr.z, anchored, blend);
        }
    }
    // Only a keyframe exactly on this frame runs its script here; scripts of earlier frames are
    // the business of SeekLifeUpdate.
    auto exact = m_KeyFrames.find(frame);
    if (exact != m_KeyFrames.end() && !exact->second.m_Text.empty()) {
        RunCameraScript(exact->second.m_Text);
        SClientCamera::SeekFocusInterpolation(0);
    }
}

void SMovieCameraRole::Interpolation(uint32_t offset)
{
    if (!m_Enabled)
        return;
    SClientCamera::SeekCamera(SMovieFramesToMs(offset));
    SClientCamera::SeekFocusInterpolation(SMovieFramesToMs(offset));
}

void SMovieCameraRole::SeekLifeUpdate(uint32_t frame)
{
    if (!m_Enabled)
        return;
    // lower_bound gives the first keyframe at or after the frame, so stepping back first visits
    // strictly earlier ones. With keyframes at 0, 30 and 60, a seek to 60 starts at 30 and leaves
    // 60 to Do. The nearest one with a script wins.
    for (auto it = m_KeyFrames.lower_bound(frame); it != m_KeyFrames.begin();) {
        --it;
        if (it->second.m_Text.empty())
            continue;
        // Frame number and text are copied out before the script runs, so the map entry is not
        // needed afterwards.
        const uint32_t at = it->first;
        RunCameraScript(std::string(it->second.m_Text));
        // The focus motion is advanced by the time since its script's frame: a script at 30 and a
        // seek to 60 give 30 frames' worth.
        SClientCamera::SeekFocusInterpolation(SMovieFramesToMs(frame - at));
        return;
    }
    // No earlier script means no focus, except at frame 0 with a kept camera, where the present
    // focus stays.
    if (frame == 0 && m_Mgr && m_Mgr->GetKeepCamera())
        return;
    SGetClientScene().Camera().ClearFocus();
}

const SLogicMovieKeyFrameData* SMovieCameraRole::FindCurKeyFrame() const
{
    // An edit camera has one pose for the whole movie, the keyframe at 0, whatever the current
    // frame is.
    if (!m_IsEditCamera)
        return SMovieRole::FindCurKeyFrame();
    auto it = m_KeyFrames.find(0);
    return it != m_KeyFrames.end() ? &it->second : nullptr;
}

void SMovieCameraRole::InitKeyFrame(SLogicMovieKeyFrameData& out)
{
    SMovieRole::InitKeyFrame(out);
    // The base lookup is called by name to bypass the override above, which would give an edit
    // camera its keyframe at 0. Without a current keyframe the live camera supplies the pose.
    if (const SLogicMovieKeyFrameData* cur = SMovieRole::FindCurKeyFrame()) {
        for (int i = 0; i < 3; ++i) {
            out.m_Pos[i] = cur->m_Pos[i];
            out.m_Rot[i] = cur->m_Rot[i];
        }
        return;
    }
    SGetCameraPos(out.m_Pos[0], out.m_Pos[1], out.m_Pos[2]);
    SGetCameraRotation(out.m_Rot[0], out.m_Rot[1], out.m_Rot[2]);
}

void SMovieCameraRole::LockFocusPos(int32_t x, int32_t y, int32_t z, int32_t timeMs)
{
    if (m_Mgr && m_Mgr->IsEditCameraUsing())
        return;
    int32_t p[3] = {x, y, z};
    // Outside the editor the point is in authored coordinates and must be converted to the world;
    // in the editor it is used as passed.
    if (m_Mgr && !m_Mgr->IsEditorMode())
        m_Mgr->AuthoredToWorld(p);
    SClientCamera::SetFocusPoint(p[0], p[1], p[2], timeMs);
}

void SMovieCameraRole::StopFocus() { SGetClientScene().Camera().ClearFocus(); }

void SMovieCameraRole::LockFocusNode(const char* roleName, int32_t timeMs, int32_t flag, const char* bone)
{
    if (!m_Mgr || m_Mgr->IsEditCameraUsing())
        return;
    SRepresentUnit* unit = m_Mgr->FindNodeRole(roleName);
    if (!unit)
        return;
    SClientCamera::SetFocusName(unit->GetNode(), timeMs, flag, bone);
}

int32_t SMovieCameraRole::HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev)
{
    if (!m_Mgr || !m_Mgr->IsEditorMode() || !m_Selected || (ev.m_X == 0 && ev.m_Y == 0) ||
        (ev.m_Event != 3 && ev.m_Event != 5))
        return 0;
    // Slots 0 to 2 hold the position and 3 to 5 the rotation. The camera is read on both sides of
    // the host's handling, so the two readings differ by what the mouse did.
    int32_t before[6], after[6];
    SGetCameraPos(before[0], before[1], before[2]);
    SGetCameraRotation(before[3], before[4], before[5]);
    m_Mgr->GetEditorHost()->HandleMouse(ev);
    SGetCameraPos(after[0], after[1], after[2]);
    SGetCameraRotation(after[3], after[4], after[5]);
    return KeepMovedPlacement(before, after, kf);
}
