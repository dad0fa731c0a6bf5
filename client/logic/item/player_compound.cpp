// Crafting of the local player: the open crafting shop, the client-side checks of a rule's
// source, materials, money, fatigue and life skill, the crafting requests, and the script view
// of the filtered rules.
#include <algorithm>
#include <cstdint>

#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_grid.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// CMP_SHOP_NAME and CMP_SHOP_TYPE are columns of a shop row, and CMP_SHOP_TYPE_LIFE is a value of
// the type column. The CMP_RULE entries are columns of a rule row. CMP_GATHER_SLOTS counts the
// source at position 0 and then one position per material.
enum : int32_t {
    CMP_SHOP_NAME = 1,
    CMP_SHOP_TYPE = 2,
    CMP_SHOP_TYPE_LIFE = 2,
    CMP_RULE_SUB_TYPE = 2,
    CMP_RULE_PERFECT = 27,
    CMP_RULE_DESC = 34,
    CMP_RULE_TIPS = 35,
    CMP_RULE_IMPORTANT = 36,
    CMP_RULE_TIPS_BRIEF = 37,
    CMP_RULE_TIPS_DETAIL = 38,
    CMP_RULE_TIPS_OTHER = 39,
    CMP_RULE_SKILL_ID = 40,
    CMP_RULE_SKILL_LV = 41,
    CMP_RULE_PROFICIENCY = 42,
    CMP_PLACE_BAG = 1,
    CMP_PLACE_TASK = 7,
    CMP_GATHER_SLEEP_MS = 10,
    CMP_GATHER_SLOTS = 1 + COMPOUND_SELECTED,
};

SDerivedCfgBlocks* Blocks() { return SGetCompoundCfgs(); }

// Goes from the shop row to a rule id and from there to the rule. Without config blocks it returns
// a default rule, so callers test IsValid before reading the row.
SCompoundRule RuleOfRow(int32_t shopId, int32_t row)
{
    SDerivedCfgBlocks* b = Blocks();
    return b ? b->GetCompoundRule(b->GetCompoundRuleId(shopId, row)) : SCompoundRule();
}

int32_t EntryCount(int32_t shopId)
{
    SDerivedCfgBlocks* b = Blocks();
    return b ? b->GetCompoundEntryCount(shopId) : 0;
}

void RaiseCompoundResult(int32_t code) { SRaiseItemEvent("CompoundResult", static_cast<unsigned int>(code)); }

// The script view has no player argument and reaches the crafting state through the local owner
// here. Null without an owner interface.
SPlayerCompound* LocalCompound()
{
    IItemListOwner* owner = SGetItemListOwner();
    return owner ? owner->GetCompound(owner->GetLocalOwner()) : nullptr;
}

// The rule behind a position of the local player's filtered list, with its shop row.
SCompoundRule FilteredRule(int32_t index, int32_t* rowOut = nullptr)
{
    const SPlayerCompound* c = LocalCompound();
    // The index is a position in the list FilterRules built last, not a table row. A position
    // outside it gives the default rule and leaves rowOut untouched.
    if (!c || index < 0 || index >= static_cast<int32_t>(c->GetFiltered().size()))
        return SCompoundRule();
    const int32_t row = c->GetFiltered()[static_cast<size_t>(index)];
    if (rowOut)
        *rowOut = row;
    return row < 0 ? SCompoundRule() : RuleOfRow(c->GetCurShopId(), row);
}

// A col of 1 reads the money cost, any other value the fatigue. Both belong to the shop row and
// not to the rule, so no rule is loaded.
int32_t FilteredShopInt(int32_t index, int32_t col)
{
    int32_t row = -1;
    const SPlayerCompound* c = LocalCompound();
    if (!c || index < 0 || index >= static_cast<int32_t>(c->GetFiltered().size()))
        return 0;
    row = c->GetFiltered()[static_cast<size_t>(index)];
    SDerivedCfgBlocks* b = Blocks();
    if (row < 0 || !b)
        return 0;
    return col == 1 ? b->GetCompoundCost(c->GetCurShopId(), row) : b->GetCompoundFatigue(c->GetCurShopId(), row);
}

// An invalid position or rule reads as empty text, never as null.
const char* FilteredRuleStr(int32_t index, int32_t col)
{
    const SCompoundRule rule = FilteredRule(index);
    return rule.IsValid() ? rule.GetRow().GetStr(col) : "";
}

SItem* DescItemOf(const SItemTemplateId& id)
{
    SItemMgr* items = SGetWorldItemMgr();
    return items ? items->GetDescItemById(id) : nullptr;
}

}  // namespace

void SPlayerCompound::Init(int32_t owner)
{
    // Reset clears m_Owner too, so the new owner is stored after it.
    Reset();
    m_Owner = owner;
}

void SPlayerCompound::Reset()
{
    m_Owner = -1;
    m_ShopId = 0;
    std::fill(m_Selected, m_Selected + COMPOUND_SELECTED, 0u);
    m_Filtered.clear();
    // Rows start at 0, so -1 is what marks that no rule has matched.
    m_Matched = -1;
}

const char* SPlayerCompound::GetCurShopName() const
{
    SDerivedCfgBlocks* b = Blocks();
    const STabConfigQueryer row = b ? b->GetCompoundShopRow(m_ShopId) : STabConfigQueryer();
    return row.IsValid() ? row.GetStr(CMP_SHOP_NAME) : "";
}

void SPlayerCompound::OpenShop(int32_t shopId)
{
    if (!SGetOwnerItemList(m_Owner))
        return;
    // Stored before the event, so a script that handles it already reads the new shop. The
    // filtered list is not rebuilt here; FilterRules has to run before its positions refer to this
    // shop.
    m_ShopId = shopId;
    SDerivedCfgBlocks* b = Blocks();
    const STabConfigQueryer row = b ? b->GetCompoundShopRow(shopId) : STabConfigQueryer();
    // A shop without a row gets type -1, takes the general branch below and hands that -1 to the
    // script.
    const int32_t type = row.IsValid() ? row.GetInt(CMP_SHOP_TYPE) : -1;
    if (type == CMP_SHOP_TYPE_LIFE)
        SRaiseScriptEvent("OnPlayerEvent", "OnLifeProduceOpen");
    else
        SRaiseScriptEvent("OnPlayerEvent", "OpenCompound", static_cast<unsigned int>(shopId), static_cast<int>(type));
}

// Accepts the kinds 1, 2 and 6 and ignores others. The kind itself becomes the current shop id at
// once, before the request goes out and without waiting for an answer.
void SPlayerCompound::NotifyOpenShop(int32_t kind)
{
    if (!SGetOwnerItemList(m_Owner) || (kind != 1 && kind != 2 && kind != 6))
        return;
    m_ShopId = kind;
    SC2SRPCCallerDef call("NtfOpShop");
    if (call.PushVal(static_cast<unsigned int>(kind)))
        call.DoCall(false, 10000, true);
}

int32_t SPlayerCompound::GetCost(int32_t i) const
{
    SDerivedCfgBlocks* b = Blocks();
    return b ? b->GetCompoundCost(m_ShopId, i) : 0;
}

// Rebuilds m_Filtered from the entries of the current shop whose rule is valid. It stores table
// rows, not entry numbers: if three entries sit on rows 4, 5 and 6 and row 5 has no valid rule,
// the list is 4, 6. The returned reference is to the member, so the next call changes it.
const std::vector<int32_t>& SPlayerCompound::FilterRules()
{
    m_Filtered.clear();
    SDerivedCfgBlocks* b = Blocks();
    const int32_t n = EntryCount(m_ShopId);
    for (int32_t e = 0; b && e < n; ++e) {
        const int32_t row = b->GetCompoundEntryRow(m_ShopId, e);
        if (RuleOfRow(m_ShopId, row).IsValid())
            m_Filtered.push_back(row);
    }
    return m_Filtered;
}

// Translates a cost rule into the kind CanPay understands: 2 takes unbound money only, 1 takes
// bound money as well, and 0 can never be paid. Cost rule 2 depends on the items: one bound item
// among them turns kind 2 into kind 1.
int32_t SPlayerCompound::CostKind(int32_t costRule, bool anyBound)
{
    switch (costRule) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return anyBound ? 1 : 2;
    default:
        return 0;
    }
}

bool SPlayerCompound::CanPay(int64_t cost, int32_t kind) const
{
    const SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    if (!list)
        return false;
    if (kind == 2)
        return list->GetItemboxMoney() >= cost;
    // The sum is made in 64 bits so two large balances cannot wrap. With 60 unbound and 50 bound,
    // a cost of 100 can be paid under kind 1 but not under kind 2.
    if (kind == 1)
        return static_cast<int64_t>(list->GetItemboxMoney()) + list->GetItemboxBindMoney() >= cost;
    return false;
}

// A rule without a positive skill id needs no skill; otherwise the player must have the skill at
// the rule's level or above. The row is read without a test, so callers check rule.IsValid first.
bool SPlayerCompound::LifeSkillOk(const SCompoundRule& rule) const
{
    const int32_t skillId = rule.GetRow().GetInt(CMP_RULE_SKILL_ID);
    if (skillId <= 0)
        return true;
    IItemListOwner* owner = SGetItemListOwner();
    SNpc* npc = owner ? owner->GetNpc(m_Owner) : nullptr;
    const SSkill* skill = npc ? npc->GetSkillList().FindSkill(skillId) : nullptr;
    return skill && skill->GetLevel() >= rule.GetRow().GetInt(CMP_RULE_SKILL_LV);
}

bool SPlayerCompound::AnySelectedBound() const
{
    const SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    for (uint32_t id : m_Selected) {
        // Empty positions and ids that are no longer in the list are passed over.
        const SItem* item = list && id != 0 ? list->SearchID(id) : nullptr;
        if (item && item->GetAttr(ITEM_ATTR_BIND) != 0)
            return true;
    }
    return false;
}

// Checks a batch without looking at the source item. Money and fatigue are compared first, then
// the rule and its materials, and the first failure sets the returned code.
int32_t SPlayerCompound::ChkRuleExceptSrc(int32_t i, int32_t times) const
{
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    IItemListOwner* owner = SGetItemListOwner();
    SDerivedCfgBlocks* b = Blocks();
    if (times < 1 || !list || !owner || !b)
        return COMPOUND_ERROR_FAILED;
    // Costs times the count in 64 bits: a large count must not wrap into an affordable sum.
    const int64_t cost = static_cast<int64_t>(b->GetCompoundCost(m_ShopId, i)) * times;
    // No items are selected on this path, so no bound item can be known and cost rule 2 asks for
    // unbound money.
    if (!CanPay(cost, CostKind(b->GetCompoundCostRule(m_ShopId, i), false)))
        return COMPOUND_ERROR_NOENOUGH_MONEY;
    // Fatigue is multiplied in 64 bits like the cost: 10 per craft and 5 crafts need 50.
    if (owner->GetFatigue(m_Owner) < static_cast<int64_t>(b->GetCompoundFatigue(m_ShopId, i)) * times)
        return COMPOUND_ERROR_NOENOUGH_FATIGUE;
    const SCompoundRule rule = RuleOfRow(m_ShopId, i);
    if (!rule.IsValid() || rule.GetRow().GetInt(SItemCompoundRule::COL_TYPE) == -1 || !LifeSkillOk(rule))
        return COMPOUND_ERROR_NO_RULE;
    if (i < 0 || i >= EntryCount(m_ShopId))
        return COMPOUND_ERROR_NO_RULE;
    bool anyCounted = false;
    for (int32_t k = 0; k < rule.GetMaterialCount(); ++k) {
        const SCompoundItemDesc* m = rule.GetMaterial(k);
        // Materials without a count are skipped here, while CheckRule treats them as one piece.
        if (!m || m->m_Num[4] <= 0)
            continue;
        anyCounted = true;
        const int64_t need = static_cast<int64_t>(m->m_Num[4]) * times;
        // A material of 3 pieces crafted 4 times needs 12 unlocked pieces; locked ones do not
        // help.
        if (list->CountUnlockedItemInBox(m->m_Num[0], m->m_Num[1], m->m_Num[2], m->m_Num[3], m->m_Num[6]) < need)
            return COMPOUND_ERROR_LESS_MAT_ITEM;
    }
    // A rule in which no material carries a count is refused, since nothing was compared.
    return anyCounted ? COMPOUND_ERROR_NO : COMPOUND_ERROR_NO_RULE;
}

// Checks a chosen source and a set of selected items against one rule. Each usable item is
// credited to the first open material it fits, and afterwards the required materials must be
// covered. Money and fatigue are not part of it; RuleSearch tests those once a rule has passed.
int32_t SPlayerCompound::CheckRule(const SCompoundRule& rule, uint32_t srcId,
                                   const uint32_t mats[COMPOUND_SELECTED]) const
{
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    if (!list)
        return COMPOUND_ERROR_FAILED;
    if (!rule.IsValid() || rule.GetRow().GetInt(SItemCompoundRule::COL_TYPE) == -1 || !LifeSkillOk(rule))
        return COMPOUND_ERROR_NO_RULE;
    if (const SCompoundItemDesc* src = rule.GetSrc()) {
        const SItem* item = list->SearchID(srcId);
        if (!item)
            return COMPOUND_ERROR_LESS_SRC_ITEM;
        if (!SIsCompoundItemDescMatch(*src, item->GetPoolIndex(), false))
            return COMPOUND_ERROR_FAILED;
    }
    const int32_t n = rule.GetMaterialCount();
    bool anyRequired = false;
    // Condition type 1 marks a material that has to be covered.
    for (int32_t k = 0; k < n; ++k)
        anyRequired = anyRequired || rule.GetConditionType(k) == 1;
    const bool perfect = rule.GetRow().GetInt(CMP_RULE_PERFECT) != 0;
    // need counts down as stacks are credited, and satisfied closes a material once it is covered.
    // Both are indexed by material, not by selected position.
    int64_t need[SCompoundRuleRecord::MAX_MATERIALS] = {};
    bool satisfied[SCompoundRuleRecord::MAX_MATERIALS] = {};
    for (int32_t k = 0; k < n; ++k) {
        const SCompoundItemDesc* m = rule.GetMaterial(k);
        // A descriptor without a count asks for one piece.
        need[k] = m && m->m_Num[4] > 0 ? m->m_Num[4] : 1;
    }
    bool anyCounted = false;
    for (int32_t s = 0; s < COMPOUND_SELECTED; ++s) {
        const SItem* item = mats[s] != 0 ? list->SearchID(mats[s]) : nullptr;
        // An unknown or locked item is ignored as if it had not been selected, so by itself it
        // does not fail the rule.
        if (!item || item->GetAttr(ITEM_ATTR_LOCK) >= 1)
            continue;
        const int32_t place = list->GetItemPlaceByID(mats[s]);
        // Items lying anywhere but the bag or the task place are ignored in the same way.
        if (place != CMP_PLACE_BAG && place != CMP_PLACE_TASK)
            continue;
        // A rule with no required material fails at its first usable item. Without a usable item
        // it fails after the loop, so such a rule cannot pass.
        if (!anyCounted && !anyRequired)
            return COMPOUND_ERROR_FAILED;
        anyCounted = true;
        bool matched = false;
        // Stops at the first match, so one stack serves one material and its surplus is not
        // carried over to another.
        for (int32_t k = 0; k < n && !matched; ++k) {
            const SCompoundItemDesc* m = rule.GetMaterial(k);
            if (satisfied[k] || !m || !SIsCompoundItemDescMatch(*m, item->GetPoolIndex(), false))
                continue;
            matched = true;
            // With 5 pieces needed and stacks of 3 and 4, the first stack lowers the need to 2 and
            // the second then satisfies it.
            if (item->GetCount() < need[k]) {
                need[k] -= item->GetCount();
            } else {
                satisfied[k] = true;
            }
        }
        // A perfect rule allows no extras. A spare stack of a material that is already satisfied
        // matches nothing open and fails it as well.
        if (!matched && perfect)
            return COMPOUND_ERROR_FAILED;
    }
    if (!anyCounted)
        return COMPOUND_ERROR_FAILED;
    // Materials of other condition types may stay uncovered.
    for (int32_t k = 0; k < n; ++k)
        if (rule.GetConditionType(k) == 1 && !satisfied[k])
            return COMPOUND_ERROR_FAILED;
    return COMPOUND_ERROR_NO;
}

// Picks the source and materials out of the bag by itself. If something is missing it asks for
// stacks to be joined, waits and searches once more. src and mats are written only on success, so
// after a false return they hold what the caller put there.
bool SPlayerCompound::Gather(const SCompoundRule& rule, uint32_t& src, uint32_t mats[COMPOUND_SELECTED])
{
    SItemIngredient slots[CMP_GATHER_SLOTS];
    slots[0].m_Desc = rule.GetSrc();
    for (int32_t k = 0; k < COMPOUND_SELECTED; ++k)
        slots[1 + k].m_Desc = rule.GetMaterial(k);
    // A position without a descriptor, or whose descriptor has no positive count, gets a count of
    // 0.
    for (SItemIngredient& s : slots)
        s.m_Count = s.m_Desc && s.m_Desc->m_Num[4] > 0 ? s.m_Desc->m_Num[4] : 0;

    const auto fill = [&]() -> bool {
        // Looked up anew on each run, because the second run comes after network ticks that may
        // have changed the player's list.
        SPlayerItemList* list = SGetOwnerItemList(m_Owner);
        SItemGrid* bag = list ? list->GetBoxByPlace(CMP_PLACE_BAG) : nullptr;
        if (!bag)
            return false;
        // Only empty positions are offered to the bag.
        SItemIngredient open[CMP_GATHER_SLOTS];
        for (int32_t i = 0; i < CMP_GATHER_SLOTS; ++i)
            if (slots[i].m_FoundId == 0)
                open[i] = slots[i];
        bag->MatchIngredients(open, CMP_GATHER_SLOTS);
        bool complete = true;
        for (int32_t i = 0; i < CMP_GATHER_SLOTS; ++i) {
            // Finds of the first run are kept, and the second run fills just the gaps. A position
            // without a descriptor counts as complete.
            if (slots[i].m_FoundId == 0)
                slots[i].m_FoundId = open[i].m_FoundId;
            complete = complete && (!slots[i].m_Desc || slots[i].m_FoundId != 0);
        }
        return complete;
    };
    bool complete = fill();
    if (!complete) {
        SPlayerItemList* list = SGetOwnerItemList(m_Owner);
        // Each position can name a single item id. If 10 pieces are needed and the bag holds two
        // stacks of 6, one id can cover them only after a join.
        for (const SItemIngredient& s : slots) {
            if (list && s.m_Desc && s.m_FoundId == 0) {
                SItemTemplateId id;
                id.m_Genre = s.m_Desc->m_Num[0];
                id.m_Detail = s.m_Desc->m_Num[1];
                id.m_Particular = s.m_Desc->m_Num[2];
                id.m_Level = s.m_Desc->m_Num[3];
                list->MergeStacksByReq(CMP_PLACE_BAG, id);
            }
        }
        // The server answers the joins within the wait; bounded by time and by passes, since
        // the tick can run scripts and a stopped clock must not hold the main thread.
        const uint32_t start = SGetMilliSecondes();
        // The loop does not look at the bag and so does not end early when the joins arrive; it
        // runs until one of its two limits is reached.
        for (int32_t pass = 0; pass < GATHER_MAX_PASSES && SGetMilliSecondes() - start < GATHER_WAIT_MS; ++pass) {
            SClientNetTick();
            SSleepMs(CMP_GATHER_SLEEP_MS);
        }
        // The tick may have taken the player away.
        complete = SGetOwnerItemList(m_Owner) != nullptr && fill();
    }
    if (!complete)
        return false;
    src = slots[0].m_FoundId;
    for (int32_t k = 0; k < COMPOUND_SELECTED; ++k)
        mats[k] = slots[1 + k].m_FoundId;
    return true;
}

// More than a plain query: Gather may request stack joins and hold the caller for the length of
// its wait. No crafting request is sent.
bool SPlayerCompound::ChkRulePass(int32_t i)
{
    if (i < 0 || i >= EntryCount(m_ShopId))
        return false;
    const SCompoundRule rule = RuleOfRow(m_ShopId, i);
    uint32_t src = 0;
    uint32_t mats[COMPOUND_SELECTED] = {};
    return Gather(rule, src, mats) && CheckRule(rule, src, mats) == COMPOUND_ERROR_NO;
}

// The seven materials are pushed one by one, so a change of COMPOUND_SELECTED has to be carried
// into this list by hand. The order of the arguments is what the receiver reads.
void SPlayerCompound::SendComp(int32_t entry, uint32_t src, const uint32_t mats[COMPOUND_SELECTED], uint32_t a,
                               uint32_t b)
{
    SC2SRPCCallerDef call("ReqComp");
    if (call.PushVal(static_cast<int>(entry), src, mats[0], mats[1], mats[2], mats[3], mats[4], mats[5], mats[6], a,
                     b))
        call.DoCall(false, 10000, true);
}

void SPlayerCompound::ReqCompound(int32_t i, int32_t times)
{
    if (i < 0 || i >= EntryCount(m_ShopId))
        return;
    // Each round gathers again, since earlier crafts can use up stacks. A failure ends the whole
    // batch but does not take back requests already sent: if the third of five rounds fails, two
    // have gone out. A count of 0 or less sends nothing.
    for (int32_t t = 0; t < times; ++t) {
        const SCompoundRule rule = RuleOfRow(m_ShopId, i);
        uint32_t src = 0;
        uint32_t mats[COMPOUND_SELECTED] = {};
        // A failed gather ends the batch without an event, unlike a failed check.
        if (!Gather(rule, src, mats))
            return;
        const int32_t code = CheckRule(rule, src, mats);
        if (code != COMPOUND_ERROR_NO) {
            RaiseCompoundResult(code);
            return;
        }
        SendComp(i, src, mats, 0, 0);
    }
}

// Sends a single request that carries the count, where ReqCompound sends one request per round.
void SPlayerCompound::ReqCompoundExceptSrc(int32_t i, int32_t times)
{
    const int32_t code = ChkRuleExceptSrc(i, times);
    if (code != COMPOUND_ERROR_NO) {
        RaiseCompoundResult(code);
        return;
    }
    SC2SRPCCallerDef call("ReqCompES");
    if (call.PushVal(static_cast<int>(i), static_cast<int>(times)))
        call.DoCall(false, 10000, true);
}

// Tries the rules of the shop in entry order against m_Selected and stops at the first one that
// fits. On success m_Matched holds its row and src the source item. It also changes m_Selected, so
// callers copy the wanted ids in before each call.
int32_t SPlayerCompound::RuleSearch(uint32_t& src)
{
    src = 0;
    m_Matched = -1;
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    IItemListOwner* owner = SGetItemListOwner();
    SDerivedCfgBlocks* b = Blocks();
    if (!list || !owner || !b)
        return COMPOUND_ERROR_FAILED;
    // Stays at this code if no rule gets as far as CheckRule.
    int32_t last = COMPOUND_ERROR_FAILED;
    const int32_t n = EntryCount(m_ShopId);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t row = b->GetCompoundEntryRow(m_ShopId, e);
        const SCompoundRule rule = RuleOfRow(m_ShopId, row);
        if (!rule.IsValid())
            continue;
        // A source is looked for once. After it is found, later rules are checked with the same
        // item, and CheckRule decides whether it fits them.
        if (src == 0 && rule.GetSrc()) {
            for (uint32_t& id : m_Selected) {
                const SItem* item = id != 0 ? list->SearchID(id) : nullptr;
                if (item && SIsCompoundItemDescMatch(*rule.GetSrc(), item->GetPoolIndex(), false)) {
                    src = id;
                    // The source is taken out of the selection, so it is not credited a second
                    // time as a material or sent twice.
                    id = 0;
                    break;
                }
            }
            // None of the selected items fits this rule's source, so the rule is passed over and
            // last keeps its earlier code.
            if (src == 0)
                continue;
        }
        // If no rule passes, the caller gets the code of the last rule that was checked.
        last = CheckRule(rule, src, m_Selected);
        if (last != COMPOUND_ERROR_NO)
            continue;
        const int32_t kind = CostKind(b->GetCompoundCostRule(m_ShopId, row), AnySelectedBound());
        // Lack of money or fatigue ends the search instead of moving on to another rule, so the
        // player learns what is missing for the rule that fits.
        if (!CanPay(b->GetCompoundCost(m_ShopId, row), kind))
            return COMPOUND_ERROR_NOENOUGH_MONEY;
        if (owner->GetFatigue(m_Owner) < b->GetCompoundFatigue(m_ShopId, row))
            return COMPOUND_ERROR_NOENOUGH_FATIGUE;
        // Set only here, so m_Matched is -1 after every other return.
        m_Matched = row;
        return COMPOUND_ERROR_NO;
    }
    return last;
}

// A trial run of the selection: it returns the code of the search and sends nothing. The ids and
// the matched row stay in the members afterwards.
int32_t SPlayerCompound::ReqPreCompound(const uint32_t ids[COMPOUND_SELECTED])
{
    std::copy(ids, ids + COMPOUND_SELECTED, m_Selected);
    uint32_t src = 0;
    return RuleSearch(src);
}

void SPlayerCompound::ReqCompound(const uint32_t ids[COMPOUND_SELECTED], uint32_t extraA, uint32_t extraB)
{
    std::copy(ids, ids + COMPOUND_SELECTED, m_Selected);
    uint32_t src = 0;
    const int32_t code = RuleSearch(src);
    if (code != COMPOUND_ERROR_NO) {
        RaiseCompoundResult(code);
        return;
    }
    // m_Selected no longer contains the source at this point, so source and materials travel
    // separately.
    SendComp(m_Matched, src, m_Selected, extraA, extraB);
    // Tells the script which of the selected items was used as the source; 0 if none was taken.
    SRaiseItemEvent("OnMatchSrcItemId", static_cast<unsigned int>(src));
}

void SPlayerCompound::ReqGetCost(const uint32_t ids[COMPOUND_SELECTED], uint32_t /*extraA*/, uint32_t /*extraB*/)
{
    std::copy(ids, ids + COMPOUND_SELECTED, m_Selected);
    uint32_t src = 0;
    // The code is not needed here, because m_Matched already shows whether a rule was found.
    RuleSearch(src);
    SDerivedCfgBlocks* b = Blocks();
    const int32_t cost = b && m_Matched >= 0 ? b->GetCompoundCost(m_ShopId, m_Matched) : 0;
    // Without a match the cost is 0 and the cost rule -1, which CostKind turns into kind 0. The
    // event is raised either way, so the script always gets an answer.
    const int32_t rule = b && m_Matched >= 0 ? b->GetCompoundCostRule(m_ShopId, m_Matched) : -1;
    SRaiseItemEvent("CmpGetCostResult", static_cast<int>(cost), static_cast<int>(CostKind(rule, AnySelectedBound())));
}

void SPlayerCompound::ReqBindItem(const uint32_t ids[8])
{
    const SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    bool anyUnbound = false;
    // One unbound item among the eight ids is enough to send the request. Empty and unknown ids do
    // not count, and without an item list the loop does not run and the request is refused.
    for (int32_t i = 0; i < 8 && list; ++i) {
        const SItem* item = ids[i] != 0 ? list->SearchID(ids[i]) : nullptr;
        anyUnbound = anyUnbound || (item && item->GetAttr(ITEM_ATTR_BIND) == 0);
    }
    if (!anyUnbound) {
        RaiseCompoundResult(COMPOUND_ERROR_FAILED);
        return;
    }
    SC2SRPCCallerDef call("ReqBindItem");
    if (call.PushVal(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]))
        call.DoCall(false, 10000, true);
}

void SPlayerCompound::ReqCancel()
{
    SC2SRPCCallerDef call("ReqCompCancel");
    // The call has no real arguments, so a nil is packed in their place.
    if (call.GetPacker().PushNil())
        call.DoCall(false, 10000, true);
}

// --- the script view ---

int32_t SClientCompound::GetRuleIdx(int32_t index)
{
    // Turns a position of the filtered list into its table row, with -1 for a position outside the
    // list.
    const SPlayerCompound* c = LocalCompound();
    if (!c || index < 0 || index >= static_cast<int32_t>(c->GetFiltered().size()))
        return -1;
    return c->GetFiltered()[static_cast<size_t>(index)];
}

int32_t SClientCompound::GetMaterialNum(int32_t index) { return FilteredRule(index).GetMaterialCount(); }

SItem* SClientCompound::GetMaterial(int32_t index, int32_t k)
{
    const SCompoundItemDesc* m = FilteredRule(index).GetMaterial(k);
    if (!m)
        return nullptr;
    SItemTemplateId id;
    id.m_Genre = m->m_Num[0];
    id.m_Detail = m->m_Num[1];
    id.m_Particular = m->m_Num[2];
    id.m_Level = m->m_Num[3];
    SItem* item = DescItemOf(id);
    // The needed count is written onto the description item, so one pointer gives the script both
    // the template and the quantity.
    if (item)
        item->SetCount(m->m_Num[4]);
    return item;
}

int32_t SClientCompound::GetMoneyVal(int32_t index) { return FilteredShopInt(index, 1); }
int32_t SClientCompound::GetFatigueCost(int32_t index) { return FilteredShopInt(index, 2); }

// The tag is looked up by shop and row, so it is found without loading the rule.
const char* SClientCompound::GetRuleTag(int32_t index)
{
    const SPlayerCompound* c = LocalCompound();
    SDerivedCfgBlocks* b = Blocks();
    const int32_t row = GetRuleIdx(index);
    return c && b && row >= 0 ? b->GetCompoundTag(c->GetCurShopId(), row) : "";
}

const char* SClientCompound::GetRuleDesc(int32_t index) { return FilteredRuleStr(index, CMP_RULE_DESC); }
const char* SClientCompound::GetRuleTipDesc(int32_t index) { return FilteredRuleStr(index, CMP_RULE_TIPS); }
const char* SClientCompound::GetTipsBriefDesc(int32_t index) { return FilteredRuleStr(index, CMP_RULE_TIPS_BRIEF); }
const char* SClientCompound::GetTipsDetailDesc(int32_t index) { return FilteredRuleStr(index, CMP_RULE_TIPS_DETAIL); }
const char* SClientCompound::GetTipsOtherDesc(int32_t index) { return FilteredRuleStr(index, CMP_RULE_TIPS_OTHER); }

int32_t SClientCompound::IsImportantRule(int32_t index)
{
    const SCompoundRule rule = FilteredRule(index);
    // An invalid position reads as not important, while GetRuleSubType uses -1 because 0 could be
    // a sub type.
    return rule.IsValid() ? rule.GetRow().GetInt(CMP_RULE_IMPORTANT) : 0;
}

int32_t SClientCompound::GetRuleSubType(int32_t index)
{
    const SCompoundRule rule = FilteredRule(index);
    return rule.IsValid() ? rule.GetRow().GetInt(CMP_RULE_SUB_TYPE) : -1;
}

SItem* SClientCompound::GetResult(int32_t index)
{
    const SCompoundRule rule = FilteredRule(index);
    // Gives a description item made from the rule's result template, not an item the player owns.
    return rule.IsValid() ? DescItemOf(rule.GetResult()) : nullptr;
}

// 0 for a bad index, -1 for a missing rule.
static int32_t CompoundSkillCol(int32_t index, int32_t col)
{
    // The position is tested on its own first, because FilteredRule returns an invalid rule for
    // both failures and could not tell 0 from -1.
    if (SClientCompound::GetRuleIdx(index) < 0)
        return 0;
    const SCompoundRule rule = FilteredRule(index);
    return rule.IsValid() ? rule.GetRow().GetInt(col) : -1;
}

int32_t SClientCompound::GetLifeSkillId(int32_t index) { return CompoundSkillCol(index, CMP_RULE_SKILL_ID); }
int32_t SClientCompound::GetLifeSkillLv(int32_t index) { return CompoundSkillCol(index, CMP_RULE_SKILL_LV); }
int32_t SClientCompound::GetProfencyGain(int32_t index) { return CompoundSkillCol(index, CMP_RULE_PROFICIENCY); }

// Compares the skill level with the level the rule asks for: 1 is below it, 2 above it, 3 equal.
// For a required level of 5, level 4 gives 1, level 7 gives 2 and level 5 gives 3. When there is
// nothing to compare the result is 0.
int32_t SClientCompound::GetGainCond(int32_t index)
{
    const SCompoundRule rule = FilteredRule(index);
    IItemListOwner* owner = SGetItemListOwner();
    SNpc* npc = owner ? owner->GetNpc(owner->GetLocalOwner()) : nullptr;
    if (!rule.IsValid() || !npc)
        return 0;
    const int32_t required = rule.GetRow().GetInt(CMP_RULE_SKILL_LV);
    const SSkill* skill = npc->GetSkillList().FindSkill(rule.GetRow().GetInt(CMP_RULE_SKILL_ID));
    // A skill not learned and a rule without a positive level both end here.
    if (!skill || required <= 0)
        return 0;
    if (required == skill->GetLevel())
        return 3;
    return required < skill->GetLevel() ? 2 : 1;
}
