// The SItemMgr game logic module (categories 94-111): the item pool with its client ids,
// description items, and the item services scripts call without a player.
#pragma once

#include <cstdint>
#include <string>

#include "base/mempool.h"
#include "client/core/logic_module.h"
#include "client/core/mesh_unit.h"
#include "client/core/tab_config.h"
#include "client/logic/item/item.h"

class SNpc;
struct SGemAttr;

enum {
    // Bags (280 cells), equipment (9), the viewer (32) and the try-on (30) together.
    ITEM_POOL_ELEMENTS = 351,
    ITEM_POOL_TINY_ELEMENTS = 10,
    ITEM_TINY_VARIANT = 3,
    ITEM_COMPARE_NUM = 32,
    ITEM_CLIENT_ID_FIRST = -1000,
};

// The process-wide item pool: ITEM_POOL_ELEMENTS items, ITEM_POOL_TINY_ELEMENTS for the small
// client variant. False when it exists or cannot be made.
bool SCreateItemPool(int32_t variant);
SMtFLArray<SItem>* SGetItemPool();
// Items live at once at most (the pool's pages may hold more slots).
int32_t SGetItemPoolLimit();
// Destroys the live items with the pool.
void SDestroyItemPool();
// The live item in the slot, or null.
SItem* SGetItem(int32_t poolIndex);
// Destroys the live item in the slot through the world's item manager (which tells the scripts),
// or, once the world is gone (shutdown), returns its slot to the pool directly.
void SDestroyPooledItem(int32_t poolIndex);

// The next client item id: -1000, -999, ... -1, then on from the lowest 32-bit value, so client
// ids never meet the server's positive ones. Any thread.
int32_t SGenClientItemId();
// Restarts the counter (tests).
void SSetClientItemIdCounter(int32_t next);

// A reward item text "%d,%d,%d,%d" as five numbers: the second lowered by 1 when at least 1;
// true only when exactly three numbers were read.
bool SStrToRwdItemDesc(const char* text, int32_t desc[5]);
// Shows the system message of an item result code on channel 5.
void SShowItemResultMsg(int32_t code);

// Main thread only.
class SItemMgr : public IClientLogicModule {
public:
    SItemMgr();
    ~SItemMgr() override;

    bool Init() override;
    void Unit() override {}
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Records 94..111, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    // --- item pool ---
    // The pool index, or -1 for a count below 1, a full pool or an id without a template row.
    int32_t CreateItem(const SItemTemplateId& id, int32_t count, uint32_t itemId, int32_t flag = 1);
    void DestoryItem(int32_t poolIndex);
    SItem* GetItemByIdx(int32_t poolIndex) const { return SGetItem(poolIndex); }

    // --- description items (null when the template has no row) ---
    SItem* GetDescItem(int32_t genre, int32_t detail, int32_t particular, int32_t level);
    SItem* GetDescItemById(const SItemTemplateId& id);
    SItem* GetDescItemByItemIdStr(const char* text);
    SItem* GetDisplyItem(int32_t genre, int32_t detail, int32_t particular, int32_t level);
    SItem* GetSecondDescItem(int32_t genre, int32_t detail, int32_t particular, int32_t level);
    SItem* GetReviveDescItem();

    // --- template and configuration lookups ---
    int32_t GetItemDlgId(int32_t genre, int32_t detail, int32_t particular, int32_t level) const;
    const SGemAttr* GetGemAttr(const SItem* item) const;
    const char* GetGemTipImage(const SItem* item) const;
    // Bound to row armorsetId - 1 of the armour-set table; null when that row does not exist.
    STabConfigQueryer* GetDescArmorset(int32_t armorsetId);
    static int32_t GetEquipPosSubType(int32_t pos) { return pos >= 3 && pos <= 7 ? 1 : 2; }
    // Display name of equipment part 0..8; null above.
    const char* GetItemPartDesc(int32_t part) const;
    const char* GetFeedMethodDesc() const { return ""; }
    const char* GetItemRenewMethordDesc() const { return ""; }
    int32_t GetItemRenewMethordCost() const { return 0; }
    SItem* GetMemGainsItem() const { return nullptr; }
    SItem* GetMemGainsChkItem() const { return nullptr; }

    static int32_t GetAppendAttrMaxNum() { return 6; }
    int32_t GetAppendAttrId(int32_t setId, int32_t k) const;
    int32_t GetAppendAttrVal(int32_t setId, int32_t k) const;
    const char* GetAppendAttrName(int32_t setId, int32_t k) const;
    const char* GetBaseAttrName(int32_t attrId) const;

    // --- appended attributes on a character (row from 0 of itemappendattr.txt) ---
    void ApplyAppendAttr(SNpc* npc, int32_t row) { ChangeAppendAttr(npc, row, 1); }
    void DeApplyAppendAttr(SNpc* npc, int32_t row) { ChangeAppendAttr(npc, row, -1); }

    // --- the global item model of the UI ---
    void ReCreateGlobalItemRp(const SItem* item);
    void DestroyGlobalItemRp() { m_GlobalItemRp.Destroy(); }
    int32_t GetGlobalItemRp() const { return m_GlobalItemRp.GetNode(); }

    // --- comparison ---
    void PreCompare(const SItem* a, const SItem* b);
    int32_t GetComparedResultAttr(int32_t i) const { return i >= 0 && i < ITEM_COMPARE_NUM ? m_Compared[i] : 0; }

private:
    SItem* FillDesc(SItem& item, const SItemTemplateId& id);
    void ChangeAppendAttr(SNpc* npc, int32_t row, int32_t sign);

    SItem m_DescItem;
    SItem m_SecondDescItem;
    STabConfigQueryer m_ArmorsetRow;
    int32_t m_Compared[ITEM_COMPARE_NUM] = {};
    SMeshUnit m_GlobalItemRp;
    std::string m_GemStr;
    bool m_PoolFullLogged = false;
};

// The item module of the one client core's logic world, or null.
SItemMgr* SGetWorldItemMgr();
// The item module's record layouts (the item list decodes by them when handed raw records).
const SRecordSchema& SGetItemRecordSchema();
