// SGraphic: the notifications engine code sends to the game (callback records and the posted lists
// of single-threaded mode) and the projector pool.
#include <algorithm>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_ops.h"

namespace {

// One notification as it crosses to the other thread: the header with the function to run, then
// the payload. The executor reads the bytes back as the same SCbRecord<P>, so the payload type
// given to MakeCb must match the one the executor was instantiated with.
template <class P>
struct SCbRecord {
    SCommandHeader h;
    P p;
};

template <class P>
SCbRecord<P> MakeCb(SCommandExec exec, const P& payload)
{
    SCbRecord<P> r;
    // Only pfnExec is assigned below, so this is what gives the other header fields a defined
    // value of zero.
    memset(static_cast<void*>(&r), 0, sizeof(r));
    r.h.pfnExec = exec;
    r.p = payload;
    return r;
}

void CallAnimEnd(const SAnimEndCallback& c)
{
    if (c.pfnCallback) c.pfnCallback(c.nWord, c.nUser, c.Payload, 1);
}

void CallClient(const SClientCallback& c)
{
    if (c.pfnCallback) c.pfnCallback(1, c.nUser, c.Payload, c.nWord);
}

void CallUiNotify(const SUiNotifyCallback& c)
{
    if (c.pfnCallback) c.pfnCallback(8, c.nUser, nullptr, 0);
}

void CallTrigger(const STriggerCallback& c)
{
    if (!c.pfnCallback) return;
    // The words live on this stack frame, so the callback must copy what it wants to keep.
    const int32_t words[3] = {c.nWord1, c.nWord2, c.nWord3};
    c.pfnCallback(1, c.nUser, words, c.nWord4);
}

void CallLogicNotify(const SLogicNotifyCallback& c)
{
    if (c.pfnCallback) c.pfnCallback(c.nWord1, c.Payload, c.nWord2, c.nWord3);
}

void CallClientNotify(const SClientNotifyCallback& c)
{
    // nExtra is an integer that travels in the pointer parameter; it is not dereferenced here.
    if (c.pfnCallback) c.pfnCallback(c.nElement, c.nUser, reinterpret_cast<const void*>(c.nExtra), c.nCounter);
}

void CallSkillKey(const SSkillKeyCallback& c)
{
    if (c.pfnCallback) c.pfnCallback(5, c.nUser, &c.nPayload, 0);
}

// The game's answer decides whether the character shows the damage.
void CallDamage(SGraphic* g, const SDamageCallback& c)
{
    if (!c.pfnCallback) return;
    // The callback runs even for node -1; only the display is skipped. An answer of 1 with node 7
    // calls SendDamageToNode(7), while an answer of 0, or node -1, ends here.
    if (c.pfnCallback(4, c.nUser, &c.nPayload, c.nWord) != 0 && c.nNodeID != -1)
        g->SendDamageToNode(c.nNodeID, c.Description);
}

// Call is a template argument, so each payload kind gets its own function with the executor
// signature and the record need not carry a second pointer.
template <class P, void (*Call)(const P&)>
void ExecCb(void*, const void* data)
{
    Call(SLoadRecord<SCbRecord<P>>(data).p);
}

// Separate from ExecCb because the answer may have to go back through the SGraphic, which arrives
// as the consumer.
void ExecDamage(void* consumer, const void* data)
{
    CallDamage(static_cast<SGraphic*>(consumer), SLoadRecord<SCbRecord<SDamageCallback>>(data).p);
}

struct SFileLoaded {
    int32_t nUnused;
};

void ExecFileLoaded(void* consumer, const void*)
{
    // The callback is looked up when the record runs, not when it was posted, so a change made in
    // between takes effect.
    if (SGraphicCallBackFun fn = static_cast<SGraphic*>(consumer)->GetGraphicCallBack()) fn(1, 0, 0);
}

// "ThreadDmgRepresentCallBackWhenPlayEffect": game thread to render thread.
struct SDamageArgs {
    int32_t nNodeID;
    SDamageDescription Desc;
};

void DoDamageWorker(SGraphic* g, const SDamageArgs& a) { g->DoShowDamage(a.nNodeID, a.Desc); }

}  // namespace

// ---- Notifications ----------------------------------------------------------------------------------

void SGraphic::PostAnimEndCallback(const SAnimEndCallback& c, const char* desc)
{
    // Without a render thread the callback is kept for RunPostedCallbacks, so game code does not
    // run inside the producer's call.
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SAnimEndCallback, CallAnimEnd>, c), desc);
    else
        m_PostedAnimEnds.push_back(c);
}

void SGraphic::PostClientCallback(const SClientCallback& c, const char* desc)
{
    // Without a render thread the game's callback runs before this returns, so the producer must
    // be ready for game code to run at this point.
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SClientCallback, CallClient>, c), desc);
    else
        CallClient(c);
}

void SGraphic::PostUiNotifyCallback(const SUiNotifyCallback& c, const char* desc)
{
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SUiNotifyCallback, CallUiNotify>, c), desc);
    else
        CallUiNotify(c);
}

void SGraphic::PostTriggerCallback(const STriggerCallback& c, const char* desc)
{
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<STriggerCallback, CallTrigger>, c), desc);
    else
        m_PostedTriggers.push_back(c);
}

void SGraphic::PostLogicNotifyCallback(const SLogicNotifyCallback& c, const char* desc)
{
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SLogicNotifyCallback, CallLogicNotify>, c), desc);
    else
        CallLogicNotify(c);
}

void SGraphic::PostClientNotifyCallback(const SClientNotifyCallback& c, const char* desc)
{
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SClientNotifyCallback, CallClientNotify>, c), desc);
    else
        m_PostedClientNotifies.push_back(c);
}

void SGraphic::PostSkillKeyCallback(const SSkillKeyCallback& c, const char* desc)
{
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecCb<SSkillKeyCallback, CallSkillKey>, c), desc);
    else
        CallSkillKey(c);
}

void SGraphic::PostDamageCallback(const SDamageCallback& c, const char* desc)
{
    // The description alone takes 544 bytes, so enlarging it or the callback struct can stop the
    // build here.
    static_assert(sizeof(SCbRecord<SDamageCallback>) + 4 <= CALLBACK_RECORD_MAX, "damage record fits the ring");
    if (m_nMultiThread)
        PostCallback(MakeCb(&ExecDamage, c), desc);
    else
        CallDamage(this, c);
}

void SGraphic::PostFileOverlapAsynComplete()
{
    if (m_nMultiThread) {
        PostCallback(MakeCb(&ExecFileLoaded, SFileLoaded{0}), "FileOverlapAsynComplete");
    } else if (m_pfnGraphicCallBack) {
        m_pfnGraphicCallBack(1, 0, 0);
    }
}

void SGraphic::RunPostedCallbacks()
{
    // A callback may post again; what it posts waits for the next frame.
    std::list<STriggerCallback> triggers;
    // Swapping first means a trigger posted by a callback lands in the emptied member list, not in
    // the one being walked; otherwise a callback that always reposts would keep this loop going
    // forever.
    triggers.swap(m_PostedTriggers);
    for (const STriggerCallback& c : triggers) CallTrigger(c);
    std::list<SAnimEndCallback> ends;
    // This list is taken only after the triggers have run, so an animation end posted by a trigger
    // callback is still delivered in this pass. Order holds within a kind, not between kinds.
    ends.swap(m_PostedAnimEnds);
    for (const SAnimEndCallback& c : ends) CallAnimEnd(c);
    std::list<SClientNotifyCallback> notifies;
    notifies.swap(m_PostedClientNotifies);
    for (const SClientNotifyCallback& c : notifies) CallClientNotify(c);
}

void SGraphic::SendDamageToNode(int32_t nodeID, const SDamageDescription& desc)
{
    SDamageArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nNodeID = nodeID;
    a.Desc = desc;
    // With no render thread to hand over to, the damage is shown at once; otherwise the arguments
    // are copied into a command that runs DoDamageWorker.
    if (!m_nMultiThread) {
        DoShowDamage(nodeID, desc);
        return;
    }
    SGraphicOps::SArgsRecord<SDamageArgs> r;
    memset(static_cast<void*>(&r), 0, sizeof(r));
    r.h.pfnExec = &SGraphicOps::ExecArgs<SDamageArgs, DoDamageWorker>;
    r.a = a;
    QueueCommand(r, "ThreadDmgRepresentCallBackWhenPlayEffect");
}

void SGraphic::DoShowDamage(int32_t nodeID, const SDamageDescription& desc)
{
    // The node travels as an id and is resolved only now, so one that is no longer registered by
    // the time the command runs is simply ignored.
    SSceneNode* node = FindRegisteredNode(nodeID);
    if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) return;
    if (ICharacterFacade* characters = SGetCharacterFacade()) characters->ShowDamage(node, &desc);
}

// ---- Projector pool ---------------------------------------------------------------------------------

namespace {

SSceneNode* MakeProject()
{
    SObject* made = SCRuntime::CreateObjectByName("SProject");
    if (made && made->IsKindOf(SSceneNode::StaticClass())) return static_cast<SSceneNode*>(made);
    // An object of another class is released here, since nobody else would hold it.
    if (made) made->Release();
    return nullptr;
}

}  // namespace

// Returns a slot index, or -1 when the pool is full or no projector could be created. A free slot
// is not reserved by this call: it stays free until AddActiveProject marks it, so a second call
// before that can return the same index.
int32_t SGraphic::AllocProject()
{
    if (m_ActiveProjects.size() >= PROJECTOR_POOL) return -1;
    // Reuse comes before growth: with bValid of 1, 0, 1 the result is 1 and no node is created.
    for (size_t i = 0; i < m_Projects.size(); ++i)
        if (!m_Projects[i].bValid) return int32_t(i);
    if (m_Projects.size() >= PROJECTOR_POOL) return -1;
    SSceneNode* project = MakeProject();
    if (!project) return -1;
    SProjectEntry entry;
    entry.pProject = project;
    m_Projects.push_back(entry);
    return int32_t(m_Projects.size() - 1);
}

void SGraphic::AddActiveProject(int32_t index)
{
    // Also absorbs the -1 of a failed AllocProject.
    if (index < 0 || size_t(index) >= m_Projects.size()) return;
    // Keeps each index in the list once, so RemoveActiveProject needs to erase only one entry.
    if (std::find(m_ActiveProjects.begin(), m_ActiveProjects.end(), index) != m_ActiveProjects.end()) return;
    m_Projects[size_t(index)].bValid = 1;
    m_ActiveProjects.push_back(index);
}

void SGraphic::RemoveActiveProject(int32_t index)
{
    // Being in the active list also vouches for the range, because AddActiveProject checks it
    // before inserting. The node stays in its slot for AllocProject to hand out again.
    auto it = std::find(m_ActiveProjects.begin(), m_ActiveProjects.end(), index);
    if (it == m_ActiveProjects.end()) return;
    m_Projects[size_t(index)].bValid = 0;
    m_ActiveProjects.erase(it);
}

SSceneNode* SGraphic::GetProject(int32_t index) const
{
    // An inactive slot still yields its node; the pointer is returned without adding a reference.
    if (index < 0 || size_t(index) >= m_Projects.size()) return nullptr;
    return m_Projects[size_t(index)].pProject;
}
