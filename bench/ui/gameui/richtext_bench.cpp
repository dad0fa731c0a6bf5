// Rich-text layout and markup against their floors: a 200-character line with 3 pictures against
// one advance look-up per character; documents of 100 and 200 lines (time per line); reading a
// chat page of markup against a byte scan plus the code-page conversion of the element texts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "system/codepage.h"
#include "tests/support/fixed_layout_render.h"
#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/richtext/layout_doc.h"

namespace {

// 200 characters in four coloured runs with three 24 px pictures between them.
std::string LineMarkup()
{
    std::string run(50, 'a');
    std::string m = "<Layout w=300><Seg tha=left fs=14>";
    const char* colours[] = {"FF0000", "00FF00", "0000FF", "FFFFFF"};
    for (int i = 0; i < 4; ++i) {
        m += std::string("<E t=text cn=") + colours[i] + ">" + run + "</E>";
        if (i < 3)
            m += "<P t=pic pw=24 ph=24>set:icons image:sword</P>";
    }
    return m + "</Seg></Layout>";
}

// A chat page: one Seg per line, each a name link and a short message.
std::string PageMarkup(int lines)
{
    std::string m = "<Layout w=300>";
    for (int i = 0; i < lines; ++i)
        m += "<Seg tha=left fs=14><N t=text cn=FFCC00 gt=player id0=" + std::to_string(i) +
             ">[Hero]</N><E t=text>says hello to everyone in the world channel</E></Seg>";
    return m + "</Layout>";
}

void BM_LayoutLine(benchmark::State& state)
{
    SSetLogEcho(kLogRichText, false);
    SFixedLayoutRender render;
    std::unique_ptr<ILayout> layout(SCreateLayout(&render));
    layout->SetLayoutText(LineMarkup().c_str());
    for (auto _ : state) {
        layout->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayoutLine);

void BM_AdvancePerCharacter(benchmark::State& state)
{
    SFixedLayoutRender render;
    ILayoutRender* r = &render;
    std::u16string text(200, u'a');
    for (auto _ : state) {
        int width = 0;
        for (char16_t c : text)
            width += r->GetCharRect(c, "", 14, 0).w;
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_AdvancePerCharacter);

// Time per line: compare the per-line counters of the two sizes.
void BM_LayoutPage(benchmark::State& state)
{
    SSetLogEcho(kLogRichText, false);
    SFixedLayoutRender render;
    std::unique_ptr<ILayout> layout(SCreateLayout(&render));
    layout->SetLayoutText(PageMarkup(static_cast<int>(state.range(0))).c_str());
    for (auto _ : state) {
        layout->Update();
        benchmark::ClobberMemory();
    }
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutPage)->Arg(100)->Arg(200);

void BM_ReadMarkup(benchmark::State& state)
{
    SSetLogEcho(kLogRichText, false);
    std::string markup = PageMarkup(50);
    for (auto _ : state) {
        SLayoutRoot root;
        SReadLayoutMarkup(markup.c_str(), root);
        benchmark::DoNotOptimize(root.m_Segs.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ReadMarkup);

// The floor: find every ">" and "<" once and convert each element's text.
void BM_ScanAndConvert(benchmark::State& state)
{
    std::string markup = PageMarkup(50);
    std::vector<uint16_t> out(256);
    for (auto _ : state) {
        size_t count = 0;
        const char* p = markup.data();
        const char* end = p + markup.size();
        while (p < end) {
            const char* gt = static_cast<const char*>(memchr(p, '>', static_cast<size_t>(end - p)));
            if (!gt)
                break;
            const char* lt = static_cast<const char*>(memchr(gt, '<', static_cast<size_t>(end - gt)));
            if (!lt)
                break;
            if (lt > gt + 1) {
                std::string text(gt + 1, lt);
                count += static_cast<size_t>(SConvertToUTF16LE(text.c_str(), static_cast<int>(text.size()), out.data(),
                                                               static_cast<int>(out.size() * 2), "UTF-8"));
            }
            p = lt + 1;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ScanAndConvert);

}  // namespace
