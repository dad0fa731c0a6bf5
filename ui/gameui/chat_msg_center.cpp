// The chat message store's queues.
#include "ui/gameui/chat_msg_center.h"

SUIChatMsgCenter* SUIChatMsgCenter::Instance()
{
    static SUIChatMsgCenter s_Center;
    return &s_Center;
}

void SUIChatMsgCenter::AddChatMsg(ZGUI::SLable* label, const std::string& text, const std::string& key)
{
    if (label) m_Queue.push_back({label, text, key, 0});
}

void SUIChatMsgCenter::AddChatMsgToFront(ZGUI::SLable* label, const std::string& text, const std::string& key)
{
    if (label) m_Queue.push_front({label, text, key, 0});
}

void SUIChatMsgCenter::AddBubbleMsg(ZGUI::SLable* label, const std::string& text, uint32_t id)
{
    if (label) m_Queue.push_back({label, text, std::string(), id});
}

void SUIChatMsgCenter::CacheMsg(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::PrevMessage(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::NextMessage(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::ClearCachedMsg() { m_nHistoryCursor = 0; }

void SUIChatMsgCenter::ClearSearchMsg()
{
    m_SearchWord.clear();
    m_Search.clear();
    m_bSearching = false;
}

void SUIChatMsgCenter::AddSearchMsg(const std::string& text, int32_t value) { m_Search.push_back({text, value}); }

void SUIChatMsgCenter::BeginSearch(const std::string& word)
{
    m_SearchWord = word;
    m_bSearching = true;
}
