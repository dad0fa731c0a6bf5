// SUIChatMsgCenter: the UI's chat-message store. Scripts queue chat labels with their markup (a
// whole text, or a line to add) and a batch key; each UI update lays out at most five and tells the
// scripts once per finished key (a label gone meanwhile is skipped and costs none of the five). It
// keeps the last ten messages the player sent for stepping back and forth in the chat input, and
// filters chat texts by a search word a few per update. UI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "ui/gameui/richtext/lo_types.h"
#include "zgui/string.h"

namespace ZGUI {
class SLable;
class SEditBox;
}  // namespace ZGUI

class SUIChatMsgCenter {
public:
    static constexpr size_t kParsePerUpdate = 5;
    static constexpr size_t kSearchPerUpdate = 5;
    static constexpr size_t kHistorySize = 10;

    struct LableInfo {
        ZGUI::SLable* m_pLable = nullptr;
        // The label's name when queued: a label destroyed meanwhile is no longer registered under it.
        ZGUI::String m_LableName;
        // A label made anew at the old one's address, under its name, is a label of its own.
        uint64_t m_LableSerial = 0;
        std::string m_Text;
        std::string m_Key;
        uint32_t m_nID = 0;
        // The text is added after the label's text instead of replacing it.
        bool m_bAppend = false;
    };
    struct SearchInfo {
        std::string m_Text;
        int32_t m_nValue = 0;
    };
    using Message = std::vector<SLOElemInfo>;

    static SUIChatMsgCenter& Instance();

    void AddChatMsg(ZGUI::SLable* lable, const char* text, const char* key);
    void AddChatMsgToFront(ZGUI::SLable* lable, const char* text, const char* key);
    // A new line for a label that shows the lines before it: queued like AddChatMsg, but laid out
    // after the label's text, so only the new markup is read.
    void AppendChatMsg(ZGUI::SLable* lable, const char* text, const char* key);
    void AddBubbleMsg(ZGUI::SLable* lable, const char* text, uint32_t id);
    void CacheMsg(ZGUI::SEditBox* box);
    void PrevMessage(ZGUI::SEditBox* box);
    void NextMessage(ZGUI::SEditBox* box);
    void ClearCachedMsg();
    void AddSearchMsg(const char* text, int32_t value);
    void BeginSearch(const char* word);
    void ClearSearchMsg();

    // Once per UI update, after the toolkit's time pulse.
    void Update(float elapsed);

    size_t GetQueuedCount() const { return m_ParseQueue.size(); }
    size_t GetHistoryCount() const { return m_History.size(); }
    uint32_t GetHistoryCursor() const { return m_nCursor; }
    bool IsSearching() const { return m_bSearching; }

    SUIChatMsgCenter(const SUIChatMsgCenter&) = delete;
    SUIChatMsgCenter& operator=(const SUIChatMsgCenter&) = delete;

private:
    SUIChatMsgCenter() = default;
    LableInfo MakeInfo(ZGUI::SLable* lable, const char* text, const char* key, uint32_t id) const;
    void LoadMessage(ZGUI::SEditBox* box);

    std::list<LableInfo> m_ParseQueue;
    std::list<Message> m_History;
    uint32_t m_nCursor = 0;
    std::list<SearchInfo> m_SearchList;
    std::string m_SearchWord;
    bool m_bSearching = false;
};
