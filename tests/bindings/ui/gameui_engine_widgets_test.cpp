// The game's engine-facing widgets as scripts see them: model views, frame animations, the
// scene-node billboards and blend windows, over the renderer bridge to a recording engine UI
// renderer, with the program's script module, the toolkit package and the GameUI package.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"
#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/lua_script_module.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/imageset.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

using znvtest::LuaCase;

// The factories live at file scope because the table below stores their addresses and is
// registered again by each SetUp, so they must outlast every fixture.
ZGUI::SAnimWindowFactory g_EwAnimWindow;
ZGUI::SAnimateFactory g_EwAnimate;
ZGUI::SBlendWindowFactory g_EwBlend;
// The row of null pointers ends the table; no count is passed along with it.
const ZGUI::SWindowFactoryRow kEwRows[] = {
    {ZGUI::SAnimWindow::WidgetTypeName, &g_EwAnimWindow},
    {ZGUI::SAnimate::WidgetTypeName, &g_EwAnimate},
    {ZGUI::SBlendWindow::WidgetTypeName, &g_EwBlend},
    {nullptr, nullptr},
};

// Globals AW (model view), AN (frame animation), BW (blend window, 100 x 100), Q (a plain window)
// and BB (the billboard service, fetched by the script).
class EngineWidgetsTest : public ::testing::Test {
protected:
    // The order follows the dependencies: the renderer before the system that takes it, the system
    // before factories and windows, the Lua state before the script module, and the packages
    // before windows are pushed under their class names. TearDown unwinds it.
    void SetUp() override
    {
        // The game's widgets log through the UI log, which is the toolkit's log sink here as in the
        // program.
        GetUiLogger()->SetOutput(&m_UiLog);
        // Other tests of this process may have used the service.
        ZGUI::SBillBoard::Instance().ResetForTests();
        // Owned by the fixture: the system only gets a reference, and TearDown deletes the
        // renderer after destroying the system.
        m_pRenderer = new ZGUI::SZGUIRenderer(&m_Engine);
        m_pRenderer->setDisplaySize(ZGUI::Size(1024, 768));
        m_System = &ZGUI::System::create(*m_pRenderer, nullptr, nullptr, nullptr, nullptr, "", "",
                                         &ZGUI::SFalModule::Instance(), &m_Sound, nullptr);
        m_System->setLogSink(GetUiLogger());
        // Both registrations must precede the createWindow calls below, which look up the
        // factories by type name.
        ZGUI::SRegisterWindowFactoryRows(kEwRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        L = luaL_newstate();
        luaL_openlibs(L);
        m_Module = ZGUI::LuaScriptModule::create(L);
        m_System->setScriptingModule(m_Module);
        ASSERT_EQ(tolua_GameUI_open(L), 1);
        // This 4 x 4 image is what the blend tests name as 'set:Look image:Dot'.
        zgui_test::lookImageset().defineImage("Dot", ZGUI::Rect(0, 0, 4, 4), ZGUI::Point(0, 0));

        // The sheet takes the full display through a scale of 1 with no offset, which makes 1024 x
        // 768.
        ZGUI::Window* sheet = wm().createWindow("DefaultWindow", "Sheet");
        sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        m_System->setGUISheet(sheet);
        // Each row holds the window type, the name used both for the window and for its Lua
        // global, and the tolua class it is pushed as. That class decides which methods a script
        // finds on it.
        const char* const windows[][3] = {
            {ZGUI::SAnimWindow::WidgetTypeName, "AW", "ZGUI::SAnimWindow"},
            {ZGUI::SAnimate::WidgetTypeName, "AN", "ZGUI::SAnimate"},
            {ZGUI::SBlendWindow::WidgetTypeName, "BW", "ZGUI::SBlendWindow"},
            {"DefaultWindow", "Q", "ZGUI::Window"},
        };
        for (const auto& w : windows) {
            ZGUI::Window* window = wm().createWindow(w[0], w[1]);
            window->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 10), ZGUI::UDim(0, 100), ZGUI::UDim(0, 100));
            sheet->addChildWindow(window);
            // Pushed without handing over ownership, so Lua's collector does not delete the
            // window; the window manager keeps it.
            tolua_pushusertype(L, window, w[2]);
            lua_setglobal(L, w[1]);
        }
        ASSERT_EQ(run("BB = ZGUI.SBillBoard:Instance()"), "");
    }
    // The billboard service gives up its textures while the renderer and system still exist. The
    // system goes before the script module it was given, and the module before its Lua state. The
    // log is detached last, so the steps before it can still write to it.
    void TearDown() override
    {
        ZGUI::SBillBoard::Instance().Release();
        ZGUI::SBillBoard::Instance().ReleaseTexturePool();
        ZGUI::SBillBoard::Instance().ResetForTests();
        ZGUI::System::destroy();
        ZGUI::LuaScriptModule::destroy(m_Module);
        lua_close(L);
        delete m_pRenderer;
        GetUiLogger()->SetOutput(nullptr);
    }

    // Usable only between System::create in SetUp and System::destroy in TearDown.
    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    // An empty string means success; otherwise it is the error text. Returned values are dropped,
    // so checks on results go through check.
    std::string run(const char* chunk)
    {
        std::string out;
        return znvtest::LuaRun(L, chunk, &out) ? std::string() : out;
    }
    void check(const std::vector<LuaCase>& cases) { znvtest::LuaCheckCases(L, cases); }
    // The cast is unchecked, so the caller must name the type the window was really created with.
    template <class T>
    T* window(const char* name)
    {
        return static_cast<T*>(wm().getWindow(name));
    }
    // The arguments of the engine's only call of that name since the last Clear.
    std::vector<double> only(const char* op)
    {
        // A wrong count is reported without ending the test. With no call the result is empty, so
        // callers that index it assert its size first; with several, the first one is returned.
        const auto calls = m_Engine.CallsOf(op);
        EXPECT_EQ(calls.size(), 1u) << op;
        return calls.empty() ? std::vector<double>() : calls[0].args;
    }
    // A null texture, or one that is not of the bridge's own class, fails the dynamic_cast and
    // yields SUI_NO_TEXTURE.
    static uint32_t handleOf(const ZGUI::Texture* t)
    {
        auto* own = dynamic_cast<const ZGUI::SZGUITextureBase*>(t);
        return own ? own->getHandle() : SUI_NO_TEXTURE;
    }

    // The renderer keeps this object's address, so it has to stay a member that outlives the
    // delete in TearDown.
    znvtest::RecordingUiRenderer m_Engine;
    zgui_test::RecordingSoundPlayer m_Sound;
    SStrOutput m_UiLog;
    ZGUI::SZGUIRenderer* m_pRenderer = nullptr;
    ZGUI::System* m_System = nullptr;
    ZGUI::LuaScriptModule* m_Module = nullptr;
    lua_State* L = nullptr;
};

TEST_F(EngineWidgetsTest, ModelViewTurnsAndRotatesThroughTheEngine)
{
    auto* aw = window<ZGUI::SAnimWindow>("AW");
    // The engine calls checked below must all carry this handle as their first argument.
    const double handle = handleOf(aw->GetTexture());
    struct Turn {
        const char* chunk;
        float yaw;
    };
    // Sums wrap into one turn: 350 + 30 = 380 becomes 20, and 10 - 30 = -20 becomes 340. Exactly
    // 360 stays 360 and is not folded to 0. Each chunk sets the yaw first, so the rows do not
    // depend on one another.
    const Turn turns[] = {
        {"AW:SetYaw(350) AW:AddYaw(30)", 20.0f},
        {"AW:SetYaw(10) AW:AddYaw(-30)", 340.0f},
        {"AW:SetYaw(0) AW:AddYaw(360)", 360.0f},
    };
    for (const Turn& t : turns) {
        ASSERT_EQ(run(t.chunk), "") << t.chunk;
        EXPECT_FLOAT_EQ(aw->GetRenderData().fYaw, t.yaw) << t.chunk;
    }

    // Recorded calls add up until cleared, and only() accepts exactly one per name.
    m_Engine.Clear();
    ASSERT_EQ(run("AW:SetRot()"), "");
    EXPECT_EQ(only("SetAnimTextureSceneNodeRot"), (std::vector<double>{handle, 1, 0, 0, 0}));
    ASSERT_EQ(run("AW:ChangeRot()"), "");
    // The expected value is widened from float, because the binding passes a float and
    // double(0.2f) is not equal to 0.2.
    EXPECT_EQ(only("ChangeAnimTextureSceneNodeRot"), (std::vector<double>{handle, 1, 0, 0, 0, double(0.2f)}));
    m_Engine.Clear();
    // Explicit arguments replace the defaults, including a 0 where the default is 1. SetRot gets
    // three of its four numbers here, and the missing last one is sent as 0.
    ASSERT_EQ(run("AW:SetRot(0, 1.5, -2) AW:ChangeRot(2, 1, 2, 3, 4)"), "");
    EXPECT_EQ(only("SetAnimTextureSceneNodeRot"), (std::vector<double>{handle, 0, 1.5, -2, 0}));
    EXPECT_EQ(only("ChangeAnimTextureSceneNodeRot"), (std::vector<double>{handle, 2, 1, 2, 3, 4}));

    m_Engine.Clear();
    // Static members are called with a colon on the class table, which fills the self slot;
    // passing an instance there is refused. SetCanChangePos(2) uses a number other than 1 to show
    // that non-zero counts as true.
    check({
        {"static, on the class table", "ZGUI.SAnimWindow:ShowAnimByID(5) ZGUI.SAnimWindow:HideAnimByID(5)", "",
         nullptr},
        {"bound and shown", "AW:SetAnimID(7) AW:SetAnimType('Body') AW:SetPitch(15) AW:ShowAnim() "
                            "AW:SetCanChangePos(2) AW:SetCanSupportScale(0)",
         "", nullptr},
        {"a static member wants its class table", "ZGUI.SAnimWindow.ShowAnimByID(AW, 5)", nullptr,
         "error in function 'ShowAnimByID'."},
        {"no self", "ZGUI.SAnimWindow.AddYaw(nil, 1)", nullptr, "invalid 'self' in function 'AddYaw'"},
    });
    // One call for showing and one for hiding by id. The AW:ShowAnim row must not add a third.
    EXPECT_EQ(m_Engine.CallsOf("SetAnimVisibleByID").size(), 2u);
    // The render target is requested once, with the id 7 set on the window.
    EXPECT_EQ(only("CreateAnimRenderTarget"), (std::vector<double>{handle, 7}));
    EXPECT_EQ(aw->GetAnimID(), 7u);
    EXPECT_STREQ(aw->GetRenderData().szPartName, "Body");
    EXPECT_FLOAT_EQ(aw->GetRenderData().fPitch, 15.0f);
    EXPECT_TRUE(aw->GetCanChangePos());
}

TEST_F(EngineWidgetsTest, FrameAnimationWithoutAnimation)
{
    // With no animation attached the getters still answer: nil for the animation, 0 frames, and -1
    // as the initial loop count. Setting frame 9 raises nothing, and Play still switches the
    // playing flag on. The rows share AN, so each starts from what the previous one left.
    check({
        {"none at first", "return AN:GetAnimate(), AN:GetFrameCount(), AN:IsPlaying(), AN:GetLoopCount()",
         "nil,0,0,-1", nullptr},
        {"nil clears", "AN:SetAnimate(nil) AN:SetCurFrameIdx(9) return AN:GetAnimate(), AN:GetFrameCount()", "nil,0",
         nullptr},
        {"loops and play", "AN:SetLoopCount(3) AN:Play() local p = AN:IsPlaying() AN:Stop() "
                           "return AN:GetLoopCount(), p, AN:IsPlaying()",
         "3,1,0", nullptr},
        {"loop count is signed", "AN:SetLoopCount(-2) return AN:GetLoopCount()", "-2", nullptr},
    });
}

TEST_F(EngineWidgetsTest, BillBoardServiceByNodeIds)
{
    // Both counters start at 0 only because SetUp reset the shared service. Scripts get neither
    // new nor delete, since the instance is not theirs to create or destroy.
    check({
        {"one service, on at first",
         "return rawequal(BB, ZGUI.SBillBoard:Instance()), BB:IsBillBoardEnabled(), tolua.type(BB), "
         "BB:GetCreatedCount(), BB:GetDestoriedCount()",
         "true,1,ZGUI::SBillBoard,0,0", nullptr},
        {"no collector, no constructor", "return ZGUI.SBillBoard.new, ZGUI.SBillBoard.delete", "nil,nil", nullptr},
        {"a nil window does nothing", "BB:UpdateSceneNode(3, nil) BB:UpdateBubble(3, nil, 1) "
                                      "BB:CreateSceneNodeInteractive(3, nil) return BB:GetCreatedCount()",
         "0", nullptr},
        {"no self", "ZGUI.SBillBoard.UpdateSceneNode(nil, 1, Q)", nullptr,
         "invalid 'self' in function 'UpdateSceneNode'"},
    });
    // Neither the nil-window calls nor the refused call may have got as far as the engine.
    EXPECT_EQ(m_Engine.Count("CreateSceneNodeHeadTexture"), 0u);

    struct Kind {
        const char* chunk;
        double sent;
    };
    // The third argument is sent on only when it is acceptable: 4 stays 4, while 0, 9 and a
    // missing value all become 1. Every chunk uses node 8 again and must still produce one
    // creation call.
    const Kind kinds[] = {
        {"BB:CreateSceneNodeInteractive(8, Q, 0, 100, 100)", 1},
        {"BB:CreateSceneNodeInteractive(8, Q, 9, 100, 100)", 1},
        {"BB:CreateSceneNodeInteractive(8, Q, 4, 100, 100)", 4},
        {"BB:CreateSceneNodeInteractive(8, Q)", 1},
    };
    for (const Kind& k : kinds) {
        m_Engine.Clear();
        ASSERT_EQ(run(k.chunk), "") << k.chunk;
        const std::vector<double> args = only("CreateScenNodeInteractiveTexture");
        // Fatal, because the next lines index up to args[4].
        ASSERT_EQ(args.size(), 5u) << k.chunk;
        EXPECT_EQ(args[3], 8) << k.chunk;
        EXPECT_EQ(args[4], k.sent) << k.chunk;
    }

    // Drops the interactive calls, so the list read at the end holds only what the next rows
    // create.
    m_Engine.Clear();
    // The created counter is cumulative: the bubble brings it to 2 although the head texture was
    // already destroyed. The last row switches the service off and on again, so it ends enabled.
    check({
        {"head texture and its counters",
         "BB:UpdateSceneNode(12, Q, 0, 0, 64, 64) local made = BB:GetCreatedCount() BB:HideSceneNode(12) "
         "BB:DestorySceneNode(12) return made, BB:GetDestoriedCount()",
         "1,1", nullptr},
        {"bubble", "BB:UpdateBubble(13, Q, 2) BB:DestoryBubble(13) return BB:GetCreatedCount()", "2", nullptr},
        {"batch and switch", "BB:BeginScendNodeInteractive() BB:EndSceneNodeInteractive() "
                             "BB:SetBillBoardEnabled(0) local off = BB:IsBillBoardEnabled() "
                             "BB:SetBillBoardEnabled(1) BB:Release() return off, BB:IsBillBoardEnabled()",
         "0,1", nullptr},
    });
    // The head texture, then the bubble, each by its node id.
    const auto made = m_Engine.CallsOf("CreateSceneNodeHeadTexture");
    // Fatal checks come before the indexing below. Bubbles go through the same engine call as head
    // textures, which is why two are expected.
    ASSERT_EQ(made.size(), 2u);
    ASSERT_GE(made[1].args.size(), 4u);
    EXPECT_EQ(made[0].args[3], 12);
    EXPECT_EQ(made[1].args[3], 13);
}

TEST_F(EngineWidgetsTest, BlendImagesByNameAndTheSharedRecord)
{
    auto* bw = window<ZGUI::SBlendWindow>("BW");
    // An image added without a name is stored under the empty name, so the second add must reuse
    // that entry; the count of 1 after this list proves it.
    check({
        {"image only, twice", "local a = BW:AddBlendImage('set:Look image:Dot') "
                              "local b = BW:AddBlendImage('set:Look image:Dot') "
                              "return a, b, BW:IsBlendImagePresent('')",
         "set:Look image:Dot,set:Look image:Dot,1,", nullptr},
    });
    EXPECT_EQ(bw->GetBlendImageCount(), 1u);
    // String arguments come back after the method's own result, hence "1,n" for a present name and
    // "0,m" for an absent one. Rows build on each other: 'n' is added, moved and resized, while
    // 'm' is added and later removed.
    check({
        {"area, image and name",
         "return BW:AddBlendImage(ZGUI.URect(ZGUI.UDim(0, 1), ZGUI.UDim(0, 2), ZGUI.UDim(0, 11), ZGUI.UDim(0, 12)), "
         "'set:Look image:Dot', 'n')",
         "set:Look image:Dot,n", nullptr},
        {"present, and the name comes back", "return BW:IsBlendImagePresent('n')", "1,n", nullptr},
        {"absent", "return BW:IsBlendImagePresent('m')", "0,m", nullptr},
        {"image and name", "return BW:AddBlendImage('set:Look image:Dot', 'm')", "set:Look image:Dot,m", nullptr},
        {"a nil area is the zero area", "return BW:AddBlendImage(nil, 'set:Look image:Dot', 'z')",
         "set:Look image:Dot,z", nullptr},
        {"no form fits", "BW:AddBlendImage({})", nullptr, "error in function 'AddBlendImage'."},
        {"move by numbers", "return BW:SetBlendImagePosByName(0, 30, 0, 40, 'n')", "n", nullptr},
        {"size", "return BW:SetBlendImageSizeByName(0, 5, 0, 6, 'n')", "n", nullptr},
        {"images by index and name", "return BW:SetBlendImage(9, 'x'), BW:SetBlendImageByName('m', 'set:Look image:Dot')",
         "x,m,set:Look image:Dot", nullptr},
        {"removed", "local n = BW:RemoveBlendImageByName('m') return n, BW:IsBlendImagePresent('m')", "m,0,m", nullptr},
    });
    // Position 30,40 plus size 5 x 6 gives the corner 35,46, so nothing of the original area from
    // 1,2 to 11,12 is left.
    EXPECT_EQ(bw->GetBlendImageRect("n"), ZGUI::Rect(30, 40, 35, 46));
    EXPECT_EQ(bw->GetBlendImageRect("z"), ZGUI::Rect(0, 0, 0, 0));
    check({
        {"move by a vector", "return BW:SetBlendImagePosByName(ZGUI.UVector2(ZGUI.UDim(0, 7), ZGUI.UDim(0, 8)), 'n')",
         "n", nullptr},
        {"a nil vector moves nothing", "return BW:SetBlendImagePosByName(nil, 'n')", "n", nullptr},
    });
    // The vector moves the image to 7,8 and keeps its 5 x 6 size, giving 12,14. The nil vector
    // that followed left this untouched.
    EXPECT_EQ(bw->GetBlendImageRect("n"), ZGUI::Rect(7, 8, 12, 14));

    // P and q are the same object, and asking for it again clears it, so P loses the name and
    // image just written. Scripts must therefore fill the record after fetching it. Writing
    // P.m_Area.max reaches the record itself, not a copy. The two refused assignments raise an
    // error.
    check({
        {"one record, reset on each call",
         "P = ZGUI.SBlendWindow:BlendImageParam() P.m_Name = 'n' P.m_Image = 'set:Look image:Dot' "
         "local q = ZGUI.SBlendWindow:BlendImageParam() return rawequal(P, q), P.m_Name, P.m_Image, tolua.type(P)",
         "true,,,ZGUI::SBlendImageParam", nullptr},
        {"the area is the record's own",
         "P.m_Name = 'n' P.m_Area.max = ZGUI.UVector2(ZGUI.UDim(0, 20), ZGUI.UDim(0, 30)) "
         "P.m_Image = nil BW:SetBlendImageParamByName(P) BW:SetBlendImageParamByName(nil) "
         "return P.m_Area.max.x.offset, P.m_Image",
         "20,", nullptr},
        {"a nil area is refused", "P.m_Area = nil", nullptr, "invalid type in variable assignment."},
        {"a table name is refused", "P.m_Name = {}", nullptr, "invalid type in variable assignment."},
        {"no self", "ZGUI.SBlendWindow.SetOffset(nil, 1, 2)", nullptr, "invalid 'self' in function 'SetOffset'"},
    });
    // The record set only the far corner, so the area runs from zero to 20,30, replacing the
    // earlier position and size of 'n'.
    EXPECT_EQ(bw->GetBlendImageRect("n"), ZGUI::Rect(0, 0, 20, 30));

    // GetOffset hands out a reference: o is taken at 3,4 but reads 5,6 after the second SetOffset.
    // A negative semi-axis is stored as 0, and a nil alpha image clears the one set before.
    check({
        {"offset by reference", "BW:SetOffset(3, 4) local o = BW:GetOffset() BW:SetOffset(5, 6) "
                                "return o.x, o.y, tolua.type(o)",
         "5,6,const ZGUI::Vector2", nullptr},
        {"semi-axes", "BW:SetTrackXSemiaxis(-3) BW:SetTrackYSemiaxis(7) "
                      "return BW:GetTrackXSemiaxis(), BW:GetTrackYSemiaxis()",
         "0,7", nullptr},
        {"track area", "local c = BW:GetTrackCenter() return tolua.type(c), BW:IsPointInTrackArea(5, 5), "
                       "BW:IsPointInTrackArea(500, 5)",
         "const ZGUI::Vector2,1,0", nullptr},
        {"alpha image", "local img = ZGUI.ImagesetManager:getSingleton():get('Look'):getImage('Dot') "
                        "BW:SetAlphaImage(img) local a = BW:GetAlphaImage() BW:SetAlphaImage(nil) "
                        "return tolua.type(a), BW:GetAlphaImage()",
         "const ZGUI::Image,nil", nullptr},
        {"all removed", "BW:RemoveAllBlendImage() return BW:IsBlendImagePresent('n')", "0,n", nullptr},
    });
    EXPECT_EQ(bw->GetBlendImageCount(), 0u);
}

// The table of blend images is shared by every blend window: each window gives its entries back.
TEST_F(EngineWidgetsTest, BlendWindowsGiveTheirImagesBack)
{
    // A baseline and not a plain zero, because the table is shared by the whole process.
    const uint32_t used = ZGUI::SBlendWindow::GetUsedEntryCount();
    // Each round adds one entry and destroys its window. Comparing with the baseline every time
    // names the first round that leaks, before the table could fill up.
    for (int i = 0; i < 600; ++i) {
        // The same name can be used in every round, because the previous window is gone by then.
        ZGUI::Window* w = wm().createWindow(ZGUI::SBlendWindow::WidgetTypeName, "Many");
        tolua_pushusertype(L, w, "ZGUI::SBlendWindow");
        lua_setglobal(L, "MANY");
        std::string got;
        ASSERT_TRUE(znvtest::LuaRun(L, "MANY:AddBlendImage('set:Look image:Dot', 'n') "
                                       "return MANY:IsBlendImagePresent('n')",
                                    &got))
            << got;
        ASSERT_EQ(got, "1,n") << "window " << i;
        wm().destroyWindow(w);
        // The count is compared only after the dead pool has been emptied, so the entries must be
        // back by that point and not necessarily right after destroyWindow.
        wm().cleanDeadPool();
        ASSERT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), used) << "window " << i;
    }
    // The global still refers to the last destroyed window, so it is cleared before more script
    // runs.
    lua_pushnil(L);
    lua_setglobal(L, "MANY");
    // BW has lived through all the rounds and must still find a free entry in the shared table.
    check({{"a live window still adds", "local image, name = BW:AddBlendImage('set:Look image:Dot', 'k') "
                                        "return image, name, BW:IsBlendImagePresent('k')",
            "set:Look image:Dot,k,1,k", nullptr}});
}

}  // namespace
