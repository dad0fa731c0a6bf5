// The editor's view of the window tree, through the UI manager's GetUiData.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/gameui/ui_manager_test_util.h"
#include "ui/gameui/iui_data.h"
#include "ui/gameui/widgets/date.h"
#include "zgui/event_ids.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/window_manager.h"

namespace {

// Drives the editor's data interface by window name and checks the outcome against the live window
// manager. SetUp brings up a manager with a 1000 by 500 display and a root sheet before it asks
// for the interface, so the tests begin with a tree that already holds windows. The tests read,
// set and scale properties, move rectangles, rename sounds, and load, save and describe layouts.
// Results come back as counts or flags, with 0 for a refused or needless change, so many checks
// pair the return value with the state of the window itself.
class UiEditorDataTest : public uimgr_test::UiManagerFixture {
protected:
    void SetUp() override
    {
        UiManagerFixture::SetUp();
        ASSERT_TRUE(Init(1000, 500));
        // The pixel numbers in the rectangle test rest on this size: a horizontal scale of 0.1 is
        // 100 pixels here.
        m_pMgr->SetDisplaySize(1000, 500, 0);
        m_pMgr->CreateRootSheet(1);
        m_Data = m_pMgr->GetUiData();
        ASSERT_NE(m_Data, nullptr);
    }
    static ZGUI::WindowManager& Wm() { return ZGUI::WindowManager::getSingleton(); }
    size_t WindowCount() const { return ZGUI::WindowManager::getSingleton().getRegistry().size(); }
    IUiData* m_Data = nullptr;
};

TEST_F(UiEditorDataTest, PropertiesAreListedReadAndSetOnlyWhenTheyChange)
{
    ASSERT_TRUE(m_Data->CreateWnd("Ed", "ZGUI/SDate", ""));
    EXPECT_EQ(m_Data->GetWndProperty("Missing", "Alpha"), "");

    // The list starts with one entry so that a failed lookup can be seen to leave the caller's
    // list alone, neither cleared nor extended.
    SPropertyList list{{"keep", {"t", "v", "h"}}};
    m_Data->GetWndProperties("Missing", list);
    EXPECT_EQ(list.size(), 1u);
    const char* line = "SUIEditorData::GetWndProperties: pTargetWnd is null. ";
    // The line may land in the root's log or in the fixture's own, so the two counts are added and
    // must come to one.
    EXPECT_EQ(m_Root.LoggedCount(line) + LoggedCount(line), 1u);

    list.clear();
    m_Data->GetWndProperties("Ed", list);
    ASSERT_TRUE(list.count("WeekHeadHeight"));
    EXPECT_EQ(list["WeekHeadHeight"].m_DataType, "float");
    EXPECT_EQ(list["WeekHeadHeight"].m_Value, "20");
    for (const auto& [name, data] : list) {
        SCOPED_TRACE(name);
        ZGUI::Window* w = Wm().getWindow("Ed");
        ZGUI::Property* p = w->findProperty(ZGUI::String(name));
        ASSERT_NE(p, nullptr);
        // A listed property must either be written to XML or carry a data type; one with neither
        // has no place in the editor's list.
        EXPECT_TRUE(p->isWriteXML() || !p->getDataType().empty());
    }

    // Counts the alpha events the window fires, to tell a real change from a set that was skipped.
    int changes = 0;
    Wm().getWindow("Ed")->subscribeEvent(ZGUI::EventAlphaChanged, ZGUI::SubscriberSlot::fromFunctor([&](const ZGUI::EventArgs&) {
                                             ++changes;
                                             return false;
                                         }));
    // Writing back the value just read must return 0 and fire nothing. The comparison is made on
    // the property's own text form, so the text is taken from the window instead of being spelled
    // out here.
    const std::string alpha = m_Data->GetWndProperty("Ed", "Alpha");
    EXPECT_EQ(m_Data->SetWndProperty("Ed", "Alpha", alpha), 0u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m_Data->SetWndProperty("Ed", "Alpha", "0.5"), 1u);
    EXPECT_EQ(changes, 1);
    // An empty window name is refused with 0, not taken as the root.
    EXPECT_EQ(m_Data->SetWndProperty("", "Alpha", "0.2"), 0u);
}

// With a factor of 2, the size w:3 h:4 becomes 6 by 8 and the position offsets 10 and 7 become 20
// and 14, while the relative parts 0.5 and 0.25 stay. The digit inside "Su 3" is text and stays.
// DateXOffset holds a bare number, and it also stays at 3 in spite of its name.
TEST_F(UiEditorDataTest, ScalingTouchesOffsetsAndSizesButNotText)
{
    ASSERT_TRUE(m_Data->CreateWndWithProperties("Ed", "ZGUI/SDate", "",
                                                {{"DayImgSize", "w:3 h:4"}, {"RenderPos", "{{0.5,10},{0.25,7}}"},
                                                 {"WeekDayNameSunday", "Su 3"}, {"DateXOffset", "3"}}));
    m_Data->ScaleWndProperties("Ed", 2);
    ZGUI::SDate* date = dynamic_cast<ZGUI::SDate*>(Wm().getWindow("Ed"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetDayImgSize(), ZGUI::Size(6, 8));
    EXPECT_EQ(date->GetRenderPos(), ZGUI::UVector2(ZGUI::UDim(0.5f, 20), ZGUI::UDim(0.25f, 14)));
    EXPECT_EQ(m_Data->GetWndProperty("Ed", "WeekDayNameSunday"), "Su 3");
    EXPECT_EQ(m_Data->GetWndProperty("Ed", "DateXOffset"), "3");
}

TEST_F(UiEditorDataTest, SetWndRectMovesScalesOrOffsets)
{
    ZGUI::Window* top = Wm().createWindow("DefaultWindow", "Top");
    top->setArea(ZGUI::UDim(0.1f, 5), ZGUI::UDim(0.1f, 5), ZGUI::UDim(0.2f, 0), ZGUI::UDim(0.2f, 0));
    SZWndRect r;
    // The rectangle comes back in pixels: 0.1 * 1000 + 5 gives x = 105, and 0.2 * 1000 gives a
    // width of 200.
    m_Data->GetWndRect("Top", r);
    EXPECT_EQ(r.m_X, 105);
    EXPECT_EQ(r.m_Width, 200);
    // With a last argument of 0 the move goes into the scales: 100 of 1000 pixels adds 0.1, so the
    // left edge goes from 0.1 to 0.2 and the right edge from 0.3 to 0.4. The offset stays 5, and
    // the vertical edge is untouched because y did not change.
    ASSERT_EQ(m_Data->SetWndRect("Top", r.m_X + 100, r.m_Y, r.m_Width, r.m_Height, 0), 1u);
    const ZGUI::URect& a = top->getArea();
    EXPECT_FLOAT_EQ(a.d_min.d_x.d_scale, 0.2f);
    EXPECT_FLOAT_EQ(a.d_max.d_x.d_scale, 0.4f);
    EXPECT_EQ(a.d_min.d_x.d_offset, 5);
    EXPECT_EQ(a.d_min.d_y, ZGUI::UDim(0.1f, 5));
    // With 1 the move goes into the offset and the scale stays at 0.2. Going back to x = 105 from
    // 200 pixels of scale needs an offset of 105 - 200 = -95.
    ASSERT_EQ(m_Data->SetWndRect("Top", r.m_X, r.m_Y, r.m_Width, r.m_Height, 1), 1u);
    EXPECT_EQ(top->getArea().d_min.d_x, ZGUI::UDim(0.2f, -95));
    // This window was made directly and never attached to the root sheet, so the test destroys it
    // itself.
    Wm().destroyWindow(top);
}

TEST_F(UiEditorDataTest, SoundEffectsRenameOnlyWhenTheNamesDiffer)
{
    m_Data->SetSoundEffect("a", "a.wav");
    // Renaming a sound to its own name must keep the entry; a plain add followed by a remove would
    // lose it.
    m_Data->RenameSoundEffect("a", "a");
    SStringMap effects;
    m_Data->GetSoundEffects(effects);
    EXPECT_EQ(effects["a"], "a.wav");
    m_Data->RenameSoundEffect("a", "b");
    // Renaming a name that does not exist must not create the new one.
    m_Data->RenameSoundEffect("none", "c");
    // The same map is filled a second time, so the missing "a" also shows that old contents are
    // replaced and not merged with the new ones.
    m_Data->GetSoundEffects(effects);
    EXPECT_EQ(effects.count("a"), 0u);
    EXPECT_EQ(effects["b"], "a.wav");
    EXPECT_EQ(effects.count("c"), 0u);
}

TEST_F(UiEditorDataTest, LoadingALayoutReplacesTheTreeOnlyWhenItLoads)
{
    // The text ends inside an attribute, so the parser fails before one window is complete.
    m_Root.Write("ui/layouts/broken.layout", "<?xml version=\"1.0\" ?>\n<GUILayout>\n  <Window Type=\"Default");
    const size_t before = WindowCount();
    ASSERT_GT(before, 0u);
    EXPECT_EQ(m_Data->LoadWndLayout("broken.layout", "x", ""), 0u);
    // An equal window count shows that the old tree was not torn down ahead of the failed load.
    EXPECT_EQ(WindowCount(), before);

    // The same rule holds for a tree built from a description: an unknown type returns 0 and
    // leaves no window behind.
    SZWindow bad;
    bad.m_Name = "Bad";
    bad.m_Type = "Znv/NoSuchType";
    EXPECT_EQ(m_Data->CreateWndTree(bad), 0u);
    EXPECT_EQ(WindowCount(), before);

    ASSERT_EQ(m_Data->LoadWndLayout("login.layout", "edited", ""), 1u);
    SWndTreeNode tree;
    // An empty name asks for the tree from the root sheet down.
    m_Data->GetWndTree("", tree);
    EXPECT_EQ(tree.m_Name, "Root");
    EXPECT_EQ(tree.m_Type, "ZnvLook/Window");
    ASSERT_EQ(tree.m_Children.size(), 1u);
    // The loaded top window takes the name passed to the load, while windows below it, such as
    // login_calendar, keep the names from the file.
    EXPECT_EQ(tree.m_Children[0].m_Name, "edited");
    EXPECT_EQ(m_Data->GetWndProperty("Root", "FrameEnabled"), "False");
    EXPECT_FALSE(Wm().isWindowPresent("slogo_root"));
    EXPECT_TRUE(Wm().isWindowPresent("login_calendar"));

    SZWindow desc;
    m_Data->GetWndDesc("edited", desc);
    EXPECT_EQ(desc.m_ParentName, "Root");
    EXPECT_EQ(desc.m_Children.count("login_calendar"), 1u);
}

// A window the editor made and saved loads back with the values it was given: the rich-text
// box's layout switch is written before the values that act on its layout, the label keeps its
// markup and the tree its items.
TEST_F(UiEditorDataTest, SavedWindowsLoadBackWithTheirValues)
{
    const struct {
        const char* type;
        std::vector<std::pair<std::string, std::string>> props;
        const char* first;  // the property written before every other, or null
    } cases[] = {
        {"Znv/EditBox",
         {{"EditUseLayout", "True"}, {"SelectionBrush", "set:ZnvSession image:Select"}, {"TextColors", "tl:FF40FF40 tr:FF40FF40 bl:FF40FF40 br:FF40FF40"}},
         "EditUseLayout"},
        {"Znv/Lable", {{"LableUseLayout", "True"}, {"LayoutText", "<Layout><Seg><E t=text>Hi</E></Seg></Layout>"}},
         "LableUseLayout"},
        {"Znv/Tree", {{"ItemTexts", "Realm one|Realm two"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(m_Data->CreateWnd("Saved", c.type, ""));
        // The values are set in the order they are listed, with the layout switch ahead of the
        // values that depend on it.
        for (const auto& [name, value] : c.props) m_Data->SetWndProperty("Saved", name, value);
        std::ostringstream out;
        m_Data->WriteWndLayout("Saved", out);
        const std::string text = out.str();
        if (c.first) {
            // Compares where the first property of any name stands in the text with where the
            // expected one stands; equal positions mean nothing was written before it.
            EXPECT_EQ(text.find("<Property Name="), text.find(std::string("<Property Name=\"") + c.first + "\""))
                << text;
        }
        // The original goes before the file is loaded, so the values read below can come only from
        // the saved text.
        ASSERT_TRUE(m_Data->DestroyWnd("Saved"));
        m_Root.Write("ui/layouts/saved.layout", text);
        ASSERT_EQ(m_Data->LoadWndLayout("saved.layout", "again", "Root"), 1u);
        // The loaded root takes the name the editor gives it.
        for (const auto& [name, value] : c.props) EXPECT_EQ(m_Data->GetWndProperty("again", name), value) << name;
        // Clears the loaded copy so that the next row can use the name "again".
        ASSERT_TRUE(m_Data->DestroyWnd("again"));
    }
}

TEST_F(UiEditorDataTest, DeepTreesAreDescribed)
{
    std::string parent;
    // Each window becomes the child of the one before it, which makes a single chain 2000 levels
    // deep. Code that walks it with a call per level needs stack for all of them.
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "deep" + std::to_string(i);
        ASSERT_EQ(m_Data->CreateWnd(name, "DefaultWindow", parent), 1u);
        parent = name;
    }
    SWndTreeNode tree;
    m_Data->GetWndTree("deep0", tree);
    int depth = 0;
    for (const SWndTreeNode* n = &tree; !n->m_Children.empty(); n = &n->m_Children[0]) ++depth;
    // The loop counts links and not windows: 2000 windows in a chain have 1999 links.
    EXPECT_EQ(depth, 1999);
    SZWndRect rects;
    m_Data->GetWndRectTree("deep0", rects);
    EXPECT_EQ(rects.m_Name, "deep0");
    // Destroying the top one must cope with the whole chain below it.
    EXPECT_EQ(m_Data->DestroyWnd("deep0"), 1u);
}

}  // namespace
