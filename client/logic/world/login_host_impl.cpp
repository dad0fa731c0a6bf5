// The real client's login host and the login-scene slot model.
#include "client/logic/world/login_host_impl.h"

#include <new>

#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_interface.h"
#include "client/core/client_scene.h"
#include "client/core/represent_unit.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/social/chat_mgr.h"

namespace {

// The login scene's visibility triple is (reason, visible, immediately).
constexpr int32_t kPlayOnceMode = 1;
constexpr int32_t kBothParts = 2;

}  // namespace

// --- slot model ---

bool SLoginRoleModel::Create(int32_t modelId, int32_t slot)
{
    // Clearing the pending animation first means one queued for an earlier mesh cannot start on
    // the new one.
    m_AfterAni = -1;
    return m_Represent.Create(modelId, slot, PICK_FLAG, SNpcRepresent::MODEL_FULL_PROPERTY) != 0;
}

// Destroys only the representation; the object itself stays allocated. The pending animation is
// cleared before Destroy, so a done callback arriving during the teardown would find -1 and play
// nothing.
void SLoginRoleModel::Remove()
{
    m_AfterAni = -1;
    m_Represent.Destroy();
}

bool SLoginRoleModel::IsCreated() const { return m_Represent.IsCreated(); }

void SLoginRoleModel::MoveTo(const SLogicVectorBase& pos) { m_Represent.MoveTo(pos, 1); }

// Only the direction is the caller's choice; the other turn arguments are fixed here for all slot
// models.
void SLoginRoleModel::TurnTo(int32_t direction) { m_Represent.Turn(direction, 1, 0, -1, 0); }

void SLoginRoleModel::SetFigurePart(int32_t part, int32_t number) { m_Represent.ChgFigurePart(part, number); }

void SLoginRoleModel::AddBodyEF(int32_t effect) { m_Represent.AddBodyEF(effect, 1, 1); }

void SLoginRoleModel::RmvBodyEF(int32_t effect) { m_Represent.RmvBodyEF(effect); }

void SLoginRoleModel::SetVisible(int32_t a, int32_t b, int32_t c) { m_Represent.SetVisible(a, b, c); }

// The same play-once settings serve direct calls and the follow-up that ActionDone starts.
void SLoginRoleModel::PlayAni(int32_t ani) { m_Represent.PlayAni(ani, kPlayOnceMode, 0, 1.0f, kBothParts, 0, 0); }

// Queues one animation to follow the current one. There is a single pending place: a second call
// before the action ends replaces the first, and a negative id cancels it. For example, PlayAni(5)
// then PlayAfterAction(7) stores 7; when 5 is done, ActionDone takes the 7, resets the field to -1
// and plays 7.
void SLoginRoleModel::PlayAfterAction(int32_t ani)
{
    // Stored before the trigger is set, so the callback finds the value however early it comes.
    m_AfterAni = ani;
    // The trigger is tied to the last animation started, so PlayAni for the leading action has to
    // come before this call. The callback is static and gets the object's address as its user
    // value, so the object must stay at that address while the trigger is pending.
    m_Represent.ResetActDoneTriggerProp(m_Represent.GetLastAni(), &SLoginRoleModel::ActionDone,
                                        reinterpret_cast<uintptr_t>(this));
}

void SLoginRoleModel::ActionDone(int32_t, uintptr_t user, const void*, int32_t)
{
    // The model owns the mesh unit that holds this callback: the model is alive when it runs.
    auto* self = reinterpret_cast<SLoginRoleModel*>(user);
    const int32_t ani = self->m_AfterAni;
    // Reset before playing: a further callback then finds nothing pending, and the follow-up does
    // not repeat itself.
    self->m_AfterAni = -1;
    // Zero is a playable id; only negative values mean that nothing is queued.
    if (ani >= 0)
        self->PlayAni(ani);
}

void SLoginRoleModel::ResetPickFlag(int32_t flag) { m_Represent.ResetPickFlag(flag); }

int32_t SLoginRoleModel::GetNodeId() const { return m_Represent.GetNodeId(); }

// --- host ---

IClient* SClientLoginHost::GetTransport() { return SGetClientTransport(); }

IScriptEnv* SClientLoginHost::GetScriptEnv() { return SGetClientScriptEnv(); }

bool SClientLoginHost::RegTimeTrigger(uint32_t rate, void (*fn)(void*), void* user)
{
    // Without a core there is no scheduler to register with.
    if (!SGetClientCore())
        return true;
    return SRegTimeTrigger(rate, fn, user);
}

void SClientLoginHost::Exit(int32_t mode) { SExit(mode); }

void SClientLoginHost::ExcExit(int32_t disconnectEvent) { SExcExit(disconnectEvent); }

// --- movie module ---

int32_t SClientLoginHost::GetCurMovieId()
{
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    // Zero is the answer when there is no movie manager.
    return m ? m->GetCurProcessMovieId() : 0;
}

bool SClientLoginHost::HasMovie()
{
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    return m && m->IsProcess() != 0;
}

void SClientLoginHost::LoadMovie(int32_t movieId, bool story)
{
    // With no movie manager the request is dropped, and the caller gets no sign of it.
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    if (!m)
        return;
    const SLogicVectorBase zero{0, 0, 0};
    // The start screen marks its movie (0x002) and keeps the scene it shows; the story does neither.
    const int32_t mark = story ? 0 : 1;
    // The mark fills two places, the fifth and the tenth: a story load passes 0 in both, a
    // start-screen load 1 in both. Nearly all the arguments are plain integers, so the compiler
    // would not notice two of them swapped.
    m->Load(movieId, 0, zero, zero, mark, 0, 0, 0, 0, mark, 0, 0, 0, 1, 1);
}

void SClientLoginHost::PlayMovie()
{
    if (SMovieSceneMgr* m = SGetMovieSceneMgr())
        m->Play(1);
}

void SClientLoginHost::GotoFrame(int32_t frame, int32_t flag)
{
    if (SMovieSceneMgr* m = SGetMovieSceneMgr())
        m->Goto(frame, flag);
}

void SClientLoginHost::MovieTick()
{
    if (SMovieSceneMgr* m = SGetMovieSceneMgr())
        m->TimeTrigger20FPS();
}

void SClientLoginHost::ShowMovieRole(const char* name, int32_t visible, int32_t second)
{
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    // A missing manager and an unknown role name end the same way: nothing changes.
    if (SMovieRole* role = m ? m->FindRole(name) : nullptr)
        role->ForceVisible(visible, second);
}

// Either output may be null when the caller does not need it. On false, neither has been written.
bool SClientLoginHost::FindMovieNpcRole(const char* name, SLogicVector* pos, int32_t* direction)
{
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    SNpc* npc = m ? m->FindNpcRole(name) : nullptr;
    if (!npc)
        return false;
    if (pos)
        *pos = SLogicVector(npc->GetPos());
    if (direction)
        *direction = npc->GetDir();
    return true;
}

void SClientLoginHost::SetMovieNpcRoleSlot(const char* name, int32_t slot, int32_t pickFlag)
{
    SMovieSceneMgr* m = SGetMovieSceneMgr();
    SNpc* npc = m ? m->FindNpcRole(name) : nullptr;
    if (!npc)
        return;
    SMeshUnit& unit = npc->GetRepresent().GetMesh();
    // The owner keeps its kind and only its id becomes the slot. PickSlot returns that id, so
    // after a call with slot 2 a pick that hits this character gives 2.
    const SUnitOwner owner{unit.GetOwner().nKind, slot};
    unit.SetOwner(&owner);
    npc->GetRepresent().ResetPickFlag(pickFlag);
}

// --- scene and camera ---

void SClientLoginHost::SetCameraControlModel(int32_t model) { SGetClientScene().Camera().SetControlModel(model); }

void SClientLoginHost::RestoreCameraControlModel() { SGetClientScene().Camera().RestoreControlModel(false); }

int32_t SClientLoginHost::PickSlot(uint32_t mask, int32_t x, int32_t y)
{
    SPickResult hit{};
    // The kind is looked at only after a successful pick. The order matters because the result
    // starts zeroed, and a zero kind would otherwise pass as a hit.
    if (!SPickSceneUnits(mask, x, y, &hit, 0, 0, nullptr) || hit.nKind != 0)
        return -1;
    const SRepresentUnit* unit = SFindUnitByNode(hit.nNodeID);
    // A node that belongs to no known unit counts as a miss, the same -1 as hitting nothing.
    return unit ? unit->GetOwner().nID : -1;
}

// Without a graphics object the factor is not remembered, so it has to be set again once one
// exists.
void SClientLoginHost::SetViewDistanceFactor(float factor)
{
    if (IGraphic* g = SGetClientGraphic())
        g->SetCurrentViewDistance(factor, 1);
}

// The caller owns the returned model and must check for null, since the non-throwing new gives
// null when memory runs out. The model shows nothing until its Create succeeds.
ILoginRoleModel* SClientLoginHost::CreateRoleModel() { return new (std::nothrow) SLoginRoleModel(); }

int32_t SClientLoginHost::GetNpcTemplateModel(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    // An unknown template gives -1, so callers must test the result before creating a model from
    // it.
    return q.IsValid() ? q.GetModel() : -1;
}

bool SClientLoginHost::HasLocalPlayer() { return SGetLocalPlayerNpc() != nullptr; }

int32_t SClientLoginHost::GetPlayerValue(int32_t index)
{
    SPlayerSet* p = SGetPlayerSet();
    // The value is the player set's current data version for this index, or 0 while there is no
    // player set.
    return p ? p->GetCurDataVersion(index) : 0;
}

void SClientLoginHost::StartLoading(uint32_t flags)
{
    if (SClientPlayerCtrMgr* m = SGetClientPlayerCtrMgr())
        m->ApplyLoadFlags(flags);
}

// The flags are ignored: loading ends as a whole, so a caller cannot use them to end just one part
// of what StartLoading applied.
void SClientLoginHost::EndLoading(uint32_t /*flags*/)
{
    if (SClientPlayerCtrMgr* m = SGetClientPlayerCtrMgr())
        m->EndLoadFlags();
}

void SClientLoginHost::ShowPlayer()
{
    if (SClientPlayerCtrMgr* m = SGetClientPlayerCtrMgr())
        m->ShowPlayerUI();
}

void SClientLoginHost::WaitWithTick(uint32_t ms) { SWaitWithTick(ms); }

// Without a chat manager the text is dropped, not kept for later.
void SClientLoginHost::ErrorMessage(const char* text, int32_t a, int32_t b)
{
    if (SClientChatMgr* c = SGetClientChatMgr())
        c->ErrorMessage(text, a, b);
}
