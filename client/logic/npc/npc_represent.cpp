// The character representation over one mesh unit.
#include "client/logic/npc/npc_represent.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_res.h"
#include "engine/graphic/igraphic.h"
#include "script/script_env.h"

namespace {

// Goes into SUnitOwner beside the pool index, so that the pair, and not the index alone, names the
// mesh's owner.
constexpr int32_t kOwnerKindNpc = 1;
// Passed as the last argument of rotation calls that carry a yaw, while kPitchMask goes with those
// that carry a pitch; the angle that isn't meant is given as 0.
constexpr int32_t kYawMask = 2;
// A value for the part argument, not a mask, though it is the same number as kYawMask. There is no
// single yaw to read for both channels, so TurnUnit reads channel 0 in its place.
constexpr int32_t kBothChannels = 2;
constexpr int32_t kPitchMask = 1;
constexpr int32_t kPitchTime = 200;
// The three values of SNpcBodyEF::m_Type. They decide how an effect starts and stops: as an effect
// attached to the mesh, as script text, or as a UI effect on the screen.
constexpr int32_t kBodyEFModel = 0;
constexpr int32_t kBodyEFScript = 1;
constexpr int32_t kBodyEFScreen = 2;

// The size of the shorter way round between two directions, where 65536 is a full circle. From
// 1000 to 65000 the plain difference is 64000, which is over half a circle, so the result is 1536.
// The result lies in 0..32768 and doesn't tell which way to turn.
int32_t ShortTurn(int32_t from, int32_t to)
{
    int32_t d = std::abs((to - from) % 65536);
    return d > 32768 ? 65536 - d : d;
}

// Copies the float's bits instead of converting its value, for action options that are stored as
// int32 words: 1.0f becomes 0x3F800000, not 1. memcpy does this without breaking the aliasing
// rules.
int32_t FloatWord(float f)
{
    int32_t w = 0;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

}  // namespace

// Turns an empty name into null, so callers have one test for both an unknown index and a missing
// table. GetActionName itself has to give a string, since its first character is read at once.
const char* SGetNpcAniName(int32_t aniIndex)
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    const char* name = ani ? ani->GetActionName(aniIndex) : "";
    return *name ? name : nullptr;
}

SNpcRepresent::SNpcRepresent() = default;

SNpcRepresent::~SNpcRepresent() { Destroy(); }

// Returns 1 on success and 0 when the mesh can't be created. Figure 0 is a valid request for no
// character: an earlier one is still torn down, nothing new is built, and the result is 1.
int32_t SNpcRepresent::Create(int32_t figureId, int32_t poolIndex, int32_t pickFlag, uint32_t modelFlags)
{
    if (m_Created || m_Mesh.GetNode() != -1)
        Destroy();
    if (figureId == 0)
        return 1;
    m_FigureId = figureId;
    m_StateBits = 0;
    m_Pos = SLogicVectorBase{-1, -1, -1};
    for (int32_t& f : m_Figure)
        f = 0;
    // Id 0 marks a free slot and handle -1 means that no running effect belongs to it. AddBodyEF
    // looks for the 0, so both values have to be restored together.
    for (auto& pos : m_BodyEFs)
        for (SBodyEFSlot& slot : pos)
            slot = SBodyEFSlot{0, -1};
    m_ReservedDir = -1;
    m_PickFlag = pickFlag;
    m_LastAni = -1;
    const SUnitOwner owner{kOwnerKindNpc, poolIndex};
    if (!m_Mesh.Create(pickFlag, &owner, (modelFlags & MODEL_NO_CREATE_FLAG) ? 0 : 1)) {
        m_FigureId = 0;
        return 0;
    }
    m_FadeMode = (modelFlags & MODEL_FADE_IN) ? 1 : 0;
    // A figure without a resource doesn't make Create fail. The mesh is hidden at once and the
    // rest of the setup goes on.
    SNpcFigureQueryer figure(figureId);
    const char* res = figure.IsValid() ? figure.GetStr(NPCFIG_RES) : "";
    if (res && *res)
        m_Mesh.SetAnimationRes(2, res);
    else
        m_Mesh.SetVisible(0, 1);
    m_RenderMode = (modelFlags & MODEL_RENDER_2) ? 2 : 0;
    m_Mesh.SetNodeProperty2(m_RenderMode);
    m_Mesh.EnableAllTriggers(true);
    PlayAni(0, 0, 0, 1.0f, 2, 0, 0);
    m_Created = 1;
    m_Mesh.SetNodeProperty6((modelFlags & MODEL_FULL_PROPERTY) ? 1.0f : 0.3f);
    // The model flags become the starting state bits, which the STATE_ tests elsewhere read. They
    // are stored only after the mesh exists, so a failed Create leaves the bits at 0.
    m_StateBits = modelFlags;
    // Has to be cleared before the Turn below, which returns without doing anything while camera
    // rotation is on.
    m_CameraRotation = 0;
    // No reason to hide the character is active at the start; SetVisible later changes them one by
    // one.
    for (int32_t& v : m_Visible)
        v = 1;
    // Immediate and without the same-direction check, so the mesh is set to direction 0 whatever
    // m_Direction held from an earlier character. The duration of -1 isn't used for an immediate
    // turn.
    Turn(0, 1, 0, -1, 0);
    if (const SNpcResSet* set = SGetNpcResTable())
        m_Mesh.SetDefaultFaceAction(set->GetCommonName("CommonNormalFaceName"));
    return m_Created;
}

// Runs from the destructor and also from Create when the object is used again, so it has to leave
// the members ready for a new character.
void SNpcRepresent::Destroy()
{
    m_Mesh.Detach();
    // Has to come before m_Mesh.Destroy, because model effects are stopped through the mesh.
    // Script effects run their removal text here too, while the object still exists.
    RemoveAllBodyEF();
    if (m_StateBits & STATE_FADE)
        m_Mesh.SetVisible(0, 1);
    m_Mesh.Destroy();
    m_Second.Destroy();
    m_Created = 0;
    m_FigureId = 0;
}

// Records the position for every kind, but moves the mesh only for 1 to 5: set at once, move with
// a fixed 136 or 100, move with a value taken from speed, or force the position together with an
// action. With another kind, such as the 0 from SyncMotion, only m_Pos and m_LastMoveKind change.
void SNpcRepresent::MoveTo(const SLogicVectorBase& pos, int32_t kind, int32_t speed, int32_t aniIndex)
{
    m_Pos = pos;
    m_LastMoveKind = kind;
    switch (kind) {
    case 1:
        m_Mesh.SetPos(pos.x, pos.y, pos.z);
        break;
    case 2:
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, 136);
        break;
    case 3:
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, 100);
        break;
    case 4:
        // Only this kind uses the speed argument: a speed of 80 passes 100.
        m_Mesh.MoveTo(pos.x, pos.y, pos.z, speed + 20);
        break;
    case 5: {
        // An index of -1 and an index without a name both end up as an empty string, so ForcePos
        // isn't handed a null name.
        const char* name = aniIndex == -1 ? "" : SGetNpcAniName(aniIndex);
        m_Mesh.ForcePos(pos.x, pos.y, pos.z, name ? name : "", 0);
        break;
    }
    default:
        break;
    }
}

// The common part of Turn and TurnPart for one mesh unit. It reads m_Direction but doesn't write
// it, so callers must store the new direction after this call and not before, or the skip test
// would compare the direction with itself.
void SNpcRepresent::TurnUnit(SMeshUnit& unit, int32_t part, int32_t direction, int32_t immediately,
                             int32_t skipWhenSame, int32_t duration, int32_t mode)
{
    // Both the unit's own yaw and the recorded direction have to match. If either differs, the
    // turn is sent again.
    if (skipWhenSame && unit.GetNode() != -1 && unit.GetActionYaw(part == kBothChannels ? 0 : part) == direction &&
        m_Direction == direction)
        return;
    if (immediately) {
        unit.SetActionRotation(part, direction, 0, 0, kYawMask);
        return;
    }
    int32_t time = duration;
    if (duration < 0) {
        // A negative duration asks for a time that fits the angle: 1300 units take 1300 / 13 =
        // 100. The limits are 20 and 300, so a quarter turn of 16384 units, which would give 1260,
        // takes 300.
        time = ShortTurn(unit.GetActionYaw(part == kBothChannels ? 0 : part), direction) / 13;
        if (time < 20)
            time = 20;
        if (time > 300)
            time = 300;
    }
    // Mode 1 forces the rotation and other values change it; mode 2 doesn't get here, as both
    // callers return on it.
    if (mode == 1)
        unit.ForceActionRotation(part, direction, 0, 0, time, kYawMask);
    else
        unit.ChangeActionRotation(part, direction, 0, 0, time, kYawMask);
}

// Turns the main mesh only. When camera rotation or mode 2 blocks the turn, m_Direction keeps its
// old value too, and PlayAni goes on passing that one to the mesh.
void SNpcRepresent::Turn(int32_t direction, int32_t immediately, int32_t skipWhenSame, int32_t duration, int32_t mode)
{
    if (m_CameraRotation != 0 || mode == 2)
        return;
    TurnUnit(m_Mesh, kBothChannels, direction, immediately, skipWhenSame, duration, mode);
    m_Direction = direction;
}

// Turns one channel on both units and leaves m_Direction alone, so the character's recorded
// direction stays that of the last Turn.
void SNpcRepresent::TurnPart(int32_t kind, int32_t direction, int32_t immediately, int32_t skipWhenSame,
                             int32_t duration, int32_t mode)
{
    if (m_CameraRotation != 0 || mode == 2)
        return;
    TurnUnit(m_Mesh, kind, direction, immediately, skipWhenSame, duration, mode);
    // The second unit doesn't get a time from its angle: a negative duration becomes a fixed 200
    // here, while the main mesh works out its own.
    TurnUnit(m_Second, kind, direction, immediately, skipWhenSame, duration < 0 ? 200 : duration, mode);
}

// Needs a named action on the given channel and does nothing without one. Mode 2 returns early,
// mode 0 changes the rotation and other modes force it, both over kPitchTime. Unlike a turn, this
// is not stopped by camera rotation.
void SNpcRepresent::Pitch(int32_t kind, int32_t angle, int32_t immediately, int32_t mode)
{
    const char* action = m_Mesh.GetActionName(kind);
    if (mode == 2 || !action || !*action)
        return;
    if (immediately)
        m_Mesh.SetActionRotation(kind, 0, angle, 0, kPitchMask);
    else if (mode != 0)
        m_Mesh.ForceActionRotation(kind, 0, angle, 0, kPitchTime, kPitchMask);
    else
        m_Mesh.ChangeActionRotation(kind, 0, angle, 0, kPitchTime, kPitchMask);
}

void SNpcRepresent::SetSceneNodeKinematics(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    m_Mesh.SetKinematics(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z),
                         static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z));
}

// Talks to the graphic interface with the mesh's node id, so it first makes sure that there is a
// node; without a node or a graphic the call is dropped.
void SNpcRepresent::SetSceneNodeKinematicsTimeK(float k)
{
    IGraphic* g = m_Mesh.GetNode() != -1 ? SGetClientGraphic() : nullptr;
    if (g)
        g->SetSceneNodeKinematicsTimeK(m_Mesh.GetNode(), k);
}

// Builds one description for both start and end. An index of -1 means the action now on channel 0
// of the mesh. A null words pointer gives six zeros; any other pointer must lead to six values, as
// the compiler doesn't check the size in the parameter.
void SNpcRepresent::SendLooping(int32_t aniIndex, const int32_t words[6], bool start)
{
    const char* name = aniIndex == -1 ? m_Mesh.GetActionName(0) : SGetNpcAniName(aniIndex);
    if (!name)
        return;
    SNodeActionLoopingDesc desc{};
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), name);
    for (int i = 0; i < 6; ++i)
        desc.nWords[i] = words ? words[i] : 0;
    if (start)
        m_Mesh.StartActionLooping(desc);
    else
        m_Mesh.EndActionLooping(desc);
}

void SNpcRepresent::StartNodeActionLooping(int32_t aniIndex, const int32_t words[6])
{
    SendLooping(aniIndex, words, true);
}

void SNpcRepresent::EndNodeActionLooping(int32_t aniIndex, const int32_t words[6])
{
    SendLooping(aniIndex, words, false);
}

void SNpcRepresent::SeekActionByFrame(int32_t aniIndex, int32_t a, int32_t b, int32_t c)
{
    if (const char* name = SGetNpcAniName(aniIndex))
        m_Mesh.SeekActionByFrame(name, a, b, c);
}

// Sends the seek to both units under the same action name, unlike SeekActionByFrame, which reaches
// the main mesh only.
void SNpcRepresent::SeekControlAction(int32_t aniIndex, int32_t a, int32_t b, const SLogicVectorBase& c,
                                      int32_t flag, int32_t d, int32_t e)
{
    const char* name = SGetNpcAniName(aniIndex);
    if (!name)
        return;
    m_Mesh.SeekControlAction(name, a, b, c, flag, d, e);
    m_Second.SeekControlAction(name, a, b, c, flag, d, e);
}

// Like the next two setters, this gives both units the same value. A setting sent to m_Mesh alone
// would leave the second unit with its old one.
void SNpcRepresent::SetSceneNodeLogicCollsion(int32_t a, int32_t b)
{
    m_Mesh.SetLogicCollision(a, b);
    m_Second.SetLogicCollision(a, b);
}

void SNpcRepresent::SetSceneNodeCollisionFlag(int32_t value)
{
    m_Mesh.SetCollisionFlag(value);
    m_Second.SetCollisionFlag(value);
}

void SNpcRepresent::EnableUseInputSpeed(int32_t on)
{
    m_Mesh.EnableUseInputSpeed(on);
    m_Second.EnableUseInputSpeed(on);
}

// The Node methods work on a node id from the caller and touch none of this object's members. Id
// -1 stands for no node, and the call is then dropped, as it is when there is no graphic.
void SNpcRepresent::NodeSetVisible(int32_t node, int32_t visible)
{
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    if (g)
        g->SetSceneNodeVisible(node, visible, 0);
}

// Returns false, with the node unchanged, when the figure is unknown or has no resource name.
bool SNpcRepresent::NodeSetFigure(int32_t node, int32_t figureId)
{
    SNpcFigureQueryer figure(figureId);
    const char* res = figure.IsValid() ? figure.GetStr(NPCFIG_RES) : "";
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    if (!g || !res || !*res)
        return false;
    g->SetAnimationRes(node, res);
    return true;
}

void SNpcRepresent::NodePlayAni(int32_t node, int32_t aniIndex)
{
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    const char* name = SGetNpcAniName(aniIndex);
    if (!g || !name)
        return;
    SSceneNodeActionDesc desc;
    // Zeroes the whole description first, so that the options not set below are 0 and not leftover
    // stack bytes.
    std::memset(&desc, 0, sizeof(desc));
    desc.nNodeID = node;
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), name);
    desc.nOptions[0] = 1;
    // The option array holds integers, so float options go in as their bits through FloatWord.
    desc.nOptions[3] = FloatWord(1.0f);
    desc.nOptions2[0] = FloatWord(0.5f);
    g->PlaySceneNodeAction(desc);
}

void SNpcRepresent::NodePlayFace(int32_t node, const char* name)
{
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    if (g && name && *name)
        g->PlayFacialAction(node, name, 1, 1.0f, 1);
}

// The part's number is turned into the table's name for it, and that name is the attach point.
// NodeDetachPart looks up the same name, so the two undo each other for the same kind.
void SNpcRepresent::NodeAttachPart(int32_t node, int32_t kind, const char* partRes)
{
    const SNpcResSet* set = SGetNpcResTable();
    const char* kindName = set ? set->GetPartName(kind) : nullptr;
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    if (g && kindName && *kindName && partRes && *partRes)
        g->SceneNodeAttach(node, kindName, partRes);
}

void SNpcRepresent::NodeDetachPart(int32_t node, int32_t kind)
{
    const SNpcResSet* set = SGetNpcResTable();
    const char* kindName = set ? set->GetPartName(kind) : nullptr;
    IGraphic* g = node != -1 ? SGetClientGraphic() : nullptr;
    if (g && kindName && *kindName)
        g->SceneNodeDetach(node, kindName);
}

// Returns 1 when the part is in place or was already there, and 0 for a kind that is out of range
// or has no name. A partId the table doesn't know still counts as a change: the old part comes
// off, nothing is attached, and the new id is recorded.
int32_t SNpcRepresent::ChgFigurePart(int32_t kind, int32_t partId)
{
    if (kind < 0 || kind >= FIGURE_PARTS)
        return 0;
    if (partId == m_Figure[kind])
        return 1;
    const SNpcResSet* set = SGetNpcResTable();
    const char* kindName = set ? set->GetPartName(kind) : nullptr;
    if (!kindName || !*kindName)
        return 0;
    // The old part comes off before the new one goes on, since both use the same attach name. An
    // id of 0 means that nothing is attached there.
    if (m_Figure[kind] > 0)
        m_Mesh.DetachNode(kindName);
    // set can't be null here: a null one would have given no kindName, and the method would have
    // returned already.
    if (const SNpcFigurePart* part = set->GetFigurePart(m_FigureId, kind, partId))
        m_Mesh.AttachNode(kindName, part->m_ResName);
    m_Figure[kind] = partId;
    return 1;
}

void SNpcRepresent::ChgFigureColor(int32_t kind)
{
    const SNpcResSet* set = SGetNpcResTable();
    const char* kindName = set && kind >= 0 && kind < FIGURE_PARTS ? set->GetPartName(kind) : nullptr;
    if (kindName && *kindName)
        m_Mesh.SetAttachColor(kindName, 0);
}

// Uses the part's name as a bone name and returns the y of that bone. A kind out of range asks for
// the empty name. A result of 0 can mean a missing graphic, node or bone as well as a real height
// of 0.
int32_t SNpcRepresent::GetPartHeight(int32_t kind) const
{
    IGraphic* g = SGetClientGraphic();
    const SNpcResSet* set = SGetNpcResTable();
    const char* bone = set && kind >= 0 && kind < FIGURE_PARTS ? set->GetPartName(kind) : nullptr;
    SLogicVectorBase pos{0, 0, 0};
    if (!g || m_Mesh.GetNode() == -1 || !g->GetBonePos(m_Mesh.GetHandle(), bone ? bone : "", &pos))
        return 0;
    return pos.y;
}

int32_t SNpcRepresent::GetFigurePart(int32_t kind) const
{
    return kind >= 0 && kind < FIGURE_PARTS ? m_Figure[kind] : 0;
}

// The figure's height as a percentage of 170, cut to a whole number: 85 gives 50 and 180 gives
// 105. An unknown figure counts as 100. PlayBodyEFOnModel hands this to the effects it starts.
int32_t SNpcRepresent::FigureScale() const
{
    SNpcFigureQueryer figure(m_FigureId);
    return figure.IsValid() ? figure.GetInt(NPCFIG_H) * 100 / 170 : 100;
}

// Plays a UI effect at a place given in thousandths of the viewport and returns its id, or 0
// without a graphic. The offset must lead to three values.
int32_t SNpcRepresent::PlayScreenEF(const char* name, const int32_t* offset, int32_t loop) const
{
    IGraphic* g = SGetClientGraphic();
    if (!g)
        return 0;
    uint32_t width = 0;
    uint32_t height = 0;
    g->GetViewportSize(&width, &height);
    SUiEffectDesc desc{};
    // Copies one byte less than the buffer holds; as desc starts zeroed, a name that is too long
    // is cut but still ends in a zero byte.
    std::strncpy(desc.szName, name, sizeof desc.szName - 1);
    desc.nMode = 0;
    desc.nLoop = loop;
    desc.nTargetNode = -1;
    // An offset of 500 on a 1280 wide viewport gives 640. The 64-bit cast also keeps negative
    // offsets negative: an int32 times the unsigned width would be worked out as unsigned.
    desc.nStartX = static_cast<int32_t>(static_cast<int64_t>(offset[0]) * width / 1000);
    desc.nStartY = static_cast<int32_t>(static_cast<int64_t>(offset[1]) * height / 1000);
    // The effect follows the screen unless its z offset says otherwise.
    desc.nMoveOption = offset[2] != 0 ? 0 : 1;
    desc.nScale = 100;
    desc.nPickFlags = 0;
    const int32_t id = g->PlayUiEffect(desc, nullptr, 0);
    // The scale is a percentage against an 800 by 480 screen, and the smaller side decides. 1600
    // by 720 gives 200 and 150, so 150 is used.
    const int32_t scale = static_cast<int32_t>(std::min(width * 100 / 800, height * 100 / 480));
    g->SetUiEffectScale(id, scale);
    return id;
}

// Runs the text with this object reachable as CurNpcRP and sets that name to nil afterwards, so
// that a later script doesn't find a character through it that may be gone. If the object can't be
// put there, the text isn't run.
void SNpcRepresent::RunBodyEFScript(const char* text)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env || !text || !*text)
        return;
    if (!env->PushObject(SSCRIPTOBJARG{this, "SNpcRepresent"}) || !env->SetByPath("CurNpcRP"))
        return;
    env->DoString(text);
    env->PushNil();
    env->SetByPath("CurNpcRP");
}

// Fills the parameter block for an effect attached to the mesh and returns the handle that
// stopping, seeking or turning it needs. The factor of 1.0 or 0.3 follows the same choice that
// Create makes for the mesh.
int32_t SNpcRepresent::PlayBodyEFOnModel(const char* name, int32_t attachKind, const int32_t* offset,
                                         int32_t targetNode, int32_t loop, int32_t keep)
{
    SEffectParamBlock params{};
    params.nValueB = targetNode;
    params.Offset = SLogicVectorBase{offset[0], offset[1], offset[2]};
    params.nValueC = FigureScale();
    params.fFactor = (m_StateBits & STATE_FULL_PROPERTY) ? 1.0f : 0.3f;
    params.nValueA = (m_StateBits & STATE_MOVIE_ROLE) ? 1 : 0;
    params.nPair[0] = keep;
    params.nPair[1] = 0;
    return m_Mesh.PlayAttachedEffect(attachKind, name, loop, &params);
}

// Ids of 0 and below are refused because free slots hold 0: a search for 0 would give back an
// empty slot as if it were an effect.
SNpcRepresent::SBodyEFSlot* SNpcRepresent::FindBodyEF(int32_t id)
{
    if (id <= 0)
        return nullptr;
    for (auto& pos : m_BodyEFs)
        for (SBodyEFSlot& slot : pos)
            if (slot.m_Id == id)
                return &slot;
    return nullptr;
}

// An id is held at most once in its position, and the position comes from the effect table, not
// from the caller. When all the slots of that position are taken, the new effect is dropped and
// the old ones stay.
void SNpcRepresent::AddBodyEF(int32_t id, int32_t loop, int32_t keep)
{
    const SNpcResSet* set = SGetNpcResTable();
    const SNpcBodyEF* ef = set ? set->GetBodyEF(id) : nullptr;
    // A model effect needs a resource name. Other types pass without one, since a script effect
    // works from its text.
    if (!ef || (!ef->m_ResName[0] && ef->m_Type == 0))
        return;
    if (ef->m_Pos < 0 || ef->m_Pos >= BODY_EF_POS)
        return;
    SBodyEFSlot* slots = m_BodyEFs[ef->m_Pos];
    SBodyEFSlot* free = nullptr;
    // Runs through the whole position even after it has found a free slot, because the same id may
    // still sit in a lower one. Counting down makes the highest free slot the one that is used.
    for (int32_t i = BODY_EF_SLOTS - 1; i >= 0; --i) {
        if (slots[i].m_Id == id)
            return;
        if (!free && slots[i].m_Id == 0)
            free = &slots[i];
    }
    if (!free)
        return;
    // The slot is taken before the effect starts, so a script that runs below already sees the id
    // as present, and adding it again from there does nothing. A script effect keeps the handle -1
    // for as long as it holds the slot.
    free->m_Id = id;
    free->m_Handle = -1;
    switch (ef->m_Type) {
    case kBodyEFScreen:
        free->m_Handle = PlayScreenEF(ef->m_ResName, ef->m_Offset, 1);
        break;
    case kBodyEFScript:
        RunBodyEFScript(ef->m_ScriptAdd);
        break;
    case kBodyEFModel:
        // The caller's loop value counts only in position 1; a model effect in another position
        // loops whatever was asked.
        free->m_Handle =
            PlayBodyEFOnModel(ef->m_ResName, ef->m_Pos, ef->m_Offset, -1, ef->m_Pos != 1 ? 1 : loop, keep);
        break;
    default:
        break;
    }
}

// Frees the slot first and stops the effect after, so a removal script no longer finds the id. The
// slot is freed even when the table has no entry for it; there is then no type to tell how to stop
// it.
void SNpcRepresent::RmvBodyEF(int32_t id)
{
    SBodyEFSlot* slot = FindBodyEF(id);
    if (!slot)
        return;
    const SNpcResSet* set = SGetNpcResTable();
    const SNpcBodyEF* ef = set ? set->GetBodyEF(id) : nullptr;
    // Has to be copied before the slot is reset, or the stop calls below would get -1.
    const int32_t handle = slot->m_Handle;
    *slot = SBodyEFSlot{0, -1};
    if (!ef)
        return;
    if (ef->m_Type == kBodyEFScreen) {
        // Both values mean that nothing is playing: 0 is what PlayScreenEF returns without a
        // graphic, and -1 is the slot's empty handle.
        IGraphic* g = SGetClientGraphic();
        if (g && handle != 0 && handle != -1)
            g->StopUiEffect(handle);
    } else if (ef->m_Type == kBodyEFScript) {
        RunBodyEFScript(ef->m_ScriptRmv);
    } else if (ef->m_Type == kBodyEFModel) {
        m_Mesh.StopAttachedEffect(ef->m_Pos, handle);
    }
}

void SNpcRepresent::RemoveAllBodyEF()
{
    for (auto& pos : m_BodyEFs)
        for (SBodyEFSlot& slot : pos) {
            if (slot.m_Id > 0)
                RmvBodyEF(slot.m_Id);
            slot = SBodyEFSlot{0, -1};
        }
}

// FindBodyEF isn't const because it hands out a slot that can be changed. Here the result is only
// compared with null, so the cast changes nothing.
bool SNpcRepresent::HasBodyEF(int32_t id) const
{
    return const_cast<SNpcRepresent*>(this)->FindBodyEF(id) != nullptr;
}

// A position or slot out of range gives 0, the same answer as a free slot, so a caller can loop
// without knowing the limits. GetBodyEFHandle does the same with -1.
int32_t SNpcRepresent::GetBodyEF(int32_t pos, int32_t slot) const
{
    if (pos < 0 || pos >= BODY_EF_POS || slot < 0 || slot >= BODY_EF_SLOTS)
        return 0;
    return m_BodyEFs[pos][slot].m_Id;
}

int32_t SNpcRepresent::GetBodyEFHandle(int32_t pos, int32_t slot) const
{
    if (pos < 0 || pos >= BODY_EF_POS || slot < 0 || slot >= BODY_EF_SLOTS)
        return -1;
    return m_BodyEFs[pos][slot].m_Handle;
}

// A slot with handle -1, such as a script effect's, has nothing to turn. Note the order: yaw comes
// before pitch here but after it in the RotateOther call.
void SNpcRepresent::ChgBodyEFDir(int32_t id, int32_t yaw, int32_t pitch)
{
    const SBodyEFSlot* slot = FindBodyEF(id);
    // A body effect turns to its new direction over 200 ms, as the guide arrow follows its place.
    if (slot && slot->m_Handle != -1)
        m_Mesh.RotateOther(slot->m_Handle, 0, pitch, yaw, 200);
}

// Plays the effect once without taking a slot, so HasBodyEF doesn't report it and RmvBodyEF can't
// stop it. For a script effect only the add text runs, and its removal text is not run later.
void SNpcRepresent::ClientCastEF(int32_t id, int32_t targetNode)
{
    const SNpcResSet* set = SGetNpcResTable();
    const SNpcBodyEF* ef = set ? set->GetBodyEF(id) : nullptr;
    if (!ef)
        return;
    if (ef->m_Type == kBodyEFScreen)
        PlayScreenEF(ef->m_ResName, ef->m_Offset, 0);
    else if (ef->m_Type == kBodyEFScript)
        RunBodyEFScript(ef->m_ScriptAdd);
    else if (ef->m_Type == kBodyEFModel && ef->m_ResName[0])
        PlayBodyEFOnModel(ef->m_ResName, ef->m_Pos, ef->m_Offset, targetNode, 0, 0);
}

// An attached effect goes on the mesh, with attach kind 3 when an offset is given and 0 when not.
// Otherwise it is placed in the world. In both cases a null offset leaves the zeroed one in the
// block.
void SNpcRepresent::PlayEffectByName(const char* name, int32_t attached, const SLogicVectorBase* offset,
                                     int32_t targetNode)
{
    if (!name || !*name)
        return;
    SEffectParamBlock params{};
    params.nValueB = targetNode;
    params.fFactor = 1.0f;
    if (offset)
        params.Offset = *offset;
    if (attached) {
        m_Mesh.PlayAttachedEffect(offset ? 3 : 0, name, 0, &params);
        return;
    }
    // Starts from the position that MoveTo recorded last, which is the move's target and so can be
    // ahead of a mesh still on its way.
    const SLogicVectorBase at{m_Pos.x + params.Offset.x, m_Pos.y + params.Offset.y, m_Pos.z + params.Offset.z};
    params.nValues[0] = m_Mesh.GetNode();
    SPlayGlobalEffect(name, at.x, at.y, at.z, 0, 0, 0, &params);
}

void SNpcRepresent::SetScale(float scale)
{
    m_Mesh.SetScale(scale);
    m_Second.SetScale(scale);
}

void SNpcRepresent::ResetAlpha(int32_t on, float alpha) { m_Mesh.EnableVisibleAlpha(on, alpha); }

// Mode 1 sets the first render bit, mode 2 sets both, and other modes leave both clear. The bits
// are cleared first, so going from 2 to 1 doesn't keep the second one.
void SNpcRepresent::SetRenderMode(int32_t mode)
{
    m_StateBits &= ~static_cast<uint32_t>(STATE_RENDER_1 | STATE_RENDER_2);
    if (mode == 1 || mode == 2)
        m_StateBits |= STATE_RENDER_1;
    if (mode == 2)
        m_StateBits |= STATE_RENDER_2;
    m_RenderMode = mode;
    m_Mesh.SetNodeProperty2(mode);
    m_Second.SetNodeProperty2(mode);
}

// Switching on only sets the bit, and m_FadeMode stays as Create chose it; switching off clears
// both. Destroy reads the bit and then hides the mesh at once before it destroys it.
void SNpcRepresent::EnableFade(int32_t on)
{
    if (on) {
        m_StateBits |= STATE_FADE;
        return;
    }
    m_StateBits &= ~static_cast<uint32_t>(STATE_FADE);
    m_FadeMode = 0;
}

// Read when a model effect starts, so a change applies to later effects and not to those already
// playing.
void SNpcRepresent::SetMovieRoleFlag(int32_t on)
{
    if (on)
        m_StateBits |= STATE_MOVIE_ROLE;
    else
        m_StateBits &= ~static_cast<uint32_t>(STATE_MOVIE_ROLE);
}

// While this is on, Turn and TurnPart are ignored. Directions sent in that time are not kept, so
// switching it off doesn't bring them back; the next Turn does.
void SNpcRepresent::SetCameraRotation(int32_t on)
{
    if (on == m_CameraRotation)
        return;
    m_CameraRotation = on;
    m_Mesh.EnableViewFocusRotByCamera(on);
}

void SNpcRepresent::EnableSelEF(int32_t on) { m_Mesh.SetNodeProperty5(on); }

void SNpcRepresent::Flash(int32_t timeMs, int32_t riseMs, int32_t fallMs)
{
    m_Mesh.Flash(HURT_FLASH_COLOUR, timeMs, riseMs, fallMs);
    m_Second.Flash(HURT_FLASH_COLOUR, timeMs, riseMs, fallMs);
}

void SNpcRepresent::EnableSound(int32_t on)
{
    m_Mesh.EnableSound(on);
    m_Second.EnableSound(on);
}

void SNpcRepresent::PlayFace(const char* name, int32_t loop) { m_Mesh.PlayFacialAction(name, loop); }

// Each reason keeps its own flag, and the character shows only when none of them is 0. If reasons
// 0 and 1 both hide it, showing it again for 0 changes nothing until 1 is lifted as well. A reason
// out of range is ignored.
void SNpcRepresent::SetVisible(int32_t reason, int32_t visible, int32_t immediately)
{
    if (reason < 0 || reason >= VISIBLE_REASONS)
        return;
    m_Visible[reason] = visible;
    m_Mesh.SetVisible(IsShown() ? 1 : 0, immediately);
    m_Second.SetVisible(IsShown() ? 1 : 0, immediately);
}

bool SNpcRepresent::IsShown() const
{
    for (int32_t v : m_Visible)
        if (v == 0)
            return false;
    return true;
}

// m_LastAni takes the index even when it has no name and nothing is played, so it tells what was
// last asked for. The current direction goes along with the action.
void SNpcRepresent::PlayAni(int32_t aniIndex, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a,
                            int32_t b)
{
    m_LastAni = aniIndex;
    const char* name = SGetNpcAniName(aniIndex);
    if (!name || !*name)
        return;
    m_Mesh.PlayAction(name, mode, loops, rate, part, a, b, 0, m_Direction);
}

// Gives an empty string where SGetNpcAniName gives null, so the trigger methods below can test the
// first character directly.
const char* SNpcRepresent::GetAniName(int32_t aniIndex) const
{
    const char* name = SGetNpcAniName(aniIndex);
    return name ? name : "";
}

void SNpcRepresent::StopAni(int32_t aniIndex)
{
    const char* name = SGetNpcAniName(aniIndex);
    if (name)
        m_Mesh.StopAction(name);
}

void SNpcRepresent::EnableAniLoop(int32_t aniIndex, int32_t on)
{
    const char* name = SGetNpcAniName(aniIndex);
    if (name)
        m_Mesh.EnableActionLoop(name, on);
}

// An index without a name counts as free, so a caller that waits for it isn't held up. HasAni
// answers false for the same index: it isn't playing either.
bool SNpcRepresent::IsAniFree(int32_t aniIndex) const
{
    const char* name = SGetNpcAniName(aniIndex);
    return !name || m_Mesh.IsActionFree(name, 0);
}

bool SNpcRepresent::HasAni(int32_t aniIndex) const
{
    const char* name = SGetNpcAniName(aniIndex);
    return name && *name && m_Mesh.IsPlayingAction(name);
}

void SNpcRepresent::ResetActDoneTriggerProp(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user)
{
    const char* name = SGetNpcAniName(aniIndex);
    if (!name || !*name)
        return;
    m_Mesh.SetActionDoneCallback(name, fn, user);
}

// Sets the trigger on the current unit, which may be missing, and not on m_Mesh directly. hit and
// extra change places in the call.
void SNpcRepresent::ResetDmgTriggerBase(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user, int32_t user2,
                                        int32_t targetModel, int32_t hit, int32_t extra)
{
    SMeshUnit* unit = GetCurUnit();
    const char* name = GetAniName(aniIndex);
    if (!unit || !*name)
        return;
    // The engine's record keeps the notify index, the frame it waits for, last.
    unit->SetCallBackTrigger(name, fn, user, user2, targetModel, extra, hit);
}

// Sets a trigger without a function or user values; kind goes in as a further last argument that
// ResetDmgTriggerBase leaves out.
void SNpcRepresent::ResetCallbackTriggerProp(int32_t aniIndex, int32_t kind, int32_t a, int32_t b, int32_t c)
{
    SMeshUnit* unit = GetCurUnit();
    const char* name = GetAniName(aniIndex);
    if (unit && *name)
        unit->SetCallBackTrigger(name, nullptr, 0, 0, a, b, c, kind);
}

void SNpcRepresent::ResetDmgEndTriggerProp(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user, int32_t user2)
{
    SMeshUnit* unit = GetCurUnit();
    const char* name = GetAniName(aniIndex);
    if (unit && *name)
        unit->SetEndTrigger(name, fn, user, user2);
}

void SNpcRepresent::ResetKeyFrameTriggerProp(int32_t aniIndex, SGameKeyFrameFun fn, uintptr_t user)
{
    SMeshUnit* unit = GetCurUnit();
    const char* name = GetAniName(aniIndex);
    if (unit && *name)
        unit->SetSkillKeyFrameTrigger(name, fn, user);
}

void SNpcRepresent::ResetPickFlag(int32_t flags)
{
    m_PickFlag = flags;
    m_Mesh.SetPickFlags(flags);
}

void SNpcRepresent::SetSpeedFactor(float factor) { m_Mesh.SetSpeedFactor(factor); }

// Moves both units on by ms, then each model effect held in a slot. Effects from ClientCastEF and
// PlayEffectByName have no slot and so are not reached by this loop.
void SNpcRepresent::Update(int32_t ms)
{
    m_Mesh.Seek(ms);
    m_Second.Seek(ms);
    const SNpcResSet* set = SGetNpcResTable();
    for (const auto& pos : m_BodyEFs)
        for (const SBodyEFSlot& slot : pos) {
            // The table is asked only for slots with a handle, so free slots and script effects
            // are passed over.
            const SNpcBodyEF* ef = set && slot.m_Handle != -1 ? set->GetBodyEF(slot.m_Id) : nullptr;
            // Screen effects are UI effects, not scene nodes.
            if (ef && ef->m_Type == kBodyEFModel)
                m_Mesh.SeekOther(slot.m_Handle, ms);
        }
}

// Sends the rate to the mesh only when it differs from the last one set here, so it can be called
// often with the same value.
void SNpcRepresent::SetAniRate(float rate)
{
    if (rate == m_AniRate)
        return;
    m_AniRate = rate;
    m_Mesh.SetSpeedFactor(rate);
}

// Keeps the action and frame for a jump and records the position through move kind 0, which leaves
// the mesh where it is.
void SNpcRepresent::SyncMotion(int32_t aniIndex, const SLogicVectorBase& pos, int32_t frame)
{
    m_JumpAni = aniIndex;
    m_JumpFrame = frame;
    MoveTo(pos, 0);
}
