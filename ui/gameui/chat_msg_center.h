// SUIChatMsgCenter: the UI's chat-message store. Scripts queue chat labels with their markup and a
// batch key, keep the messages the player sent, and hand it chat texts to search by a word. Laying
// the queue out per update, the edit-box history and the search pass come with the rich-text edit
// box; until then the store keeps what it is given. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace ZGUI {
class SLable;
class SEditBox;
}  // namespace ZGUI

class SUIChatMsgCenter {
public:
    struct LableInfo {
        ZGUI::SLable* m_pLable = nullptr;
        std::string m_Text;
        std::string m_Key;
        uint32_t m_nID = 0;
    };
    struct SearchInfo {
        std::string m_Text;
        int32_t m_nValue = 0;
    };

    // Built empty on first use, lives until the program ends.
    static SUIChatMsgCenter& Instance();

    // A null label is ignored; a null text is empty.
    void AddChatMsg(ZGUI::SLable* lable, const char* text, const char* key);
    void AddChatMsgToFront(ZGUI::SLable* lable, const char* text, const char* key);
    void AddBubbleMsg(ZGUI::SLable* lable, const char* text, uint32_t id);
    // A null box is ignored.
    void CacheMsg(ZGUI::SEditBox* box);
    void PrevMessage(ZGUI::SEditBox* box);
    void NextMessage(ZGUI::SEditBox* box);
    void ClearCachedMsg();
    void AddSearchMsg(const char* text, int32_t value);
    void BeginSearch(const char* word);
    void ClearSearchMsg();

    size_t GetQueuedCount() const { return m_ParseQueue.size(); }
    bool IsSearching() const { return m_bSearching; }

    SUIChatMsgCenter(const SUIChatMsgCenter&) = delete;
    SUIChatMsgCenter& operator=(const SUIChatMsgCenter&) = delete;

private:
    SUIChatMsgCenter() = default;

    std::list<LableInfo> m_ParseQueue;
    std::list<SearchInfo> m_SearchList;
    std::string m_SearchWord;
    bool m_bSearching = false;
};
