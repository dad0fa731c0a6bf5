// The mail module.
#include "client/logic/social/mail_mgr.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/time_trigger.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/client_cfg_data.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/item/item_grid.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/social_event.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// Keeps the client's copy of one mailbox page and of the opened mail, and passes changes on to the
// scripts as OnMailEvent events. Incoming records are dispatched by sub-id: a list record replaces
// the page, and an opened record copies one of its lines into the current mail, so a mail can open
// only after its page has arrived. The two taken records then update that copy and the list line.
// Auto-fetch runs from a timer that sends one take request, then holds until a taken record arms
// the next step.
const char kMailModule[] = "SClientMailMgr";

const char* MailNoticeText(uint32_t i)
{
    const SStringRes* res = SGetStringRes();
    return res ? res->MailText(i) : "";
}

}  // namespace

namespace {

// The mail records after the category and sub-id bytes.
using namespace SRecordFields;
constexpr SRecordField kNewMailCount[] = {I16("count")};
// The title runs to the record's end.
constexpr SRecordField kNewMail[] = {U8("xy"), Name("sender", 17), Rest("title")};
// The fields add up to LIST_ENTRY's 71 bytes: 4 + 17 + 32 + 4 + 4 + 1 + 1 + 4 + 4.
constexpr SRecordField kListEntryFields[] = {U32("id"),  Name("sender", 17), Name("title", 32), I32("money"),
                                             I32("fee"), U8("flags"),        U8("itemsRead"),   I32("value"),
                                             I32("left")};
constexpr SRecordLayout kListEntry = SRecordLayoutOf(0, kListEntryFields);
// A negative count asks for more entries than any record holds.
constexpr SRecordField kMailList[] = {U8("page"), I16("count"), I16("total"),
                                      List("mails", kListEntry, SRecordListCount::Exact, 1)};
// The last argument of each block is the index of the field that holds its length: 1 is textLen, 2
// is area. Inserting a field ahead of them shifts these indexes.
constexpr SRecordField kMailOpened[] = {U32("mail"), U16("textLen"), U16("area"), Block("text", 1),
                                        Block("attachments", 2)};
constexpr SRecordField kMailId[] = {U32("mail")};
// The numbers are the sub-ids and must agree with the positions in s_Handlers. The money and item
// replies, 4 and 5, share one layout because both carry just a mail id.
constexpr SRecordLayout kMailLayouts[] = {SRecordLayoutOf(0, kNewMailCount), SRecordLayoutOf(1, kNewMail),
                                          SRecordLayoutOf(2, kMailList),     SRecordLayoutOf(3, kMailOpened),
                                          SRecordLayoutOf(4, kMailId),       SRecordLayoutOf(5, kMailId)};
constexpr SRecordSchema kMailSchema = SRecordSchemaOf("Mail", true, kMailLayouts);

// The layouts' structs.
struct MlNewMailCount {
    // Each of these structs names its field table as kFields and declares its members in the
    // table's order, so a change to one has to be made in the other.
    static constexpr const auto& kFields = kNewMailCount;
    int32_t count;
};
struct MlNewMail {
    static constexpr const auto& kFields = kNewMail;
    uint32_t xy;
    std::string sender;
    SRecordArea title;
};
struct MlListEntry {
    static constexpr const auto& kFields = kListEntryFields;
    uint32_t id;
    std::string sender, title;
    int32_t money, fee;
    uint32_t flags, itemsRead;
    int32_t value, left;
};
struct MlMailList {
    static constexpr const auto& kFields = kMailList;
    uint32_t page;
    int32_t count, total;
    SRecordList mails;
};
struct MlMailOpened {
    static constexpr const auto& kFields = kMailOpened;
    uint32_t mail, textLen, area;
    SRecordArea text, attachments;
};
struct MlMailId {
    static constexpr const auto& kFields = kMailId;
    uint32_t mail;
};

}  // namespace

// Indexed by sub-id. The empty slots 6 and 7 make ProcessRecord drop those records.
const SClientMailMgr::Handler SClientMailMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientMailMgr::OnNewMailCount, &SClientMailMgr::OnNewMail,    &SClientMailMgr::OnMailList,
    &SClientMailMgr::OnMailOpened,   &SClientMailMgr::OnMoneyTaken, &SClientMailMgr::OnItemTaken,
    nullptr,                         nullptr,
};

SClientMailMgr::SClientMailMgr() { m_MailList.reserve(MAX_ATTACH); }

bool SClientMailMgr::Init()
{
    // A failed script registration ends Init before the state is reset and the timer is
    // registered.
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without its script environment (tests) starts all the same.
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, kMailModule}) || !env->SetByPath("MailMgr")))
        return false;
    Clear();
    // A world without a core's scheduler starts all the same; nothing then fetches on its own.
    SRegTimeTrigger(STTL_10FPS, &TimeTriggerInvoker, this);
    return true;
}

uint32_t SClientMailMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientMailMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

// Drops the page and closes the open mail. m_CurMail, m_CurText and the items keep their old
// contents, so m_MailOpen has to be checked before they are relied on. Lowering
// m_NewMailNoticeShown lets the next nonzero count show its notice again.
void SClientMailMgr::Clear()
{
    m_MailOpen = false;
    m_AutoFetch = false;
    m_AutoFetchStep = false;
    m_HasNewMail = false;
    m_NewMailNoticeShown = false;
    m_MailList.clear();
    m_LastClearTime = SGetMilliSecondes();
    m_NewMailTime = m_LastClearTime;
}

const SRecordSchema* SClientMailMgr::GetRecordSchema() const { return &kMailSchema; }

void SClientMailMgr::ProcessRecord(const SRecordValues& v)
{
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
}

std::string SClientMailMgr::LeftTextOf(int32_t secondsLeft)
{
    // Division drops the part day: 200000 seconds give 2 days. 3600 seconds give 0, which is
    // raised to 1, as is a negative time.
    int32_t days = secondsLeft / 86400;
    if (days < 1)
        days = 1;
    const SStringRes* res = SGetStringRes();
    return std::to_string(days) + (res ? res->TimeUnitName(0) : "");
}

// Returns the zero-based index in the current page, or -1 when the mail is not on it. The same
// index goes to the scripts with OnListMailChged, and it holds only until the next list record.
int32_t SClientMailMgr::FindLine(uint32_t mailId) const
{
    for (size_t i = 0; i < m_MailList.size(); ++i)
        if (m_MailList[i].MailId == mailId)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- server messages ----

void SClientMailMgr::OnNewMailCount(const SRecordValues& v)
{
    const int32_t count = SRecordAs<MlNewMailCount>(v).count;
    SRaiseSocialEvent("OnMailEvent.OnNewMailCount", count);
    // The chat notice appears once until Clear, however many count records come in; the event
    // above is raised each time, also for a count of zero.
    if (!m_NewMailNoticeShown && count != 0) {
        const std::string text = SFormatText(MailNoticeText(12), count);
        SClientLogicWorld* w = SGetLogicWorld();
        if (w && w->m_pClientChatMgr)
            w->m_pClientChatMgr->ShowSysMsg(text.c_str(), 12, 7, "", 2000, 1, 0);
        m_NewMailNoticeShown = true;
    }
    m_HasNewMail = count != 0;
    m_NewMailTime = SGetMilliSecondes();
}

void SClientMailMgr::OnNewMail(const SRecordValues& v)
{
    char sender[17];
    char title[32];
    const MlNewMail r = SRecordAs<MlNewMail>(v);
    std::snprintf(sender, sizeof sender, "%s", r.sender.c_str());
    std::snprintf(title, sizeof title, "%s", r.title.Text().c_str());
    SRaiseSocialEvent("OnMailEvent.OnNewMail");
    // One byte carries two 4-bit values, and the low one takes precedence in choosing the text:
    // 0x21 gives notice 19, 0x20 gives 18 and 0 gives 13.
    const uint32_t x = r.xy >> 4;
    const uint32_t y = r.xy & 0x0F;
    const uint32_t notice = y != 0 ? 19 : x != 0 ? 18 : 13;
    const std::string text = SFormatText(MailNoticeText(notice), static_cast<const char*>(sender),
                                         static_cast<const char*>(title));
    SSysMessage(text.c_str(), 13, 7, 0);
    m_HasNewMail = true;
    m_NewMailTime = SGetMilliSecondes();
}

void SClientMailMgr::OnMailList(const SRecordValues& v)
{
    // A page replaces the former one instead of adding to it. Clear also closes the open mail,
    // stops a running auto-fetch and takes back the new-mail state.
    Clear();
    const MlMailList r = SRecordAs<MlMailList>(v);
    r.mails.Each<MlListEntry>([this](const MlListEntry& e) {
        SClientListMailInfo m;
        m.MailId = e.id;
        std::snprintf(m.Sender, sizeof m.Sender, "%s", e.sender.c_str());
        std::snprintf(m.Title, sizeof m.Title, "%s", e.title.c_str());
        m.Money = e.money;
        m.Fee = e.fee;
        // Two values share each of these bytes, high half first: flags 0x31 gives FlagA 3 and
        // FlagB 1, and itemsRead 0x10 gives a mail with items that is still unread.
        m.FlagA = static_cast<uint8_t>(e.flags >> 4);
        m.FlagB = static_cast<uint8_t>(e.flags & 0x0F);
        m.HasItems = static_cast<uint8_t>(e.itemsRead >> 4);
        m.IsRead = static_cast<uint8_t>(e.itemsRead & 0x0F);
        m.Value = e.value;
        m.SecondsLeft = e.left;
        m.LeftText = LeftTextOf(m.SecondsLeft);
        m_MailList.push_back(m);
    });
    // Raised after the loop, so a script that reads the list from this event finds the whole page.
    SRaiseSocialEvent("OnMailEvent.OnMailList", static_cast<int32_t>(r.page), r.count, r.total);
}

void SClientMailMgr::OnMailOpened(const SRecordValues& v)
{
    const MlMailOpened r = SRecordAs<MlMailOpened>(v);
    // A mail that is not on the current page is ignored, and whatever was open stays open.
    const int32_t line = FindLine(r.mail);
    if (line < 0)
        return;
    // The flag stays down while the current mail is being replaced and goes up once text and items
    // are in place. Opening a mail also ends an auto-fetch begun on the previous one.
    m_MailOpen = false;
    m_AutoFetch = false;
    m_AutoFetchStep = false;
    // This is a copy, so later changes to read state, money, fee or items have to be made both
    // here and in the list line.
    m_CurMail = m_MailList[static_cast<size_t>(line)];
    // The text field holds at most 511 characters and its end.
    std::snprintf(m_CurText, sizeof m_CurText, "%s", r.text.Text().c_str());
    const SRecordArea attach = r.attachments;
    // The limit protects m_CurItems, which the loop below fills without a check of its own. At
    // ATTACH_RECORD's 81 bytes, six entries take 486 bytes and a seventh would need 567, one more
    // than allowed. A larger area leaves the mail closed and raises no opened event.
    if (attach.size > MAX_ATTACH_AREA)
        return;
    int32_t count = 0;
    attach.ForEachEntry(kCarriedItemRecord, [this, &count](const SRecordValues& a) {
        SInitCarriedItem(m_CurItems[count++], a);
    });
    m_CurItemCount = count;
    m_MailOpen = true;
    // Only the first opening of an unread mail changes its line, so reopening it raises no list
    // event.
    if (m_MailList[static_cast<size_t>(line)].IsRead == 0) {
        m_MailList[static_cast<size_t>(line)].IsRead = 1;
        m_CurMail.IsRead = 1;
        SRaiseSocialEvent("OnMailEvent.OnListMailChged", line);
    }
    SRaiseSocialEvent("OnMailEvent.OnMailOpened");
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pClientSocietyUtiliyMgr)
        w->m_pClientSocietyUtiliyMgr->Touch(m_CurMail.Sender);
}

void SClientMailMgr::OnMoneyTaken(const SRecordValues& v)
{
    const uint32_t mailId = SRecordAs<MlMailId>(v).mail;
    const int32_t line = FindLine(mailId);
    // The list line and the open mail are matched separately, since the reply may name a mail that
    // is listed but is not the open one.
    if (line >= 0) {
        m_MailList[static_cast<size_t>(line)].Money = 0;
        // The fee goes with the money, so a later SendTakeItem compares the player's money with 0.
        m_MailList[static_cast<size_t>(line)].Fee = 0;
        SRaiseSocialEvent("OnMailEvent.OnListMailChged", line);
    }
    if (m_MailOpen && m_CurMail.MailId == mailId) {
        m_CurMail.Money = 0;
        m_CurMail.Fee = 0;
        SRaiseSocialEvent("OnMailEvent.OnCurMailChged");
    }
    // Any money reply arms the next step while auto-fetch runs, whichever mail it names.
    if (m_AutoFetch)
        m_AutoFetchStep = true;
}

void SClientMailMgr::OnItemTaken(const SRecordValues& v)
{
    const uint32_t mailId = SRecordAs<MlMailId>(v).mail;
    if (m_MailOpen && m_CurMail.MailId == mailId) {
        m_CurMail.Fee = 0;
        // The reply does not say which attachment went, so only the count drops; the test keeps it
        // from falling below zero.
        if (m_CurItemCount > 0)
            --m_CurItemCount;
        // The list line changes only when the last attachment is gone, because it records whether
        // there are items and not how many.
        if (m_CurItemCount == 0) {
            m_CurMail.HasItems = 0;
            const int32_t line = FindLine(mailId);
            if (line >= 0) {
                m_MailList[static_cast<size_t>(line)].Fee = 0;
                m_MailList[static_cast<size_t>(line)].HasItems = 0;
                SRaiseSocialEvent("OnMailEvent.OnListMailChged", line);
            }
        }
        SRaiseSocialEvent("OnMailEvent.OnCurMailChged");
    }
    if (m_AutoFetch)
        m_AutoFetchStep = true;
}

// ---- auto-fetch ----

void SClientMailMgr::StartAutoFetch()
{
    // m_AutoFetch marks the run, m_AutoFetchStep that no reply is awaited. Raising both lets the
    // next timer tick act at once; with no mail open, that tick just ends the run.
    m_AutoFetch = true;
    m_AutoFetchStep = true;
}

// Returns whether a request went out. It changes no mail state: the money stays on the mail until
// OnMoneyTaken confirms it.
bool SClientMailMgr::SendTakeMoney()
{
    SPlayer* p = SGetLocalPlayer();
    if (!p || !m_MailOpen || m_CurMail.Money <= 0 || p->GetItemList().GetItemboxMoney() < m_CurMail.Fee)
        return false;
    const uint8_t rec[2] = {CATEGORY_C2S, SUB_TAKE_MONEY};
    SSendToSvr(rec, sizeof rec, false, 10000, true);
    return true;
}

bool SClientMailMgr::SendTakeItem()
{
    SPlayer* p = SGetLocalPlayer();
    if (!p || !m_MailOpen || m_CurMail.HasItems == 0 || p->GetItemList().GetItemboxMoney() < m_CurMail.Fee)
        return false;
    int32_t col = -1, row = -1;
    const SItemGrid* box = p->GetItemList().GetBoxByPlace(ATTACH_PLACE);
    // Column and row travel as single bytes with 0xFF standing for no cell, so a real position
    // must be below 255. A missing or full box still sends the request, with 0xFF in both places.
    const bool free = box && box->FindFreeCell(nullptr, col, row) && col >= 0 && col < 0xFF && row >= 0 && row < 0xFF;
    const uint8_t rec[9] = {CATEGORY_C2S, SUB_TAKE_ITEM, 0, 0, 0, 0, ATTACH_PLACE,
                            static_cast<uint8_t>(free ? col : 0xFF), static_cast<uint8_t>(free ? row : 0xFF)};
    SSendToSvr(rec, sizeof rec, false, 10000, true);
    return true;
}

void SClientMailMgr::TimeTriggerInvoker(void* self) { static_cast<SClientMailMgr*>(self)->ActiveInvoker(); }

// Money goes first, then one attachment per reply. A mail with money and two items takes three
// requests, and the tick after the third reply raises OnAutoFetchDone.
void SClientMailMgr::ActiveInvoker()
{
    if (!m_AutoFetch || !m_AutoFetchStep)
        return;
    // Holds the steps back until 201 ms after the last Clear, in practice after the page arrived.
    // Sending does not move this time, so it does not space the requests; the replies do.
    if (m_MailOpen && SGetMilliSecondes() - m_LastClearTime < 201)
        return;
    // While money is left, attachments are not tried: if SendTakeMoney refuses, for example
    // because the fee is more than the player has, the run ends below.
    if (m_MailOpen && m_CurMail.Money != 0) {
        if (SendTakeMoney()) {
            m_AutoFetchStep = false;
            return;
        }
    } else if (m_MailOpen && m_CurItemCount != 0) {
        if (SendTakeItem()) {
            m_AutoFetchStep = false;
            return;
        }
    }
    // Reached when nothing is left, when no mail is open and when a request was refused, so the
    // event tells that the run is over, not that everything was taken.
    m_AutoFetch = false;
    SRaiseSocialEvent("OnMailEvent.OnAutoFetchDone");
}
