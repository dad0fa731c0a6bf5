// The SClientChatMgr game logic module (category 114): server chat and notices become script
// events, the player's chat lines go to the server; and the chat image table.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/core/tab_config.h"

class SNpc;

// Main thread only.
class SClientChatMgr : public IClientLogicModule {
public:
    enum {
        TEXT_BYTES = 256,
        FORMAT_BYTES = 1024,
        SUB_ID_COUNT = 12,
        CHANNEL_DEBUG = 1,
        CHANNEL_TEAM = 5,
        CHANNEL_LEAGUE = 7,
        CHANNEL_SPEAKER = 8,
        CHANNEL_FORMATTED = 11,
        ERROR_BANNED = 1,
        ERROR_TEXT = 3,
        ERROR_TOO_SOON = 5,
    };
    // Typed lines carrying it on the debug channel run as script text for game masters.
    static const char* const DebugMarker;  // "QXTu"

    SClientChatMgr();

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // Requests: 1 when sent, else 0.
    int32_t ReqChatInRoom(uint32_t channel, const char* text);
    int32_t ReqPrivateChat(const char* name, const char* text);
    int32_t ChgPrivateTyping(uint8_t state, const char* name);
    int32_t ReqChatBySpeaker(const char* text);
    void ReqIterpt() {}

    // Texts in the module's buffers, overwritten by the next call of the same operation.
    const char* TimeToString();
    const char* GetPlayerLinkStr(const char* name, uint32_t id);
    const char* GetCurAutoRply();

    // The message router: raises the script event of the kind and returns the text.
    const char* ShowSysMsg(const char* text, int32_t tagA, int32_t tagB, const char* name, int32_t c, int32_t kind,
                           int32_t d, const uint8_t* packed = nullptr, int32_t packedLen = 0);
    void SysMessage(const char* text, int32_t tagA, int32_t tagB);
    void SysMsgToAll(const char* text, int32_t tagA, int32_t tagB);
    // The login road's errors: a kind-0 notice.
    void ErrorMessage(const char* text, int32_t a, int32_t b);

    void ShowNpcMsg(SNpc* npc, const char* text, int32_t n, const uint8_t* packed = nullptr, int32_t packedLen = 0);
    void HideNpcMsg(SNpc* npc);
    // Formats the string-resource text (520 for 0) with seven strings; nothing when any is absent.
    void ShowFormatMsg(uint32_t formatId, int32_t c, int32_t kind, const char* const strings[7]);

    void AddDefaultChannels();
    void AddChannel(uint32_t channel);
    void RmvChannel(uint32_t channel);
    void AddTeamChannel() { AddChannel(CHANNEL_TEAM); }
    void AddLeagueChannel() { AddChannel(CHANNEL_LEAGUE); }
    void RmvLeagueChannel() { RmvChannel(CHANNEL_LEAGUE); }

    static void ReportChatError(int32_t code);

    // Seconds: the player may chat once the clock is past it. The player module sets it.
    void SetChatBanEndTime(uint32_t seconds) { m_ChatBanEndTime = seconds; }
    uint32_t GetChatBanEndTime() const { return m_ChatBanEndTime; }
    uint32_t GetLastSendTime() const { return m_LastSendTime; }

private:
    typedef void (SClientChatMgr::*Handler)(const SRecordValues& v);

    // Too long a text is refused with its notice.
    static bool PassLengthGuard(const char* text);
    // The ban and the interval since the last line; passing takes the clock as the last send.
    bool PassSendGuards();
    // One channel line as both record layouts give it; the texts and the packed block belong to the
    // record being handled.
    struct SChannelLine {
        const char* name = "";
        const char* text = "";
        uint32_t channel = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t a6 = 0;
        int32_t a8 = 0;
        int32_t a9 = 0;
        int32_t speakerKind = 0;
        const uint8_t* packed = nullptr;
        int32_t packedLen = 0;
    };
    void ChannelLine(const SChannelLine& line);
    void Bubble(const char* name, const char* text, const uint8_t* packed, int32_t packedLen);

    void OnFormatNotice(const SRecordValues& v);
    void OnPlainNotice(const SRecordValues& v);
    void OnNpcSpeechById(const SRecordValues& v);
    void OnNpcSpeech(const SRecordValues& v);
    void OnChannelLineById(const SRecordValues& v);
    void OnChannelLine(const SRecordValues& v);
    void OnPrivateLine(const SRecordValues& v);
    void OnBanner(const SRecordValues& v);
    void OnTypingState(const SRecordValues& v);
    void OnRoll(const SRecordValues& v);
    void OnSevenStringNotice(const SRecordValues& v);

    static const Handler s_Handlers[SUB_ID_COUNT];

    uint32_t m_LastSendTime = 0;
    uint32_t m_ChatBanEndTime = 0;
    char m_AutoReplyText[TEXT_BYTES];
    char m_TimeText[TEXT_BYTES];
    char m_LinkText[TEXT_BYTES];
    std::string m_RouterText;
};

// The images that may stand in chat lines, addressed by their 1-based row.
class SChatImageSet : public STabConfigHelper {
public:
    explicit SChatImageSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}

    int32_t GetImageNum() const { return GetRowNum(); }
    bool IsValidImage(int32_t n) const { return n >= 1 && n <= GetRowNum(); }
    // "" outside the table.
    const char* GetImage(int32_t n) const { return IsValidImage(n) ? GetStr(n - 1, 1) : ""; }
};

// The creator of "ChatFace" ("./settings/chat/chatimage.txt").
STabConfigCreator& SGetChatImageSetCreator();
// The loaded table, or null.
SChatImageSet* SGetChatImages();
