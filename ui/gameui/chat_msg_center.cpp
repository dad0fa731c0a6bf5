// The chat message store's queues.
#include "ui/gameui/chat_msg_center.h"

namespace {

std::string TextOf(const char* text) { return text ? text : ""; }

}  // namespace

SUIChatMsgCenter& SUIChatMsgCenter::Instance()
{
    static SUIChatMsgCenter s_Center;
    return s_Center;
}

void SUIChatMsgCenter::AddChatMsg(ZGUI::SLable* lable, const char* text, const char* key)
{
    if (lable) m_ParseQueue.push_back({lable, TextOf(text), TextOf(key), 0});
}

void SUIChatMsgCenter::AddChatMsgToFront(ZGUI::SLable* lable, const char* text, const char* key)
{
    if (lable) m_ParseQueue.push_front({lable, TextOf(text), TextOf(key), 0});
}

void SUIChatMsgCenter::AddBubbleMsg(ZGUI::SLable* lable, const char* text, uint32_t id)
{
    if (lable) m_ParseQueue.push_back({lable, TextOf(text), std::string(), id});
}

void SUIChatMsgCenter::CacheMsg(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::PrevMessage(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::NextMessage(ZGUI::SEditBox* box) {}

void SUIChatMsgCenter::ClearCachedMsg() {}

void SUIChatMsgCenter::AddSearchMsg(const char* text, int32_t value) { m_SearchList.push_back({TextOf(text), value}); }

void SUIChatMsgCenter::BeginSearch(const char* word)
{
    m_SearchWord = TextOf(word);
    m_bSearching = true;
}

void SUIChatMsgCenter::ClearSearchMsg()
{
    m_SearchWord.clear();
    m_SearchList.clear();
    m_bSearching = false;
}
