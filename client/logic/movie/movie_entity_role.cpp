/*
 * Puts a pooled character on the movie stage and drives it along the role's keyframes. Valid
 * obtains the character through SpawnNpc or AcquireRef and stores its pool index and whether it is
 * borrowed; the other methods go back through Live, because the character can disappear between
 * calls. Do places it, starts the movement towards the next keyframe and runs the frame's script
 * fragments. A seek rebuilds the looks and action from the latest earlier fragments. Release ends
 * the use in one of two ways, chosen by the borrowed flag, so index and flag must be set together.
 */
#include "client/logic/movie/movie_entity_role.h"

#include <cstdlib>

#include "client/core/represent_unit.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"

using namespace movieimpl;

namespace {

const char* const kEntityNpcType = "SNpc";
// Visibility of a character on stage goes through its own hide reason.
constexpr int32_t kMovieHideReason = 1;
constexpr int32_t kEntityTurnMs = 200;
constexpr int32_t kBodyEfPositions = 5;
constexpr int32_t kBodyEfSlots = 8;

// Integers of a path run's texts; anything else reads as 0.
int32_t EntityTextInt(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

// Adds the effects of one character to another without clearing the target first, so a caller that
// repeats the copy has to remove the old ones beforehand, as the seek does. An id of 0 marks an
// empty slot.
void CopyBodyEffects(SNpc& from, SNpc& to)
{
    for (int32_t p = 0; p < kBodyEfPositions; ++p) {
        for (int32_t s = 0; s < kBodyEfSlots; ++s) {
            const int32_t id = from.GetRepresent().GetBodyEF(p, s);
            if (id != 0)
                to.GetRepresent().AddBodyEF(id, 1, 1);
        }
    }
}

}  // namespace

SMovieEntityRole::SMovieEntityRole(SMovieSceneMgr* mgr, const char* name, int32_t templateId, int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_ENTITY, name, renamable), m_NpcTemplate(templateId)
{
    // While the manager keeps preloaded roles, the character is acquired here, still hidden,
    // instead of at the first later call of Valid. The call resolves to this class's own Valid
    // because the constructor is running.
    if (m_Mgr && m_Mgr->IsPreloadKeeping())
        Valid(1);
}

SMovieEntityRole::SMovieEntityRole(SMovieSceneMgr* mgr, const char* name, int32_t refKind, int32_t templateId,
                                   int32_t renamable)
    : SMovieRole(mgr, MOVIE_ROLE_ENTITY, name, renamable), m_RefKind(refKind), m_NpcTemplate(templateId)
{
    if (m_Mgr && m_Mgr->IsPreloadKeeping())
        Valid(1);
}

SMovieEntityRole::~SMovieEntityRole()
{
    // Live is asked first, so a character that has already left the pool is not released again.
    if (Live())
        Release(m_NpcIndex, m_Borrowed != 0);
    m_NpcIndex = -1;
}

// Looks the character up anew on each call; callers must be ready for null and should not keep the
// pointer across code that can remove characters.
SNpc* SMovieEntityRole::Live() { return m_NpcIndex >= 0 ? SGetLiveNpc(m_NpcIndex) : nullptr; }

SNpc* SMovieEntityRole::GetRoleNpc() { return Live(); }

SRepresentUnit* SMovieEntityRole::GetNodeUnit()
{
    SNpc* npc = Live();
    return npc ? &npc->GetRepresent().GetMesh() : nullptr;
}

// Returns a pool index or -1. A template of 0 or less is refused before the search by name, so
// even a borrowed scene character needs a positive template.
int32_t SMovieEntityRole::SpawnNpc(int32_t templateId, bool& borrowed)
{
    borrowed = false;
    if (templateId <= 0)
        return -1;
    SNpcSet* set = NpcSet();
    if (m_Mgr && m_Mgr->IsSceneMovie() && set) {
        // A character of the scene that carries the role's name plays itself.
        if (SNpc* world = set->FindNpcByName(m_Name.c_str())) {
            // The movie takes control of the world's own character, and borrowed tells Release to
            // hand it back instead of freeing its slot.
            world->SetMovieControlled(true);
            borrowed = true;
            return world->GetIndex();
        }
    }
    uint32_t id = 0;
    const int32_t slot = SNpcSet::AllocNpcSlot(false, &id);
    if (slot < 0)
        return -1;
    SNpc* npc = SGetNpcPool() ? SGetNpcPool()->Get(slot) : nullptr;
    // The slot is already taken at this point, so a missing character, a zero id or a failed init
    // has to give it back before returning.
    if (!npc || id == 0 || !npc->InitWithTemplate(slot, static_cast<int32_t>(id), templateId, 1, -1, 1, 1)) {
        SNpcSet::FreeNpcSlot(false, slot);
        return -1;
    }
    npc->SetType(1);
    npc->GetRepresent().ResetPickFlag(0);
    npc->GetRepresent().SetMovieRoleFlag(1);
    npc->GetRepresent().SetRenderMode(2);
    npc->GetRepresent().EnableFade(0);
    for (int32_t part = 0; part < 4; ++part)
        npc->ResetFigurePart(part);
    npc->SetMovieControlled(true);
    return slot;
}

// Finds a character for a participant: kind 0 is the local player and kinds 1 to 4 ask the hook
// for team positions 0 to 3. The result is either the participant itself or a new character
// dressed like it, and borrowed tells the two apart.
int32_t SMovieEntityRole::AcquireRef(int32_t kind, int32_t templateId, bool& borrowed)
{
    borrowed = false;
    if (kind < 0 || kind > 4)
        return -1;
    const SMovieUpperHooks& hooks = SGetMovieUpperHooks();
    SNpc* participant = nullptr;
    int32_t participantTemplate = 0;
    bool memberKnown = true;
    if (kind == 0) {
        participant = SGetLocalPlayerNpc();
    } else {
        int32_t tmpl = 0, index = -1;
        // A missing hook or an unknown member leaves memberKnown false, which later blocks the use
        // of the member's template.
        memberKnown = hooks.TeamMember && hooks.TeamMember(kind - 1, tmpl, index);
        participant = memberKnown ? SGetLiveNpc(index) : nullptr;
        participantTemplate = tmpl;
    }
    // A scene movie that does not show the player through a copy uses the participant itself. With
    // no live participant the role stays empty; the template is not tried.
    if (m_Mgr && m_Mgr->IsSceneMovie() && !(m_Mgr->GetCurPlayChoice() & MOVIE_PLAY_SHOW_PLAYER)) {
        if (!participant)
            return -1;
        participant->SetMovieControlled(true);
        borrowed = true;
        return participant->GetIndex();
    }
    const bool editor = m_Mgr && m_Mgr->IsEditorMode();
    // The template comes from the live participant first. A team member who is not live but is
    // reported with template 7 gives 7. Without such a report the editor takes templateId, or 2
    // when that is 0, while a running movie gives up with -1. The local player has the same
    // fallback as the editor.
    int32_t tmpl = 0;
    if (participant) {
        tmpl = participant->GetTemplateId();
    } else if (kind == 0) {
        tmpl = templateId != 0 ? templateId : 2;
    } else if (memberKnown && participantTemplate > 0) {
        tmpl = participantTemplate;
    } else if (editor) {
        tmpl = templateId != 0 ? templateId : 2;
    } else {
        return -1;
    }
    bool spawnBorrowed = false;
    // SpawnNpc may still borrow a scene character that carries the role's name, so its flag is
    // passed on rather than assumed false.
    const int32_t slot = SpawnNpc(tmpl, spawnBorrowed);
    SNpc* copy = slot >= 0 ? SGetLiveNpc(slot) : nullptr;
    if (!copy)
        return -1;
    borrowed = spawnBorrowed;
    // The character found by name can be the participant itself; copying its looks onto itself is
    // then skipped.
    if (participant && participant != copy) {
        for (int32_t part = 0; part < 4; ++part)
            copy->ClientChgFigure(part, participant->GetFigurePart(part));
        CopyBodyEffects(*participant, *copy);
    }
    copy->GetRepresent().ResetPickFlag(0);
    return slot;
}

// Ends the use of a character according to how it was obtained. An index that is no longer live is
// ignored.
void SMovieEntityRole::Release(int32_t index, bool borrowed)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    SMapSet* maps = MapSet();
    if (borrowed) {
        if ((npc->GetSpecialFlags() & 0x10000) && maps && maps->GetClientMap()) {
            // The position is copied before the character leaves its map, because it is needed to
            // add it to the client map at the same place.
            const SLogicVectorBase pos = npc->GetPos();
            if (SLMap* map = SGetLMap(npc->GetMapIndex()))
                map->RemoveNpc(npc);
            if (SNpcSet* set = NpcSet())
                set->AddNpcToMap(index, maps->GetClientMapIndex(), pos.x, pos.y, pos.z);
            npc->SetMovieControlled(false);
            return;
        }
        npc->SetMovieControlled(false);
        // Lifts the movie's own hide reason and puts back the action speed that Valid saved, so
        // that neither outlasts the movie.
        npc->GetRepresent().SetVisible(kMovieHideReason, 1, 0);
        npc->FixInvalidPos();
        npc->SetActAccPercent(NPC_NUM_ACTSPEED, m_ActAccPercent);
        return;
    }
    // A spawned character leaves its map before Uninit, and its slot is freed last, so the map
    // does not keep a character whose slot can be reused.
    if (SLMap* map = SGetLMap(npc->GetMapIndex()))
        map->RemoveNpc(npc);
    npc->Uninit();
    SNpcSet::FreeNpcSlot(false, index);
}

// Acquires a character when none is live, whatever the flag, and otherwise keeps the present one.
// A new one starts hidden and is shown by Do or ForceVisible. Flag 0 hides the character but does
// not release it.
void SMovieEntityRole::Valid(int32_t flag)
{
    SNpc* npc = Live();
    if (!npc) {
        bool borrowed = false;
        const int32_t index =
            m_RefKind == kOwnCharacter ? SpawnNpc(m_NpcTemplate, borrowed) : AcquireRef(m_RefKind, m_NpcTemplate, borrowed);
        npc = index >= 0 ? SGetLiveNpc(index) : nullptr;
        if (!npc)
            return;
        m_NpcIndex = index;
        m_Borrowed = borrowed ? 1 : 0;
        // Read before a fragment of this role can change the speed; a seek with no earlier speed
        // fragment returns to this value.
        m_ActAccPercent = npc->GetActAccPercent(NPC_NUM_ACTSPEED);
        npc->GetRepresent().SetVisible(kMovieHideReason, 0, 0);
    }
    if (!flag)
        npc->GetRepresent().SetVisible(kMovieHideReason, 0, 0);
}

int32_t SMovieEntityRole::SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf)
{
    SMovieRole::SetKeyFrame(frame, kf);
    // The text is compiled under its frame, so that Do can find the fragments by exact frame and a
    // seek can find the latest earlier one.
    m_Attrs.Compile(this, "SMovieEntityRole", frame, kf.m_Text);
    return 1;
}

void SMovieEntityRole::ExcScript(int32_t index, const char* text) { m_Attrs.Take(index, text); }

int32_t SMovieEntityRole::RmvKeyFrame(uint32_t frame)
{
    const int32_t removed = SMovieRole::RmvKeyFrame(frame);
    // Fragments go together with their keyframe; otherwise a later seek would still run them.
    if (removed)
        m_Attrs.EraseFrame(frame);
    return removed;
}

// Works in a fixed order: arrive at this keyframe as the previous transition requires, start the
// movement to the next one, run the fragments, then start the turn of a line and set the
// visibility. A character busy outside the movie is left alone.
void SMovieEntityRole::Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next,
                          uint32_t span, int32_t prevTrans)
{
    SNpc* npc = Live();
    if (!k || !npc || !npc->GetRepresent().GetCurUnit() || npc->IsBusyBeyondMovie())
        return;
    Valid(1);
    // Remembered so that a fragment that swaps the role's character can be noticed in the loop
    // below.
    const int32_t index = m_NpcIndex;
    SRepresentUnit& unit = npc->GetRepresent().GetMesh();
    const SLogicVectorBase kpos{k->m_Pos[0], k->m_Pos[1], k->m_Pos[2]};
    switch (prevTrans) {
    case MOVIE_TRANS_STAY:
    case MOVIE_TRANS_LINE:
    case MOVIE_TRANS_TRACK:
        break;  // left in place, or arrived by its transition
    case MOVIE_TRANS_PATH:
        // The run has brought the character here, so its position is kept and just the facing is
        // corrected, smoothly on the mesh.
        npc->Turn(k->m_Rot[2], 0, 1, 1, 0);
        unit.Rotate(k->m_Rot[2], k->m_Rot[1], k->m_Rot[0], kEntityTurnMs);
        break;
    default: {
        // A character without a map enters one at the keyframe position: the client map for a
        // scene movie, the movie map otherwise. One that is already on a map is moved there
        // directly.
        if (!SGetLMap(npc->GetMapIndex())) {
            SMapSet* maps = MapSet();
            SLMap* map = nullptr;
            if (maps)
                map = m_Mgr && m_Mgr->IsSceneMovie() ? maps->GetClientMap() : maps->GetMovieMap();
            if (map)
                map->AddNpc(npc, kpos);
        } else {
            npc->ChgPos(kpos, 1, 1);
        }
        npc->Turn(k->m_Rot[2], 1, 1, 1, 0);
        unit.SetRotation(k->m_Rot[2], k->m_Rot[1], k->m_Rot[0]);
        break;
    }
    }
    int32_t d = SMovieFramesToMs(span);
    if (next) {
        if (k->m_Trans == MOVIE_TRANS_TRACK) {
            unit.MoveByCameraAction(k->m_Text2.c_str(), d);
        } else if (k->m_Trans == MOVIE_TRANS_PATH) {
            npc->ClientRunTo(next->m_Pos[0], next->m_Pos[1], next->m_Pos[2], EntityTextInt(k->m_Text2),
                             EntityTextInt(k->m_Text3), 1);
        } else if (k->m_Trans == MOVIE_TRANS_LINE) {
            // The glide lasts 50 ms longer than the gap between the keyframes: a span of 1000 ms
            // gives 1050. It is therefore still running when the next keyframe is due.
            d += 50;
            if (!SameKeyPos(*k, *next)) {
                // The character's own position takes the target first, and the mesh is then sent
                // there over d milliseconds.
                npc->ChgPos(SLogicVectorBase{next->m_Pos[0], next->m_Pos[1], next->m_Pos[2]}, 0, 1);
                unit.MoveTo(next->m_Pos[0], next->m_Pos[1], next->m_Pos[2], d);
            }
        }
    }
    {
        SRoleScriptScope scope(npc, kEntityNpcType);
        const bool playing = m_Mgr && m_Mgr->IsPlaying();
        for (uint32_t i = 0; i < kAttrs; ++i) {
            // The live fragment needs a playing timeline and the role's current frame. With
            // m_CurFrame at 40, a call for frame 30 skips it but still runs the other fragments.
            if (i == MOVIE_ATTR_LIVE && (!playing || frame != m_CurFrame))
                continue;
            if (const std::string* frag = m_Attrs.At(i, frame))
                scope.Run(*frag);
            // A fragment can end the movie, remove the character or give the role another one. In
            // each case npc and unit must not be touched again, so the rest of the method is
            // skipped too.
            if ((m_Mgr && !m_Mgr->IsProcess()) || !SGetLiveNpc(index) || index != m_NpcIndex)
                return;
        }
    }
    if (next && k->m_Trans == MOVIE_TRANS_LINE && !SameKeyRot(*k, *next)) {
        npc->Turn(next->m_Rot[2], 0, 1, 1, 0);
        unit.Rotate(next->m_Rot[2], next->m_Rot[1], next->m_Rot[0], d);
    }
    // Set last, so the keyframe has the final word over its fragments. A keyframe with m_Visible 1
    // still stays hidden while m_ForceVisible is 0.
    npc->GetRepresent().SetVisible(kMovieHideReason, m_ForceVisible ? k->m_Visible : 0, 0);
}

// Brings back the action that would be running at the frame. With an action at frame 10, a seek to
// 25 runs it again and fast-forwards 15 frames. If a path starts at 30, a seek to 50 makes the
// character stand instead, because the run has replaced the action.
void SMovieEntityRole::RestoreAction(uint32_t frame, SRoleScriptScope& scope)
{
    SNpc* npc = Live();
    if (!npc)
        return;
    uint32_t at = 0;
    const std::string* frag = m_Attrs.LatestBefore(MOVIE_ATTR_ACTION, frame, &at);
    bool pathAfter = false;
    if (frag) {
        // The keyframe that holds the action counts as well, since Do starts its path before it
        // runs its fragments.
        for (auto it = m_KeyFrames.lower_bound(at); it != m_KeyFrames.end() && it->first < frame; ++it)
            pathAfter = pathAfter || it->second.m_Trans == MOVIE_TRANS_PATH;
    }
    if (frag && !pathAfter) {
        scope.Run(*frag);
        // The fragment may have removed or replaced the character, so it is looked up again.
        if (SNpc* again = Live())
            again->FastForward(static_cast<int32_t>(frame - at));
        return;
    }
    SMeshUnit& mesh = npc->GetRepresent().GetMesh();
    // Both channels are stopped before the stand, so that an animation from the frame left behind
    // does not play on.
    mesh.StopChannelAction(0, false);
    mesh.StopChannelAction(1, false);
    npc->ForceStand();
    if (SNpc* again = Live())
        again->GetRepresent().PlayAni(0, 1, -1, 1.0f, 2, 0, 0);
}

// Rebuilds the state that playing up to the frame would have left, without playing it. For each
// attribute the latest earlier fragment is run again, or a default is set. It stops as soon as a
// fragment ends the movie or changes the character.
void SMovieEntityRole::SeekLifeUpdate(uint32_t frame)
{
    Valid(1);
    SNpc* npc = Live();
    if (!npc || npc->IsBusyBeyondMovie())
        return;
    const int32_t index = m_NpcIndex;
    auto alive = [&]() { return (!m_Mgr || m_Mgr->IsProcess()) && SGetLiveNpc(index) && index == m_NpcIndex; };
    // Set for the local player's role alone. Team look-alikes have no source here and keep the
    // figure they were given when made.
    SNpc* participant = m_RefKind == 0 ? SGetLocalPlayerNpc() : nullptr;
    {
        SRoleScriptScope scope(npc, kEntityNpcType);
        // An earlier fragment decides the part. Without one, an own character returns to its reset
        // looks and a look-alike takes the player's present part; the borrowed player is the
        // participant itself and stays as it is.
        for (int32_t part = 0; part < 4; ++part) {
            if (const std::string* frag = m_Attrs.LatestBefore(MOVIE_ATTR_FIGURE0 + part, frame))
                scope.Run(*frag);
            else if (m_RefKind == kOwnCharacter)
                npc->ResetFigurePart(part);
            else if (participant && participant != npc)
                npc->ClientChgFigure(part, participant->GetFigurePart(part));
            if (!alive())
                return;
        }
        if (!m_Mgr || !m_Mgr->IsSceneMovie()) {
            // Cleared before copying, because CopyBodyEffects adds and repeated seeks would pile
            // the effects up. In a scene movie the effects are left untouched.
            npc->GetRepresent().RemoveAllBodyEF();
            if (participant && participant != npc)
                CopyBodyEffects(*participant, *npc);
        }
        RestoreAction(frame, scope);
        if (!alive())
            return;
        const SMovieUpperHooks& hooks = SGetMovieUpperHooks();
        if (hooks.HideNpcMsg)
            hooks.HideNpcMsg(npc);
        struct Restore {
            uint32_t m_Index;
            void (*m_Default)(SNpc&, int32_t);
        };
        const Restore restores[] = {
            {MOVIE_ATTR_ACTSPEED, [](SNpc& n, int32_t acc) { n.SetActAccPercent(NPC_NUM_ACTSPEED, acc); }},
            {MOVIE_ATTR_SCALE, [](SNpc& n, int32_t) { n.ClientChgScale(1000); }},
            {MOVIE_ATTR_SOUNDSCALE, [](SNpc& n, int32_t) { n.ResetSoundScale(1000); }},
            {MOVIE_ATTR_ALPHA, [](SNpc& n, int32_t) { n.ResetAlpha(100); }},
        };
        // With a scale fragment at frame 20, a seek to 60 runs it again, while a seek to 10 sets
        // 1000. The speed default is the saved percentage and the others are fixed values.
        for (const Restore& r : restores) {
            if (const std::string* frag = m_Attrs.LatestBefore(r.m_Index, frame))
                scope.Run(*frag);
            else
                r.m_Default(*npc, m_ActAccPercent);
            if (!alive())
                return;
        }
    }
}

// The character's own tick is driven from here, one step for each advance of the role, unless it
// is busy outside the movie.
void SMovieEntityRole::Advance()
{
    SMovieRole::Advance();
    SNpc* npc = Live();
    if (npc && !npc->IsBusyBeyondMovie())
        npc->TimeTrigger20FPS();
}

void SMovieEntityRole::Interpolation(uint32_t offset)
{
    SNpc* npc = Live();
    if (npc && !npc->IsBusyBeyondMovie())
        npc->FastForward(static_cast<int32_t>(offset));
}

void SMovieEntityRole::ForceVisible(int32_t visible, int32_t force)
{
    m_ForceVisible = visible;
    SNpc* npc = Live();
    if (!npc)
        return;
    // Hiding works at once, but showing needs a current keyframe, so the character does not appear
    // ahead of its first one.
    if (!visible)
        npc->GetRepresent().SetVisible(kMovieHideReason, 0, force);
    else if (CurKeyFrame())
        npc->GetRepresent().SetVisible(kMovieHideReason, 1, force);
}

void SMovieEntityRole::Select(int32_t flag)
{
    SNpc* npc = Live();
    if (!m_Mgr || !m_Mgr->IsEditorMode() || !npc)
        return;
    m_Selected = flag;
    // The editor host is told about a selection; clearing it changes just the role's own flag.
    if (flag)
        m_Mgr->GetEditorHost()->SelectNode(npc->GetRepresent().GetNodeId());
}

void SMovieEntityRole::InitKeyFrame(SLogicMovieKeyFrameData& out)
{
    SMovieRole::InitKeyFrame(out);
    SNpc* npc = Live();
    if (!npc)
        return;
    // A new keyframe starts from the placement of the current one; the mesh is read when there is
    // none.
    if (const SLogicMovieKeyFrameData* cur = FindCurKeyFrame()) {
        for (int i = 0; i < 3; ++i) {
            out.m_Pos[i] = cur->m_Pos[i];
            out.m_Rot[i] = cur->m_Rot[i];
        }
        return;
    }
    SRepresentUnit& unit = npc->GetRepresent().GetMesh();
    int32_t yaw = 0, pitch = 0, roll = 0;
    unit.GetPos(out.m_Pos[0], out.m_Pos[1], out.m_Pos[2]);
    if (unit.GetRotation(yaw, pitch, roll)) {
        // Keyframes store roll, pitch, yaw in that order, the reverse of the order the mesh calls
        // take.
        out.m_Rot[0] = roll;
        out.m_Rot[1] = pitch;
        out.m_Rot[2] = yaw;
    }
    out.m_Visible = unit.IsVisible();
}

// The new character is acquired before the old one is released, so a failure returns 0 and leaves
// the role as it was.
int32_t SMovieEntityRole::SwitchNpc(int32_t refKind, int32_t templateId)
{
    bool borrowed = false;
    const int32_t index =
        refKind == kOwnCharacter ? SpawnNpc(templateId, borrowed) : AcquireRef(refKind, templateId, borrowed);
    SNpc* npc = index >= 0 ? SGetLiveNpc(index) : nullptr;
    if (!npc)
        return 0;
    // A look-alike or a borrowed participant names the template it was made from.
    const int32_t madeFrom = refKind == kOwnCharacter ? templateId : npc->GetTemplateId();
    // A scene movie can find the same character again by name; releasing it then would return the
    // one the role is about to use.
    if (Live() && m_NpcIndex != index)
        Release(m_NpcIndex, m_Borrowed != 0);
    m_NpcIndex = index;
    m_Borrowed = borrowed ? 1 : 0;
    m_RefKind = refKind;
    m_NpcTemplate = madeFrom;
    // The new character knows nothing of the timeline, so the role seeks to its current frame to
    // place and dress it. A role without a frame waits.
    if (m_CurFrame != kNoFrame) {
        SMovieSceneMgr::SRoleUse use(m_Mgr);
        SeekTo(m_CurFrame);
    }
    return 1;
}

// Returns 1 when the character was switched, and 0 for an unknown key, an unchanged value or a
// failed switch. A null value reads as 0.
int32_t SMovieEntityRole::ChgAttr(const char* key, const char* value)
{
    if (!key)
        return 0;
    const std::string name(key);
    const int32_t v = value ? EntityTextInt(value) : 0;
    if (name == "NpcId")
        return v == m_NpcTemplate ? 0 : SwitchNpc(m_RefKind, v);
    // The editor switches the role between its own character (-1) and a participant (0..4).
    if (name == "NpcType") {
        if (!m_Mgr || !m_Mgr->IsEditorMode() || v < kOwnCharacter || v > 4 || v == m_RefKind)
            return 0;
        // A role with no template passes 2, because SpawnNpc refuses ids of 0 or less.
        return SwitchNpc(v, m_NpcTemplate > 0 ? m_NpcTemplate : 2);
    }
    return 0;
}

int32_t SMovieEntityRole::HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev)
{
    SNpc* npc = Live();
    if (!m_Mgr || !m_Mgr->IsEditorMode() || !npc)
        return 0;
    SRepresentUnit& unit = npc->GetRepresent().GetMesh();
    int32_t before[6] = {0}, after[6] = {0};
    ReadPlacement(unit, before);
    // The host moves the mesh itself, so the change is found by comparing the placement before and
    // after the event.
    m_Mgr->GetEditorHost()->HandleMouse(ev);
    // The mesh belongs to the character and must not be read once the character is gone.
    if (!Live())
        return 0;
    ReadPlacement(unit, after);
    return KeepMovedPlacement(before, after, kf);
}

void SMovieEntityRole::GetPos(int32_t& x, int32_t& y, int32_t& z)
{
    SNpc* npc = Live();
    x = npc ? npc->GetPos().x : 0;
    y = npc ? npc->GetPos().y : 0;
    z = npc ? npc->GetPos().z : 0;
}

int32_t SMovieEntityRole::GetDir()
{
    SNpc* npc = Live();
    return npc ? npc->GetDir() : 0;
}

void SMovieEntityRole::OnPlayerFigureChged(int32_t part, int32_t value)
{
    // Only a look-alike of the local player follows; the player's own borrowed character has
    // changed already and other characters keep their looks.
    SNpc* npc = Live();
    if (npc && m_RefKind == 0 && !m_Borrowed)
        npc->ChgFigure(part, static_cast<uint32_t>(value));
}
