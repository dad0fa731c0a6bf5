// UI manager start-up: Init's failures and what they undo, the UI scale, teardown.
#include "tests/ui/gameui/ui_manager_test_util.h"

#include "ui/gameui/services/ui_config_mgr.h"
#include "ui/gameui/widgets/bill_board.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

TEST_F(UiManagerFixture, RendererTypeOneFailsBeforeReadingAnyFile)
{
    EXPECT_FALSE(Init(1136, 640, 1, 1));
    EXPECT_TRUE(Logged("Null point of pInputData. Renderer type = 1"));
    EXPECT_FALSE(SUIConfigMgr::Instance()->IsLoaded());
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
}

TEST_F(UiManagerFixture, SecondInitOnTheSameManagerFails)
{
    ASSERT_TRUE(Init());
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("Not null point of m_LuaScriptModule."));
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 1);
}

TEST_F(UiManagerFixture, MalformedConfigFileFails)
{
    m_Root.Write("ui/configs/uiconfigs.cfg", "<UIConfigs><Files>");
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("Load config file failed."));
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
}

TEST_F(UiManagerFixture, BrokenSchemeIsUndoneSoThatANewManagerSucceeds)
{
    m_Root.Write("ui/schemes/znv.scheme", "<GUIScheme Name='Znv'><LookNFeel Filename='missing.looknfeel'/>");
    EXPECT_FALSE(Init());
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 0);
    EXPECT_EQ(m_pMgr->GetRendererType(), -1);
    EXPECT_TRUE(Logged("Zenvor GameUI ") || Logged("scheme")) << m_AppLog.GetString();

    m_Root.Write("ui/schemes/znv.scheme", "<GUIScheme Name='Znv'/>");
    m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager()));
    EXPECT_TRUE(Init());
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 1);
}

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
        m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager()));
        ASSERT_TRUE(Init(c.width, c.height, c.apply)) << c.width << "x" << c.height;
        EXPECT_NEAR(ZGUI::System::getSingleton().getSystemScale(), c.scale, 1e-4f) << c.width << "x" << c.height;
    }
}

TEST_F(UiManagerFixture, InitSetsTheGroupFoldersAndTheEngineCallbacks)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pMgr->GetImagesetDir(), "./ui/imagesets/");
    EXPECT_EQ(m_pMgr->GetLayoutDir(), "./ui/layouts/");
    EXPECT_EQ(m_Engine.Count("SetDeviceLostCallback"), 1u);
    EXPECT_EQ(m_Engine.Count("SetDisplaySizeCallback"), 1u);
    // The alternative font of the configuration reached the toolkit.
    ASSERT_EQ(ZGUI::System::getSingleton().getAlternativeFontPaths().size(), 1u);
    EXPECT_EQ(ZGUI::System::getSingleton().getAlternativeFontPaths()[0], "./ui/fonts/DejaVuSans.ttf");
    EXPECT_FALSE(Logged("does not exist")) << m_AppLog.GetString();
    // The imageset's texture is asked of the engine by its resource name.
    bool asked = false;
    for (const auto& c : m_Engine.CallsOf("CreateTexture")) asked = asked || c.text == "uilogo.STexture";
    EXPECT_TRUE(asked);
}

TEST_F(UiManagerFixture, ResLangKeepsTheCodePageForAnEmptyName)
{
    EXPECT_EQ(m_pMgr->IsSystemCreated(), 0);
    m_pMgr->SetResLang("UTF-8");  // nothing before Init
    ASSERT_TRUE(Init());
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "UTF-8");
    m_pMgr->SetResLang("GBK");
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "GBK");
    m_pMgr->SetResLang("");
    EXPECT_EQ(ZGUI::System::getSingleton().d_codePage, "GBK");
}

TEST_F(UiManagerFixture, InputAfterAFailedInitGoesNowhere)
{
    m_Root.Write("ui/configs/uiconfigs.cfg", "<UIConfigs><Files>");
    ASSERT_FALSE(Init());
    EXPECT_EQ(m_pMgr->InjectTouchInput(2, 1, 10, 10, 0, 0), 0);
    EXPECT_EQ(m_pMgr->InjectKeyInput(2, 'a'), 0);
    EXPECT_EQ(m_pMgr->InjectMouseInput(1, 1, 0), 0);
}

TEST_F(UiManagerFixture, DeleteTearsTheToolkitDownAndGivesTheCallbacksBack)
{
    ASSERT_TRUE(Init());
    ASSERT_NE(m_Engine.m_pfnDeviceLost, nullptr);
    m_pMgr.reset();
    EXPECT_EQ(ZGUI::System::getSingletonPtr(), nullptr);
    EXPECT_EQ(m_Engine.m_pfnDeviceLost, nullptr);
}

TEST_F(UiManagerFixture, ReloadingResourcesKeepsTheFactoriesAndLogsEachDuplicate)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pMgr->ReloadResources(), 1);
    // The table's game types and the two template types, once each.
    const char* const types[] = {"ZGUI/CommonWindow",   "ZGUI/SHelpButton",       "ZGUI/GameObject",
                                 "ZGUI/Lable",          "ZGUI/SMultiProgressBar", "ZGUI/SProgressBar",
                                 "ZGUI/SPushButton",    "ZGUI/Table",             "ZGUI/LoopScrollWindow",
                                 "ZGUI/SPathWindow",    "ZGUI/SSwitchWindow",     "ZGUI/LayoutEditBox",
                                 "ZGUI/SMultiLineEditor", "ZGUI/SComboBox",       "ZGUI/STabButton",
                                 "ZGUI/SSwitchButton",  "ZGUI/SDate",
                                 // Paged containers.
                                 "ZGUI/ContainerPage", "ZGUI/ContainerWindow", "ZGUI/ContainerWindowEx",
                                 // Engine-facing windows.
                                 "ZGUI/AnimWindow", "ZGUI/Animate", "ZGUI/BlendWindow"};
    EXPECT_EQ(LoggedCount("is already registered."), sizeof types / sizeof types[0]);
    for (const char* type : types) {
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow(type, ZGUI::String("made ") + type);
        ASSERT_NE(w, nullptr) << type;
        EXPECT_EQ(w->getType(), type);
    }
    EXPECT_TRUE(ZGUI::WindowManager::getSingleton().createWindow("Znv/LogoFirst", "x") != nullptr);
}

// The billboards' textures and buffers go before the toolkit that made them.
TEST_F(UiManagerFixture, DeleteReleasesTheBillboardsFirst)
{
    ASSERT_TRUE(Init());
    ZGUI::Window* head = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "head");
    head->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 20), ZGUI::UDim(0, 10));
    ZGUI::SBillBoard::Instance().UpdateSceneNode(3, head, 0, 0, 40, 40);
    ASSERT_EQ(ZGUI::SBillBoard::Instance().GetHeadTextures().size(), 1u);
    ASSERT_EQ(ZGUI::SBillBoard::Instance().GetPoolSize(), size_t(ZGUI::SBillBoard::POOL_SIZE));
    m_pMgr.reset();
    EXPECT_EQ(m_Engine.Count("DestorySceneNodeHeadTexture"), 1u);
    EXPECT_TRUE(ZGUI::SBillBoard::Instance().GetHeadTextures().empty());
    EXPECT_EQ(ZGUI::SBillBoard::Instance().GetPoolSize(), 0u);
}

}  // namespace uimgr_test
