// The SClientMailMgr game logic module (category 118): the mailbox page the server last sent, the
// open mail with its text and attachments, the new-mail state, and the auto-fetch that takes the
// open mail's money and attachments one step at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"

// One line of the mail list.
struct SClientListMailInfo {
    uint32_t MailId = 0;
    char Sender[17] = {};
    char Title[32] = {};
    int32_t Money = 0;
    int32_t Fee = 0;
    uint8_t FlagA = 0;
    uint8_t FlagB = 0;
    uint8_t HasItems = 0;
    uint8_t IsRead = 0;
    int32_t Value = 0;
    int32_t SecondsLeft = 0;
    std::string LeftText;
};

// Declared for the scripts; the open mail is the module's m_CurMail.
typedef SClientListMailInfo SClientMail;

// Main thread only.
class SClientMailMgr : public IClientLogicModule {
public:
    enum : int32_t {
        SUB_ID_COUNT = 8,
        LIST_ENTRY = 71,
        ATTACH_RECORD = 81,
        MAX_ATTACH = 6,
        MAX_ATTACH_AREA = 566,
        TEXT_BYTES = 512,
        CATEGORY_C2S = 17,
        SUB_TAKE_MONEY = 2,
        SUB_TAKE_ITEM = 3,
        ATTACH_PLACE = 14,
    };

    SClientMailMgr();

    bool Init() override;
    void Unit() override { Clear(); }
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override { Clear(); }

    // Every 100 ms: one auto-fetch step when one may be taken.
    void ActiveInvoker();
    // Starts taking the open mail's money and attachments (the scripts' way in).
    void StartAutoFetch();

    // "%d%s": whole days left (at least 1) and the day unit's name.
    static std::string LeftTextOf(int32_t secondsLeft);

    const std::vector<SClientListMailInfo>& GetMailList() const { return m_MailList; }
    bool IsMailOpen() const { return m_MailOpen; }
    const SClientListMailInfo& GetCurMail() const { return m_CurMail; }
    const char* GetCurText() const { return m_CurText; }
    int32_t GetCurItemCount() const { return m_CurItemCount; }
    SItem* GetCurItem(int32_t i) { return i >= 0 && i < m_CurItemCount ? &m_CurItems[i] : nullptr; }
    bool HasNewMail() const { return m_HasNewMail; }
    bool IsNewMailNoticeShown() const { return m_NewMailNoticeShown; }
    bool IsAutoFetching() const { return m_AutoFetch; }

private:
    typedef void (SClientMailMgr::*Handler)(const SRecordValues& v);

    void Clear();
    void OnNewMailCount(const SRecordValues& v);
    void OnNewMail(const SRecordValues& v);
    void OnMailList(const SRecordValues& v);
    void OnMailOpened(const SRecordValues& v);
    void OnMoneyTaken(const SRecordValues& v);
    void OnItemTaken(const SRecordValues& v);
    int32_t FindLine(uint32_t mailId) const;
    bool SendTakeMoney();
    bool SendTakeItem();

    static void TimeTriggerInvoker(void* self);
    static const Handler s_Handlers[SUB_ID_COUNT];

    uint32_t m_LastClearTime = 0;
    std::vector<SClientListMailInfo> m_MailList;
    SClientListMailInfo m_CurMail;
    char m_CurText[TEXT_BYTES] = {};
    SItem m_CurItems[MAX_ATTACH];
    int32_t m_CurItemCount = 0;
    bool m_MailOpen = false;
    bool m_HasNewMail = false;
    bool m_NewMailNoticeShown = false;
    uint32_t m_NewMailTime = 0;
    bool m_AutoFetch = false;
    bool m_AutoFetchStep = false;
};
