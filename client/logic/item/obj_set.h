// Ground objects: things lying on the map that the player can pick up (drops of defeated
// characters and other pickables). SObjSet is the module of categories 112 (add) and 113
// (remove); SObj one object of the process-wide pool of six.
#pragma once

#include <cstdint>
#include <map>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/core/derived_cfg.h"
#include "client/core/logic_module.h"
#include "client/core/mesh_unit.h"
#include "client/core/represent_unit.h"
#include "client/core/tab_config.h"

enum {
    OBJ_POOL_ELEMENTS = 6,
    OBJ_NAME_LEN = 32,
    OBJ_EF_NAME_LEN = 64,
    OBJ_ADD_MSG_LEN = 57,
    OBJ_RMV_MSG_LEN = 10,
    OBJ_DEFAULT_LIFETIME = 60,
    OBJ_MAX_LIFETIME = 3600,
    OBJ_PICKED_LIFETIME = 3,
};

// obj.txt columns ("obj").
enum : int32_t {
    OBJ_ATTR_ID = 0,
    OBJ_ATTR_NAME = 1,
    OBJ_ATTR_LIFETIME = 2,
    OBJ_ATTR_REPRESENT = 3,
    OBJ_ATTR_SHOWEF = 4,
    OBJ_ATTR_DESTROYEF = 5,
    OBJ_ATTR_SELECT_EF = 6,
    OBJ_ATTR_PICKSOUND = 7,
    OBJ_ATTR_DROPSOUND = 8,
};

class SObjTemplateCfg : public STabConfigHelper {
public:
    explicit SObjTemplateCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SObjTemplateCreator : public STabConfigCreatorT<SObjTemplateCfg> {
public:
    SObjTemplateCreator();
};
SObjTemplateCreator& SGetObjTemplateCreator();

// One ground object. Main thread only.
class SObj {
public:
    enum { STATE_DROPPING = 0, STATE_LYING = 1, STATE_PICKED = 2, STATE_FINISHED = 3 };

    uint32_t GetID() const { return m_Id; }
    int32_t GetType() const { return m_Kind; }
    const char* GetName() const { return m_Name; }
    uint8_t GetColor() const { return m_Color; }
    int32_t GetSceneNodeId() const { return m_Model.GetNode(); }
    void CastEF(const char* name);
    bool CanPick() const { return false; }
    // The model's position; (-1, -1, -1) without a node.
    SLogicVectorBase GetPos() const;

    int32_t m_Kind = 0;
    uint32_t m_Id = 0;
    int32_t m_TemplateId = 0;
    SItemTemplateRow m_TemplateRow;
    int32_t m_PoolIndex = -1;
    char m_Name[OBJ_NAME_LEN] = {};
    uint8_t m_Color = 0;
    int32_t m_MapIndex = -1;
    int32_t m_RegionIndex = -1;
    SLogicVectorBase m_Pos{-1, -1, -1};
    int32_t m_Lifetime = 0;
    SMeshUnit m_Model;
    SMeshUnit m_ShowEffect;
    SEffectUnit m_Effect;
    char m_LandEffect[OBJ_EF_NAME_LEN] = {};
    int32_t m_Picked = 0;
    int32_t m_State = STATE_LYING;
    uint32_t m_DropStart = 0;
    uint32_t m_PickEnd = 0;

    // The template's text column, "" without a row.
    const char* TemplateStr(int32_t column) const;
};

// The pool, made in the client's global data step.
bool SCreateObjPool();
SMtFLArray<SObj>* SGetObjPool();
void SDestroyObjPool();
// The object in use under the pool index, or null.
SObj* SGetObj(int32_t poolIndex);

// The module's answers to the maps and characters below it, for the logic world's table: a
// ground object of a cleared map region goes; a character's held drop flies (from the module
// that was initialised last).
void SObjSetRemoveFromClearedMap(int32_t objIndex);
void SObjSetReleaseHeldDrop(uint32_t objId, const SLogicVectorBase& start);

// Main thread only.
class SObjSet : public IClientLogicModule {
public:
    SObjSet();
    ~SObjSet() override;

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Records 112 and 113, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    int32_t FindObjIndexByID(uint32_t id) const;
    // The nearest object not picked that the flags admit (7 every kind; bit 0 kind 2, bit 1
    // kind 1, bit 2 kind 3; other kinds always); -1 for none.
    int32_t FindNearestObj(const SLogicVectorBase& pos, int32_t flags) const;
    void RemoveObj(int32_t poolIndex);
    void RemoveAllObj();
    // Starts an object's throw from the start position to its landing point.
    void StartDrop(SObj* obj, const SLogicVectorBase& start);

    void TimeTrigger1FPS();
    void TimeTrigger10FPS();
    // The end of a pick-up move (the engine's callback, by object id).
    void OnPickMoveDone(uint32_t id);

private:
    void OnAdd(const SRecordValues& v);
    void OnRemove(const SRecordValues& v);
    void PlayPickUp(SObj* obj);

    std::map<uint32_t, int32_t> m_Objs;
};
