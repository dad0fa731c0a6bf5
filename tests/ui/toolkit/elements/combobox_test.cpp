// Tests of the combo box and its drop list: opening by the button and by a read-only edit box,
// arming, accepting and closing, selection states and the texts kept in step.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Rows over the whole drop list.
class CbListRenderer : public ListboxWindowRenderer {
public:
    // Name under which SetUp registers the factory and makeCombo picks this renderer for the drop
    // list.
    static const char* const TypeName;
    explicit CbListRenderer(const String& type) : ListboxWindowRenderer(type) {}
    // The scroll bars take nothing off this area, so the view is the full 60 pixels that the row
    // and scroll sums in the tests count on.
    Rect getListRenderArea() const override { return Rect(Vector2(0, 0), d_window->getPixelSize()); }
};
const char* const CbListRenderer::TypeName = "Test/ComboList";

// Rows 20 high.
class CbRow : public ListboxItem {
public:
    explicit CbRow(const char* text) : ListboxItem(text) {}
    // Five of these rows make 100 pixels of content in a view of 60, which is why opening on a
    // late row has to scroll.
    Size getPixelSize() const override { return Size(50, 20); }
    void draw(GeometryBuffer&, const Rect&, float, const Rect*, float, int) const override {}
};

// Builds a combo box from hand-placed parts and drives it mostly through injected mouse input.
// Events land in d_ids in the order they fire, and tests clear it once their own preparation has
// fired some.
class ComboboxTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override {
        // The test clock is set before the system starts and cleared only after it has been torn
        // down, so the system's whole life runs on it.
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        // Has to come before makeCombo, which asks for the renderer by its type name.
        WindowRendererManager::addFactory<CbListRenderer>();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 800), UDim(0, 600));
        d_system->setGUISheet(d_sheet);
    }
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    // At (100, 100): an edit box 100 x 20, the button right of it, the list below it from y 120,
    // five rows of 20 in 60 pixels.
    Combobox* makeCombo(bool withButton = true) {
        // Each part is named after its parent plus a fixed suffix and must exist before
        // initialiseComponents() runs on that parent. The drop list therefore gets its scroll bars
        // and is initialised first, then the combo box.
        Combobox* cb = static_cast<Combobox*>(place("ZGUI/Combobox", "Cb", d_sheet, 100, 100, 120, 80));
        place("ZGUI/Editbox", "Cb__auto_editbox__", cb, 0, 0, 100, 20);
        Window* list = place("ZGUI/ComboDropList", "Cb__auto_droplist__", cb, 0, 20, 100, 60);
        list->setWindowRenderer(CbListRenderer::TypeName);
        place("ZGUI/Scrollbar", "Cb__auto_droplist____auto_vscrollbar__", list, 90, 0, 10, 60);
        place("ZGUI/Scrollbar", "Cb__auto_droplist____auto_hscrollbar__", list, 0, 50, 90, 10);
        list->initialiseComponents();
        // Without the button the later initialiseComponents() call logs an error, which the last
        // test relies on.
        if (withButton) place("ZGUI/PushButton", "Cb__auto_button__", cb, 100, 0, 20, 20);
        cb->initialiseComponents();
        for (const char* t : {"one", "two", "three", "four", "five"}) cb->addItem(new CbRow(t));
        // Subscribed after the rows are added, so filling the list leaves nothing in d_ids.
        for (int id : {EventListSelectionAccepted, EventDropListDisplayed, EventDropListRemoved, EventTextChanged,
                       EventListSelectionChanged})
            cb->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs& a) {
                                   d_ids.push_back(id);
                                   // Events that start in the edit box or the list must still
                                   // arrive with the combo box as their window.
                                   EXPECT_EQ(static_cast<const WindowEventArgs&>(a).window->getName(), "Cb");
                                   return false;
                               }));
        return cb;
    }
    // Moves first, because the press goes to whatever lies under the last injected position.
    void click(float x, float y) {
        d_system->injectMousePosition(x, y);
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    }

    Window* d_sheet = nullptr;
};

TEST_F(ComboboxTest, ButtonOpensTheListOnTheMatchingRowAndARowIsAccepted) {
    Combobox* cb = makeCombo();
    ComboDropList* list = cb->getDropList();
    EXPECT_FALSE(cb->isDropDownListVisible());
    // "four" is the text of row 3, so opening the list has a row to match.
    cb->getEditbox()->setText("four");
    d_ids.clear();
    // The button covers x 200 to 220 and y 100 to 120.
    click(210, 110);
    EXPECT_TRUE(cb->isDropDownListVisible());
    EXPECT_EQ(Window::getCaptureWindow(), list);
    EXPECT_EQ(cb->getSelectedItem(), list->getListboxItemFromIndex(3));
    // Row 3 spans 60..80: scrolled so that it ends at the view's bottom.
    EXPECT_EQ(list->getVertScrollbar()->getScrollPosition(), 20);
    EXPECT_EQ(fired(EventDropListDisplayed), 1);

    // A press on the list arms it and selects; the release accepts and closes it.
    click(150, 125);  // row 1 at scroll 20
    EXPECT_EQ(cb->getEditbox()->getText(), "two");
    EXPECT_EQ(cb->getText(), "two");
    EXPECT_EQ(cb->getCaratIndex(), 0u);
    EXPECT_EQ(fired(EventListSelectionAccepted), 1);
    EXPECT_EQ(fired(EventDropListRemoved), 1);
    EXPECT_FALSE(cb->isDropDownListVisible());
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);

    // No row has this text, so opening drops the selection of "two" instead of keeping it.
    cb->getEditbox()->setText("nothing");
    click(210, 110);
    EXPECT_EQ(cb->getSelectedItem(), nullptr);
    cb->hideDropList();
    EXPECT_FALSE(cb->isDropDownListVisible());
    // Hiding by call fires the removal event just as accepting a row did.
    EXPECT_EQ(fired(EventDropListRemoved), 2);
}

TEST_F(ComboboxTest, OnlyAReadOnlyEditBoxOpensTheList) {
    Combobox* cb = makeCombo();
    // This point is over the edit box, which is still writable here.
    click(150, 110);
    EXPECT_FALSE(cb->isDropDownListVisible());
    cb->setProperty("ComboReadOnly", "True");
    EXPECT_TRUE(cb->getEditbox()->isReadOnly());
    click(150, 110);
    EXPECT_TRUE(cb->isDropDownListVisible());
}

TEST_F(ComboboxTest, ArmingFollowsSingleClickMode) {
    Combobox* cb = makeCombo();
    ComboDropList* list = cb->getDropList();
    // Opening by call does not arm the list, so the hover below selects nothing.
    cb->showDropList();
    moveTo(150, 145);
    EXPECT_EQ(list->getSelectedCount(), 0u);
    // A release while not armed arms the list.
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_TRUE(list->isArmed());
    // Arming alone selects nothing; it takes another move. y 145 is 25 pixels into the unscrolled
    // list, which is row 1.
    moveTo(150, 145);
    EXPECT_EQ(cb->getSelectedItem(), list->getListboxItemFromIndex(1));
    list->releaseInput();

    // Handed on to the list as auto-arm: it is armed as soon as it opens, and a single release
    // accepts.
    cb->setSingleClickEnabled(true);
    EXPECT_TRUE(list->isAutoArmEnabled());
    cb->showDropList();
    moveTo(150, 165);
    EXPECT_EQ(cb->getSelectedItem(), list->getListboxItemFromIndex(2));
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(cb->getText(), "three");

    // Off the list with the button held the hover selection goes; closing brings back the
    // accepted row.
    cb->showDropList();
    // "three" is row 2 and ends at 60, so opening on it needs no scroll and y 125 is row 0.
    moveTo(150, 125);
    EXPECT_EQ(cb->getSelectedItem(), list->getListboxItemFromIndex(0));
    d_system->injectMouseButtonDown(LeftButton);
    moveTo(500, 500);
    EXPECT_EQ(cb->getSelectedItem(), nullptr);
    cb->hideDropList();
    // The hover on row 0 was never accepted, so the selection goes back to the row of the current
    // text, "three".
    EXPECT_EQ(cb->getSelectedItem(), list->getListboxItemFromIndex(2));
}

TEST_F(ComboboxTest, SelectStatesSetTheTextAndAlwaysAnnounceAcceptance) {
    Combobox* cb = makeCombo();
    ListboxItem* two = cb->getListboxItemFromIndex(1);
    d_ids.clear();
    cb->setItemSelectState(two, true);
    EXPECT_EQ(cb->getText(), "two");
    EXPECT_EQ(cb->getEditbox()->getText(), "two");
    cb->setText("changed");
    cb->setItemSelectState(two, true);
    // The row was already selected, so the text is left alone although acceptance is announced
    // again.
    EXPECT_EQ(cb->getText(), "changed");
    cb->setItemSelectState(1u, false);
    // Deselecting keeps a text that is not the row's own. After the next select the text is "two"
    // again, and deselecting then empties it.
    EXPECT_EQ(cb->getText(), "changed");
    cb->setItemSelectState(1u, true);
    cb->setItemSelectState(two, false);
    EXPECT_EQ(cb->getText(), "");
    cb->setItemSelectState(9u, true);
    // The five calls on row 1 count once each; index 9 is past the last row and adds nothing.
    EXPECT_EQ(fired(EventListSelectionAccepted), 5);
}

TEST_F(ComboboxTest, TextsStayInStepWithOneEventFromTheComboBox) {
    Combobox* cb = makeCombo();
    d_ids.clear();
    cb->setText("abc");
    EXPECT_EQ(cb->getEditbox()->getText(), "abc");
    // Two windows change their text, but the combo box reports it once.
    EXPECT_EQ(fired(EventTextChanged), 1);
    cb->getEditbox()->setText("typed");
    EXPECT_EQ(cb->getText(), "typed");
    // A change made in the edit box is copied to the combo box without an event from it, so the
    // count stays at 1.
    EXPECT_EQ(fired(EventTextChanged), 1);
    cb->setProperty("MaxEditTextLength", "12");
    EXPECT_EQ(cb->getEditbox()->getMaxTextLength(), 12u);
    EXPECT_EQ(cb->getProperty("SortList"), "False");
}

TEST_F(ComboboxTest, MissingButtonIsLoggedAndNothingIsForwarded) {
    Combobox* cb = makeCombo(false);
    EXPECT_TRUE(d_log->contains("Combobox::initialiseComponents(void): button is null. "));
    d_ids.clear();
    // Goes to the list itself: with initialisation cut short, its events are not passed on by the
    // combo box.
    cb->getDropList()->setItemSelectState(0u, true);
    EXPECT_TRUE(d_ids.empty());
    // The point lies within the combo box's own area, yet the combo box does not claim it.
    EXPECT_FALSE(cb->isHit(Vector2(150, 110)));
}

}  // namespace
