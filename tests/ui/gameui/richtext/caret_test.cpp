// Tests of the rich-text caret, selection and editing, over the fixed-metric render.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/gameui/richtext/richtext_test_util.h"

namespace richtext_test {
namespace {

// Checks where the rich-text caret lands after selections, edits, touches and jumps between
// elements. A test loads markup through LoadText, drives m_Layout, and compares the anchor and
// caret from Selection, the caret's point, or the element texts put together by Joined. Positions
// count characters through the whole document, with a picture counting as one. Expected points
// rest on 10-pixel advances and, at the default size, 12-pixel lines. After InsertElem, Update has
// to run before the elements are read, since the pass merges and splits runs.
class CaretTest : public LayoutFixture {
protected:
    void LoadText(const std::string& elems, int width = 100)
    {
        Load("<Layout w=" + std::to_string(width) + "><Seg tha=left>" + elems + "</Seg></Layout>");
    }
    // The bar marks element borders, so a merge and a split read differently: "abXYcd" is one
    // element, "ab|XY|cd" is three.
    std::u16string Joined() const
    {
        std::u16string s;
        size_t i = 0;
        for (const SLOElemInfo& e : Elems())
            s += (i++ ? u"|" : u"") + U16(e.m_Content);
        return s;
    }
};

TEST_F(CaretTest, SelectionIsClampedAndPlacesTheCaret)
{
    LoadText("<E t=text fs=20 ff=Hei fgt=bordered>abcdefghij</E>");
    m_Layout->SetSelection(5, 100);
    EXPECT_EQ(Selection(), std::make_pair(5u, 10u));
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{100, 0}));
    EXPECT_EQ(m_Layout->GetCaratFontSize(), 20);
    EXPECT_STREQ(m_Layout->GetCaratFont(), "Hei");
    EXPECT_EQ(m_Layout->GetCaratGlyphType(), 2);
    EXPECT_EQ(m_Layout->GetCaratPosAt(3), (SLOPoint{30, 0}));
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{100, 0})) << "asking moved nothing";
    m_Layout->SetCaratFontSize(9);
    EXPECT_EQ(m_Layout->GetCaratFontSize(), 9);

    m_Layout->SetCaratAlpha(2.5f);
    EXPECT_FLOAT_EQ(m_Layout->GetCaratAlpha(), 1.0f);
    m_Layout->SetCaratAlpha(-1.0f);
    EXPECT_FLOAT_EQ(m_Layout->GetCaratAlpha(), 0.0f);

    // Shown first, so that the hidden caret below can only come from Clear.
    m_Layout->ShowCarat(true);
    m_Layout->Clear();
    EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
    EXPECT_FALSE(m_Layout->IsCaratVisible());
    EXPECT_EQ(m_Layout->GetLength(), 0u);
}

TEST_F(CaretTest, DeleteAcrossAPicture)
{
    LoadText("<E t=text>ab</E><P t=pic pw=10 ph=10>x</P><E t=text>cd</E>");
    // Positions 1 to 4 cover "b", the picture and "c", which leaves "a" and "d".
    m_Layout->SetSelection(1, 4);
    m_Layout->DeleteSelection();
    EXPECT_EQ(Joined(), u"ad") << "the two ends, merged again by the pass";
    EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{10, 0}));

    LoadText("<E t=text>abc</E>");
    // The anchor may lie after the caret; the range is still 0 to 3.
    m_Layout->SetSelection(3, 0);
    m_Layout->DeleteSelection();
    EXPECT_EQ(m_Layout->GetLength(), 0u);
    EXPECT_FALSE(m_Layout->HasContent());
}

TEST_F(CaretTest, InsertMergesOrCuts)
{
    LoadText("<E t=text>abcd</E>");
    m_Layout->SetSelection(2, 2);
    m_Layout->InsertElem(Text(u"XY"));
    m_Layout->Update();
    EXPECT_EQ(Joined(), u"abXYcd");
    EXPECT_EQ(Selection(), std::make_pair(4u, 4u));

    LoadText("<E t=text>abcd</E>");
    m_Layout->SetSelection(2, 2);
    SLOElemInfo red = Text(u"XY");
    // A different colour keeps the inserted run apart, so "abcd" is cut at 2 and the caret ends
    // behind "XY", at 4 x 10 pixels.
    red.SetColorNum(0xFF0000);
    m_Layout->InsertElem(red);
    m_Layout->Update();
    EXPECT_EQ(Joined(), u"ab|XY|cd");
    EXPECT_EQ(Selection(), std::make_pair(4u, 4u));
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{40, 0}));

    // At the end of a red run, a white one joins the white run after it.
    m_Layout->SetSelection(4, 4);
    m_Layout->InsertElem(Text(u"_"));
    m_Layout->Update();
    EXPECT_EQ(Joined(), u"ab|XY|_cd");

    // A selection is replaced.
    m_Layout->SetSelection(0, 2);
    m_Layout->InsertElem(Text(u"Q"));
    m_Layout->Update();
    EXPECT_EQ(Joined(), u"Q|XY|_cd");
    EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
}

TEST_F(CaretTest, InsertIntoEmptyDocuments)
{
    LoadText("");
    m_Layout->InsertElem(Text(u"hi"));
    m_Layout->Update();
    EXPECT_EQ(Joined(), u"hi");
    EXPECT_EQ(Selection(), std::make_pair(2u, 2u));

    m_Layout->Clear();
    m_Layout->InsertElem(Text(u"hi"));
    EXPECT_EQ(m_Layout->GetLength(), 0u) << "no Seg to insert into";
}

TEST_F(CaretTest, HitTestAndTouches)
{
    LoadText("<E t=text>abcdefghijklmno</E>");
    EXPECT_EQ(m_Layout->HitTest(25, 5), 2u);
    EXPECT_EQ(m_Layout->HitTest(99, 11), 9u);
    EXPECT_EQ(m_Layout->HitTest(5, 12), 10u);
    EXPECT_EQ(m_Layout->HitTest(90, 20), 15u) << "nothing under the point";

    // A touch goes to the nearer edge of a character, so x 14 gives 1 and 16 gives 2. Points below
    // the text use the last line and points above it the first: (-50, 100) gives 10, the start of
    // line two, and (500, -5) also gives 10, the end of line one.
    const struct {
        int x, y;
        uint32_t caret;
    } touches[] = {{14, 5, 1}, {16, 5, 2}, {95, 15, 15}, {-50, 100, 10}, {500, -5, 10}};
    for (const auto& t : touches) {
        m_Layout->MoveCaratTo(t.x, t.y, false);
        EXPECT_EQ(Selection(), std::make_pair(t.caret, t.caret)) << t.x << "," << t.y;
    }
    m_Layout->SetSelection(3, 3);
    m_Layout->MoveCaratTo(54, 5, true);
    EXPECT_EQ(Selection(), std::make_pair(3u, 5u));

    // The run is held as pieces of ten and five characters. Position 12 is two into the second
    // piece, and the move lands two into the first.
    m_Layout->SetSelection(12, 12);
    m_Layout->MoveCaratToPrevElem(false);
    EXPECT_EQ(Selection(), std::make_pair(2u, 2u));
    m_Layout->MoveCaratToNextElem(true);
    EXPECT_EQ(Selection(), std::make_pair(2u, 12u));

    LoadText("<E t=text>ab</E><P t=pic pw=20 ph=12>x</P>");
    // The picture spans x 20 to 40 and answers by halves: 29 gives the position before it, 30 the
    // one after.
    EXPECT_EQ(m_Layout->HitTest(29, 5), 2u);
    EXPECT_EQ(m_Layout->HitTest(30, 5), 3u);
}

TEST_F(CaretTest, ElementEndAndNewlines)
{
    LoadText("<E t=text>abc\n</E><E t=text gt=item>de</E>");
    m_Layout->SetSelection(0, 0);
    m_Layout->MoveCaratToElemEnd(false);
    EXPECT_EQ(Selection(), std::make_pair(3u, 3u)) << "before the newline";
    m_Layout->SetSelection(4, 4);
    m_Layout->MoveCaratToElemEnd(false);
    EXPECT_EQ(Selection(), std::make_pair(6u, 6u));
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{20, 12}));

    m_Layout->SetMultiLine(1);
    LoadText("<E t=text>ab\n</E>");
    EXPECT_EQ(m_Layout->GetCaratPosAt(3), (SLOPoint{0, 12})) << "start of the marker's line";
}

TEST_F(CaretTest, MaskedCaret)
{
    // The mask's advance differs from the text's 10, so a result tells which was measured:
    // position 3 is at 21, not 30.
    m_Render.SetAdvance('*', 7);
    LoadText("<E t=text>abcdef</E>");
    m_Layout->SetMaskChar('*');
    m_Layout->SetMasked(1);
    m_Layout->SetSelection(3, 3);
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{21, 0}));
    m_Layout->SetSelection(6, 6);
    EXPECT_EQ(m_Layout->GetCaratPos(), (SLOPoint{42, 0}));
    m_Layout->MoveCaratTo(22, 5, false);
    EXPECT_EQ(Selection(), std::make_pair(3u, 3u)) << "touches measure the mask";
    EXPECT_EQ(m_Layout->HitTest(22, 5), 2u) << "hit tests measure the text";
}

}  // namespace
}  // namespace richtext_test
