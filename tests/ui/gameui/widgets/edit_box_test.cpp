// The game's rich-text edit box, its input and the multi-line editor over a rendering System whose
// default font is DejaVu Sans; input goes through the System's injection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/input_event.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"

namespace {

ZGUI::SEditBoxFactory g_TestEditBoxFactory;
ZGUI::SMultiLineEditorFactory g_TestMultiLineFactory;
const ZGUI::SWindowFactoryRow kEditRows[] = {{"ZGUI/LayoutEditBox", &g_TestEditBoxFactory},
                                             {"ZGUI/SMultiLineEditor", &g_TestMultiLineFactory},
                                             {nullptr, nullptr}};

SLOElemInfo TextElem(std::vector<uint16_t> units)
{
    SLOElemInfo e;
    e.Reset();
    e.m_Content.Assign(units.data(), static_cast<uint32_t>(units.size()));
    return e;
}

class EditBoxTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        d_rendererModule = &ZGUI::SFalModule::Instance();
        WidgetFixture::SetUp();
        SLOSetCodePage("UTF-8");
        zgui_test::useDejaVuDefaultFont(*d_system);
        ZGUI::SRegisterWindowFactoryRows(kEditRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        d_system->setGUISheet(d_sheet);
    }

    // A fresh box; with a layout its text area is the window inset by 4 pixels.
    ZGUI::SEditBox* NewBox(bool layout, const char* type = "ZGUI/LayoutEditBox")
    {
        const ZGUI::String name = ZGUI::String("Edit") + ZGUI::String(std::to_string(++d_boxes).c_str());
        ZGUI::Window* w = place(type, name, d_sheet, 100, 50, 300, 40);
        w->setWindowRenderer("Theme/LayoutEditBox");
        auto* box = static_cast<ZGUI::SEditBox*>(w);
        if (layout) {
            box->setProperty("EditUseLayout", "True");
            box->setProperty("LayoutWidth", ZGUI::String(type == std::string("ZGUI/LayoutEditBox") ? "{0,1000}" : "{1,-8}"));
            box->setProperty("EditTextArea", "{{0,4},{0,4},{1,-4},{1,-4}}");
        }
        d_ids.clear();
        return box;
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            d_system->injectChar(static_cast<unsigned char>(*p));
    }
    void Key(unsigned key, bool shift = false)
    {
        if (shift)
            d_system->injectKeyDown(ZGUI::Key::LeftShift);
        d_system->injectKeyDown(key);
        d_system->injectKeyUp(key);
        if (shift)
            d_system->injectKeyUp(ZGUI::Key::LeftShift);
    }
    static std::pair<uint32_t, uint32_t> Selection(ZGUI::SEditBox* box)
    {
        uint32_t a = 0, b = 0;
        box->GetLayout()->GetSelection(a, b);
        return {a, b};
    }

    ZGUI::Window* d_sheet = nullptr;
    int d_boxes = 0;
};

TEST_F(EditBoxTest, ContentWritingAndProperties)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"a new box has no layout",
         [this] {
             ZGUI::SEditBox* box = NewBox(false);
             box->setText("abc");
             EXPECT_EQ(box->getProperty("EditUseLayout"), "False");
             EXPECT_EQ(box->GetTextLength(), 3u);
             EXPECT_EQ(box->GetElemInfosCount(), 0u);
             EXPECT_EQ(box->getProperty("TextHorzAlignment"), "left");
         }},
        {"writing stops at the maximum length, silently once full",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->setMaxTextLength(5);
             box->Write("abc");
             count(box, {ZGUI::EventTextChanged});
             box->Write("defgh");
             EXPECT_EQ(box->GetUtf8Text(), "abcde");
             EXPECT_EQ(fired(ZGUI::EventTextChanged), 1);
             box->Write("x");
             EXPECT_EQ(box->GetUtf8Text(), "abcde");
             EXPECT_EQ(fired(ZGUI::EventTextChanged), 1);
         }},
        {"a selection makes room",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->Write("abcdef");
             box->SetSelection(0, 6);
             box->setMaxTextLength(3);
             box->Write("wxyz");
             EXPECT_EQ(box->GetUtf8Text(), "wxy");
         }},
        {"an image is one unit",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->setMaxTextLength(1);
             SLOElemInfo pic = ZGUI::SEditBox::GetNewElemInfo();
             pic.SetElemType(SLOET_IMAGE);
             pic.SetContent("set:ZnvLogo image:First");
             box->Write(pic);
             EXPECT_EQ(box->GetTextLength(), 1u);
             EXPECT_EQ(box->GetUtf8Text(), "");
         }},
        {"alignment and layout width empty the box",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->Write("abc");
             box->setProperty("TextHorzAlignment", "right");
             EXPECT_EQ(box->GetTextLength(), 0u);
             box->setProperty("TextHorzAlignment", "middle");
             EXPECT_EQ(box->getProperty("TextHorzAlignment"), "center");
             box->Write("abc");
             box->setProperty("LayoutWidth", "{0,200}");
             EXPECT_EQ(box->GetTextLength(), 0u);
             EXPECT_EQ(box->GetLayoutPixelWidth(), 200);
         }},
        {"text colours need a layout",
         [this] {
             ZGUI::SEditBox* box = NewBox(false);
             box->setProperty("TextColors", "FF102030");
             EXPECT_EQ(box->getProperty("TextColors"), "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
             box->setProperty("EditUseLayout", "True");
             box->setProperty("TextColors", "FF102030");
             EXPECT_EQ(box->getProperty("TextColors"), "tl:FF102030 tr:FF102030 bl:FF102030 br:FF102030");
         }},
        {"moving the window reports the caret",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             count(box, {ZGUI::SEditBox::EventCaratMovedX, ZGUI::SEditBox::EventCaratMovedY});
             box->setPosition(ZGUI::UVector2(ZGUI::UDim(0, 120), ZGUI::UDim(0, 60)));
             EXPECT_EQ(d_ids, (std::vector<int>{183, 184}));
         }},
        {"an index at the count is nil",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->Write("ab");
             const uint32_t n = box->GetElemInfosCount();
             ASSERT_GT(n, 0u);
             EXPECT_NE(box->GetElemInfoByIdx(0), nullptr);
             EXPECT_EQ(box->GetElemInfoByIdx(n), nullptr);
         }},
        {"UTF-8 of surrogates",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->Write(TextElem({'a', 0xD83D, 0xDE00}));
             EXPECT_EQ(box->GetUtf8Text(), "a\xF0\x9F\x98\x80");
             box->ClearText();
             box->Write(TextElem({0xDC00, 'b', 0xD800}));
             EXPECT_EQ(box->GetUtf8Text(), "\xEF\xBF\xBD" "b\xEF\xBF\xBD");
         }},
        {"game text keeps links",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->Write("go ");
             SLOElemInfo link = ZGUI::SEditBox::GetNewElemInfo();
             link.SetElemType(SLOET_IMAGE);
             link.SetGameObjType(SLOGOT_MAP);
             link.SetGameObjIdByIdx(0, 0x2A);
             link.SetContent("map");
             link.SetShowDes(true);
             box->Write(link);
             const std::string game = box->GetGameText();
             EXPECT_EQ(game.substr(0, 3), "go ");
             EXPECT_NE(game.find("\xFFM="), std::string::npos) << game;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST_F(EditBoxTest, KeysCharactersStringsAndKeyboardRequests)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"without a layout keys do not edit",
         [this] {
             ZGUI::SEditBox* box = NewBox(false);
             box->setText("abc");
             box->activate();
             box->setCaratIndex(3);
             Key(ZGUI::Key::Backspace);
             Key(ZGUI::Key::ArrowLeft);
             Key(ZGUI::Key::Delete);
             EXPECT_EQ(box->getText(), "abc");
         }},
        {"number only",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->setProperty("InputNumberOnly", "True");
             box->activate();
             Type("a1 b2.");
             EXPECT_EQ(box->GetUtf8Text(), "12");
         }},
        {"character only takes 32..127, over number only",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->setProperty("InputNumberOnly", "True");
             box->setProperty("InputCharacterOnly", "True");
             box->activate();
             Type("a 1,");
             d_system->injectChar(0xE9);
             EXPECT_EQ(box->GetUtf8Text(), "a 1,");
         }},
        {"shift home selects to the start, end collapses",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("abcd");
             Key(ZGUI::Key::Home, true);
             EXPECT_EQ(Selection(box), std::make_pair(4u, 0u));
             Key(ZGUI::Key::End);
             EXPECT_EQ(Selection(box), std::make_pair(4u, 4u));
         }},
        {"backspace at 0 deletes nothing but reports",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("ab");
             Key(ZGUI::Key::Home);
             count(box, {ZGUI::EventTextChanged});
             Key(ZGUI::Key::Backspace);
             EXPECT_EQ(box->GetUtf8Text(), "ab");
             EXPECT_EQ(fired(ZGUI::EventTextChanged), 1);
             Key(ZGUI::Key::Delete);
             EXPECT_EQ(box->GetUtf8Text(), "b");
         }},
        {"backspace and delete take a character beyond the BMP whole",
         [this] {
             // The keyboard hands such a character over as its two UTF-16 units, one at a time;
             // half of it left behind would be sent as U+FFFD.
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             const auto smile = [this] {
                 d_system->injectChar(0xD83D);
                 d_system->injectChar(0xDE42);
             };
             Type("a");
             smile();
             Key(ZGUI::Key::Backspace);
             EXPECT_EQ(box->GetUtf8Text(), "a");
             smile();
             Type("b");
             Key(ZGUI::Key::Home);
             Key(ZGUI::Key::ArrowRight);
             Key(ZGUI::Key::Delete);
             EXPECT_EQ(box->GetUtf8Text(), "ab");
         }},
        {"the caret and a selection step over a character beyond the BMP whole",
         [this] {
             // Left, Right and Shift with them never stop between its two units: a letter typed
             // there split it, and the chat line went out with two U+FFFD.
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("a");
             d_system->injectChar(0xD83D);
             d_system->injectChar(0xDE42);
             Type("b");
             Key(ZGUI::Key::ArrowLeft);
             Key(ZGUI::Key::ArrowLeft);
             EXPECT_EQ(Selection(box), std::make_pair(1u, 1u));
             Type("c");
             EXPECT_EQ(box->GetUtf8Text(), "ac\xF0\x9F\x99\x82" "b");
             Key(ZGUI::Key::ArrowRight);
             EXPECT_EQ(Selection(box), std::make_pair(4u, 4u));
             Key(ZGUI::Key::ArrowLeft, true);
             EXPECT_EQ(Selection(box), std::make_pair(4u, 2u));
             Type("d");
             EXPECT_EQ(box->GetUtf8Text(), "acdb");
             // Selected from its other side, and a caret a script puts on its middle.
             d_system->injectChar(0xD83D);
             d_system->injectChar(0xDE42);
             Key(ZGUI::Key::ArrowLeft);
             Key(ZGUI::Key::ArrowLeft);
             Key(ZGUI::Key::ArrowRight, true);
             EXPECT_EQ(Selection(box), std::make_pair(2u, 3u));
             Key(ZGUI::Key::ArrowRight, true);
             EXPECT_EQ(Selection(box), std::make_pair(2u, 5u));
             Key(ZGUI::Key::Delete);
             EXPECT_EQ(box->GetUtf8Text(), "acb");
             d_system->injectChar(0xD83D);
             d_system->injectChar(0xDE42);
             box->SetSelection(3, 3);
             EXPECT_EQ(Selection(box), std::make_pair(2u, 2u));
             Type("e");
             EXPECT_EQ(box->GetUtf8Text(), "ace\xF0\x9F\x99\x82" "b");
         }},
        {"a box filled to its length keeps no half of a character beyond the BMP",
         [this] {
             // Typed as the keyboard hands it over, a half at a time, and written as text: with room
             // for one unit only, neither half stays; with room for both, the character does.
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             box->setMaxTextLength(3);
             Type("ab");
             d_system->injectChar(0xD83D);
             d_system->injectChar(0xDE42);
             EXPECT_EQ(box->GetUtf8Text(), "ab");
             EXPECT_EQ(box->GetTextLength(), 2u);
             Key(ZGUI::Key::Backspace);
             d_system->injectChar(0xD83D);
             d_system->injectChar(0xDE42);
             EXPECT_EQ(box->GetUtf8Text(), "a\xF0\x9F\x99\x82");
             ZGUI::SEditBox* cut = NewBox(true);
             cut->setMaxTextLength(4);
             cut->Write("ab\xF0\x9F\x99\x82\xF0\x9F\x99\x82");
             EXPECT_EQ(cut->GetUtf8Text(), "ab\xF0\x9F\x99\x82");
             cut->ClearText();
             cut->Write("abc\xF0\x9F\x99\x82");
             EXPECT_EQ(cut->GetUtf8Text(), "abc");
             EXPECT_EQ(cut->GetTextLength(), 3u);
         }},
        {"read-only takes no key",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("ab");
             box->setReadOnly(true);
             Key(ZGUI::Key::Backspace);
             Type("c");
             EXPECT_EQ(box->GetUtf8Text(), "ab");
         }},
        {"a double press selects from the start to the caret",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("abcd");
             d_system->injectMousePosition(104.0f, 60.0f);
             for (int i = 0; i < 2; ++i) {
                 d_system->injectMouseButtonDown(ZGUI::LeftButton);
                 d_system->injectMouseButtonUp(ZGUI::LeftButton);
             }
             const auto sel = Selection(box);
             EXPECT_EQ(sel.first, 0u);
             EXPECT_EQ(sel.second, 0u);
             box->SetSelection(3, 3);
             ZGUI::MouseEventArgs args(box);
             args.button = ZGUI::LeftButton;
             box->onMouseDoubleClicked(args);
             EXPECT_EQ(Selection(box), std::make_pair(0u, 3u));
         }},
        {"a system string replaces the whole content",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("abc");
             SLOElemInfo pic = ZGUI::SEditBox::GetNewElemInfo();
             pic.SetElemType(SLOET_IMAGE);
             box->Write(pic);
             d_system->injectString("xy");
             EXPECT_EQ(box->GetUtf8Text(), "xy");
             EXPECT_EQ(box->GetTextLength(), 2u);
         }},
        {"keyboard requests follow focus and the input restriction",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->setProperty("InputNumberOnly", "True");
             count(box, {170, 171, 175, 176});
             box->activate();
             EXPECT_EQ(d_ids, (std::vector<int>{170, 176}));
             d_ids.clear();
             box->deactivate();
             EXPECT_EQ(d_ids, (std::vector<int>{171}));
             ZGUI::SEditBox* ro = NewBox(true);
             ro->setReadOnly(true);
             count(ro, {170, 171, 175, 176});
             ro->activate();
             ro->deactivate();
             EXPECT_TRUE(d_ids.empty());
         }},
        {"the caret blinks while focused",
         [this] {
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             const bool before = box->IsCaratShown();
             for (int i = 0; i < 8; ++i)
                 d_system->injectTimePulse(0.066f);
             EXPECT_NE(box->IsCaratShown(), before);
         }},
        {"pulses far apart flip the caret at its interval and tell when the next flip is due",
         [this] {
             // A resting frame loop pulses at its beat, beyond the windows' cap on a pulse.
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             ZGUI::SEditBox::SCaretBlinks& blinks = ZGUI::SEditBox::CaretBlinks();
             const uint64_t flips = blinks.nFlips;
             const bool before = box->IsCaratShown();
             const auto pulse = [&] {
                 blinks.fNextIn = -1.0f;
                 d_system->injectTimePulse(0.125f);
             };
             for (int i = 0; i < 4; ++i)
                 pulse();
             EXPECT_EQ(box->IsCaratShown(), before) << "flips only once past the interval";
             EXPECT_EQ(blinks.nFlips, flips);
             EXPECT_FLOAT_EQ(blinks.fNextIn, 0.0f);
             pulse();
             EXPECT_NE(box->IsCaratShown(), before);
             EXPECT_EQ(blinks.nFlips, flips + 1);
             EXPECT_FLOAT_EQ(blinks.fNextIn, 0.5f);
             pulse();
             EXPECT_FLOAT_EQ(blinks.fNextIn, 0.375f);
             // Without focus, or read-only, no caret blinks: nothing is due and nothing redraws.
             box->deactivate();
             for (int i = 0; i < 8; ++i)
                 pulse();
             EXPECT_LT(blinks.fNextIn, 0.0f);
             EXPECT_EQ(blinks.nFlips, flips + 1);
             box->activate();
             box->setReadOnly(true);
             for (int i = 0; i < 8; ++i)
                 pulse();
             EXPECT_LT(blinks.fNextIn, 0.0f);
             EXPECT_EQ(blinks.nFlips, flips + 1);
         }},
        {"text deleted from a scrolled box brings its hidden start back",
         [this] {
             // The text area runs from x 4 to 296.
             ZGUI::SEditBox* box = NewBox(true);
             box->activate();
             Type("the quick brown fox jumps over the lazy dog again and again");
             ASSERT_LT(box->GetScrollX(), 4) << "typed past the right edge";
             const auto end = [box] {
                 return box->GetScrollX() + box->GetLayout()->GetCaratPosAt(box->GetLayout()->GetLength()).x;
             };
             EXPECT_EQ(end(), 296);
             // Still too long for the box: its end stays at the right edge, not left of it.
             for (int i = 0; i < 6; ++i)
                 Key(ZGUI::Key::Backspace);
             EXPECT_LT(box->GetScrollX(), 4);
             EXPECT_EQ(end(), 296);
             // Short enough to fit: the whole text shows from the left edge.
             for (int i = 0; i < 43; ++i)
                 Key(ZGUI::Key::Backspace);
             EXPECT_EQ(box->GetUtf8Text(), "the quick ");
             EXPECT_EQ(box->GetScrollX(), 4);
             // Deleting in the middle of a long text keeps the caret in view and the right side full.
             Type("brown fox jumps over the lazy dog again and again");
             for (int i = 0; i < 30; ++i)
                 Key(ZGUI::Key::ArrowLeft);
             for (int i = 0; i < 10; ++i)
                 Key(ZGUI::Key::Delete);
             const int caret = box->GetScrollX() + box->GetLayout()->GetCaratPos().x;
             EXPECT_GE(caret, 4);
             EXPECT_LE(caret, 296);
             EXPECT_TRUE(box->GetScrollX() == 4 || end() == 296) << box->GetScrollX() << " " << end();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST_F(EditBoxTest, BadInputIsRefusedAndTheContentKept)
{
    ZGUI::SEditBox* box = NewBox(true);
    box->activate();
    Type("keep");
    box->setProperty("LayoutWidth", "x");
    EXPECT_EQ(box->GetUtf8Text(), "keep");
    EXPECT_TRUE(d_log->contains("LayoutWidth"));
    box->setProperty("LayoutWidth", "{nan,5}");
    EXPECT_EQ(box->GetUtf8Text(), "keep");
    box->setMaxTextLength(0);
    ZGUI::String huge;
    huge.append(100000, 'z');
    d_system->injectString(huge);
    box->Write(std::string(100000, 'z').c_str());
    EXPECT_EQ(box->GetUtf8Text(), "keep");
    EXPECT_TRUE(d_log->contains("the string is refused"));
    box->setProperty("LayoutWidth", "{0,1e30}");
    EXPECT_EQ(box->GetLayoutPixelWidth(), 2147483647);
}

TEST_F(EditBoxTest, MultiLineKeysScrollbarsAndCharacters)
{
    ZGUI::Window* w = NewBox(false, "ZGUI/SMultiLineEditor");
    auto* ml = static_cast<ZGUI::SMultiLineEditor*>(w);
    ZGUI::Window* h = wm().createWindow("ZGUI/Scrollbar", w->getName() + "__auto_hscrollbar__");
    ZGUI::Window* v = wm().createWindow("ZGUI/Scrollbar", w->getName() + "__auto_vscrollbar__");
    w->addChildWindow(h);
    w->addChildWindow(v);
    ml->initialiseComponents();
    ASSERT_EQ(ml->GetHorzScrollbar(), h);
    ml->setProperty("EditUseLayout", "True");
    ml->setProperty("LayoutWidth", "{1,-8}");
    ml->setProperty("EditTextArea", "{{0,4},{0,4},{1,-4},{1,-4}}");
    ml->activate();

    count(ml, {ZGUI::EventTextAccepted});
    Type("ab");
    Key(ZGUI::Key::Return);
    EXPECT_EQ(ml->GetUtf8Text(), "ab\n");
    EXPECT_EQ(fired(ZGUI::EventTextAccepted), 0);
    EXPECT_FALSE(h->isVisible());
    EXPECT_EQ(ml->GetScrollX(), 4);

    ml->SetKeyFuncEnable(ZGUI::Key::Return, 0);
    Key(ZGUI::Key::Return);
    EXPECT_EQ(ml->GetUtf8Text(), "ab\n");
    EXPECT_EQ(fired(ZGUI::EventTextAccepted), 1);

    Type("cd");
    const uint32_t end = ml->GetTextLength();
    ml->SetKeyFuncEnable(ZGUI::Key::Home, 2);
    Key(ZGUI::Key::Home);
    EXPECT_EQ(Selection(ml).second, end);
    ml->SetKeyFuncEnable(ZGUI::Key::Home, 1);
    Key(ZGUI::Key::Home);
    EXPECT_EQ(Selection(ml).second, 3u);  // the start of the line "cd"
    Key(ZGUI::Key::ArrowUp);
    EXPECT_EQ(Selection(ml).second, 0u);

    ZGUI::SEditBox* chars = NewBox(true, "ZGUI/SMultiLineEditor");
    chars->setProperty("InputCharacterOnly", "True");
    chars->activate();
    Type("a b,\n1");
    EXPECT_EQ(chars->GetUtf8Text(), "ab1");
}

}  // namespace

namespace {

TEST_F(EditBoxTest, TheRendererDrawsTheDocumentAndTheCaret)
{
    ZGUI::SEditBox* box = NewBox(true);
    auto quads = [&] {
        auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(box->getGeometryBuffer());
        box->invalidate();
        d_system->renderGUI();
        size_t vertices = 0;
        for (const auto& b : buffer->d_batches)
            vertices += b.vertices.size();
        return vertices / 6;
    };
    EXPECT_EQ(quads(), 0u);
    box->Write("hi");
    EXPECT_EQ(quads(), 2u);
}

}  // namespace
