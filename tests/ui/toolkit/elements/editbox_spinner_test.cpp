// Tests of the single-line edit box and the spinner.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Checks the editing rules of a single-line edit box and the conversion between a spinner's number
// and its text. The edit box helpers call the handlers directly and return args.handled, so a test
// sees both what changed and whether the box claimed the input. These boxes have no window
// renderer, so a pointer position cannot be mapped to a text index. The spinner is assembled from
// named parts and initialised, after which a change of the value rewrites the text and a change of
// the text sets the value. Both fixtures record event ids in firing order.
class EditboxTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        // Typed characters are accepted only if the font has a glyph for them, so the box needs
        // one.
        d_system->setDefaultFont(d_font);
        d_sheet = WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_box = static_cast<Editbox*>(WindowManager::getSingleton().createWindow("ZGUI/Editbox", "Box"));
        d_box->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 20));
        d_sheet->addChildWindow(d_box);
        // Injected characters and keys go to the active window. Subscribing comes after this, so
        // activation leaves no ids behind.
        d_box->activate();
        for (int id : {EventTextChanged, EventMaximumTextLengthChanged, EventCaratMoved, EventTextSelectionChanged,
                       EventEditboxFull, EventTextAccepted, EventKeyDown, EventCharacterKey}) {
            d_box->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                      d_ids.push_back(id);
                                      return false;
                                  }));
        }
    }
    size_t count(int id) const { return size_t(std::count(d_ids.begin(), d_ids.end(), id)); }
    // Bypasses the system's injection, so the result is the box's own verdict; 0 means it left the
    // character to others.
    uint typeChar(utf32 cp) {
        KeyEventArgs args(d_box);
        args.codepoint = cp;
        d_box->onCharacter(args);
        return args.handled;
    }
    // Modifiers count only if passed in sysKeys; a Shift key pressed by an earlier call is not
    // added here.
    uint key(uint scancode, uint sysKeys = 0) {
        KeyEventArgs args(d_box);
        args.scancode = scancode;
        args.sysKeys = sysKeys;
        d_box->onKeyDown(args);
        return args.handled;
    }
    // Two means a double click; any other count is sent as a triple click.
    void clickCount(int clicks) {
        MouseEventArgs args(d_box);
        args.button = LeftButton;
        if (clicks == 2) {
            d_box->onMouseDoubleClicked(args);
        } else {
            d_box->onMouseTripleClicked(args);
        }
    }
    std::string text() const { return d_box->getText().c_str(); }

    Window* d_sheet = nullptr;
    Editbox* d_box = nullptr;
    std::vector<int> d_ids;
};

TEST_F(EditboxTest, CaretAndSelectionAreClampedToTheText) {
    d_box->setText("abc");
    d_ids.clear();
    d_box->setCaratIndex(1000);
    EXPECT_EQ(d_box->getCaratIndex(), 3u);
    EXPECT_EQ(d_ids, (std::vector<int>{EventCaratMoved}));
    // Limited to 3 again, where the caret already is, so no second event follows.
    d_box->setCaratIndex(1000);
    EXPECT_EQ(count(EventCaratMoved), 1u);

    d_box->setText("abcdef");
    // The ends may come in either order; the smaller becomes the start.
    d_box->setSelection(5, 2);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 2u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 5u);
    // A new text drops the selection and pulls the caret back inside.
    d_box->setText("ab");
    EXPECT_EQ(d_box->getSelectionLength(), 0u);
    EXPECT_EQ(d_box->getCaratIndex(), 2u);
    // Both ends are limited to the text length of 2, which leaves an empty selection at the end.
    d_box->setSelection(9, 9);
    EXPECT_EQ(d_box->getSelectionLength(), 0u);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 2u);
}

TEST_F(EditboxTest, TypedCharactersRespectSelectionAndMaximumLength) {
    d_box->setCaratIndex(0);
    EXPECT_NE(typeChar('q'), 0u);
    EXPECT_EQ(text(), "q");
    EXPECT_EQ(d_box->getCaratIndex(), 1u);
    // The caret went from 0 to 1, but typing reports only the change of text.
    EXPECT_EQ(count(EventCaratMoved), 0u);
    EXPECT_EQ(count(EventTextChanged), 1u);

    d_box->setText("abc");
    d_box->setMaxTextLength(3);
    d_ids.clear();
    // The text already has its maximum of 3, so the character is refused, left unhandled and
    // reported by the "full" event.
    EXPECT_EQ(typeChar('x'), 0u);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(count(EventEditboxFull), 1u);

    // The selection goes before the length test.
    d_box->setSelection(0, 3);
    // Removing the three selected characters first leaves 0 + 1, well within the limit.
    EXPECT_NE(typeChar('x'), 0u);
    EXPECT_EQ(text(), "x");
    EXPECT_EQ(d_box->getCaratIndex(), 1u);
}

TEST_F(EditboxTest, ShorterMaximumCutsTheTextAndReportsTheChangeTwice) {
    d_box->setText("abcd");
    d_ids.clear();
    d_box->setMaxTextLength(2);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(count(EventMaximumTextLengthChanged), 1u);
    // One cut gives two text events, so a subscriber must not take their number for the number of
    // edits.
    EXPECT_EQ(count(EventTextChanged), 2u);
    EXPECT_EQ(d_box->getPropertyDefault("MaxTextLength"), "1073741824");
    Editbox* fresh = static_cast<Editbox*>(WindowManager::getSingleton().createWindow("ZGUI/Editbox", "Fresh"));
    EXPECT_EQ(fresh->getMaxTextLength(), 1073741823u);
}

TEST_F(EditboxTest, InjectedInputEditsAndAccepts) {
    // Goes through the system this time and reaches the box because it is the active window.
    for (utf32 cp : {utf32('h'), utf32('i')}) d_system->injectChar(cp);
    d_system->injectKeyDown(Key::Return);
    d_system->injectKeyUp(Key::Return);
    EXPECT_EQ(text(), "hi");
    EXPECT_EQ(count(EventTextAccepted), 1u);
    // Code points past the glyph table have no glyph and are dropped.
    for (utf32 cp : {utf32(65535), utf32(70000)}) EXPECT_EQ(typeChar(cp), 0u) << cp;
    EXPECT_EQ(text(), "hi");
}

TEST_F(EditboxTest, ReadOnlyFiresKeyEventsButLeavesThemUnhandled) {
    d_box->setText("abc");
    d_box->setReadOnly(true);
    d_ids.clear();
    EXPECT_EQ(key(Key::Backspace), 0u);
    EXPECT_EQ(typeChar('z'), 0u);
    EXPECT_EQ(text(), "abc");
    // Subscribers still see both inputs, while the missing text and caret events show that nothing
    // was edited.
    EXPECT_EQ(d_ids, (std::vector<int>{EventKeyDown, EventCharacterKey}));
}

TEST_F(EditboxTest, EditingKeys) {
    d_box->setText("abc");
    d_box->setCaratIndex(0);
    // At the start there is nothing to remove, yet the key still counts as used by the box.
    EXPECT_NE(key(Key::Backspace), 0u);
    EXPECT_EQ(text(), "abc");
    EXPECT_NE(key(Key::Delete), 0u);
    EXPECT_EQ(text(), "bc");
    EXPECT_EQ(d_box->getCaratIndex(), 0u);
    // End puts the caret at 2 in "bc"; Backspace then removes the "c" and leaves it at 1.
    key(Key::End);
    key(Key::Backspace);
    EXPECT_EQ(text(), "b");
    EXPECT_EQ(d_box->getCaratIndex(), 1u);
    // An unknown key is not handled.
    EXPECT_EQ(key(Key::F), 0u);
}

TEST_F(EditboxTest, ShiftArrowsSelectFromTheAnchor) {
    d_box->setText("abcdef");
    d_box->setCaratIndex(4);
    // The press of the Shift key itself fixes the anchor at the caret, here 4. The two arrows then
    // move the caret to 2, which selects 2 to 4.
    key(Key::LeftShift, Shift);
    key(Key::ArrowLeft, Shift);
    key(Key::ArrowLeft, Shift);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 2u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 4u);
    // Without Shift the selection goes and the caret moves one on from 2, not to an edge of the
    // old selection.
    key(Key::ArrowLeft);
    EXPECT_EQ(d_box->getSelectionLength(), 0u);
    EXPECT_EQ(d_box->getCaratIndex(), 1u);
}

TEST_F(EditboxTest, DragAnchorStartsAtZero) {
    d_box->setText("abcdef");
    d_box->setCaratIndex(2);
    // The Shift key's own press is left out here, so the anchor is still 0: the caret goes from 2
    // to 3 and 0 to 3 is selected.
    key(Key::ArrowRight, Shift);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 0u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 3u);
}

TEST_F(EditboxTest, MultiClicksSelectWordsOrEverything) {
    d_box->setText("hello world");
    d_box->setCaratIndex(2);
    clickCount(2);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 0u);
    // The word takes the blank after it along: "hello" is 5 characters, the selection 6.
    EXPECT_EQ(d_box->getSelectionEndIndex(), 6u);

    d_box->setTextMasked(true);
    d_box->setCaratIndex(2);
    clickCount(2);
    // With masking on, word limits are ignored and all 11 characters are selected.
    EXPECT_EQ(d_box->getSelectionLength(), 11u);

    d_box->setTextMasked(false);
    d_box->setSelection(0, 0);
    clickCount(3);
    EXPECT_EQ(d_box->getSelectionLength(), 11u);
}

TEST_F(EditboxTest, PressWithoutRendererPutsTheCaretAtTheStart) {
    d_box->setText("abc");
    d_box->setCaratIndex(3);
    MouseEventArgs down(d_box);
    down.button = LeftButton;
    d_box->onMouseButtonDown(down);
    // Without a renderer the position lookup only logs a message and yields index 0, wherever the
    // press was.
    EXPECT_EQ(d_box->getCaratIndex(), 0u);
    EXPECT_TRUE(d_log->contains("Editbox::getTextIndexFromPosition: This function must be implemented"));
    MouseEventArgs up(d_box);
    up.button = LeftButton;
    d_box->onMouseButtonUp(up);
    // The press captured the input for dragging, and the release has to give it back.
    EXPECT_FALSE(d_box->isCapturedByThis());
}

TEST_F(EditboxTest, WithoutAnyFontTypedCharactersAreDropped) {
    // The default font is removed as well, because a box without a font of its own falls back to
    // it.
    d_system->setDefaultFont(static_cast<Font*>(nullptr));
    d_box->setFont(static_cast<Font*>(nullptr));
    // An assertion, since the rest proves nothing if some font is still found.
    ASSERT_EQ(d_box->getFont(true), nullptr);
    EXPECT_EQ(typeChar('a'), 0u);
    EXPECT_EQ(text(), "");
}

TEST_F(EditboxTest, ValidationIsUnavailable) {
    d_box->setProperty("ValidationString", "[0-9]*");
    // The attempt fails and the old pattern, which accepts everything, stays in force.
    EXPECT_EQ(d_box->getProperty("ValidationString"), ".*");
    EXPECT_TRUE(d_log->contains("Editbox::setValidationString: Unable to set validation string"));
    EXPECT_TRUE(d_box->isTextValid());
    d_box->setText("abcdef");
    // The length is set first, giving 0 to 3. Moving the start to 1 keeps the length, so the end
    // becomes 4.
    d_box->setProperty("SelectionLength", "3");
    d_box->setProperty("SelectionStart", "1");
    EXPECT_EQ(d_box->getSelectionStartIndex(), 1u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 4u);
    EXPECT_TRUE(d_box->testClassName("Editbox"));
}

// ---- spinner ---------------------------------------------------------------------------------

class SpinnerTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        WindowManager& wm = WindowManager::getSingleton();
        d_spin = static_cast<Spinner*>(wm.createWindow("ZGUI/Spinner", "Spin"));
        // The spinner finds its parts by its own name plus these suffixes, so they must be created
        // and attached before initialiseComponents().
        d_box = static_cast<Editbox*>(wm.createWindow("ZGUI/Editbox", "Spin__auto_editbox__"));
        d_inc = wm.createWindow("ZGUI/PushButton", "Spin__auto_incbtn__");
        d_dec = wm.createWindow("ZGUI/PushButton", "Spin__auto_decbtn__");
        for (Window* w : {static_cast<Window*>(d_box), d_inc, d_dec}) d_spin->addChildWindow(w);
        d_spin->initialiseComponents();
        for (int id : {EventValueChanged, EventMaximumValueChanged, EventTextInputModeChanged}) {
            d_spin->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                       d_ids.push_back(id);
                                       return false;
                                   }));
        }
    }
    std::string boxText() const { return d_box->getText().c_str(); }
    // Fires the event on the button itself, without any hit test, which is enough for the
    // spinner's subscription to react.
    void press(Window* button, uint which) {
        MouseEventArgs args(button);
        args.button = which;
        button->fireEvent(EventMouseButtonDown, args);
    }

    Spinner* d_spin = nullptr;
    Editbox* d_box = nullptr;
    Window* d_inc = nullptr;
    Window* d_dec = nullptr;
    std::vector<int> d_ids;
};

TEST_F(SpinnerTest, ComponentsStartAtZeroInIntegerMode) {
    EXPECT_EQ(d_spin->getCurrentValue(), 0.0);
    EXPECT_EQ(d_spin->getTextInputMode(), Spinner::Integer);
    EXPECT_EQ(boxText(), "0");
    // Holding a button down keeps stepping. Multi-clicks are off so that quick presses each arrive
    // as a plain press.
    EXPECT_TRUE(d_inc->isMouseAutoRepeatEnabled());
    EXPECT_FALSE(d_dec->wantsMultiClickEvents());
    press(d_inc, LeftButton);
    press(d_inc, LeftButton);
    press(d_dec, LeftButton);
    press(d_dec, RightButton);
    // Two steps up and one down make 1; the right button does not count.
    EXPECT_EQ(d_spin->getCurrentValue(), 1.0);
    EXPECT_EQ(boxText(), "1");
}

TEST_F(SpinnerTest, ValueIsLimitedAndAlwaysAnnounced) {
    d_spin->setCurrentValue(40000);
    EXPECT_EQ(d_spin->getCurrentValue(), 32767.0);
    d_spin->setCurrentValue(40000);
    // The second call changes nothing, as the value is already at the limit, and is announced all
    // the same.
    EXPECT_EQ(d_ids, (std::vector<int>{EventValueChanged, EventValueChanged}));
    d_ids.clear();
    d_spin->setMaximumValue(100);
    // The new limit is announced first, then the value it pulled down from 32767 to 100.
    EXPECT_EQ(d_ids, (std::vector<int>{EventMaximumValueChanged, EventValueChanged}));
    EXPECT_EQ(d_spin->getCurrentValue(), 100.0);
}

TEST_F(SpinnerTest, TextFormsOfTheValue) {
    // The default maximum of 32767 would cut the large values below before they are turned into
    // text.
    d_spin->setMaximumValue(1e10);
    struct Case {
        Spinner::TextInputMode mode;
        double value;
        const char* text;
    };
    // The whole-number modes drop the fraction towards zero: 255.9 becomes 255, "FF", and -2.7
    // becomes "-2". Floating point drops trailing zeros, keeps nine decimals and changes to
    // exponent form for 3e9. A negative number in hexadecimal shows its 32-bit two's complement.
    const Case cases[] = {
        {Spinner::Hexadecimal, 255.9, "FF"},  {Spinner::Octal, 8, "10"},
        {Spinner::Integer, -2.7, "-2"},       {Spinner::FloatingPoint, 0.5, "0.5"},
        {Spinner::FloatingPoint, 2, "2"},     {Spinner::FloatingPoint, -1.25, "-1.25"},
        {Spinner::FloatingPoint, 3e9, "3.000000e+09"},
        {Spinner::FloatingPoint, 0.1234567891, "0.123456789"},
        // A value past the 32-bit range saturates instead of wrapping.
        {Spinner::Integer, 1e10, "2147483647"}, {Spinner::Hexadecimal, -1, "FFFFFFFF"},
    };
    for (const Case& c : cases) {
        // The mode comes first, so that setting the value writes the text in that form.
        d_spin->setTextInputMode(c.mode);
        d_spin->setCurrentValue(c.value);
        EXPECT_EQ(boxText(), c.text) << c.value;
        EXPECT_EQ(std::string(d_spin->getTextFromValue().c_str()), c.text) << c.value;
    }
}

TEST_F(SpinnerTest, EditTextIsReadByMode) {
    struct Case {
        Spinner::TextInputMode mode;
        const char* text;
        double value;
    };
    // The text is read in the base of the mode: "FF" is 255 and octal "10" is 8. The last number
    // is far too large and ends at the default maximum.
    const Case cases[] = {{Spinner::Hexadecimal, "FF", 255},      {Spinner::Octal, "10", 8},
                          {Spinner::Integer, "-2", -2},           {Spinner::FloatingPoint, "0.5", 0.5},
                          {Spinner::FloatingPoint, "-1.25", -1.25}, {Spinner::Integer, "99999999999", 32767}};
    for (const Case& c : cases) {
        d_spin->setTextInputMode(c.mode);
        d_box->setText(c.text);
        EXPECT_EQ(d_spin->getCurrentValue(), c.value) << c.text;
        // The typed text is kept as it is, even where the value was limited.
        EXPECT_EQ(std::string(d_spin->getText().c_str()), c.text);
    }
    d_spin->setTextInputMode(Spinner::Integer);
    // Blanks are not treated like an empty text: they fail to convert, which is logged, and the
    // value becomes 0.
    d_box->setText("  ");
    EXPECT_EQ(d_spin->getCurrentValue(), 0.0);
    EXPECT_TRUE(d_log->contains("Spinner::getValueFromText - The string '  ' can not be converted"));
}

TEST_F(SpinnerTest, EmptyOrMinusTextIsKept) {
    // Starts from 5, so that the fall to 0 is visible.
    d_spin->setCurrentValue(5);
    d_box->setText("");
    EXPECT_EQ(d_spin->getCurrentValue(), 0.0);
    // The box is not rewritten to "0", so a user can clear it and type a new number.
    EXPECT_EQ(boxText(), "");
    d_spin->setCurrentValue(5);
    d_box->setText("-");
    EXPECT_EQ(d_spin->getCurrentValue(), 0.0);
    // A lone minus is the beginning of a negative number and must survive until digits follow.
    EXPECT_EQ(boxText(), "-");
}

TEST_F(SpinnerTest, ModeProperty) {
    d_spin->setProperty("TextInputMode", "Hexadecimal");
    EXPECT_EQ(d_spin->getTextInputMode(), Spinner::Hexadecimal);
    // Mode names are case-sensitive; an unknown one falls back to Integer instead of keeping
    // Hexadecimal.
    d_spin->setProperty("TextInputMode", "hexadecimal");
    EXPECT_EQ(d_spin->getProperty("TextInputMode"), "Integer");
    d_ids.clear();
    // A value outside the enumeration is logged, and no mode change is announced.
    d_spin->setTextInputMode(Spinner::TextInputMode(7));
    EXPECT_TRUE(d_ids.empty());
    EXPECT_TRUE(d_log->contains("Spinner::setTextInputMode - An unknown TextInputMode was specified."));
    // Defaults are written with six decimals, unlike the trimmed text in the edit box.
    EXPECT_EQ(std::string(d_spin->getPropertyDefault("SpinnerMaximumValue").c_str()), "32767.000000");
    EXPECT_EQ(std::string(d_spin->getPropertyDefault("SpinnerCurrentValue").c_str()), "0.000000");
}

TEST_F(SpinnerTest, SpinnerTextReachesTheEditbox) {
    // Set on the spinner, the text passes to the edit box and is read back as the value.
    d_spin->setText("12");
    EXPECT_EQ(boxText(), "12");
    EXPECT_EQ(d_spin->getCurrentValue(), 12.0);
}

}  // namespace
