// The local player's item-side parts: the open NPC shop (SPlayerBuySell), the viewer of other
// players' items (SPlayerItemViewer) and crafting (SPlayerCompound, with the script view of its
// filtered rules, SClientCompound). Each is a member of the player and holds the owner's pool
// index; what they need of the player goes through the item list's owner interface.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/derived_cfg.h"
#include "client/logic/item/item_cfg.h"

class SRecordValues;

class SItem;
class SNpc;

// What the viewer needs of the module that caches viewed players (it lives above the items).
// Installed once; without it equipment views are dropped.
class IItemViewHost {
public:
    virtual ~IItemViewHost() = default;
    // Bytes of the character part at the message start that were used; 0 when refused.
    virtual uint32_t StoreViewInfo(const uint8_t* msg, uint32_t length) = 0;
    virtual bool IsViewFresh(const char* name, uint32_t* wanted) = 0;
    virtual SNpc* ShowViewModel(const char* name, int32_t slot) = 0;
};

// --- NPC shop ---

enum : int32_t {
    BUYSELL_SHOP_ID = 0,
    BUYSELL_NAME = 1,
    BUYSELL_MONEYTYPE = 4,
    BUYSELL_MONEYTYPEPARAM = 5,
    BUYSELL_MONEYSTR = 6,
    BUYSELL_SHOP_INT_COLS = 7,

    BUYSELL_ITEM_TEMPLATE = 0,
    BUYSELL_ITEM_PRICE = 2,
    BUYSELL_ITEM_CATE = 3,
    BUYSELL_ITEM_LIMIT_TYPE = 8,
    BUYSELL_ITEM_TYPE_NUM = 9,
    BUYSELL_ITEM_TYPE = 11,
    BUYSELL_ITEM_INT_COLS = 13,

    BUYSELL_PAGES = 8,
    BUYSELL_CHECK_CURRENCY = 0,
    BUYSELL_CHECK_NO_GOODS = 1,
    BUYSELL_CHECK_RESTRICT = 2,
    BUYSELL_CHECK_NO_ROOM = 3,
};

// The sale info the scripts read (bound type).
struct SSellItemInfo {
    int32_t SellId = 0;
    int32_t Cate = 0;
    int32_t Price = 0;
    int32_t PriceType = 0;
    int32_t CanBuy = 0;
    SItem* DescItem = nullptr;
};

// Main thread only, like the player.
class SPlayerBuySell {
public:
    struct SSaleItemRuntime {
        uint8_t m_State = 1;
        int32_t m_Value = 10000;
    };

    void Init(int32_t owner);
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    // Item categories 108 (open a shop) and 109 (one sale entry changed), decoded by the item
    // module's layouts.
    void ProcessRecord(const SRecordValues& v);

    const char* GetCurShopName(int32_t shopId) const;
    int32_t GetShopIntAttr(int32_t shopId, int32_t column) const;
    int32_t GetSaleItemIntAttr(int32_t shopId, int32_t entry, int32_t column) const;
    int32_t GetCurShopItemNum(int32_t shopId) const;
    SSellItemInfo* GetSaleInfo(int32_t shopId, int32_t entry);
    SSellItemInfo* GetSaleInfoByIdx(int32_t shopId, int32_t index);
    bool CheckBuy(int32_t shopId, int32_t entry, int32_t count);
    bool ReqBuy(int32_t shopId, int32_t entry, int32_t count);
    bool ReqSell(uint32_t itemId, int32_t count);

    int32_t GetCurShopId() const { return m_ShopId; }
    int32_t GetHeaderValue() const { return m_HeaderValue; }
    int32_t GetShopValue(int32_t i) const { return i >= 0 && i < BUYSELL_PAGES ? m_ShopValues[i] : 0; }
    const std::vector<SSaleItemRuntime>& GetRuntime() const { return m_Runtime; }
    const std::vector<int32_t>* GetPage(int32_t cate) const
    {
        return cate >= 0 && cate < BUYSELL_PAGES ? &m_Pages[cate] : nullptr;
    }

    // Table lookups (none / 0 outside the tables).
    static STabConfigQueryer ShopRow(int32_t shopId);
    static STabConfigQueryer GoodsRow(int32_t shopId, int32_t entry);
    static int32_t GoodsCount(int32_t shopId);
    static int32_t GoodsPrice(int32_t shopId, int32_t entry);

private:
    bool PayCheck(const STabConfigQueryer& shop, int64_t total) const;

    int32_t m_ShopId = 0;
    int32_t m_Owner = -1;
    SSellItemInfo m_SaleInfo;
    std::vector<SSaleItemRuntime> m_Runtime;
    std::vector<int32_t> m_Pages[BUYSELL_PAGES];
    int32_t m_HeaderValue = 0;
    int32_t m_ShopValues[BUYSELL_PAGES] = {};
};

// --- viewer of other players' items ---

class SPlayerItemViewer {
public:
    enum { CACHE_SIZE = 32, EQUIP_SLOTS = 9, EXPIRY_MS = 5000 };

    SPlayerItemViewer() = default;
    ~SPlayerItemViewer();
    SPlayerItemViewer(const SPlayerItemViewer&) = delete;
    SPlayerItemViewer& operator=(const SPlayerItemViewer&) = delete;

    void Init(int32_t owner);
    void Reset();
    // Once a second from the player: the expiry pass of the cached items.
    void TimeTrigger1FPS();
    int32_t GetOwner() const { return m_Owner; }

    // Item categories 105 (one item) and 106 (equipment with the character's look), decoded by
    // the item module's layouts.
    void ProcessRecord(const SRecordValues& v);

    void ReqViewItem(uint32_t ownerId, uint32_t itemId);
    void ReqViewEquipByName(const char* name, int32_t kind, int32_t value);
    void ReqViewDefItem(int32_t g, int32_t d, int32_t p, int32_t l);
    SItem* GetEquipByPart(int32_t i) const;
    int32_t GetProficientPercent(int32_t i) const;
    const SArmorSetState* GetArmorsetState(int32_t id) const;

    // The cached item of the id, or null.
    SItem* FindCached(uint32_t itemId) const;
    int32_t GetCachedCount() const;

private:
    struct SCacheEntry {
        uint32_t m_ItemId = 0;
        uint32_t m_Time = 0;
        int32_t m_Index = -1;
    };
    struct SEquipSlot {
        int32_t m_Index = -1;
        int32_t m_Proficiency = 0;
    };

    void OnItemView(const SRecordValues& v);
    void OnEquipView(const SRecordValues& v);
    void ShowView(const char* name, int32_t kind, int32_t value);
    void ClearCache();
    void ClearEquip();

    SCacheEntry m_Cache[CACHE_SIZE];
    SEquipSlot m_Equip[EQUIP_SLOTS];
    SArmorsetMonitor m_Armorset;
    int32_t m_Owner = -1;
};

// --- crafting ---

enum : int32_t {
    COMPOUND_ERROR_NO = 0,
    COMPOUND_ERROR_FAILED = 1,
    COMPOUND_ERROR_LESS_SRC_ITEM = 2,
    COMPOUND_ERROR_LESS_MAT_ITEM = 3,
    COMPOUND_ERROR_NO_RULE = 4,
    COMPOUND_ERROR_NOENOUGH_MONEY = 6,
    COMPOUND_ERROR_NOENOUGH_FATIGUE = 18,
    COMPOUND_SELECTED = 7,
};

class SPlayerCompound {
public:
    // Passes of the network tick while materials are gathered: the wait is bounded by time
    // and by this count, so a clock that stands still cannot hold the main thread.
    enum { GATHER_WAIT_MS = 300, GATHER_MAX_PASSES = 30 };

    void Init(int32_t owner);
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    const char* GetCurShopName() const;
    int32_t GetCurShopId() const { return m_ShopId; }
    void OpenShop(int32_t shopId);
    void NotifyOpenShop(int32_t kind);
    int32_t GetCost(int32_t i) const;
    const std::vector<int32_t>& FilterRules();
    const std::vector<int32_t>& GetFiltered() const { return m_Filtered; }
    int32_t ChkRuleExceptSrc(int32_t i, int32_t times) const;
    bool ChkRulePass(int32_t i);
    void ReqCompound(int32_t i, int32_t times);
    void ReqCompoundExceptSrc(int32_t i, int32_t times);
    int32_t ReqPreCompound(const uint32_t ids[COMPOUND_SELECTED]);
    void ReqCompound(const uint32_t ids[COMPOUND_SELECTED], uint32_t extraA, uint32_t extraB);
    void ReqGetCost(const uint32_t ids[COMPOUND_SELECTED], uint32_t extraA, uint32_t extraB);
    void ReqBindItem(const uint32_t ids[8]);
    void ReqCancel();
    int32_t GetMatchedEntry() const { return m_Matched; }

    // Cost kind of an entry (2 item-box money, 1 bind plus item-box money, 0 never payable).
    static int32_t CostKind(int32_t costRule, bool anyBound);
    // The rule check: an error code.
    int32_t CheckRule(const SCompoundRule& rule, uint32_t srcId, const uint32_t mats[COMPOUND_SELECTED]) const;

private:
    bool CanPay(int64_t cost, int32_t kind) const;
    bool LifeSkillOk(const SCompoundRule& rule) const;
    bool AnySelectedBound() const;
    // Fills the source and the seven materials from the bag; false when one stays missing.
    bool Gather(const SCompoundRule& rule, uint32_t& src, uint32_t mats[COMPOUND_SELECTED]);
    int32_t RuleSearch(uint32_t& src);
    void SendComp(int32_t entry, uint32_t src, const uint32_t mats[COMPOUND_SELECTED], uint32_t a, uint32_t b);

    int32_t m_Owner = -1;
    int32_t m_ShopId = 0;
    uint32_t m_Selected[COMPOUND_SELECTED] = {};
    std::vector<int32_t> m_Filtered;
    int32_t m_Matched = -1;
};

// The script view of the local player's filtered crafting rules; index = position in the list.
// Main thread only.
class SClientCompound {
public:
    static int32_t GetRuleIdx(int32_t index);
    static int32_t GetMaterialNum(int32_t index);
    static SItem* GetMaterial(int32_t index, int32_t k);
    static int32_t GetMoneyVal(int32_t index);
    static int32_t GetFatigueCost(int32_t index);
    static const char* GetRuleTag(int32_t index);
    static const char* GetRuleDesc(int32_t index);
    static const char* GetRuleTipDesc(int32_t index);
    static const char* GetTipsBriefDesc(int32_t index);
    static const char* GetTipsDetailDesc(int32_t index);
    static const char* GetTipsOtherDesc(int32_t index);
    static int32_t IsImportantRule(int32_t index);
    static int32_t GetRuleSubType(int32_t index);
    static SItem* GetResult(int32_t index);
    static int32_t GetLifeSkillId(int32_t index);
    static int32_t GetLifeSkillLv(int32_t index);
    static int32_t GetProfencyGain(int32_t index);
    static int32_t GetGainCond(int32_t index);
};
