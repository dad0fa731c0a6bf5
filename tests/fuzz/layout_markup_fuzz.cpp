// Rich-text markup: any bytes read as markup, laid out over the fixed-metric render and edited
// at the caret give a document, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/log_sink.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fixed_layout_render.h"
#include "ui/gameui/richtext/ilayout.h"

// Turns off the rich-text log echo and writes the seeds. Each run then follows one fixed script of
// calls: the input supplies the markup, the parity of its size picks the line mode and its first
// byte places one end of the selection. The render is shared by all runs, while the layout is made
// anew for each.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SSetLogEcho(kLogRichText, false);
    znvfuzz::WriteSeeds({
        "<Layout w=100><Seg tha=left></Seg></Layout>",
        "<Layout><Seg><E>hi</E></Seg></Layout>",
        "<Layout w=300><Seg tha=right fs=20><E t=text>a</E><E t=text fs=12>b</E></Seg></Layout>",
        "<Layout w=300><Seg tha=left>xx<E t=text>a</E>yy<E t=text>b</E></Seg> zz <Seg tha=left></Seg></Layout>",
        "<Layout><Seg tha=left cn=80FF0000><E t=text cn=FF0000>red</E><E t=text c=10,20>two</E>"
        "<E t=text cr=00FF00|0000FF>range</E></Seg></Layout>",
        "<Layout w=x mt=-4><Seg tha=justify f=bogus><E t=text>c</E></Seg></Layout>",
        "<Layout w=100 ml=5 mb=7><Seg tha=center f=left sw=50><P t=pic pw=150 ph=20>set:a image:b</P>"
        "<I t=text sd=true d=[Sword] gt=item id0=7 ul=true tva=center>x</I></Seg>"
        "<Seg tha=right f=wrap><E t=text le=3 fgt=bordered>abc\ndefghijklmnopq\n</E></Seg></Layout>",
        "<Layout><Seg tha=left><E t=text>a </b> c</E>< <E t=pic>x</E><E>unclosed</Seg></Layout>",
        "<Layout><Seg tha=left><E t=text>ab\xFF\xC4</E></Seg></Layout>",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFixedLayoutRender render;
    std::string markup(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ILayout> layout(SCreateLayout(&render));
    // An odd size turns multi-line on, so one byte more lays nearly the same markup out the other
    // way.
    layout->SetMultiLine(size & 1);
    layout->SetLayoutText(markup.c_str());
    layout->Update();
    uint32_t length = layout->GetLength();
    // The remainder lies between 0 and length + 1, so a position past the end is tried too: with
    // length 10, byte 23 gives 11.
    uint32_t a = size > 0 ? data[0] % (length + 2) : 0;
    layout->SetSelection(a, length / 2);
    layout->HitTest(15, 15);
    layout->MoveCaratTo(55, 13, true);
    layout->MoveCaratToPrevElem(false);
    layout->MoveCaratToNextElem(true);
    layout->MoveCaratToElemEnd(false);
    layout->SetSelection(length / 3, a);
    SLOElemInfo elem;
    elem.m_Content.AssignCodePage("xy");
    layout->InsertElem(elem);
    layout->Update();
    layout->DeleteSelection();
    // The one inserted element holds two characters, so the edits may add no more than 2 to the
    // length measured before them.
    if (layout->GetLength() > length + 2)
        abort();
    return 0;
}
