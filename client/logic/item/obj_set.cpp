// Ground objects: the add and remove messages, the throw, the lifetime and the pick-up.
#include "client/logic/item/obj_set.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ef_stat.h"
#include "client/core/record_schema.h"
#include "engine/graphic/iaudio_system.h"
#include "base/time_trigger.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// The ground-object records after their category byte; the category picks the layout.
using namespace SRecordFields;
// The name's last byte counts as its NUL.
constexpr SRecordField kObjAdd[] = {U32("id"),    I16("template"), U32("dropper"), I32("x"),
                                    I32("y"),     I32("z"),        U8("colour"),   U8("kind"),
                                    NameCut("name", OBJ_NAME_LEN)};
constexpr SRecordField kObjRemove[] = {U32("id"), U8("reason"), U32("picker")};
// With the category byte the add fields come to 57 bytes and the remove fields to 10, matching
// OBJ_ADD_MSG_LEN and OBJ_RMV_MSG_LEN.
constexpr SRecordLayout kObjLayouts[] = {SRecordLayoutOf(112, kObjAdd), SRecordLayoutOf(113, kObjRemove)};
constexpr SRecordSchema kObjSchema = SRecordSchemaOf("Ground objects", false, kObjLayouts);

// The layouts' structs.
struct ObAdd {
    static constexpr const auto& kFields = kObjAdd;
    uint32_t id;
    int32_t templateId;
    uint32_t dropper;
    int32_t x, y, z;
    uint32_t colour, kind;
    std::string name;
};
struct ObRemove {
    static constexpr const auto& kFields = kObjRemove;
    uint32_t id, reason, picker;
};

constexpr uint32_t kScriptEventCounter = 1;
constexpr int32_t kObjPickFlags = 4;
constexpr int32_t kObjUnitKind = 2;
constexpr int32_t kDropModeHeld = 3;
constexpr int32_t kReasonPicked = 4;
// Used twice: as the time after a throw before the show effect is ended, and as the wait after a
// pick-up move before the model is tried again.
constexpr uint32_t kShowEffectMs = 300;
// A squared distance, so the landing test needs no root: 100 units from the landing point.
constexpr int64_t kLandedDistance2 = 10000;

// Null before SCreateObjPool and after SDestroyObjPool; SGetObj answers null then.
std::unique_ptr<SMtFLArray<SObj>> g_ObjPool;


STabConfigHelper* ObjTable() { return SGetCfgAsTab("obj"); }

template <class... A>
void RaiseEvent(const char* table, const char* function, const A&... args)
{
    SCallScriptNamesTimed(kScriptEventCounter, SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr,
                          0, args...);
}

void RaiseObjEvent(const char* function, SObj* obj) { RaiseEvent("OnRepresentEvent", function, SSCRIPTOBJARG{obj, "SObj"}); }

// The further action arguments; most actions pass mode 0 and loops -1.
void PlayObjAction(SMeshUnit& unit, const char* name, int32_t mode = 0, int32_t loops = -1)
{
    unit.PlayAction(name, mode, loops, 1.0f, 2, 0, 1, 0, 0);
}

void PlaySound(const char* name)
{
    IAudioSystem* audio = SGetClientAudioSystem();
    // A blank sound column in the table simply means silence.
    if (audio && name && *name)
        audio->PlaySound(name, 1.0f, 1.0f, false, 0, -1, 0);
}

// A node that holds no "revive" attachment any more fades out and goes.
bool FinishUnit(SMeshUnit& unit)
{
    // False means the unit is left as it is, and the caller has to try again later if it still
    // wants the unit gone.
    if (!unit.IsActionFree("revive", 0))
        return false;
    unit.SetNodeProperty3(2);
    unit.Destroy();
    return true;
}

SObjSet* ObjSet()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pObjSet : nullptr;
}

// The user value is the object's id, not a pointer, so an object removed during its move is just
// not found.
void OnPickMoveNotify(int32_t /*code*/, uintptr_t user, const void* /*data*/, int32_t /*value*/)
{
    if (SObjSet* set = ObjSet())
        set->OnPickMoveDone(static_cast<uint32_t>(user));
}

void OnTick1(void* self) { static_cast<SObjSet*>(self)->TimeTrigger1FPS(); }
void OnTick10(void* self) { static_cast<SObjSet*>(self)->TimeTrigger10FPS(); }

}  // namespace

void SObjSetRemoveFromClearedMap(int32_t objIndex)
{
    if (SObjSet* set = ObjSet())
        set->RemoveObj(objIndex);
}

// ---- template table ----

SObjTemplateCreator::SObjTemplateCreator()
    : STabConfigCreatorT<SObjTemplateCfg>(
          "./settings/item/obj.txt",
          {STabInt("obj_attr_id"), STabStr("obj_attr_name", 64), STabInt("obj_attr_lifetime"),
           STabStr("obj_attr_represent", 64), STabStr("obj_attr_showef", 64), STabStr("obj_attr_destroyef", 64),
           STabStr("obj_attr_select_ef", 64), STabStr("obj_attr_picksound", 64), STabStr("obj_attr_dropsound", 64)})
{}

SObjTemplateCreator& SGetObjTemplateCreator()
{
    static SObjTemplateCreator s_Creator;
    return s_Creator;
}

// ---- pool ----

bool SCreateObjPool()
{
    // A second call fails and leaves the existing pool with its objects.
    if (g_ObjPool)
        return false;
    // Kept local until Init succeeds, so a failed start leaves g_ObjPool null and the call can be
    // repeated.
    auto pool = std::make_unique<SMtFLArray<SObj>>();
    if (!pool->Init(OBJ_POOL_ELEMENTS))
        return false;
    g_ObjPool = std::move(pool);
    return true;
}

SMtFLArray<SObj>* SGetObjPool() { return g_ObjPool.get(); }

void SDestroyObjPool()
{
    if (!g_ObjPool)
        return;
    // Slots are released directly: unlike RemoveObj, this raises no script event and tells neither
    // map nor module.
    for (int i = 0; i < g_ObjPool->GetCount(); ++i)
        if (g_ObjPool->Get(i))
            g_ObjPool->Release(i);
    g_ObjPool.reset();
}

SObj* SGetObj(int32_t poolIndex)
{
    return g_ObjPool ? g_ObjPool->Get(poolIndex) : nullptr;
}

// ---- object ----

void SObj::CastEF(const char* name)
{
    // strncpy writes no NUL when the name fills all 63 bytes, hence the next line. A null name
    // becomes empty, and then no landing effect is played.
    std::strncpy(m_LandEffect, name ? name : "", OBJ_EF_NAME_LEN - 1);
    m_LandEffect[OBJ_EF_NAME_LEN - 1] = 0;
}

SLogicVectorBase SObj::GetPos() const
{
    SLogicVectorBase pos{-1, -1, -1};
    // Set again on failure, so the answer does not depend on what the failed call left in pos.
    if (!m_Model.GetPos(pos.x, pos.y, pos.z))
        pos = SLogicVectorBase{-1, -1, -1};
    return pos;
}

// Never the null pointer for a missing row, because OnAdd and StartDrop look at the first
// character without a check.
const char* SObj::TemplateStr(int32_t column) const
{
    return m_TemplateRow.IsValid() ? m_TemplateRow.m_Table->GetStr(m_TemplateRow.m_Row, column) : "";
}

// ---- module ----

namespace {

// The module that SObjSetReleaseHeldDrop works on. Init sets it, so the last module initialised
// wins.
SObjSet* g_HeldDropOwner = nullptr;

}  // namespace

void SObjSetReleaseHeldDrop(uint32_t id, const SLogicVectorBase& start)
{
    SObj* obj = g_HeldDropOwner ? SGetObj(g_HeldDropOwner->FindObjIndexByID(id)) : nullptr;
    if (!obj)
        return;
    // The throw first moves the model to the start position; shown before that, it would appear at
    // its landing point.
    g_HeldDropOwner->StartDrop(obj, start);
    obj->m_Model.SetVisible(1, 0);
}

SObjSet::SObjSet() = default;

SObjSet::~SObjSet()
{
    // A module initialised later may have taken over, and its claim must survive this destructor.
    if (g_HeldDropOwner == this)
        g_HeldDropOwner = nullptr;
}

bool SObjSet::Init()
{
    g_HeldDropOwner = this;
    // Without a core (tools, tests) there is no scheduler to tick the objects.
    const bool ticks = SRegTimeTrigger(STTL_1FPS, OnTick1, this) && SRegTimeTrigger(STTL_10FPS, OnTick10, this);
    // A failed registration counts as an error only when a core exists.
    return ticks || !SGetClientCore();
}

uint32_t SObjSet::GetMemUsed(std::ostringstream& out)
{
    // Counts the keys and values of the map, not its node overhead, and the whole shared pool.
    const uint64_t bytes = sizeof(*this) + m_Objs.size() * (sizeof(uint32_t) + sizeof(int32_t)) +
                           (g_ObjPool ? g_ObjPool->GetMemUsed() : 0);
    out << "SObjSet:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

const SRecordSchema* SObjSet::GetRecordSchema() const { return &kObjSchema; }

void SObjSet::ProcessRecord(const SRecordValues& v)
{
    // The schema lists only 112 and 113, so whatever is not an add is a remove.
    if (v.GetCategory() == 112)
        OnAdd(v);
    else
        OnRemove(v);
}

int32_t SObjSet::FindObjIndexByID(uint32_t id) const
{
    auto it = m_Objs.find(id);
    return it == m_Objs.end() ? -1 : it->second;
}

void SObjSet::OnAdd(const SRecordValues& v)
{
    // The local player must exist before anything is put on its map.
    SNpc* self = SGetLocalPlayerNpc();
    SLMap* map = self ? SGetLMap(self->GetMapIndex()) : nullptr;
    // The pool's pages may hold more slots than the six objects allowed.
    if (!self || !g_ObjPool || g_ObjPool->GetUsedCount() >= OBJ_POOL_ELEMENTS)
        return;
    const int32_t index = g_ObjPool->Require();
    SObj* obj = SGetObj(index);
    if (!obj) {
        if (index >= 0)
            g_ObjPool->Release(index);
        return;
    }
    const ObAdd r = SRecordAs<ObAdd>(v);
    const uint32_t id = r.id;
    obj->m_TemplateId = static_cast<int16_t>(r.templateId);
    if (STabConfigHelper* t = ObjTable()) {
        // Template ids count from 1 and table rows from 0: id 1 uses row 0, and an id equal to the
        // row count uses the last row. Any other id sets no row.
        if (obj->m_TemplateId >= 1 && obj->m_TemplateId <= t->GetRowNum()) {
            obj->m_TemplateRow.m_Row = obj->m_TemplateId - 1;
            obj->m_TemplateRow.m_Table = t;
        }
    }
    obj->m_PoolIndex = index;
    int32_t lifetime = obj->m_TemplateRow.IsValid()
                           ? obj->m_TemplateRow.m_Table->GetInt(obj->m_TemplateRow.m_Row, OBJ_ATTR_LIFETIME)
                           : 0;
    // The lifetime counts ticks of TimeTrigger1FPS. A table value of 0 or less becomes 60, and
    // 5000 is cut to 3600.
    if (lifetime < 1)
        lifetime = OBJ_DEFAULT_LIFETIME;
    if (lifetime > OBJ_MAX_LIFETIME)
        lifetime = OBJ_MAX_LIFETIME;
    obj->m_Lifetime = lifetime;
    const std::string& name = r.name;
    std::memset(obj->m_Name, 0, sizeof obj->m_Name);
    // At most 31 bytes are copied, so the last byte keeps the zero from memset and the name stays
    // terminated.
    std::memcpy(obj->m_Name, name.data(), std::min(name.size(), sizeof obj->m_Name - 1));
    obj->m_Color = static_cast<uint8_t>(r.colour);
    // One byte carries two values, the kind in the high four bits and the drop mode in the low
    // four: 0x13 is kind 1 with mode 3, a held drop.
    obj->m_Kind = static_cast<int32_t>(r.kind >> 4);
    obj->m_Id = id;
    const int32_t dropMode = static_cast<int32_t>(r.kind & 15);
    const SLogicVectorBase landing{r.x, r.y, r.z};

    // A second add of a known id takes the old object away first, so no slot is left behind.
    const int32_t older = FindObjIndexByID(id);
    if (older >= 0 && older != index)
        RemoveObj(older);
    // Entered before the map is asked, so that RemoveObj can undo the entry and the slot together
    // when the map has no region for the landing point.
    m_Objs[id] = index;
    const int32_t region = map && map->IsValid() ? map->AddObj(index, landing) : -1;
    if (region < 0) {
        RemoveObj(index);
        return;
    }
    obj->m_MapIndex = map->GetMapIndex();
    obj->m_RegionIndex = region;
    obj->m_Pos = landing;

    const char* represent = obj->TemplateStr(OBJ_ATTR_REPRESENT);
    // Without a represent name the object gets no model here, but it is still registered, counted
    // down and found by FindNearestObj.
    if (*represent) {
        const SUnitOwner owner{kObjUnitKind, index};
        obj->m_Model.Create(kObjPickFlags, &owner, 0);
        obj->m_Model.SetAnimationRes(0, represent);
        obj->m_Model.SetPos(landing.x, landing.y, landing.z);
        PlayObjAction(obj->m_Model, "stand");
        if (obj->m_Kind == 1) {
            SItemCfg* cfg = SGetItemCfgIni();
            // The colour selects the string key: colour 3 reads ITEMCFG_OBJ_COLOR_EF + 3. Only
            // kind 1 gets such an effect.
            const char* ef = cfg ? cfg->GetStr(ITEMCFG_SEC_STR, ITEMCFG_OBJ_COLOR_EF + obj->m_Color) : nullptr;
            if (ef && *ef)
                obj->m_Model.PlayAttachedEffect(0, ef, 0, nullptr);
        }
    }
    RaiseObjEvent("ObjAdd", obj);
    // The script may have removed the object.
    if (SGetObj(index) != obj || obj->m_Id != id)
        return;
    SNpcSet* npcs = SNpcSet::Instance();
    SNpc* dropper = npcs ? npcs->FindNpcByID(r.dropper) : nullptr;
    // With nobody to throw it, the object stays at the landing point where its model was placed
    // above.
    if (!dropper)
        return;
    // A held drop stays hidden, its id queued with the dropper, until SObjSetReleaseHeldDrop
    // throws and shows it. A disabled dropper is not given the id; its object is thrown at once.
    if (!dropper->IsDisabled() && dropMode == kDropModeHeld) {
        obj->m_Model.SetVisible(0, 0);
        dropper->QueueDrop(id);
        return;
    }
    const SLogicVectorBase& at = dropper->GetPos();
    // The throw starts at half the dropper's height: with a height of 120 it begins 60 above the
    // dropper's position.
    StartDrop(obj, SLogicVectorBase{at.x, at.y, at.z + dropper->GetH() / 2});
}

// Sends the model from start to m_Pos, which stays the landing point throughout; TimeTrigger10FPS
// watches the flight and ends it. Without a valid map nothing is changed.
void SObjSet::StartDrop(SObj* obj, const SLogicVectorBase& start)
{
    SLMap* map = obj ? SGetLMap(obj->m_MapIndex) : nullptr;
    if (!map || !map->IsValid())
        return;
    obj->m_Model.SetPos(start.x, start.y, start.z);
    const char* showEf = obj->TemplateStr(OBJ_ATTR_SHOWEF);
    if (*showEf) {
        obj->m_ShowEffect.Create(0, nullptr, 0);
        obj->m_ShowEffect.SetAnimationRes(0, showEf);
        obj->m_ShowEffect.SetPos(start.x, start.y, start.z);
        // Played once, under the action name that FinishUnit checks before it destroys the unit.
        PlayObjAction(obj->m_ShowEffect, "revive", 0, 1);
    }
    PlayObjAction(obj->m_Model, "revive");
    PlaySound(obj->TemplateStr(OBJ_ATTR_DROPSOUND));
    const SLogicVectorBase& land = obj->m_Pos;
    const int32_t modelPath[11] = {-1, 1, land.x, land.y, land.z, 1, 800, 1000, 0, 3600, 1};
    obj->m_Model.MoveByPath(1, modelPath);
    // The effect keeps the x and y of the start and goes to 48 above the landing height, while the
    // model travels to the landing point itself.
    const int32_t showPath[11] = {-1, 1, start.x, start.y, land.z + 48, 1, 800, 1000, 0, 960, 1};
    obj->m_ShowEffect.MoveByPath(1, showPath);
    obj->m_State = SObj::STATE_DROPPING;
    // Any value but 0 makes TimeTrigger10FPS end the show effect once kShowEffectMs has passed.
    obj->m_DropStart = SGetMilliSecondes();
    RaiseEvent("OnPlayerEvent", "OnCanPick");
}

void SObjSet::OnRemove(const SRecordValues& v)
{
    const ObRemove r = SRecordAs<ObRemove>(v);
    const int32_t index = FindObjIndexByID(r.id);
    SObj* obj = SGetObj(index);
    if (!obj)
        return;
    SNpc* self = SGetLocalPlayerNpc();
    // Only a pick-up by the local player is played out. For other reasons or other pickers the
    // object goes at once.
    if (static_cast<int32_t>(r.reason) == kReasonPicked && self && self->GetPlayerId() == r.picker) {
        // The flag hides the object from FindNearestObj, and a repeated message cannot extend the
        // three ticks it has left.
        if (!obj->m_Picked) {
            obj->m_Picked = 1;
            obj->m_Lifetime = OBJ_PICKED_LIFETIME;
        }
        // Copied first, because the scripts run by PlayPickUp may remove the object.
        const uint32_t id = obj->m_Id;
        const int32_t kind = obj->m_Kind;
        PlayPickUp(obj);
        // Comparing the id as well as the pointer matters: the same pool slot may by now hold a
        // different object.
        if (kind == 1 && SGetObj(index) == obj && obj->m_Id == id)
            RaiseEvent("OnPlayerEvent", "OnPickUp");
        return;
    }
    RemoveObj(index);
}

void SObjSet::PlayPickUp(SObj* obj)
{
    // Kept for the checks after each script call below, since obj may be released or reused by
    // then.
    const uint32_t id = obj->m_Id;
    const int32_t index = obj->m_PoolIndex;
    PlayObjAction(obj->m_Model, "deathex");
    SPlayGlobalEffect(obj->TemplateStr(OBJ_ATTR_DESTROYEF), obj->m_Pos.x, obj->m_Pos.y, obj->m_Pos.z, 0, 0, 0,
                      nullptr);
    PlaySound(obj->TemplateStr(OBJ_ATTR_PICKSOUND));
    // These values go into the move when the script environment is absent or the call fails.
    uint32_t a = 0, b = 0, d = 100;
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        SEFStatTimer timer(kScriptEventCounter);
        SScriptCallHelper call(env, SScriptFuncPath("OnRepresentEvent", "ObjTryMove"), false);
        if (call.PushArg(id, obj->m_Kind) && call.Call())
            call.GetResult(a, b, d);
    }
    if (SGetObj(index) != obj || obj->m_Id != id)
        return;
    // Raised as the pick-up move begins; RemoveObj raises the same event again when the object
    // finally goes, so handlers can see it twice for one object.
    RaiseObjEvent("ObjRmv", obj);
    if (SGetObj(index) != obj || obj->m_Id != id)
        return;
    // MoveByPath gets only the address, so the member order and sizes are part of the call: four
    // 32-bit words take 16 bytes, and the callback follows at offset 16.
    struct {
        int32_t w[4];
        uintptr_t callback;
        uintptr_t user;
    } path{{static_cast<int32_t>(a), static_cast<int32_t>(b), 1000, static_cast<int32_t>(d)},
           reinterpret_cast<uintptr_t>(&OnPickMoveNotify), id};
    obj->m_Model.MoveByPath(3, &path);
}

// Ends the visible part of a pick-up. The pool slot stays in use until m_Lifetime runs out in
// TimeTrigger1FPS.
void SObjSet::OnPickMoveDone(uint32_t id)
{
    SObj* obj = SGetObj(FindObjIndexByID(id));
    if (!obj)
        return;
    obj->m_State = SObj::STATE_PICKED;
    PlayObjAction(obj->m_ShowEffect, "fightstand", 1, 1);
    obj->m_PickEnd = SGetMilliSecondes();
    // If the model still holds its "revive" attachment, the state remains STATE_PICKED and
    // TimeTrigger10FPS tries again.
    if (FinishUnit(obj->m_Model))
        obj->m_State = SObj::STATE_FINISHED;
}

// Takes the object off the map and out of m_Objs before the script event, and frees units and slot
// only after it. A lookup by id from the event therefore no longer finds the object.
void SObjSet::RemoveObj(int32_t poolIndex)
{
    SObj* obj = SGetObj(poolIndex);
    if (!obj)
        return;
    // Needed to the end: it detects a removal by the event, and m_Id is zeroed before the player
    // control is told.
    const uint32_t id = obj->m_Id;
    if (SLMap* map = SGetLMap(obj->m_MapIndex))
        map->RemoveObj(poolIndex, obj->m_RegionIndex);
    // Cleared before the event, so a nested removal does not use the old map and region again.
    obj->m_MapIndex = -1;
    obj->m_RegionIndex = -1;
    auto it = m_Objs.find(id);
    // The id may already belong to another slot; only an entry that points to this one is erased.
    if (it != m_Objs.end() && it->second == poolIndex)
        m_Objs.erase(it);
    RaiseObjEvent("ObjRmv", obj);
    // The event may have removed the object already.
    if (SGetObj(poolIndex) != obj || obj->m_Id != id)
        return;
    // Has to precede Destroy, while the unit still has its node.
    obj->m_Model.SetNodeProperty3(2);
    obj->m_Model.Destroy();
    obj->m_Effect.Destroy();
    obj->m_ShowEffect.SetNodeProperty3(2);
    obj->m_ShowEffect.Destroy();
    // Zeroed so that code holding the old id, such as the checks in OnAdd and PlayPickUp, sees
    // that the object is gone.
    obj->m_Id = 0;
    obj->m_PoolIndex = -1;
    g_ObjPool->Release(poolIndex);
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pClientPlayerCtrMgr)
        w->m_pClientPlayerCtrMgr->OnObjRemoved(id);
}

void SObjSet::RemoveAllObj()
{
    // Removal reaches scripts: take the first id left each time.
    size_t guard = m_Objs.size() + OBJ_POOL_ELEMENTS;
    // The guard bounds the loop even if scripts keep adding objects during removal: with 4 objects
    // at the start it runs at most 4 + 6 = 10 rounds.
    while (!m_Objs.empty() && guard-- > 0) {
        const auto first = m_Objs.begin();
        const int32_t index = first->second;
        const uint32_t id = first->first;
        RemoveObj(index);
        // RemoveObj returns early for a slot without an object and leaves the entry; erasing it
        // here keeps the loop moving on.
        auto again = m_Objs.find(id);
        if (again != m_Objs.end() && again->second == index)
            m_Objs.erase(again);
    }
}

int32_t SObjSet::FindNearestObj(const SLogicVectorBase& pos, int32_t flags) const
{
    // About 4.6e18, the square of some 2.1 billion units; only an object nearer than that can be
    // chosen.
    int64_t best = (int64_t{0x3FFFFFFF} << 32) | 1;
    int32_t found = -1;
    for (const auto& entry : m_Objs) {
        const SObj* obj = SGetObj(entry.second);
        if (!obj || obj->m_Picked)
            continue;
        if (flags != 7) {
            const int32_t k = obj->m_Kind;
            // With flags 2, kind 1 passes while kinds 2 and 3 are skipped; a kind such as 5
            // matches no test and passes.
            if ((k == 2 && !(flags & 1)) || (k == 1 && !(flags & 2)) || (k == 3 && !(flags & 4)))
                continue;
        }
        // Widened before subtracting, since the difference of two 32-bit coordinates may not fit
        // in 32 bits.
        const int64_t dx = int64_t{obj->m_Pos.x} - pos.x, dy = int64_t{obj->m_Pos.y} - pos.y,
                      dz = int64_t{obj->m_Pos.z} - pos.z;
        const int64_t d = dx * dx + dy * dy + dz * dz;
        // Strictly less, so of two equally near objects the one with the lower id wins, as the map
        // is walked in id order.
        if (d < best) {
            best = d;
            found = entry.second;
        }
    }
    return found;
}

void SObjSet::TimeTrigger1FPS()
{
    // Snapshot the ids: removals run scripts that may change the map.
    std::vector<uint32_t> ids;
    for (const auto& entry : m_Objs)
        ids.push_back(entry.first);
    for (uint32_t id : ids) {
        // Looked up afresh, as the removal of an earlier id may have taken this one with it.
        const int32_t index = FindObjIndexByID(id);
        SObj* obj = SGetObj(index);
        if (!obj)
            continue;
        // Picked objects count down too, which is what finally frees them: a lifetime of 3 ends on
        // the third tick.
        if (--obj->m_Lifetime <= 0)
            RemoveObj(index);
    }
}

void SObjSet::TimeTrigger10FPS()
{
    const uint32_t now = SGetMilliSecondes();
    for (const auto& entry : m_Objs) {
        SObj* obj = SGetObj(entry.second);
        if (!obj)
            continue;
        // Unsigned subtraction stays right when the millisecond counter wraps: a start of
        // 4294967200 and a now of 100 give 196, not yet over 300.
        if (obj->m_DropStart != 0 && now - obj->m_DropStart > kShowEffectMs) {
            FinishUnit(obj->m_ShowEffect);
            // Cleared whatever FinishUnit answered, so the effect is tried once; one that remains
            // is destroyed by RemoveObj.
            obj->m_DropStart = 0;
        }
        if (obj->m_State == SObj::STATE_DROPPING) {
            const SLogicVectorBase at = obj->GetPos();
            const int64_t dx = int64_t{at.x} - obj->m_Pos.x, dy = int64_t{at.y} - obj->m_Pos.y,
                          dz = int64_t{at.z} - obj->m_Pos.z;
            // The model counts as landed just short of 100 units: at 99 the square is 9801 and
            // passes, at 100 it does not.
            if (dx * dx + dy * dy + dz * dz < kLandedDistance2) {
                PlayObjAction(obj->m_Model, "stand");
                if (obj->m_LandEffect[0])
                    obj->m_Model.PlayAttachedEffect(0, obj->m_LandEffect, 0, nullptr);
                obj->m_State = SObj::STATE_LYING;
            }
        } else if (obj->m_State == SObj::STATE_PICKED) {
            // Skips the object until more than 300 ms have passed since the move ended. Then
            // m_PickEnd is zeroed, and later ticks go straight to FinishUnit until it succeeds.
            if (obj->m_PickEnd != 0 && now - obj->m_PickEnd <= kShowEffectMs)
                continue;
            obj->m_PickEnd = 0;
            if (FinishUnit(obj->m_Model))
                obj->m_State = SObj::STATE_FINISHED;
        }
    }
}
