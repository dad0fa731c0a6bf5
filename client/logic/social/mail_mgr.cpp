// The mail module.
#include "client/logic/social/mail_mgr.h"

#include <cstring>

#include "base/time_trigger.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_reader.h"
#include "client/core/client_cfg_data.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/core/wire_fields.h"
#include "client/logic/item/item_grid.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/player/local/player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/social_event.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

const char kMailModule[] = "SClientMailMgr";

const char* MailNoticeText(uint32_t i)
{
    const SStringRes* res = SGetStringRes();
    return res ? res->MailText(i) : "";
}

}  // namespace

const SClientMailMgr::Handler SClientMailMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientMailMgr::OnNewMailCount, &SClientMailMgr::OnNewMail,    &SClientMailMgr::OnMailList,
    &SClientMailMgr::OnMailOpened,   &SClientMailMgr::OnMoneyTaken, &SClientMailMgr::OnItemTaken,
    nullptr,                         nullptr,
};

SClientMailMgr::SClientMailMgr() { m_MailList.reserve(MAX_ATTACH); }

bool SClientMailMgr::Init()
{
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

void SClientMailMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    if (const Handler h = s_Handlers[data[1]])
        (this->*h)(data, length);
}

std::string SClientMailMgr::LeftTextOf(int32_t secondsLeft)
{
    int32_t days = secondsLeft / 86400;
    if (days < 1)
        days = 1;
    const SStringRes* res = SGetStringRes();
    return std::to_string(days) + (res ? res->TimeUnitName(0) : "");
}

int32_t SClientMailMgr::FindLine(uint32_t mailId) const
{
    for (size_t i = 0; i < m_MailList.size(); ++i)
        if (m_MailList[i].MailId == mailId)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- server messages ----

void SClientMailMgr::OnNewMailCount(const uint8_t* msg, uint32_t len)
{
    if (len < 4) {
        SLogSocialRefused(kMailModule, msg, len, "new-mail count");
        return;
    }
    const int32_t count = SWireFields::I16(msg + 2);
    SRaiseSocialEvent("OnMailEvent.OnNewMailCount", count);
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

void SClientMailMgr::OnNewMail(const uint8_t* msg, uint32_t len)
{
    if (len < 20) {
        SLogSocialRefused(kMailModule, msg, len, "new mail");
        return;
    }
    char sender[17];
    char title[32];
    SCopySocialText(sender, msg + 3, sizeof sender);
    // The title runs to the record's end at most.
    const uint32_t titleBytes = len - 20 < sizeof title ? len - 20 : static_cast<uint32_t>(sizeof title);
    title[0] = 0;
    if (titleBytes > 0) {
        char field[sizeof title] = {};
        std::memcpy(field, msg + 20, titleBytes);
        SCopySocialText(title, reinterpret_cast<const uint8_t*>(field), sizeof title);
    }
    SRaiseSocialEvent("OnMailEvent.OnNewMail");
    const uint8_t x = msg[2] >> 4;
    const uint8_t y = msg[2] & 0x0F;
    const uint32_t notice = y != 0 ? 19 : x != 0 ? 18 : 13;
    const std::string text = SFormatText(MailNoticeText(notice), static_cast<const char*>(sender),
                                         static_cast<const char*>(title));
    SSysMessage(text.c_str(), 13, 7, 0);
    m_HasNewMail = true;
    m_NewMailTime = SGetMilliSecondes();
}

void SClientMailMgr::OnMailList(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t page = 0;
    uint16_t n = 0, total = 0;
    r.Skip(2);
    r.ReadU8(page);
    r.ReadU16(n);
    r.ReadU16(total);
    const int32_t count = static_cast<int16_t>(n);
    if (!r.Ok() || count < 0 || static_cast<uint64_t>(count) * LIST_ENTRY > r.GetRemain()) {
        SLogSocialRefused(kMailModule, msg, len, "mail list");
        return;
    }
    Clear();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = r.ReadBytes(LIST_ENTRY);
        SClientListMailInfo m;
        m.MailId = SWireFields::U32(e);
        SCopySocialText(m.Sender, e + 4, sizeof m.Sender);
        SCopySocialText(m.Title, e + 21, sizeof m.Title);
        m.Money = SWireFields::I32(e + 53);
        m.Fee = SWireFields::I32(e + 57);
        m.FlagA = e[61] >> 4;
        m.FlagB = e[61] & 0x0F;
        m.HasItems = e[62] >> 4;
        m.IsRead = e[62] & 0x0F;
        m.Value = SWireFields::I32(e + 63);
        m.SecondsLeft = SWireFields::I32(e + 67);
        m.LeftText = LeftTextOf(m.SecondsLeft);
        m_MailList.push_back(m);
    }
    SRaiseSocialEvent("OnMailEvent.OnMailList", static_cast<int32_t>(page), count,
                      static_cast<int32_t>(static_cast<int16_t>(total)));
}

void SClientMailMgr::OnMailOpened(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint32_t mailId = 0;
    uint16_t textLen = 0, area = 0;
    r.Skip(2);
    r.ReadU32(mailId);
    r.ReadU16(textLen);
    r.ReadU16(area);
    const uint8_t* text = r.ReadBytes(textLen);
    const uint8_t* attach = r.ReadBytes(area);
    if (!r.Ok()) {
        SLogSocialRefused(kMailModule, msg, len, "opened mail");
        return;
    }
    const int32_t line = FindLine(mailId);
    if (line < 0)
        return;
    m_MailOpen = false;
    m_AutoFetch = false;
    m_AutoFetchStep = false;
    m_CurMail = m_MailList[static_cast<size_t>(line)];
    // The text field holds at most 511 characters and its end.
    size_t n = 0;
    while (n < textLen && n + 1 < sizeof m_CurText && text[n] != 0) {
        m_CurText[n] = static_cast<char>(text[n]);
        ++n;
    }
    m_CurText[n] = 0;
    if (area > MAX_ATTACH_AREA)
        return;
    const int32_t count = area / ATTACH_RECORD;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* rec = attach + i * ATTACH_RECORD;
        SItem& item = m_CurItems[i];
        item.Init(-1, 0, SItemTemplateIdFromWire(rec + 2), SWireFields::U16(rec + 55));
        item.ReadSyncData(rec, ATTACH_RECORD);
    }
    m_CurItemCount = count;
    m_MailOpen = true;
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

void SClientMailMgr::OnMoneyTaken(const uint8_t* msg, uint32_t len)
{
    if (len < 6) {
        SLogSocialRefused(kMailModule, msg, len, "money taken");
        return;
    }
    const uint32_t mailId = SWireFields::U32(msg + 2);
    const int32_t line = FindLine(mailId);
    if (line >= 0) {
        m_MailList[static_cast<size_t>(line)].Money = 0;
        m_MailList[static_cast<size_t>(line)].Fee = 0;
        SRaiseSocialEvent("OnMailEvent.OnListMailChged", line);
    }
    if (m_MailOpen && m_CurMail.MailId == mailId) {
        m_CurMail.Money = 0;
        m_CurMail.Fee = 0;
        SRaiseSocialEvent("OnMailEvent.OnCurMailChged");
    }
    if (m_AutoFetch)
        m_AutoFetchStep = true;
}

void SClientMailMgr::OnItemTaken(const uint8_t* msg, uint32_t len)
{
    if (len < 6) {
        SLogSocialRefused(kMailModule, msg, len, "attachment taken");
        return;
    }
    const uint32_t mailId = SWireFields::U32(msg + 2);
    if (m_MailOpen && m_CurMail.MailId == mailId) {
        m_CurMail.Fee = 0;
        if (m_CurItemCount > 0)
            --m_CurItemCount;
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
    m_AutoFetch = true;
    m_AutoFetchStep = true;
}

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
    const bool free = box && box->FindFreeCell(nullptr, col, row) && col >= 0 && col < 0xFF && row >= 0 && row < 0xFF;
    const uint8_t rec[9] = {CATEGORY_C2S, SUB_TAKE_ITEM, 0, 0, 0, 0, ATTACH_PLACE,
                            static_cast<uint8_t>(free ? col : 0xFF), static_cast<uint8_t>(free ? row : 0xFF)};
    SSendToSvr(rec, sizeof rec, false, 10000, true);
    return true;
}

void SClientMailMgr::TimeTriggerInvoker(void* self) { static_cast<SClientMailMgr*>(self)->ActiveInvoker(); }

void SClientMailMgr::ActiveInvoker()
{
    if (!m_AutoFetch || !m_AutoFetchStep)
        return;
    if (m_MailOpen && SGetMilliSecondes() - m_LastClearTime < 201)
        return;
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
    m_AutoFetch = false;
    SRaiseSocialEvent("OnMailEvent.OnAutoFetchDone");
}
