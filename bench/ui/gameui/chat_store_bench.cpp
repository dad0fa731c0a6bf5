// The chat store's update with five typical chat labels queued (40 characters, one name link, one
// picture each): markup read, laid out through the program's layout render over the sample UI
// font, and one ParseFinished call. Its floor is BM_AdvancePerCharacter (200 advance look-ups,
// the same number of characters). Target: under 1 ms an update.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/recording_ui_renderer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

std::string ChatMarkup(int i)
{
    // "[Hero]" (6) + 34 characters = 40, then a 24 px picture.
    return "<Layout w=300><Seg tha=left fs=14><N t=text cn=FFCC00 gt=player id0=" + std::to_string(i) +
           ">[Hero]</N><E t=text>says hello to the world channel ok</E>"
           "<P t=pic pw=24 ph=24>set:ZnvLogo image:First</P></Seg></Layout>";
}

void BM_ChatStoreFiveLabels(benchmark::State& state)
{
    znvtest::UiDataRoot root;
    znvtest::RecordingUiRenderer engine;
    SStrOutput log;
    std::unique_ptr<SUIManager> mgr(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
    const SUIStartSettings settings = znvtest::UiStartSettings(&log, &engine, root.Lua(), nullptr, 1136, 640);
    if (!root.Written() || SStartUIManager(*mgr, settings, "") != SUIStartResult::kStarted) {
        state.SkipWithError("the UI manager did not start");
        return;
    }
    mgr->ExecuteScriptString("OnChatEvent = { ParseFinished = function(k) end }");
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    std::vector<ZGUI::SLable*> labels;
    std::vector<std::string> markup;
    for (int i = 0; i < 5; ++i) {
        auto* l = static_cast<ZGUI::SLable*>(
            ZGUI::WindowManager::getSingleton().createWindow("ZGUI/Lable", "chat" + std::to_string(i)));
        l->UseLayout(true);
        sheet->addChildWindow(l);
        labels.push_back(l);
        markup.push_back(ChatMarkup(i));
    }
    SUIChatMsgCenter& store = SUIChatMsgCenter::Instance();
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            store.AddChatMsg(labels[i], markup[i].c_str(), "world");
        store.Update(0.033f);
        benchmark::ClobberMemory();
    }
    if (labels[4]->GetLayout()->GetLength() != 41)
        state.SkipWithError("the labels were not laid out");
    mgr.reset();
}
BENCHMARK(BM_ChatStoreFiveLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
