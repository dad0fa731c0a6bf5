// The chat-message store.
#include "ui/gameui/chat_msg_center.h"

#include <iterator>
#include <set>

#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

// Spreads chat label layout and chat text search over UI updates, and keeps sent messages for
// recall in the input box. The Add and Append calls only queue a snapshot of label, text and key;
// Update later takes snapshots from the front, checks that the label still lives, sets its text
// and then calls the scripts with the keys. CacheMsg, PrevMessage and NextMessage share m_History
// and one cursor into it. The search calls fill a second queue, which Update drains while
// m_bSearching is set.
ZGUI::SLable* ChatLiveLable(const SUIChatMsgCenter::LableInfo& info)
{
    ZGUI::WindowManager* wm = ZGUI::WindowManager::getSingletonPtr();
    if (!wm || !wm->isWindowPresent(info.m_LableName))
        return nullptr;
    // Only the registry's own pointer is dereferenced: the queued one may be gone.
    ZGUI::Window* w = wm->getWindow(info.m_LableName);
    // A queued pointer is not null, so a null w fails the compare before getSerial is reached. The
    // cast gives null for a window that is no SLable.
    return w == info.m_pLable && w->getSerial() == info.m_LableSerial ? dynamic_cast<ZGUI::SLable*>(w) : nullptr;
}

void ChatCallScript(const char* function, std::initializer_list<ZGUI::ScriptArg> args)
{
    if (ZGUI::System* sys = ZGUI::System::getSingletonPtr())
        sys->executeScriptFunction(function, args);
}

}  // namespace

SUIChatMsgCenter& SUIChatMsgCenter::Instance()
{
    static SUIChatMsgCenter s_Center;
    return s_Center;
}

// Reads lable at once, so callers reject null first. Name and serial are copied now because Update
// must not read them through a pointer that may have gone stale.
SUIChatMsgCenter::LableInfo SUIChatMsgCenter::MakeInfo(ZGUI::SLable* lable, const char* text, const char* key,
                                                       uint32_t id) const
{
    LableInfo info;
    info.m_pLable = lable;
    info.m_LableName = lable->getName();
    info.m_LableSerial = lable->getSerial();
    info.m_Text = text ? text : "";
    info.m_Key = key ? key : "";
    info.m_nID = id;
    return info;
}

void SUIChatMsgCenter::AddChatMsg(ZGUI::SLable* lable, const char* text, const char* key)
{
    if (lable)
        m_ParseQueue.push_back(MakeInfo(lable, text, key, 0));
}

// Successive calls come out in reverse: A and then B put in front are laid out B, A.
void SUIChatMsgCenter::AddChatMsgToFront(ZGUI::SLable* lable, const char* text, const char* key)
{
    if (lable)
        m_ParseQueue.push_front(MakeInfo(lable, text, key, 0));
}

void SUIChatMsgCenter::AppendChatMsg(ZGUI::SLable* lable, const char* text, const char* key)
{
    if (!lable)
        return;
    // Queued at the back, so a whole text queued earlier for this label with AddChatMsg is set
    // first and does not overwrite the new line.
    m_ParseQueue.push_back(MakeInfo(lable, text, key, 0));
    m_ParseQueue.back().m_bAppend = true;
}

void SUIChatMsgCenter::AddBubbleMsg(ZGUI::SLable* lable, const char* text, uint32_t id)
{
    if (lable)
        m_ParseQueue.push_back(MakeInfo(lable, text, "", id));
}

void SUIChatMsgCenter::Update(float)
{
    if (!m_ParseQueue.empty()) {
        std::set<std::string> keys;
        // Only live labels raise n, and each pass pops an entry, so the loop ends. With two gone
        // labels ahead of six live ones, seven entries leave the queue and one waits.
        for (size_t n = 0; n < kParsePerUpdate && !m_ParseQueue.empty();) {
            LableInfo info = std::move(m_ParseQueue.front());
            m_ParseQueue.pop_front();
            ZGUI::SLable* lable = ChatLiveLable(info);
            if (!lable) {
                SUiLog(kLogUi, "SUIChatMsgCenter::Update: the queued label is gone; its message is dropped. ");
                continue;
            }
            ++n;
            keys.insert(info.m_Key);
            if (info.m_nID != 0)
                lable->setID(info.m_nID);
            if (info.m_bAppend)
                lable->appendAnsiText(info.m_Text.c_str());
            else
                lable->setAnsiText(info.m_Text.c_str());
        }
        // Called after the loop, when the labels of this pass have their texts. The set merges
        // repeated keys and gives them in sorted order, not queue order; a dropped label adds no
        // key.
        for (const std::string& key : keys)
            ChatCallScript("OnChatEvent.ParseFinished", {key.c_str()});
    }
    if (m_bSearching) {
        for (size_t n = 0; n < kSearchPerUpdate && !m_SearchList.empty(); ++n) {
            // Copied and popped before the script call, so a handler may add to the list or clear
            // it without harming this loop.
            const SearchInfo info = m_SearchList.front();
            m_SearchList.pop_front();
            if (m_SearchWord.empty() || info.m_Text.find(m_SearchWord) != std::string::npos)
                ChatCallScript("OnChatEvent.SearchOut", {static_cast<int>(info.m_nValue)});
        }
        // Twelve texts take three updates, 5, 5 and 2, and the third one ends the search.
        if (m_SearchList.empty())
            m_bSearching = false;
    }
}

void SUIChatMsgCenter::CacheMsg(ZGUI::SEditBox* box)
{
    if (!box)
        return;
    Message message;
    const uint32_t count = box->GetElemInfosCount();
    for (uint32_t i = 0; i < count; ++i)
        if (const SLOElemInfo* e = box->GetElemInfoByIdx(i))
            message.push_back(*e);
    // From the first message on: a repeat of the only message is stored once too.
    if (m_nCursor >= m_History.size() && !m_History.empty())
        m_nCursor = static_cast<uint32_t>(m_History.size() - 1);
    // Sending a recalled message again stores nothing: with the cursor at 3 and the same elements,
    // it moves to 4, and PrevMessage returns to 3.
    if (m_nCursor < m_History.size() && *std::next(m_History.begin(), m_nCursor) == message) {
        ++m_nCursor;
        return;
    }
    m_History.push_back(std::move(message));
    if (m_History.size() > kHistorySize)
        m_History.pop_front();
    // One past the newest message, so the next PrevMessage loads the newest. An eleventh message
    // drops the oldest and leaves the cursor at 10.
    m_nCursor = static_cast<uint32_t>(m_History.size());
}

// Needs a box with a layout and m_nCursor below the history size; PrevMessage and NextMessage
// check this before calling.
void SUIChatMsgCenter::LoadMessage(ZGUI::SEditBox* box)
{
    box->ClearText();
    ILayout* layout = box->GetLayout();
    for (const SLOElemInfo& e : *std::next(m_History.begin(), m_nCursor))
        layout->InsertElem(e);
    box->RefreshLayout();
}

void SUIChatMsgCenter::PrevMessage(ZGUI::SEditBox* box)
{
    // A cursor equal to the size is allowed, because it is lowered before the message is read.
    if (!box || m_History.empty() || !box->GetLayout() || m_nCursor == 0 || m_nCursor > m_History.size())
        return;
    --m_nCursor;
    LoadMessage(box);
}

void SUIChatMsgCenter::NextMessage(ZGUI::SEditBox* box)
{
    if (!box || m_History.empty() || !box->GetLayout() || m_nCursor + 1 >= m_History.size())
        return;
    ++m_nCursor;
    LoadMessage(box);
}

void SUIChatMsgCenter::ClearCachedMsg()
{
    m_History.clear();
    m_nCursor = 0;
}

void SUIChatMsgCenter::AddSearchMsg(const char* text, int32_t value)
{
    SearchInfo info;
    info.m_Text = text ? text : "";
    info.m_nValue = value;
    m_SearchList.push_back(std::move(info));
}

// Keeps the texts already added. A call during a search changes the word only for the texts still
// waiting.
void SUIChatMsgCenter::BeginSearch(const char* word)
{
    m_SearchWord = word ? word : "";
    m_bSearching = true;
}

void SUIChatMsgCenter::ClearSearchMsg()
{
    m_SearchWord.clear();
    m_SearchList.clear();
    m_bSearching = false;
}
