// SUIChatMsgCenter: the chat message store the UI scripts feed. It queues chat texts for label
// widgets, keeps the sent-message history and a list of texts to search. Laying the queue out
// per update, the history's edit-box side and the search pass are the rich-text edit box's work
// and not here yet: the store keeps what it is given. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace ZGUI {
class SLable;
class SEditBox;
}  // namespace ZGUI

class SUIChatMsgCenter {
public:
    struct LableInfo {
        ZGUI::SLable* pLable;  // not owned
        std::string Text;
        std::string Key;
        uint32_t nId;
    };
    struct SearchInfo {
        std::string Text;
        int32_t nValue;
    };

    // Built empty on first use, lives until the program ends.
    static SUIChatMsgCenter* Instance();

    // A null label is ignored.
    void AddChatMsg(ZGUI::SLable* label, const std::string& text, const std::string& key);
    void AddChatMsgToFront(ZGUI::SLable* label, const std::string& text, const std::string& key);
    void AddBubbleMsg(ZGUI::SLable* label, const std::string& text, uint32_t id);
    // A null box is ignored.
    void CacheMsg(ZGUI::SEditBox* box);
    void PrevMessage(ZGUI::SEditBox* box);
    void NextMessage(ZGUI::SEditBox* box);
    void ClearCachedMsg();
    void ClearSearchMsg();
    void AddSearchMsg(const std::string& text, int32_t value);
    void BeginSearch(const std::string& word);

    const std::deque<LableInfo>& GetQueue() const { return m_Queue; }
    const std::deque<SearchInfo>& GetSearchList() const { return m_Search; }
    const std::string& GetSearchWord() const { return m_SearchWord; }
    bool IsSearching() const { return m_bSearching; }

    SUIChatMsgCenter(const SUIChatMsgCenter&) = delete;
    SUIChatMsgCenter& operator=(const SUIChatMsgCenter&) = delete;

private:
    SUIChatMsgCenter() = default;

    std::deque<LableInfo> m_Queue;
    std::deque<SearchInfo> m_Search;
    std::string m_SearchWord;
    bool m_bSearching = false;
    uint32_t m_nHistoryCursor = 0;
};
