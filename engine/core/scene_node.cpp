// Scene node: defaults, transform caches, boxes, stored record, shake, pause, fade and followers.
#include "engine/core/scene_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_services.h"

ZNV_IMPLEMENT_CLASS(SSceneNode)

namespace {
// Serialize stores entries 3 and 4 as floats, so entry 3 holds the bit pattern of 1.0, not the
// integer 1.
const uint32_t kSettingsADefaults[8] = {1, 32, 0xFFFFFFFFu, 0x3F800000u /* 1.0 */, 0, 1, 0, 0};

bool IsKind(const SObject* object, const SCRuntime* desc)
{
    // A null object is of no kind, so IsKindOf is not called through null.
    return object != nullptr && object->IsKindOf(desc);
}

void ReadBox(SArchive& archive, SBox& box)
{
    SVector3 mn, mx;
    int32_t extent = SBox::EXTENT_NULL;
    // Takes seven values in the order WriteBox puts them: min, max, then extent. The two must
    // change together.
    SArReadFields(archive, mn.x, mn.y, mn.z, mx.x, mx.y, mx.z, extent);
    box.min = mn;
    box.max = mx;
    box.extent = extent;
}

void WriteBox(SArchive& archive, const SBox& box)
{
    archive << box.min.x << box.min.y << box.min.z << box.max.x << box.max.y << box.max.z
            << static_cast<unsigned int>(box.extent);
}
}  // namespace

// Every member starts from its initialiser, as Clear() leaves it; only the boxes' corners, which
// their null extent does not carry, are set here.
SSceneNode::SSceneNode()
{
    m_LocalBox.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_LocalBox.max = SVector3(0.5f, 0.5f, 0.5f);
    m_WorldBox.min = m_LocalBox.min;
    m_WorldBox.max = m_LocalBox.max;
}

// Resets plain state only: the materials, the corona material, the followers, the scene pointer
// and the two blends stay as they are.
void SSceneNode::Clear()
{
    m_Position = SVector3(0, 0, 0);
    m_Scale = SVector3(1, 1, 1);
    m_Rotation = SQuaternion();
    // The constructed box has corners but counts as null until something sizes it.
    m_LocalBox.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_LocalBox.max = SVector3(0.5f, 0.5f, 0.5f);
    m_LocalBox.extent = SBox::EXTENT_NULL;
    m_WorldBox.min = m_LocalBox.min;
    m_WorldBox.max = m_LocalBox.max;
    m_WorldBox.extent = SBox::EXTENT_NULL;
    m_WorldMatrix = SMatrix4();
    m_InverseWorldMatrix = SMatrix4();
    m_ShakenWorldMatrix = SMatrix4();
    // With the dirty flags up, the first getter call builds its matrix or box. m_bTransformChanged
    // also makes the first NotifyTransformChanged report to the scene.
    m_bInverseDirty = m_bWorldDirty = m_bTransformChanged = m_bWorldBoxDirty = 1;
    m_bBoxChanged = 0;
    m_bHasBounds = 1;
    std::copy(kSettingsADefaults, kSettingsADefaults + 8, m_SettingsA);
    m_bVisible = 1;
    // -1 means the node follows nobody; the destructor tests for it before looking up a leader.
    m_nFollowedNode = -1;
    m_nFollowMode = 1;
    m_nCameraRightSteps = m_nUpSteps = 0;
    m_FollowOffset = SVector3(0, 0, 0);
    m_FollowRotationOffset = SQuaternion();
    m_bShakeActive = 0;
    m_fShakeElapsed = m_fShakeDuration = 0.0f;
    m_fShakeDamping = 10.0f;
    m_ShakeAmplitude = m_ShakeFrequency = m_ShakeOffset = SVector3(0, 0, 0);
    m_bSpin = 0;
    m_fSpinYaw = m_fSpinPitch = m_fSpinRoll = 0.0f;
    m_bCoronaEnabled = 0;
    m_fCorona1 = 1.0f;
    m_fCorona2 = 100.0f;
    m_fCoronaVisibleDistance = 3000.0f;
    m_fCorona4 = 0.1f;
    m_fCorona5 = 10.0f;
    m_fCorona6 = m_fCorona7 = m_fCorona8 = 0.0f;
    m_fCorona9 = 200.0f;
    m_nCoronaFlag1 = m_nCoronaFlag2 = 0;
    m_fCorona10 = 90.0f;
    m_nExtraFlag = 0;
    std::fill(m_ExtraSettings, m_ExtraSettings + 15, 0.0f);
    m_nRemoved = 0;
    m_nLastQueryMark = 0;
    m_nPauseFlags = 0;
    m_fPauseDuration = m_fPauseElapsed = 0.0f;
    m_bOwnTime = 0;
    m_nSoundFlags = 3;
    m_fSoundVolume = 1.0f;
    m_nNodeFlags = NODE_FLAG_DRAWN | NODE_FLAG_COLLECTED;
    m_nMoveFlags = MOVE_FLAG_REFRESH;
    m_LogicPosition = m_PlacedPosition = SVector3(0, 0, 0);
    m_nCameraTrackMode = 0;
    m_fTrackElapsed = 0.0f;
    m_fTrackDuration = 1.0f;
    m_AutoMove = SAutoMoveBlend();
    m_ScreenMoveStart = m_ScreenMoveEnd = SVector3(0, 0, 0);
    m_fScreenMoveDuration = m_fScreenMoveElapsed = 0.0f;
    m_bScreenMoveActive = 0;
    m_fScreenMoveStartScale = m_fScreenMoveEndScale = 1.0f;
    m_PositionSmoothing = SQuadraticInterpolation<SVector3>();
    m_pAttachedTo = nullptr;
    m_Velocity = m_Acceleration = SVector3(0, 0, 0);
    m_fKinematicsTimeK = 1.0f;
    m_nPickFlags = 0;
    m_fHeightOffset = 0.0f;
    m_strBeatenEffect.clear();
    m_nFadeFlags = 0;
    m_fFadeAlpha = 1.0f;
    m_fFadeSpeed = 0.0f;
    m_nCoverFlags = 0;
    m_nTransparent = 0;
    m_fAlpha = 1.0f;
    m_pfnClient = nullptr;
    m_nClientUser = 0;
}

// Cuts every link by which others could still reach this node (its leader, the node it is attached
// to, the scene) and gives up the material references it holds.
SSceneNode::~SSceneNode()
{
    if (m_nFollowedNode != -1) {
        if (ISceneServices* services = SGetSceneServices()) {
            // The leader is known by id, not by pointer, so one that is already gone is simply not
            // found.
            if (SSceneNode* leader = services->FindSceneNode(m_nFollowedNode))
                leader->DeleteFollowedNode(m_nID);
        }
    }
    ReleaseMaterials();
    SetCameraTrack(nullptr, 0.0f);
    if (m_pAttachedTo != nullptr)
        m_pAttachedTo->DetachNode(this);
    m_pAttachedTo = nullptr;
    if (m_pScene != nullptr)
        m_pScene->RemoveSceneNode(this);
    if (m_pCoronaMaterial) {
        m_pCoronaMaterial->Release();
        m_pCoronaMaterial = nullptr;
    }
}

// Null entries are normal here: SetMaterial fills gaps with null, and a load puts null where a
// reference is of another class.
void SSceneNode::ReleaseMaterials()
{
    for (SGraphicObject* m : m_Materials) {
        if (m)
            m->Release();
    }
    m_Materials.clear();
}

// ---- transform and boxes ------------------------------------------------------------------------

const SMatrix4& SSceneNode::GetWorldMatrix()
{
    if (m_bWorldDirty) {
        // The height offset goes into the matrix alone and m_Position keeps its value: y 10 with
        // offset 2 places the node at 12.
        m_WorldMatrix.MakeTransform(SVector3(m_Position.x, m_Position.y + m_fHeightOffset, m_Position.z), m_Scale,
                                    m_Rotation);
        m_bWorldDirty = 0;
    }
    if (m_bShakeActive) {
        // The shake is added to a copy. Adding it to the cached matrix would pile up an offset
        // with each call, since that matrix is rebuilt only when dirty.
        m_ShakenWorldMatrix = m_WorldMatrix;
        m_ShakenWorldMatrix.SetTranslation(m_WorldMatrix.GetTranslation() + m_ShakeOffset);
        return m_ShakenWorldMatrix;
    }
    return m_WorldMatrix;
}

const SMatrix4& SSceneNode::GetInverseWorldMatrix()
{
    if (m_bInverseDirty) {
        m_InverseWorldMatrix.MakeInverseAffine(m_Position, m_Scale, m_Rotation);
        m_bInverseDirty = 0;
    }
    return m_InverseWorldMatrix;
}

// The world box is computed on demand from the local box. A null or infinite local box is copied
// untransformed, as its corners mean nothing. Without bounds the stored world box is returned as
// it stands.
const SBox& SSceneNode::GetBox()
{
    if (m_bHasBounds && m_bWorldBoxDirty) {
        m_WorldBox = m_LocalBox;
        if (m_WorldBox.IsFinite())
            m_WorldBox.TransformAffine(GetWorldMatrix());
        m_bWorldBoxDirty = 0;
    }
    return m_WorldBox;
}

// Grows the box by v on both sides. A null box has its placeholder corners replaced: v (1, 2, 3)
// gives -v to v, and a further (1, 1, 1) gives (-2, -3, -4) to (2, 3, 4). An infinite box stays as
// it is.
void SSceneNode::LocalBoxExpand(const SVector3& v)
{
    if (m_LocalBox.IsNull()) {
        m_LocalBox.SetExtents(-v, v);
    } else if (m_LocalBox.IsFinite()) {
        m_LocalBox.min = m_LocalBox.min - v;
        m_LocalBox.max = m_LocalBox.max + v;
    }
    if (m_bHasBounds) {
        // Only marks the change; the scene hears of it at the next NotifyTransformChanged.
        m_bWorldBoxDirty = 1;
        m_bBoxChanged = 1;
    }
}

void SSceneNode::SetLocalBox(const SBox& box)
{
    m_LocalBox = box;
    if (m_bHasBounds) {
        m_bWorldBoxDirty = 1;
        m_bBoxChanged = 1;
    }
}

// Turns the pending change flags into one scene update. A changed transform includes a changed
// box, so both flags are dropped together and the scene is told once.
void SSceneNode::NotifyTransformChanged()
{
    if (m_bTransformChanged) {
        // Setters such as ClientSetRot raise only m_bTransformChanged, so the cached matrices keep
        // their old values until this line marks them dirty.
        m_bInverseDirty = m_bWorldDirty = m_bWorldBoxDirty = 1;
        // The flags drop before the scene is called, so a nested call from there finds nothing
        // left to report.
        m_bTransformChanged = 0;
        m_bBoxChanged = 0;
        if (m_pScene)
            m_pScene->UpdateSceneNode(this);
    } else if (m_bBoxChanged) {
        m_bBoxChanged = 0;
        if (m_pScene)
            m_pScene->UpdateSceneNode(this);
    }
}

void SSceneNode::RefreshPosition()
{
    m_nMoveFlags |= MOVE_FLAG_REFRESH;
    GroundPlacement(0.0f);
    // Set unconditionally after the placement, so a node in a scene is reported even if its
    // position came out the same.
    m_bTransformChanged = 1;
    m_bWorldBoxDirty = 1;
    NotifyTransformChanged();
}

// ---- stored record ------------------------------------------------------------------------------

void SSceneNode::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        // The order of these writes is the record's format; the reads in the second half must
        // mirror it field by field.
        archive << m_Position.x << m_Position.y << m_Position.z << m_Scale.x << m_Scale.y << m_Scale.z
                << m_Rotation.x << m_Rotation.y << m_Rotation.z << m_Rotation.w;
        WriteBox(archive, m_LocalBox);
        WriteBox(archive, m_WorldBox);
        archive << m_SettingsA[0] << m_SettingsA[1] << m_SettingsA[2];
        float fa3, fa4;
        // The bits are copied, not converted: 0x3F800000 goes out as 1.0, where a cast would write
        // 1065353216.0. The load reads all eight entries back as one array.
        std::memcpy(&fa3, &m_SettingsA[3], 4);
        std::memcpy(&fa4, &m_SettingsA[4], 4);
        archive << fa3 << fa4 << m_SettingsA[5] << m_SettingsA[6] << m_SettingsA[7];
        archive << m_bCoronaEnabled << m_fCorona1 << m_fCorona2 << m_fCoronaVisibleDistance << m_fCorona4
                << m_fCorona5 << m_fCorona6 << m_fCorona7 << m_fCorona8 << m_fCorona9 << m_nCoronaFlag1
                << m_fCorona10 << m_nCoronaFlag2;
        archive << static_cast<unsigned int>(m_bSpin) << m_fSpinYaw << m_fSpinPitch << m_fSpinRoll;
        archive << m_nExtraFlag;
        for (float f : m_ExtraSettings)
            archive << f;
        SWriteEmbeddedObject(archive, m_pCoronaMaterial);
        archive << static_cast<unsigned int>(m_Materials.size());
        for (SGraphicObject* m : m_Materials)
            SWriteObjectRef(archive, m);
        return;
    }
    SArReadFields(archive, m_Position.x, m_Position.y, m_Position.z, m_Scale.x, m_Scale.y, m_Scale.z, m_Rotation.x,
                  m_Rotation.y, m_Rotation.z, m_Rotation.w);
    ReadBox(archive, m_LocalBox);
    ReadBox(archive, m_WorldBox);
    SArReadFields(archive, m_SettingsA, m_bCoronaEnabled, m_fCorona1, m_fCorona2, m_fCoronaVisibleDistance, m_fCorona4,
                  m_fCorona5, m_fCorona6, m_fCorona7, m_fCorona8, m_fCorona9, m_nCoronaFlag1, m_fCorona10,
                  m_nCoronaFlag2);
    // Older records lack these fields and the members then keep the values they had. Storing
    // writes both groups unconditionally.
    if (archive.Version() >= VERSION_SPIN)
        SArReadFields(archive, m_bSpin, m_fSpinYaw, m_fSpinPitch, m_fSpinRoll);
    if (archive.Version() >= VERSION_EXTRA)
        SArReadFields(archive, m_nExtraFlag, m_ExtraSettings);
    SGraphicObject* corona = nullptr;
    SReadEmbeddedObject(archive, &corona);
    // An object of another class is released and treated as no material, so the member holds an
    // SParticleMaterial or null after a load.
    if (corona && !IsKind(corona, &ZNV_RUNTIME_CLASS(SParticleMaterial))) {
        corona->Release();
        corona = nullptr;
    }
    if (m_pCoronaMaterial)
        m_pCoronaMaterial->Release();
    // The reference gained by the read passes to the member, so no AddRef is needed here.
    m_pCoronaMaterial = corona;
    ReleaseMaterials();
    uint32_t count = 0;
    SArRead(archive, count);
    // Each reference takes at least its 4-byte flag, so a count beyond that is damage.
    if (count > SArLeft(archive) / 4) {
        SArFail("scene node material count");
        return;
    }
    // All slots start null, so if a read fails midway the rest are still valid for
    // ReleaseMaterials.
    m_Materials.resize(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SGraphicObject* m = nullptr;
        SReadObjectRef(archive, &m);
        if (m && !IsKind(m, &ZNV_RUNTIME_CLASS(SMaterial))) {
            m->Release();
            // The slot stays, empty, so the materials after it keep their indices.
            m = nullptr;
        }
        m_Materials[i] = m;
    }
    // The matrices are not in the record, so they must be rebuilt from the loaded position, scale
    // and rotation. The world box just read is likewise recomputed by GetBox when the node has
    // bounds.
    m_bInverseDirty = m_bWorldDirty = m_bWorldBoxDirty = 1;
}

// An estimate: 4 bytes for each material slot and follower id, plus fixed amounts for the blends.
// Two materials of 100 bytes and three followers give 2 * 104 + 12 = 220. A material shared by
// several nodes is counted in full by each.
uint32_t SSceneNode::GetMemBytes()
{
    uint32_t bytes = m_pCoronaMaterial ? m_pCoronaMaterial->GetMemBytes() : 0;
    for (SGraphicObject* m : m_Materials)
        bytes += 4 + (m ? m->GetMemBytes() : 0);
    bytes += 4 * static_cast<uint32_t>(m_Followers.size());
    if (m_pRotBlend)
        bytes += 44;
    if (m_pLogicMoveBlend)
        bytes += 96;
    return bytes + static_cast<uint32_t>(m_strBeatenEffect.size());
}

// ---- setters ------------------------------------------------------------------------------------

void SSceneNode::ClientSetRot(const SQuaternion& q)
{
    // Any rotation blend in progress is dropped in favour of the rotation given here.
    m_pRotBlend.reset();
    m_Rotation = q;
    m_bTransformChanged = 1;
    m_nMoveFlags |= MOVE_FLAG_REFRESH;
}

void SSceneNode::SetKinematics(const SVector3& velocity, const SVector3& acceleration)
{
    m_Velocity = velocity;
    m_Acceleration = acceleration;
}

void SSceneNode::SetCoronaMaterial(SGraphicObject* material)
{
    // AddRef comes before Release, so setting the material already held cannot destroy it in
    // between.
    if (material)
        material->AddRef();
    if (m_pCoronaMaterial)
        m_pCoronaMaterial->Release();
    m_pCoronaMaterial = material;
}

void SSceneNode::SetMaterial(uint32_t slot, SGraphicObject* material)
{
    // Slot 3 on an empty list makes four slots, the first three null. The sum is done in size_t so
    // that, where that is 64 bits wide, the highest slot number does not wrap to 0.
    if (slot >= m_Materials.size())
        m_Materials.resize(size_t(slot) + 1, nullptr);
    // The new reference is taken first for the same reason as in SetCoronaMaterial. Passing null
    // empties the slot without shrinking the list.
    if (material)
        material->AddRef();
    if (m_Materials[slot])
        m_Materials[slot]->Release();
    m_Materials[slot] = material;
}

// ---- shake, pause, fade, spin -------------------------------------------------------------------

void SSceneNode::StartShake(float duration, const SVector3& frequency, const SVector3& amplitude)
{
    // Starting again during a shake replaces it and restarts its clock. The damping is left as
    // set.
    m_bShakeActive = 1;
    m_fShakeElapsed = 0.0f;
    m_fShakeDuration = duration;
    m_ShakeFrequency = frequency;
    m_ShakeAmplitude = amplitude;
}

void SSceneNode::BreathShake(float dt)
{
    m_fShakeElapsed += dt;
    // Without a positive duration t is 2, past the end, which avoids the division and ends the
    // shake in this step.
    float t = m_fShakeDuration > 0.0f ? m_fShakeElapsed / m_fShakeDuration : 2.0f;
    if (t > 1.0f) {
        m_bShakeActive = 0;
        // With the elapsed time at zero the sines below are zero, so the last step also clears the
        // offset.
        m_fShakeElapsed = 0.0f;
        m_fShakeDuration = 0.0f;
        t = 1.0f;
    }
    const float base = 1.0f + m_fShakeDamping * t;
    // The strength falls with the square of the base. At the default damping of 10 it is 1 at the
    // start, 1/36 halfway and 1/121 at the end.
    const float k = 1.0f / (base * base);
    for (int i = 0; i < 3; ++i)
        m_ShakeOffset[i] = k * m_ShakeAmplitude[i] * std::sin(SMath::TWO_PI * m_ShakeFrequency[i] * m_fShakeElapsed);
    // GetBox goes through GetWorldMatrix, which adds the shake offset, so the box must be
    // recomputed after each step.
    m_bWorldBoxDirty = 1;
}

void SSceneNode::Pause(float duration)
{
    // The pause is bit 0 alone; other bits in the field survive both this and GoOn. Pausing again
    // restarts the elapsed time.
    m_nPauseFlags |= 1;
    m_fPauseDuration = duration;
    m_fPauseElapsed = 0.0f;
}

void SSceneNode::GoOn(int32_t ownTime)
{
    m_nPauseFlags &= ~1;
    m_bOwnTime = ownTime;
}

void SSceneNode::StartFade(bool fadeIn, float speed)
{
    // Replaces the flags outright, so a fade in the other direction is dropped. Alpha is not
    // reset: the new fade goes on from the current value without a jump.
    m_nFadeFlags = FADE_ACTIVE | (fadeIn ? FADE_IN : FADE_OUT);
    m_fFadeSpeed = speed;
}

void SSceneNode::BreatheFading(float dt)
{
    if ((m_nFadeFlags & FADE_ACTIVE) == 0)
        return;
    if (m_nFadeFlags & FADE_IN) {
        // The speed is alpha per unit of dt: at speed 2 a full fade takes 0.5. An overshoot such
        // as 0.95 + 0.1 is held at 1.
        m_fFadeAlpha += dt * m_fFadeSpeed;
        if (m_fFadeAlpha >= 1.0f) {
            m_fFadeAlpha = 1.0f;
            m_nFadeFlags &= ~(FADE_ACTIVE | FADE_IN);
        }
    } else if (m_nFadeFlags & FADE_OUT) {
        m_fFadeAlpha -= dt * m_fFadeSpeed;
        if (m_fFadeAlpha <= 0.0f) {
            m_fFadeAlpha = 0.0f;
            // FADE_ACTIVE stays set after a fade-out, unlike after a fade-in. With no direction
            // bit left, further calls change nothing until StartFade.
            m_nFadeFlags &= ~FADE_OUT;
        }
    }
}

void SSceneNode::SetSpin(bool enabled, float yawSpeed, float pitchSpeed, float rollSpeed)
{
    // The speeds are stored even when the spin is off, and Serialize writes them either way.
    m_bSpin = enabled ? 1 : 0;
    m_fSpinYaw = yawSpeed;
    m_fSpinPitch = pitchSpeed;
    m_fSpinRoll = rollSpeed;
}

// ---- followers and client -----------------------------------------------------------------------

void SSceneNode::AddFollowNode(int32_t id)
{
    // An id is listed once however often it is added, and the order of adding is kept.
    if (std::find(m_Followers.begin(), m_Followers.end(), id) == m_Followers.end())
        m_Followers.push_back(id);
}

void SSceneNode::DeleteFollowedNode(int32_t id)
{
    // An id that is not listed changes nothing, so a dying follower can call this on its leader
    // without checking first.
    m_Followers.erase(std::remove(m_Followers.begin(), m_Followers.end(), id), m_Followers.end());
}

void SSceneNode::NotifyClient()
{
    if (m_pfnClient == nullptr)
        return;
    // With scene services present the notification is handed to them; otherwise the callback runs
    // right here, on the calling thread, before this method returns.
    if (ISceneServices* services = SGetSceneServices())
        services->NotifyClient(m_pfnClient, m_nClientUser);
    else
        m_pfnClient(1, m_nClientUser, nullptr, 1);
}
