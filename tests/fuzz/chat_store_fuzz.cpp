// The chat-message store of the running UI: labels queued with any markup and batch key, some of
// them destroyed before their turn, laid out by the UI updates; sent lines cached from the chat
// input and stepped through; chat texts searched. One operation a line:
// "add KEY|TEXT", "front KEY|TEXT", "bubble ID|TEXT", "cache TEXT", "prev", "next", "forget",
// "search VALUE|TEXT", "find WORD", "unsearch", "update", "kill", "label".
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/fuzz/fuzz_game_ui.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

ZGUI::WindowManager& Wm() { return ZGUI::WindowManager::getSingleton(); }

ZGUI::SLable* NewLable(int n)
{
    auto* l = static_cast<ZGUI::SLable*>(Wm().createWindow("ZGUI/Lable", ZGUI::String("FuzzChat" + std::to_string(n))));
    l->UseLayout(true);
    ZGUI::System::getSingleton().getGUISheet()->addChildWindow(l);
    return l;
}

ZGUI::SEditBox* Box()
{
    static ZGUI::SEditBox* box = [] {
        auto* b = static_cast<ZGUI::SEditBox*>(Wm().createWindow("ZGUI/LayoutEditBox", "FuzzChatInput"));
        ZGUI::System::getSingleton().getGUISheet()->addChildWindow(b);
        b->setProperty("EditUseLayout", "True");
        return b;
    }();
    return box;
}

// "A|B" split at the first bar.
std::pair<std::string, std::string> Split(const std::string& s)
{
    const size_t bar = s.find('|');
    if (bar == std::string::npos)
        return {s, ""};
    return {s.substr(0, bar), s.substr(bar + 1)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::GameUi().ExecuteScriptString(
        "OnChatEvent = { ParseFinished = function(k) LastKey = k end, SearchOut = function(v) LastFound = v end }");
    Box();
    znvfuzz::WriteSeeds({
        "label\nadd A|<Layout><Seg><E t=text>hi</E></Seg></Layout>\nadd B|plain\nupdate\n",
        "label\nadd A|x\nkill\nupdate\nlabel\nfront ')..os.exit()--|<Layout w=50><Seg tha=left f=wrap>"
        "<E t=text cn=FF0000>long words here</E></Seg></Layout>\nbubble 7|b\nupdate\nupdate\n",
        "cache one\ncache two\ncache two\nprev\nprev\nprev\nnext\nnext\nnext\nforget\nprev\n",
        "search 1|hello world\nsearch 2|bye\nsearch -3|world\nfind world\nupdate\nupdate\nunsearch\nfind \nupdate\n",
        "cache <Layout><Seg><P t=pic pw=5 ph=5>set:a image:b</P><I t=text d=[x] gt=item>i</I></Seg></Layout>\nprev\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SUIChatMsgCenter& chat = SUIChatMsgCenter::Instance();
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    ZGUI::SLable* lable = nullptr;
    int made = 0;
    int steps = 0;
    while (std::getline(lines, line) && ++steps < 200) {
        const size_t space = line.find(' ');
        const std::string op = line.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        const auto [first, rest] = Split(arg);
        if (op == "label") {
            if (made < 20)
                lable = NewLable(made++);
        } else if (op == "kill") {
            if (lable != nullptr)
                Wm().destroyWindow(lable);
            lable = nullptr;
        } else if (op == "add") {
            chat.AddChatMsg(lable, rest.c_str(), first.c_str());
        } else if (op == "front") {
            chat.AddChatMsgToFront(lable, rest.c_str(), first.c_str());
        } else if (op == "bubble") {
            chat.AddBubbleMsg(lable, rest.c_str(), static_cast<uint32_t>(strtoul(first.c_str(), nullptr, 10)));
        } else if (op == "cache") {
            Box()->setAnsiText(arg.c_str());
            chat.CacheMsg(Box());
        } else if (op == "prev") {
            chat.PrevMessage(Box());
        } else if (op == "next") {
            chat.NextMessage(Box());
        } else if (op == "forget") {
            chat.ClearCachedMsg();
        } else if (op == "search") {
            chat.AddSearchMsg(rest.c_str(), static_cast<int32_t>(strtol(first.c_str(), nullptr, 10)));
        } else if (op == "find") {
            chat.BeginSearch(arg.c_str());
        } else if (op == "unsearch") {
            chat.ClearSearchMsg();
        } else if (op == "update") {
            znvfuzz::GameUi().Update(0.033f);
        }
    }
    // Everything queued is laid out or dropped before the labels go.
    while (chat.GetQueuedCount() > 0 || chat.IsSearching())
        znvfuzz::GameUi().Update(0.033f);
    for (int n = 0; n < made; ++n) {
        const ZGUI::String name("FuzzChat" + std::to_string(n));
        if (Wm().isWindowPresent(name))
            Wm().destroyWindow(name);
    }
    // A destroyed window is freed at the next render, which this target never runs.
    Wm().cleanDeadPool();
    chat.ClearCachedMsg();
    // Search texts wait for a search that may never come.
    chat.ClearSearchMsg();
    Box()->setAnsiText("");
    znvfuzz::GameUi().Update(0.033f);
    znvfuzz::DropGameUiRecords();
    return 0;
}
