// UI manager start-up: Init's failures and what they undo, the UI scale, teardown.
#include "tests/ui/gameui/ui_manager_test_util.h"

#include <cstdio>
#include <string>
#include <vector>

#include "bindings/ui/sapp_glue.h"
#include "tests/support/lua_case_kit.h"
#include "ui/gameui/services/ui_config_mgr.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/common_window.h"
#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/progress_bar.h"
#include "ui/gameui/widgets/push_button.h"
#include "ui/gameui/widgets/switch_button.h"
#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "ui/gameui/widgets/video.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

// Checks what the manager sets up at start, what it takes back when a step fails, and what is left
// after it is deleted. The toolkit system is a singleton, so most failure tests look at its
// pointer: null means the failed start left nothing behind. Later tests replace the manager with a
// fresh one, since one that has started refuses a second Init. The last part walks a table of the
// game's window types to check that each is registered, makes its own class and keeps its
// properties, and ends with videos, billboards and odd layouts.
TEST_F(UiManagerFixture, RendererTypeOneFailsBeforeReadingAnyFile)
{
    EXPECT_FALSE(Init(1136, 640, 1, 1));
    EXPECT_TRUE(Logged("Null point of pInputData. Renderer type = 1"));
    EXPECT_FALSE(SUIConfigMgr::Instance()->IsLoaded());
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
}

// Each script link taken out of the program's table in turn: Init and ReInit name it and make nothing.
TEST_F(UiManagerFixture, StartWithoutAScriptLinkNamesIt)
{
    struct Case {
        const char* name;
        void (*clear)(SUIScriptLinks& l);
    };
    // Each row empties one link of an otherwise full table, so the name in the log can be traced
    // to that link alone.
    const Case cases[] = {
        {"create script module", [](SUIScriptLinks& l) { l.CreateScriptModule = nullptr; }},
        {"destroy script module", [](SUIScriptLinks& l) { l.DestroyScriptModule = nullptr; }},
        {"script module state", [](SUIScriptLinks& l) { l.GetLuaState = nullptr; }},
        {"game ui package", [](SUIScriptLinks& l) { l.OpenGameUI = nullptr; }},
        {"layout package", [](SUIScriptLinks& l) { l.OpenSLayout = nullptr; }},
    };
    for (const Case& c : cases) {
        SUIScriptLinks links = znvtest::UiScriptLinks();
        c.clear(links);
        // The links are handed over when a manager is built, so a changed table needs a new
        // manager.
        m_pMgr.reset(new SUIManager(links));
        EXPECT_FALSE(Init()) << c.name;
        EXPECT_EQ(m_pMgr->ReInit(m_Root.Lua()), 0) << c.name;
        // Init and ReInit each log the line once. The log carries over from row to row, but the
        // names differ, so earlier rows add nothing to this count.
        EXPECT_EQ(LoggedCount(std::string("missing part: ") + c.name), 2u) << c.name;
        EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr) << c.name;
    }
    // The full table gives null, meaning nothing is missing, so the failures above come from the
    // cleared links.
    EXPECT_EQ(SFindMissingUIScriptLink(znvtest::UiScriptLinks()), nullptr);
}

// ReInit runs Init's start without a renderer: the toolkit, the folders and the packages.
TEST_F(UiManagerFixture, ReInitBringsUpTheToolkitWithoutARenderer)
{
    ASSERT_EQ(m_pMgr->ReInit(m_Root.Lua()), 1) << m_AppLog.GetString();
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 1);
    // -1 stands for no renderer; the same value is expected after a failed Init.
    EXPECT_EQ(m_pMgr->GetRendererType(), -1);
    EXPECT_FALSE(m_pMgr->GetLayoutDir().empty());
    ASSERT_EQ(luaL_dostring(m_Root.Lua(), "return type(SLayout.SLOElemInfo), type(ZGUI.SGameObject)"), 0);
    // Lua pushes results in order, so the first type is at -2 and the second at -1.
    EXPECT_STREQ(lua_tostring(m_Root.Lua(), -2), "table");
    EXPECT_STREQ(lua_tostring(m_Root.Lua(), -1), "table");
    lua_pop(m_Root.Lua(), 2);
    // ReInit sets no log of its own: the UI log writes where it wrote before.
    EXPECT_EQ(m_pMgr->ReInit(m_Root.Lua()), 0);
    EXPECT_TRUE(m_Root.Logged("Not null point of m_LuaScriptModule."));
}

TEST_F(UiManagerFixture, SecondInitOnTheSameManagerFails)
{
    ASSERT_TRUE(Init());
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("Not null point of m_LuaScriptModule."));
    // The refused second call must not tear down what the first one built.
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 1);
}

TEST_F(UiManagerFixture, MalformedConfigFileFails)
{
    // Both elements are left open, so the file cannot be parsed and Init stops before the toolkit
    // is created.
    m_Root.Write("ui/configs/uiconfigs.cfg", "<UIConfigs><Files>");
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("Load config file failed."));
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
}

TEST_F(UiManagerFixture, BrokenSchemeIsUndoneSoThatANewManagerSucceeds)
{
    // The scheme itself is well formed but names a look file that is not there. This fails later
    // than a bad configuration, when the toolkit is already up and has to be undone.
    m_Root.Write("ui/schemes/znv.scheme", "<GUIScheme Name='Znv'><LookNFeel Filename='missing.looknfeel'/>");
    EXPECT_FALSE(Init());
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 0);
    EXPECT_EQ(m_pMgr->GetRendererType(), -1);
    // Either text will do: the toolkit's own message with its prefix, or a line that mentions the
    // scheme.
    EXPECT_TRUE(Logged("Zenvor GameUI ") || Logged("scheme")) << m_AppLog.GetString();

    m_Root.Write("ui/schemes/znv.scheme", "<GUIScheme Name='Znv'/>");
    // The new manager is built before reset deletes the failed one, so building one must not need
    // the toolkit singleton to be free. Init runs after the old manager is gone.
    m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
    EXPECT_TRUE(Init());
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 1);
}

// At 1136 by 640 the ratio is 1.775, above the limit, and the scale is 640 / 480 = 1.333. At 1024
// by 768 the height rule would give 768 / 480 = 1.6, so the expected 1.28 shows that another rule
// decided.
TEST_F(UiManagerFixture, UiScaleFollowsTheResolutionTableThenTheAspectRatio)
{
    const struct {
        int32_t width, height, apply;
        float scale;
    } cases[] = {
        {1136, 640, 1, 640.0f / 480.0f},  // an entry of 1.0 counts as none: the aspect ratio decides
        {1024, 768, 1, 1.28f},
        {800, 480, 1, 1.0f},  // 5/3 in single precision lies just below 1.6666667
        {2048, 1536, 1, 2.0f},
        {1136, 640, 0, 1.0f},  // apply scale 0 leaves the toolkit's scale as it was
    };
    for (const auto& c : cases) {
        // The previous row's manager still owns a toolkit system here. Reset deletes it, which
        // frees the singleton before the Init below.
        m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        ASSERT_TRUE(Init(c.width, c.height, c.apply)) << c.width << "x" << c.height;
        EXPECT_NEAR(ZGUI::System::getSingleton().getSystemScale(), c.scale, 1e-4f) << c.width << "x" << c.height;
    }
}

TEST_F(UiManagerFixture, InitSetsTheGroupFoldersAndTheEngineCallbacks)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pMgr->GetImagesetDir(), "./ui/imagesets/");
    EXPECT_EQ(m_pMgr->GetLayoutDir(), "./ui/layouts/");
    // Exactly one registration of each callback; a second one would mean that start-up ran part of
    // its steps twice.
    EXPECT_EQ(m_Engine.Count("SetDeviceLostCallback"), 1u);
    EXPECT_EQ(m_Engine.Count("SetDisplaySizeCallback"), 1u);
    // The alternative font of the configuration reached the toolkit.
    ASSERT_EQ(ZGUI::System::getSingleton().getAlternativeFontPaths().size(), 1u);
    EXPECT_EQ(ZGUI::System::getSingleton().getAlternativeFontPaths()[0], "./ui/fonts/DejaVuSans.ttf");
    EXPECT_FALSE(Logged("does not exist")) << m_AppLog.GetString();
    // The imageset's texture is asked of the engine by its resource name.
    bool asked = false;
    // Other textures may be created as well and in any order, so the whole list of calls is
    // searched for this name.
    for (const auto& c : m_Engine.CallsOf("CreateTexture")) asked = asked || c.text == "uilogo.STexture";
    EXPECT_TRUE(asked);
}

TEST_F(UiManagerFixture, ResLangKeepsTheCodePageForAnEmptyName)
{
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 0);
    m_pMgr->SetResLang("UTF-8");  // nothing before Init
    ASSERT_TRUE(Init());
    // With no language set after Init the code page is UTF-8.
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "UTF-8");
    m_pMgr->SetResLang("GBK");
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "GBK");
    m_pMgr->SetResLang("");
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "GBK");
}

// The shell's start-up steps: the language comes from the client settings; a settings file that
// cannot be read stops after Init with no root sheet; a failed Init stops first. The game's state
// has the SApp module, answering the device the shell names.
TEST_F(UiManagerFixture, TheShellsStartUpReadsTheLanguageAndStopsAtTheStepThatFails)
{
    // The last three fields of a row say how far start-up got: its result, the code page if a
    // toolkit exists, and whether a root sheet was made.
    struct Case {
        const char* name;
        const char* settings;  // "./gamesettings.ini", null for none
        int32_t rendererType;
        SUIStartResult result;
        const char* codePage;  // null: no toolkit system
        int rootSheet;
    };
    const Case cases[] = {
        {"the language of the settings", "[Game]\r\nResLang=GBK\r\n", 0, SUIStartResult::kStarted, "GBK", 1},
        {"no language in them", "[Game]\r\nDumpURL=\r\n", 0, SUIStartResult::kStarted, "UTF-8", 1},
        {"no settings file", nullptr, 0, SUIStartResult::kSettingsUnreadable, "UTF-8", 0},
        {"Init fails", "[Game]\r\nResLang=GBK\r\n", 1, SUIStartResult::kInitFailed, nullptr, 0},
    };
    for (const Case& c : cases) {
        m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        // The root folder is shared by the rows, so a row without settings must delete the file
        // that the row before it wrote.
        if (c.settings)
            m_Root.Write("gamesettings.ini", c.settings);
        else
            std::remove((m_Root.Path() + "/gamesettings.ini").c_str());
        EXPECT_EQ(SStartUIManager(*m_pMgr, Settings(1136, 640, 1, c.rendererType), "0A1B-UDID"), c.result) << c.name;
        // The fading flag reads 1 once a root sheet has been made with the logo and 0 otherwise,
        // so it serves here as the sign of one.
        EXPECT_EQ(m_pMgr->IsFadingFinished(), c.rootSheet) << c.name;
        // The pointer form is used because the row with the failed Init expects no system at all.
        ZGUI::System* sys = ZGUI::System::getSingletonPtr();
        if (c.codePage) {
            ASSERT_NE(sys, nullptr) << c.name;
            EXPECT_EQ(sys->d_codePage, c.codePage) << c.name;
        } else {
            EXPECT_EQ(sys, nullptr) << c.name;
        }
        // The device id must be readable from Lua in every row, the failed Init included.
        znvtest::LuaCheckCases(m_Root.Lua(), {{c.name, "return SApp.SGetUDID()", "0A1B-UDID", nullptr}});
    }
    // The id is set through a free function and not held by the manager, so deleting the manager
    // does not clear it; it is reset here for the tests that follow.
    SAppSetDeviceId("");
}

// The shell feeds a manager only after its Init succeeded: input into one whose Init failed is a
// caller's bug, stopped with the call and its row named.
using UiManagerDeathTest = UiManagerFixture;
TEST_F(UiManagerDeathTest, InputAfterAFailedInitStopsNamingTheCall)
{
    // In this style each death check starts the test program anew and runs this test from the top
    // in the child, so the broken file and the failed Init are repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_Root.Write("ui/configs/uiconfigs.cfg", "<UIConfigs><Files>");
    ASSERT_FALSE(Init());
    // The number in brackets is the first argument of the call, so the message tells which input
    // was sent as well as which method received it.
    EXPECT_DEATH(m_pMgr->InjectTouchInput(2, 1, 10, 10, 0, 0), "check failed: .*InjectTouchInput\\(2\\) without a toolkit system");
    EXPECT_DEATH(m_pMgr->InjectKeyInput(2, 'a'), "InjectKeyInput\\(2\\) without a toolkit system");
    EXPECT_DEATH(m_pMgr->InjectMouseInput(1, 1, 0), "InjectMouseInput\\(1\\) without a toolkit system");
    EXPECT_DEATH(m_pMgr->TouchMove(3, 1, 1, 0, 0), "TouchMove\\(3\\) without a toolkit system");
}

TEST_F(UiManagerFixture, DeleteTearsTheToolkitDownAndGivesTheCallbacksBack)
{
    ASSERT_TRUE(Init());
    ASSERT_NE(m_Engine.m_pfnDeviceLost, nullptr);
    m_pMgr.reset();
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
    // The engine outlives the manager. A callback left registered would point into a deleted
    // manager at the next device loss.
    EXPECT_EQ(m_Engine.m_pfnDeviceLost, nullptr);
}

// One row per game window type: its name, a test of its class and the class's property table.
struct GameTypeRow {
    const char* type;
    // A plain function pointer lets rows for unrelated classes share one type; each points to its
    // own instance of the IsA template.
    bool (*isA)(const ZGUI::Window*);
    // The table is reached through a function, so it is fetched when a test asks for it and not
    // while the rows are being built.
    ZGUI::ClassPropertyTable& (*table)();
};

template <class T>
bool IsA(const ZGUI::Window* w)
{
    // The cast also accepts classes derived from T, and gives false for a null window.
    return dynamic_cast<const T*>(w) != nullptr;
}

// Builds a whole row from the class name, so the type name, the class test and the property table
// cannot come from different classes. A class listed below must have both static members used
// here.
#define ZNV_GAME_TYPE(Class) {ZGUI::Class::WidgetTypeName, &IsA<ZGUI::Class>, &ZGUI::Class::Initializer}

// The registration table's types that exist here, in its row order, then the two template types.
// Rows 0-2 (AnimWindow, Animate, BlendWindow) join with their widgets.
const GameTypeRow kGameTypes[] = {
    ZNV_GAME_TYPE(SAnimWindow),      ZNV_GAME_TYPE(SAnimate),          ZNV_GAME_TYPE(SBlendWindow),
    ZNV_GAME_TYPE(SComboBox),        ZNV_GAME_TYPE(SCommonWindow),     ZNV_GAME_TYPE(SDate),
    ZNV_GAME_TYPE(SEditBox),         ZNV_GAME_TYPE(SHelpButton),       ZNV_GAME_TYPE(SGameObject),
    ZNV_GAME_TYPE(SLable),           ZNV_GAME_TYPE(SMultiLineEditor),  ZNV_GAME_TYPE(SMultiProgressBar),
    ZNV_GAME_TYPE(SProgressBar),     ZNV_GAME_TYPE(SPushButton),       ZNV_GAME_TYPE(STable),
    ZNV_GAME_TYPE(STooltip),         ZNV_GAME_TYPE(STooltipPage),      ZNV_GAME_TYPE(STree),
    ZNV_GAME_TYPE(SVideo),           ZNV_GAME_TYPE(SContainerPage),    ZNV_GAME_TYPE(SContainerWindow),
    ZNV_GAME_TYPE(SContainerWindowEx), ZNV_GAME_TYPE(SLoopScrollWindow), ZNV_GAME_TYPE(SPathWindow),
    ZNV_GAME_TYPE(SSwitchWindow),    ZNV_GAME_TYPE(STabButton),        ZNV_GAME_TYPE(SSwitchButton),
};
#undef ZNV_GAME_TYPE

TEST_F(UiManagerFixture, EveryGameTypeMakesItsClassAndFindsItsOwnAndEveryWindowProperty)
{
    ASSERT_TRUE(Init());
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    std::vector<ZGUI::String> windowProps;
    // A plain window supplies the names of the base properties that each game type must also
    // answer to.
    ZGUI::Window* plain = wm.createWindow("DefaultWindow", "plain");
    // The window keeps the iterator's position itself, so it is set to the start before the loop
    // steps through to the null at the end.
    plain->resetPropertyIterator();
    while (ZGUI::Property* p = plain->nextProperty()) windowProps.push_back(p->getName());
    // Guards the loop over these names below: with an empty list it would pass without checking
    // anything.
    ASSERT_GT(windowProps.size(), 20u);
    for (const GameTypeRow& row : kGameTypes) {
        ZGUI::Window* w = wm.createWindow(row.type, ZGUI::String("made ") + row.type);
        ASSERT_NE(w, nullptr) << row.type;
        EXPECT_TRUE(row.isA(w)) << row.type;
        EXPECT_EQ(w->getType(), row.type);
        for (const auto& entry : row.table().map())
            EXPECT_EQ(w->findProperty(entry.second->getName()), entry.second) << row.type;
        for (const ZGUI::String& name : windowProps) EXPECT_NE(w->findProperty(name), nullptr) << row.type << " " << name;
        // Every factory must accept a null window without failing.
        ZGUI::WindowFactoryManager::getSingleton().getFactory(row.type)->destroyWindow(nullptr);
    }
}

TEST_F(UiManagerFixture, ReloadingResourcesKeepsTheFactoriesAndLogsEachDuplicate)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pMgr->ReloadResources(), 1);
    // One line per row of the table and no more, so no type outside the table is reported as a
    // duplicate.
    EXPECT_EQ(LoggedCount("is already registered."), sizeof kGameTypes / sizeof kGameTypes[0]);
    for (const GameTypeRow& row : kGameTypes) {
        // The quotes around the name matter: without them a type whose name begins another's would
        // be counted for both.
        EXPECT_EQ(LoggedCount(std::string("type '") + row.type + "' is already registered."), 1u) << row.type;
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow(row.type, ZGUI::String("made ") + row.type);
        ASSERT_NE(w, nullptr) << row.type;
        EXPECT_TRUE(row.isA(w)) << row.type;
    }
    // A type that is not in the table above must also still be creatable after the reload.
    EXPECT_TRUE(ZGUI::WindowManager::getSingleton().createWindow("Znv/LogoFirst", "x") != nullptr);
}

// The billboards' textures and buffers go before the toolkit that made them.
TEST_F(UiManagerFixture, DeleteReleasesTheBillboardsFirst)
{
    ASSERT_TRUE(Init());
    ZGUI::Window* head = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "head");
    head->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 20), ZGUI::UDim(0, 10));
    // Drawing the 20 by 10 window for node 3 gives the billboard its one head texture.
    ZGUI::SBillBoard::Instance().UpdateSceneNode(3, head, 0, 0, 40, 40);
    ASSERT_EQ(ZGUI::SBillBoard::Instance().GetHeadTextures().size(), 1u);
    // The pool is filled when the billboard is first made or drawn interactively with a toolkit up.
    ZGUI::SBillBoard::Instance().CreateSceneNodeInteractive(4, head, 1, 20, 10);
    ASSERT_EQ(ZGUI::SBillBoard::Instance().GetPoolSize(), size_t(ZGUI::SBillBoard::POOL_SIZE));
    // The billboard is a singleton and lives on after the manager, so its textures and pool have
    // to be emptied by the teardown and can still be inspected below.
    m_pMgr.reset();
    // One texture was made, so one release must reach the engine; zero would be a leak and two a
    // double release.
    EXPECT_EQ(m_Engine.Count("DestorySceneNodeHeadTexture"), 1u);
    EXPECT_TRUE(ZGUI::SBillBoard::Instance().GetHeadTextures().empty());
    EXPECT_EQ(ZGUI::SBillBoard::Instance().GetPoolSize(), 0u);
}

TEST_F(UiManagerFixture, ALayoutNamingAnUnknownTypeLogsAndLoadsTheRest)
{
    m_Root.Write("ui/layouts/odd.layout",
                 "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n<Window Type=\"DefaultWindow\" Name=\"odd_root\">\r\n"
                 "  <Window Type=\"ZGUI/NoSuchGameType\" Name=\"odd_unknown\"/>\r\n"
                 "  <Window Type=\"ZGUI/STree\" Name=\"odd_tree\"/>\r\n"
                 "</Window>\r\n</GUILayout>\r\n");
    ASSERT_TRUE(Init());
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* odd = wm.loadWindowLayout("odd.layout");
    EXPECT_TRUE(Logged("ZGUI/NoSuchGameType")) << m_AppLog.GetString();
    ASSERT_NE(odd, nullptr);
    // The tree stands after the unknown window in the file, so its presence shows that loading
    // went on past the failure.
    EXPECT_TRUE(wm.isWindowPresent("odd_tree"));
    EXPECT_FALSE(wm.isWindowPresent("odd_unknown"));
    ZGUI::Window* root = wm.loadWindowLayout("login.layout");
    ASSERT_NE(root, nullptr);
    // Text items longer than the tree takes are left out with a line; the rest load.
    ZGUI::Window* tree = ZGUI::WindowManager::getSingleton().getWindow("login_tree");
    // The bar separates items. The middle one, of 65536 bytes, is dropped whole and not cut, so
    // the text reads back as "short|end". The log counts items from 1 and names it as item 2.
    tree->setProperty("ItemTexts", ZGUI::String("short|") + ZGUI::String(std::string(65536, 'x').c_str()) + "|end");
    EXPECT_EQ(tree->getProperty("ItemTexts"), "short|end");
    EXPECT_TRUE(Logged("STree ItemTexts: item 2 is 65536 bytes"));
}

TEST_F(UiManagerFixture, PlayVideoReachesTheEngineAndSaysOnceThatNoVideoShows)
{
    ASSERT_TRUE(Init());
    auto* video = dynamic_cast<ZGUI::SVideo*>(ZGUI::WindowManager::getSingleton().createWindow("ZGUI/Video", "intro_video"));
    ASSERT_NE(video, nullptr);
    video->StopVideo();  // nothing started: nothing to stop
    EXPECT_EQ(m_Engine.Count("StopMovie"), 0u);
    video->PlayVideo("intro");
    video->PlayVideo("intro");
    // Both requests go to the engine, even though the name is the same and the first was not
    // stopped.
    EXPECT_EQ(m_Engine.Count("PlayMovie"), 2u);
    EXPECT_EQ(video->GetVideoName(), "intro");
    const std::string told = "SVideo::PlayVideo: 'intro' asked for; this client shows no video.";
    // The notice comes once for two requests. It may land in either log, so both are counted.
    EXPECT_EQ(LoggedCount(told) + m_Root.LoggedCount(told), 1u);
    video->StopVideo();
    // The stop is passed on now that something was started, and two plays need just one stop.
    EXPECT_EQ(m_Engine.Count("StopMovie"), 1u);
}

}  // namespace uimgr_test
