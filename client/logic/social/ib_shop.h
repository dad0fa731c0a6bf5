// The SClientIBShop game logic module (category 121): the item mall's searches and goods lists,
// its price lists, the purchase box bought one piece after another, and trying goods on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/derived_cfg.h"
#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

// Declares the mall module and the records it shows to scripts. Callers search, read the goods
// through one of several indexed lists, collect entries in a purchase box and then buy the box as
// a whole. The description types are plain copies of what the server sent, apart from SellItem,
// which is looked up when a good is fetched. Searching and buying share one state, so IsBusy
// covers both, and answers come later as records or through OnIBOpRet.
class SItem;
class SNpc;

// One mall good (bound type).
struct SClientIbItemDesc {
    uint32_t SellId = 0;
    // Null until GetSellItemByIdx fills it, and looked up anew on each fetch.
    SItem* SellItem = nullptr;
    int32_t Tag = 0;
    // The percentage of Price that is charged; OnSearchResult counts a good with 0 as free.
    int32_t Cut = 0;
    int32_t Price = 0;
    SItemTemplateId TmltId;
    SItemTemplateId GroupId;
    int32_t m_Count = 0;
    // 0xFFFFFFFF means no time limit.
    uint32_t BuyLimitTime = 0;
    // The total limit if it is above zero, otherwise the record's alternative count.
    int32_t BuyLimitCnt = 0;
    int32_t BuyTotalLimitCnt = 0;
    uint32_t CanUseBind = 0;
    char Name[32] = {};
    char m_PackText[256] = {};
    // The kind of the search result that first brought this good in; 8 is a ranking.
    int32_t Type = 0;
};

// One price entry (bound type).
struct SClientIbBuyMoneyDesc {
    uint32_t SellId = 0;
    uint32_t Money = 0;
    int32_t IbPrice = 0;
    uint32_t IsSelf = 0;
};

// Main thread only.
class SClientIBShop : public IClientLogicModule {
public:
    enum {
        // Bounds the goods of one record, not m_SellItems as a whole, since a ranking is added to
        // what is already there.
        MAX_SELL_ITEMS = 108,
        MAX_MONEY_DESCS = 12,
        MODEL_SLOT = 9,
        // Milliseconds between the result that arms a waiting search and the moment it is sent.
        DEFER_MS = 200,
        STATE_IDLE = 0,
        STATE_SEARCHING = 1,
        STATE_BUYING = 2,
        // Size of the result text table, and the highest result that has a place in it.
        RESULT_TEXTS = 22,
    };

    // One box entry.
    struct SClientIbItemBuyMethord {
        // A copy made when the entry was added, so later searches do not alter it.
        SClientIbItemDesc m_Item;
        std::string m_ToFriend;
        int32_t m_TimeChoice = 0;
        int32_t m_SeledAttr = 0;
    };

    // The numbers and texts of one search.
    struct SSearchParams {
        // The number arguments of Search in order, n1 to n8. A first number of -1 marks the whole
        // set as empty.
        int32_t m_Num[8] = {-1, 0, 0, 0, 0, 0, 0, 0};
        // Held as strings because the caller's pointers need not live until the search goes out.
        std::string m_Text1;
        std::string m_Text2;
    };

    bool Init() override;
    // Unit and OnExit do the same work, and running Clear twice does no harm because it only
    // resets.
    void Unit() override { Clear(); }
    void OnExit() override { Clear(); }
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    // The 100 ms breathing: runs a deferred search once the result before it has settled.
    void TimeTrigger10FPS();

    void Search(int32_t n1, int32_t n2, int32_t n3, int32_t n4, uint32_t n5, int32_t n6, int32_t n7,
                const char* text1 = "", const char* text2 = "", uint32_t n8 = 0);
    void Clear();

    int32_t GetSellItemsCnt() const { return static_cast<int32_t>(m_SellItems.size()); }
    SClientIbItemDesc* GetSellItemByIdx(int32_t i);
    // Each count below bounds the index of the getter that follows it. The getters can still
    // return null inside that range, when the item of a good cannot be found.
    int32_t GetRankCnt() const { return static_cast<int32_t>(m_RankIdx.size()); }
    SClientIbItemDesc* GetRankSellItemByIdx(int32_t i) { return ByList(m_RankIdx, i); }
    int32_t GetTimeLimitCnt() const { return static_cast<int32_t>(m_TimeLimitIdx.size()); }
    SClientIbItemDesc* GetTimeLimitByIdx(int32_t i) { return ByList(m_TimeLimitIdx, i); }
    int32_t GetTotalCntLimitCnt() const { return static_cast<int32_t>(m_TotalLimitIdx.size()); }
    SClientIbItemDesc* GetTotalCntLimitByIdx(int32_t i) { return ByList(m_TotalLimitIdx, i); }
    int32_t GetPersonalCntLimitCnt() const { return static_cast<int32_t>(m_PersonalLimitIdx.size()); }
    SClientIbItemDesc* GetPersonalCntLimitByIdx(int32_t i) { return ByList(m_PersonalLimitIdx, i); }
    int32_t GetFreeCnt() const { return static_cast<int32_t>(m_FreeIdx.size()); }
    SClientIbItemDesc* GetFreeByIdx(int32_t i) { return ByList(m_FreeIdx, i); }

    int32_t GetMoneyDescCnt() const { return static_cast<int32_t>(m_MoneyDescs.size()); }
    SClientIbBuyMoneyDesc* GetMoneyDescByIdx(int32_t i)
    {
        // Points into the price list, which the next price record replaces.
        return i >= 0 && i < GetMoneyDescCnt() ? &m_MoneyDescs[static_cast<size_t>(i)] : nullptr;
    }
    static int32_t GetAmountCount() { return 4; }
    static int32_t GetIBAmountCount() { return 6; }
    static int32_t GetAmount(int32_t) { return 0; }
    static int32_t GetIBAmount(int32_t) { return 0; }

    void AddToBox(uint32_t sellId, const char* text);
    void DelFromBox(int32_t i);
    void ChgBuyChoice(int32_t i, int32_t timeChoice, int32_t attr);
    int32_t GetCurBoxItemCnt() const { return static_cast<int32_t>(m_Box.size()); }
    int32_t GetCurBoxItemTimeChoice(int32_t i) const;
    int32_t GetCurBoxItemSeledAttr(int32_t i) const;
    const char* GetCurBoxItemToFriend(int32_t i) const;
    void BuyItemsInBox();
    // Box size when the purchase began; it goes back to 0 after the last entry is bought.
    int32_t GetTotalBuyCnt() const { return m_TotalBuyCnt; }
    bool IsBusy() const { return m_State != STATE_IDLE; }
    int32_t GetState() const { return m_State; }
    void OnIBOpRet(int32_t result);
    void ReqOpenIBTrade(int32_t v);

    void Open(int32_t mode);
    void Close();
    void ChgModelByProf(int32_t prof);
    void Try(uint32_t sellId);
    // For goods outside the current lists: the caller supplies template, sell id, cut and price
    // itself.
    void Try(int32_t genre, int32_t detail, int32_t particular, int32_t level, uint32_t sellId, int32_t cut,
             int32_t price);
    void OnlyTry(uint32_t sellId);
    void OnlyClearTryed(int32_t part);
    void MoveAllTryedToBox(const char* text);
    void ReqRmvIBSuit(int32_t column);
    void ClearTryed();
    void TryRecommanded() {}

    // Text id of a mall result 1..22 (0: no text); -1 outside.
    static int32_t ResultTextId(int32_t result);

private:
    struct SIndexed {
        int32_t m_TotalLimit = -1;
        int32_t m_PersonalLimit = 0xFFFF;
    };

    SClientIbItemDesc* ByList(const std::vector<int32_t>& list, int32_t i);
    // Empties the goods on sale and every index list into them.
    void ClearSellLists();
    void OnSearchResult(const SRecordValues& v);
    void OnPriceList(const SRecordValues& v, const char* event);
    // Sets m_ResultTime when a search waits, so that it goes out once what came settles.
    void ArmPendingSearch();
    void BuyStep();
    void ReportResult(int32_t result);
    const SClientIbItemDesc* FindGoods(uint32_t sellId) const;
    void TryDesc(const SItemTemplateId& id, uint32_t sellId, int32_t cut, int32_t price);
    int32_t ModelProf(const SNpc* npc) const;

    // The goods themselves. The five index lists below store positions in this vector, so its
    // entries may be appended or cleared as a whole, but not reordered or removed singly.
    std::vector<SClientIbItemDesc> m_SellItems;
    std::vector<SClientIbBuyMoneyDesc> m_MoneyDescs;
    int32_t m_State = STATE_IDLE;
    // Newest entry first; buying works from the back.
    std::vector<SClientIbItemBuyMethord> m_Box;
    std::vector<int32_t> m_RankIdx;
    std::vector<int32_t> m_TimeLimitIdx;
    std::vector<int32_t> m_TotalLimitIdx;
    std::vector<int32_t> m_PersonalLimitIdx;
    std::vector<int32_t> m_FreeIdx;
    // At most one search waits here.
    SSearchParams m_PendingSearch;
    // Clock value at which the waiting search was armed; 0 means not armed.
    uint32_t m_ResultTime = 0;
    // Set by Open and put back to 0 by Close and Clear.
    int32_t m_ModelMode = 0;
    // ChgModelByProf stores only 0 to 2 here, and Clear leaves it alone.
    int32_t m_ModelProf = 0;
    int32_t m_TotalBuyCnt = 0;
};
