// The game's UI manager: start-up, teardown, frame, logo, scripts and input.
#include "ui/gameui/ui_manager.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "base/assert.h"
#include "base/output.h"
#include "base/utf16.h"
#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/select_tracker.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/resource_provider.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_config_mgr.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_effect_manager.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/ui_script_links.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/common_window.h"
#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/game_window.h"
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
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/scheme.h"
#include "zgui/script_module.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Start and ResetRenderer both load this file before they make a toolkit system. The path is
// relative, so it depends on the working directory of the process.
const char* const kConfigFile = "./ui/configs/uiconfigs.cfg";
// ApplyUIConfig looks up each name as a section of the config and uses the same name as the
// toolkit's resource group. The names must therefore match both the config sections and the groups
// that LoadResources sets as defaults.
const char* const kResourceGroups[8] = {"imagesets", "images",     "schemes",     "fonts",
                                        "layouts",   "looknfeels", "lua_scripts", "sound_effects"};

// Game window types: one static factory each, in the registration table's row order. Each game
// widget adds its factory object and its row here, at its place in the order.
ZGUI::SAnimWindowFactory g_AnimWindowFactory;
ZGUI::SAnimateFactory g_AnimateFactory;
ZGUI::SBlendWindowFactory g_BlendWindowFactory;
ZGUI::SComboBoxFactory g_ComboBoxFactory;
ZGUI::SCommonWindowFactory g_CommonWindowFactory;
ZGUI::SDateFactory g_DateFactory;
ZGUI::SEditBoxFactory g_EditBoxFactory;
ZGUI::SHelpButtonFactory g_HelpButtonFactory;
ZGUI::SGameObjectFactory g_GameObjectFactory;
ZGUI::SLableFactory g_LableFactory;
ZGUI::SMultiLineEditorFactory g_MultiLineEditorFactory;
ZGUI::SMultiProgressBarFactory g_MultiProgressBarFactory;
ZGUI::SProgressBarFactory g_ProgressBarFactory;
ZGUI::SPushButtonFactory g_PushButtonFactory;
ZGUI::STableFactory g_TableFactory;
ZGUI::STooltipFactory g_TooltipFactory;
ZGUI::STooltipPageFactory g_TooltipPageFactory;
ZGUI::STreeFactory g_TreeFactory;
ZGUI::SVideoFactory g_VideoFactory;
ZGUI::SContainerPageFactory g_ContainerPageFactory;
ZGUI::SContainerWindowFactory g_ContainerWindowFactory;
ZGUI::SContainerWindowExFactory g_ContainerWindowExFactory;
ZGUI::SLoopScrollWindowFactory g_LoopScrollWindowFactory;
ZGUI::SPathWindowFactory g_PathWindowFactory;
ZGUI::SSwitchWindowFactory g_SwitchWindowFactory;

// A row pairs a widget's type name with the address of its static factory above, so the factories
// outlive a toolkit system that is destroyed and made again. The null pair closes the table and
// has to stay last.
const ZGUI::SWindowFactoryRow kWindowFactoryRows[] = {
    {ZGUI::SAnimWindow::WidgetTypeName, &g_AnimWindowFactory},            // 0
    {ZGUI::SAnimate::WidgetTypeName, &g_AnimateFactory},                  // 1
    {ZGUI::SBlendWindow::WidgetTypeName, &g_BlendWindowFactory},          // 2
    {ZGUI::SComboBox::WidgetTypeName, &g_ComboBoxFactory},                // 3
    {ZGUI::SCommonWindow::WidgetTypeName, &g_CommonWindowFactory},        // 4
    {ZGUI::SDate::WidgetTypeName, &g_DateFactory},                        // 5
    {ZGUI::SEditBox::WidgetTypeName, &g_EditBoxFactory},                  // 6
    {ZGUI::SHelpButton::WidgetTypeName, &g_HelpButtonFactory},            // 7
    {ZGUI::SGameObject::WidgetTypeName, &g_GameObjectFactory},            // 8
    {ZGUI::SLable::WidgetTypeName, &g_LableFactory},                      // 9
    {ZGUI::SMultiLineEditor::WidgetTypeName, &g_MultiLineEditorFactory},  // 10
    {ZGUI::SMultiProgressBar::WidgetTypeName, &g_MultiProgressBarFactory},  // 11
    {ZGUI::SProgressBar::WidgetTypeName, &g_ProgressBarFactory},          // 12
    {ZGUI::SPushButton::WidgetTypeName, &g_PushButtonFactory},            // 13
    {ZGUI::STable::WidgetTypeName, &g_TableFactory},                      // 14
    {ZGUI::STooltip::WidgetTypeName, &g_TooltipFactory},                  // 15
    {ZGUI::STooltipPage::WidgetTypeName, &g_TooltipPageFactory},          // 16
    {ZGUI::STree::WidgetTypeName, &g_TreeFactory},                        // 17
    {ZGUI::SVideo::WidgetTypeName, &g_VideoFactory},                      // 18
    {ZGUI::SContainerPage::WidgetTypeName, &g_ContainerPageFactory},      // 19
    {ZGUI::SContainerWindow::WidgetTypeName, &g_ContainerWindowFactory},  // 20
    {ZGUI::SContainerWindowEx::WidgetTypeName, &g_ContainerWindowExFactory},  // 21
    {ZGUI::SLoopScrollWindow::WidgetTypeName, &g_LoopScrollWindowFactory},  // 22
    {ZGUI::SPathWindow::WidgetTypeName, &g_PathWindowFactory},            // 23
    {ZGUI::SSwitchWindow::WidgetTypeName, &g_SwitchWindowFactory},        // 24
    {nullptr, nullptr},
};

// Returns null while no toolkit system exists. The system is one per process, so this may also be
// a system that another manager made.
ZGUI::System* Sys() { return ZGUI::System::getSingletonPtr(); }

// Input reaches the toolkit without checking that it is up: the shell hands a manager to its view
// only after Init succeeded, so a missing system here is the caller's bug.
void RequireSystem(const char* op, int32_t arg)
{
    // The number is only there for the message: callers pass the row, touch id, axis or button
    // they were given, or 0 when they have none.
    ZNV_ASSERT(Sys() != nullptr, "input reaches a UI manager only after its Init succeeded",
               "%s(%d) without a toolkit system", op, static_cast<int>(arg));
}

// Device-lost and display-size callbacks of the engine's UI renderer.
void OnDeviceLost()
{
    // The engine can call this at a time of its own choosing, so the system is looked up anew and
    // its absence is tolerated. The sheet is invalidated before the script runs.
    ZGUI::System* sys = Sys();
    if (!sys) return;
    if (ZGUI::Window* sheet = sys->getGUISheet()) sheet->invalidate(true);
    sys->executeScriptString("MainUI.NotifyDeviceLost()");
}

void OnDisplaySize(uint32_t width, uint32_t height)
{
    // The engine reports whole pixels and the toolkit takes a float size, hence the casts. Without
    // a system the new size is dropped.
    if (ZGUI::System* sys = Sys())
        sys->notifyDisplaySizeChanged(ZGUI::Size(static_cast<float>(width), static_cast<float>(height)));
}

}  // namespace

// A toolkit exception's message, or "other exception has been thrown.", to the toolkit log.
#define UIMGR_CATCH                                                                                      \
    catch (const ZGUI::Exception& e) { SUiLog(kLogToolkit, "%s", e.getMessage().c_str()); }              \
    catch (...) { SUiLog(kLogToolkit, "other exception has been thrown."); }

// Returns null when there is no memory for the manager. The links are kept for later: Start checks
// them for gaps, so a manager with an incomplete set can be created but not started. The caller
// ends the object with Release.
IUiManager* SCreateUIManager(const SUIScriptLinks& links) { return new (std::nothrow) SUIManager(links); }

// The row tables turn the shell's input numbers into member functions, so the order of entries is
// part of the interface. Touch rows are 0 move, 1 click, 2 down; mouse rows 0 move, 1 wheel, 2 and
// 3 left down and up, 5 and 6 right down and up; key rows 0 down, 1 up, 2 character. A null entry,
// such as mouse rows 4 and 7, makes the injector return 0.
SUIManager::SUIManager(const SUIScriptLinks& links)
    : m_ScriptLinks(links),
      m_pSelectTracker(new SUISelectTracker()),
      m_pUiData(new SUIEditorData()),
      m_TouchRows{&SUIManager::RowTouchMove, &SUIManager::RowTouchClick, &SUIManager::RowTouchDown},
      m_MouseRows{&SUIManager::MouseMove,     &SUIManager::MouseWheel,     &SUIManager::MouseLeftDown,
                  &SUIManager::MouseLeftUp,   nullptr,                     &SUIManager::MouseRightDown,
                  &SUIManager::MouseRightUp,  nullptr},
      m_KeyRows{&SUIManager::KeyDown, &SUIManager::KeyUp, &SUIManager::KeyChar},
      m_RendererMakers{&SUIManager::MakeRenderer0, nullptr},
      m_RendererDestroyer(&SUIManager::DestroyRenderer0)
{
}

// Teardown runs from the users of the toolkit down to the toolkit itself: billboards and selection
// tracker first, then UndoInit, then the editor data. It also has to work for a manager whose Init
// failed or never ran, so each step tests what is there.
SUIManager::~SUIManager()
{
    // The billboards' textures and buffers belong to the toolkit's renderer, which goes below.
    if (ZGUI::System::getSingletonPtr()) {
        ZGUI::SBillBoard::Instance().Release();
        ZGUI::SBillBoard::Instance().ReleaseTexturePool();
    }
    if (m_pSelectTracker) {
        // The tracker lets go of what it holds while the toolkit system is still up; UndoInit
        // below destroys that system.
        m_pSelectTracker->Release();
        delete m_pSelectTracker;
        m_pSelectTracker = nullptr;
    }
    UndoInit();
    delete m_pUiData;
    m_pUiData = nullptr;
    // The services give back what Init lent them.
    if (m_bInitDone) {
        SUIAppController::Instance()->SetAppServices(nullptr);
        ZGUI::SSoundPlayer::Instance().SetAudioSystem(nullptr);
        SUIEffectCenter::Instance()->SetGraphic(nullptr);
        GetUiLogger()->SetOutput(nullptr);
    }
}

// There is no counting: the first call destroys the manager, and the pointer must not be used
// afterwards.
int SUIManager::Release()
{
    delete this;
    return 0;
}

// ---- start-up ------------------------------------------------------------------------------

void SUIManager::DestroyScriptModule()
{
    // Clearing the pointer makes a second call harmless, and it also lets a later Start pass its
    // test for a module left over from an earlier one. The module goes back through the same set
    // of links that created it.
    if (!m_pLuaScriptModule) return;
    m_ScriptLinks.DestroyScriptModule(m_pLuaScriptModule);
    m_pLuaScriptModule = nullptr;
}

// Picks the maker by renderer type and records the type only on success. UndoInit relies on that:
// a type of -1 means there is no renderer for it to destroy. Type 1 is within the range but has a
// null entry, so it fails in the same way as an unknown type.
int SUIManager::MakeRenderer(int32_t type, IUiRenderer* renderer)
{
    RendererMaker maker = (type >= 0 && type < 2) ? m_RendererMakers[type] : nullptr;
    if (!maker) {
        SUiLog(kLogUi, "No init renderer function.");
        return 0;
    }
    if (!(this->*maker)(renderer)) return 0;
    m_nRendererType = type;
    return 1;
}

// Builds the renderer wrapper, the resource provider and then the toolkit system that uses both. A
// failure that is caught here deletes what was made before it, so the caller gets 0 with both
// pointers null and only has its own work to undo.
int SUIManager::MakeRenderer0(IUiRenderer* renderer)
{
    m_pRenderer = new (std::nothrow) ZGUI::SZGUIRenderer(renderer);
    if (!m_pRenderer) {
        SUiLog(kLogUi, "Null point of m_Renderer.");
        return 0;
    }
    m_pResourceProvider = new (std::nothrow) ZGUI::SResourceProvider();
    if (!m_pResourceProvider) {
        delete m_pRenderer;
        m_pRenderer = nullptr;
        SUiLog(kLogUi, "Null point of m_ResourceProvider.");
        return 0;
    }
    try {
        // The system receives references to objects this manager owns, so they must outlive it;
        // UndoInit keeps that order. m_pLogicMath is passed on here too, which is why Start sets
        // it before calling MakeRenderer.
        ZGUI::System::create(*m_pRenderer, m_pResourceProvider, nullptr, nullptr, nullptr, ZGUI::String(),
                             ZGUI::String(), &ZGUI::SFalModule::Instance(), &ZGUI::SSoundPlayer::Instance(),
                             m_pLogicMath);
        // Marks the system as this manager's own. UndoInit destroys the process-wide system only
        // when this flag is set.
        m_bSystemMade = true;
    } catch (const ZGUI::Exception& e) {
        SUiLog(kLogUi, "%s", e.getMessage().c_str());
        delete m_pRenderer;
        m_pRenderer = nullptr;
        delete m_pResourceProvider;
        m_pResourceProvider = nullptr;
        return 0;
    }
    // The callbacks are hooked up only once the system exists, because both of them work on it.
    renderer->SetDeviceLostCallback(&OnDeviceLost);
    renderer->SetDisplaySizeCallback(&OnDisplaySize);
    return 1;
}

// The engine renderer came from outside and is not deleted here; only the wrapper is. The engine's
// callbacks are cleared first, so that it no longer calls into a toolkit that has been taken down.
void SUIManager::DestroyRenderer0()
{
    if (m_pRenderer) {
        if (IUiRenderer* engine = m_pRenderer->getUiRenderer()) {
            engine->SetDeviceLostCallback(nullptr);
            engine->SetDisplaySizeCallback(nullptr);
        }
    }
    delete m_pRenderer;
    m_pRenderer = nullptr;
}

// Takes back whatever a start got done, in full or in part. Each step checks its own flag or
// pointer and resets it, so the function can run after a failed Start and again from the
// destructor.
void SUIManager::UndoInit()
{
    // Kept in a local because the member is cleared before the effect manager further down is
    // dealt with. A manager that did not make the system leaves both the system and the effect
    // manager alone.
    const bool systemMade = m_bSystemMade;
    if (systemMade) {
        try {
            // The system goes first, while the script module, renderer and resource provider it
            // was given still exist. Deleting one of those earlier would leave it with a dangling
            // pointer during its own shutdown.
            ZGUI::System::destroy();
        }
        UIMGR_CATCH
        m_bSystemMade = false;
    }
    try {
        DestroyScriptModule();
    }
    UIMGR_CATCH
    if (systemMade) delete ZGUI::SUIEffectManager::getSingletonPtr();
    // After ReInit, or a start that failed before the renderer was made, the type is still -1 and
    // this step is skipped.
    if (m_nRendererType == 0) (this->*m_RendererDestroyer)();
    m_nRendererType = -1;
    delete m_pResourceProvider;
    m_pResourceProvider = nullptr;
    // The logo pointers refer to windows of the toolkit that was just destroyed. Cleared, they
    // make SwitchLogo return early instead of touching dead windows.
    m_pFirstLogo = m_pSecondLogo = nullptr;
    m_nRootSheetMade = 0;
}

bool SUIManager::Init(const SUIStartSettings& settings) { return Start(settings, true) != 0; }

// Starts a toolkit without renderer on a script state the caller supplies. The scale is left
// alone, so width and height do not matter, and the log, services and effect manager that Init
// sets up are not touched.
int SUIManager::ReInit(lua_State* scriptEnv)
{
    SUIStartSettings settings;
    settings.pScriptState = scriptEnv;
    settings.bApplyScale = false;
    return Start(settings, false);
}

// The common path of Init and ReInit. It first runs checks that leave nothing to undo, then makes
// the script module and the system, then applies the config, opens the script bindings, loads
// resources and registers window types. A failure before the system exists drops only the script
// module; a later one goes through UndoInit.
int SUIManager::Start(const SUIStartSettings& s, bool withRenderer)
{
    // The log is set first, so that a failure before the toolkit exists still reaches it.
    if (withRenderer && s.pLog) GetUiLogger()->SetOutput(s.pLog);
    // The links are checked before one of them is called, so an incomplete set ends the start with
    // the name of the missing part in the log.
    if (const char* missing = SFindMissingUIScriptLink(m_ScriptLinks)) {
        SUiLog(kLogUi, "missing part: %s", missing);
        return 0;
    }
    if (withRenderer && (!s.pRenderer || s.nRendererType != 0)) {
        SUiLog(kLogUi, "Null point of pInputData. Renderer type = %d", s.nRendererType);
        return 0;
    }
    // The config has to be in memory from here on: the alternative fonts, ApplyUIConfig and
    // LoadResources all read it.
    if (!SUIConfigMgr::Instance()->Load(kConfigFile)) {
        SUiLog(kLogUi, "Load config file failed.");
        return 0;
    }
    // A manager that still holds a script module from an earlier start is refused. Overwriting the
    // pointer would lose that module.
    if (m_pLuaScriptModule) {
        SUiLog(kLogUi, "Not null point of m_LuaScriptModule.");
        return 0;
    }
    if (ZGUI::System::getSingletonPtr()) {
        // Another manager's toolkit system is still up: a second one cannot be made.
        SUiLog(kLogUi, "Not null point of ZGUI::System.");
        return 0;
    }
    try {
        // The link may throw anything, so the catch takes every type and turns it into the null
        // that the test below already handles.
        m_pLuaScriptModule = m_ScriptLinks.CreateScriptModule(s.pScriptState);
    } catch (...) {
        m_pLuaScriptModule = nullptr;
    }
    if (!m_pLuaScriptModule) {
        SUiLog(kLogUi, "Null point of m_LuaScriptModule.");
        return 0;
    }
    if (withRenderer) {
        m_pLogicMath = s.pMath;
        if (!MakeRenderer(0, s.pRenderer)) {
            // MakeRenderer0 has cleaned up after itself at this point, so the script module is the
            // only thing left to drop.
            DestroyScriptModule();
            return 0;
        }
    } else {
        m_pResourceProvider = new (std::nothrow) ZGUI::SResourceProvider();
        if (!m_pResourceProvider) {
            SUiLog(kLogUi, "Null point of m_ResourceProvider.");
            DestroyScriptModule();
            return 0;
        }
        try {
            // This overload takes the script module directly. On the renderer path the system is
            // created first and gets the module through setScriptingModule below.
            ZGUI::System::create(m_pResourceProvider, m_pLuaScriptModule);
            m_bSystemMade = true;
        } catch (const ZGUI::Exception& e) {
            SUiLog(kLogUi, "%s", e.getMessage().c_str());
            UndoInit();
            return 0;
        }
    }
    ZGUI::System& sys = ZGUI::System::getSingleton();
    // Every Ansi conversion needs a code page; SetResLang may replace it.
    sys.d_codePage = "UTF-8";
    if (withRenderer) {
        SUIConfigMgr* cfg = SUIConfigMgr::Instance();
        for (int32_t i = 0; i < cfg->GetAlternativeFontCount(); ++i)
            sys.setAlternativeFontPath(cfg->GetAlternativeFontName(static_cast<unsigned>(i)));
        try {
            sys.setScriptingModule(m_pLuaScriptModule);
        }
        UIMGR_CATCH
        if (!ZGUI::SUIEffectManager::getSingletonPtr()) new ZGUI::SUIEffectManager();
        sys.setUIEffectManager(ZGUI::SUIEffectManager::getSingletonPtr());
        sys.setLogSink(GetUiLogger());
    }
    // Has to come before LoadResources, because it sets the directories in which the resource
    // groups are looked up.
    if (!ApplyUIConfig(s.nWidth, s.nHeight, s.bApplyScale ? 1 : 0)) {
        UndoInit();
        return 0;
    }
    // A script module without a Lua state is accepted; the two bindings are then simply not
    // opened.
    if (lua_State* L = m_ScriptLinks.GetLuaState(m_pLuaScriptModule)) {
        m_ScriptLinks.OpenGameUI(L);
        m_ScriptLinks.OpenSLayout(L);
    }
    if (!LoadResources(s.pfnProgress, s.nProgressArg)) {
        UndoInit();
        return 0;
    }
    // Window types are registered only after the resources are in, the same order that
    // ReloadResources uses.
    RegisterWindowFactories();
    if (withRenderer) {
        SUIAppController::Instance()->SetAppServices(s.pApp);
        ZGUI::SSoundPlayer::Instance().SetAudioSystem(s.pAudio);
        m_pGraphic = s.pGraphic;
        SUIEffectCenter::Instance()->SetGraphic(s.pGraphic);
        // Set last, after the services have been handed over, since the destructor takes them back
        // on the strength of this flag.
        m_bInitDone = true;
    }
    return 1;
}

// Makes a renderer and toolkit system on a new engine renderer and applies the config with
// scaling. It does not load resources or register window types; ReloadResources does both. Like
// Start, it refuses to run while a toolkit system is up.
int SUIManager::ResetRenderer(SOutput* log, IUiRenderer* renderer, int32_t rendererType, int32_t width,
                              int32_t height)
{
    if (!renderer || rendererType != 0) {
        SUiLog(kLogUi, "Null point of pInputData. Renderer type = %d", rendererType);
        return 0;
    }
    if (!SUIConfigMgr::Instance()->Load(kConfigFile)) {
        SUiLog(kLogUi, "Load config file failed.");
        return 0;
    }
    if (ZGUI::System::getSingletonPtr()) {
        SUiLog(kLogUi, "Not null point of ZGUI::System.");
        return 0;
    }
    if (!MakeRenderer(0, renderer)) return 0;
    // Set only after the renderer is made, so messages about a failure above go to the output the
    // logger had before.
    GetUiLogger()->SetOutput(log);
    ZGUI::System::getSingleton().setLogSink(GetUiLogger());
    return ApplyUIConfig(width, height, 1);
}

// Sets the system scale, if asked, and the directory of each resource group. It returns 0 only
// when the config or the resource provider is absent; a toolkit exception is logged and the result
// is still 1.
int SUIManager::ApplyUIConfig(int32_t width, int32_t height, int32_t applyScale)
{
    SUIConfigMgr* cfg = SUIConfigMgr::Instance();
    if (!cfg->IsLoaded()) {
        SUiLog(kLogUi, "SUIConfigMgr is not loaded.");
        return 0;
    }
    if (!m_pResourceProvider) {
        SUiLog(kLogUi, "Null point of m_ReourceProvider.");
        return 0;
    }
    try {
        if (applyScale) {
            // A value from the config wins if it differs from 1 by more than 0.0001. A value of 1
            // is treated as no entry for this resolution, and the scale is then worked out from
            // the display size.
            const float v = cfg->GetResolutionValue(width, height);
            float scale = v;
            if (std::fabs(1.0f - v) <= 0.0001f) {
                const float ratio = static_cast<float>(width) / static_cast<float>(height);
                // The base layout is 800 by 480, a ratio of about 1.6667, and the smaller of the
                // two factors is taken so that it fits. For 1024x768 the ratio is 1.33, so the
                // scale is 1024 / 800 = 1.28. For 1280x720 the ratio is 1.78, so it is 720 / 480 =
                // 1.5, where the width would have given 1.6.
                scale = static_cast<double>(ratio) < 1.6666667 ? static_cast<float>(width) / 800.0f
                                                                : static_cast<float>(height) / 480.0f;
            }
            ZGUI::System::getSingleton().d_systemScale = scale;
        }
        for (const char* group : kResourceGroups) {
            // A group without a FileDir entry keeps the directory the provider already has for it.
            const std::string dir = cfg->GetFileIdentifyValue(group, "FileDir");
            if (!dir.empty()) m_pResourceProvider->setResourceGroupDirectory(group, dir.c_str());
        }
    }
    UIMGR_CATCH
    return 1;
}

// Loads imagesets, then the scheme, then the fonts, and stops at the first exception with 0. What
// was loaded before that stays in the toolkit. The progress callback is optional; it is called
// after each stage, with 0 as its first argument and the caller's value as its second.
int SUIManager::LoadResources(void (*progress)(int, int), int progressArg)
{
    try {
        SUIConfigMgr* cfg = SUIConfigMgr::Instance();
        // The cache registers itself as a singleton, so the test keeps a second run through
        // ReloadResources from making another.
        if (!ZGUI::GlyphPageCache::getSingletonPtr()) new ZGUI::GlyphPageCache("fonts");
        ZGUI::Imageset::setDefaultResourceGroup("images");
        ZGUI::Scheme::setDefaultResourceGroup("schemes");
        ZGUI::Font::setDefaultResourceGroup("fonts");
        ZGUI::WindowManager::setDefaultResourceGroup("layouts");
        ZGUI::WidgetLookManager::setDefaultResourceGroup("looknfeels");
        ZGUI::SoundEffectManager::setDefaultResourceGroup("sound_effects");
        ZGUI::ScriptModule::setDefaultResourceGroup("lua_scripts");
        if (progress) progress(0, progressArg);

        std::vector<std::string> files;
        const std::string imagesetGroup = cfg->GetFileIdentifyValue("imagesets", "ResourceGroup");
        // When the list file can be read, exactly the files it names are created, in its order.
        // Otherwise everything matching the pattern in the group is loaded.
        if (SUIConfigMgr::ReadFileList("./ui/configs/imagesetlist.cfg", "Imageset", files)) {
            for (const std::string& f : files)
                ZGUI::ImagesetManager::getSingleton().create(f.c_str(), imagesetGroup.c_str(), ZGUI::ReturnExisting);
        } else {
            ZGUI::ImagesetManager::getSingleton().createAll("*.imageset", imagesetGroup.c_str());
        }
        if (progress) progress(0, progressArg);

        const std::string scheme = cfg->GetFileIdentifyValue("schemes", "FileName");
        ZGUI::SchemeManager::getSingleton().create(scheme.c_str(),
                                                   cfg->GetFileIdentifyValue("schemes", "ResourceGroup").c_str(),
                                                   ZGUI::ReturnExisting);
        if (progress) progress(0, progressArg);

        // The vector is shared with the imageset stage; emptied here, it cannot carry imageset
        // names into the font loop.
        files.clear();
        const std::string fontGroup = cfg->GetFileIdentifyValue("fonts", "ResourceGroup");
        if (SUIConfigMgr::ReadFileList("./ui/configs/fontlist.cfg", "Font", files)) {
            for (const std::string& f : files)
                ZGUI::FontManager::getSingleton().create(f.c_str(), fontGroup.c_str(), ZGUI::ReturnExisting);
        } else {
            ZGUI::FontManager::getSingleton().createAll("*.font", fontGroup.c_str());
        }
        if (progress) progress(0, progressArg);
        return 1;
    } catch (const ZGUI::Exception& e) {
        SUiLog(kLogToolkit, "%s", e.getMessage().c_str());
    } catch (...) {
        SUiLog(kLogToolkit, "other exception has been thrown.");
    }
    return 0;
}

// Adds the table rows first and then the two button types that use the toolkit's template
// registration and so have no row. Start and ReloadResources both call this once their resources
// are loaded.
void SUIManager::RegisterWindowFactories()
{
    ZGUI::SRegisterWindowFactoryRows(kWindowFactoryRows);
    ZGUI::SRegisterTplWindowFactory<ZGUI::STabButton>();
    ZGUI::SRegisterTplWindowFactory<ZGUI::SSwitchButton>();
}

// The config must still be loaded, since the group names come from it. Resources that exist
// already are kept rather than read again where the load asks for ReturnExisting. Window types are
// left alone if loading fails.
int SUIManager::ReloadResources()
{
    if (!LoadResources(nullptr, 0)) return 0;
    RegisterWindowFactories();
    return 1;
}

ISelectTracker* SUIManager::GetSelectTracker() { return m_pSelectTracker; }

// Answers for the whole process: the result is also 1 when another manager made the system.
int SUIManager::IsSystemCreated() { return Sys() ? 1 : 0; }

void SUIManager::SetResLang(const std::string& language)
{
    // An empty name keeps the code page: every Ansi conversion needs one.
    if (ZGUI::System* sys = Sys())
        if (!language.empty()) sys->d_codePage = language.c_str();
}

// Gives the directory ApplyUIConfig took from the config, or an empty string while there is no
// resource provider, that is before a start or after a failed one.
std::string SUIManager::GetImagesetDir()
{
    if (!m_pResourceProvider) return std::string();
    return m_pResourceProvider->getResourceGroupDirectory("imagesets").c_str();
}

std::string SUIManager::GetLayoutDir()
{
    if (!m_pResourceProvider) return std::string();
    return m_pResourceProvider->getResourceGroupDirectory("layouts").c_str();
}

// Without a toolkit system the path is dropped, not stored, so it has to be set after Init.
void SUIManager::SetAlternativeFontPath(const std::string& path)
{
    if (ZGUI::System* sys = Sys()) sys->setAlternativeFontPath(path.c_str());
}

// ---- frame, logo, scripts ------------------------------------------------------------------------

void SUIManager::Update(float seconds)
{
    try {
        if (ZGUI::System* sys = Sys()) {
            // The boxes that blink this pulse tell their next flip again.
            ZGUI::SEditBox::CaretBlinks().fNextIn = -1.0f;
            sys->injectTimePulse(seconds);
            SUIChatMsgCenter::Instance().Update(seconds);
        }
    }
    UIMGR_CATCH
}

// A running count of caret flips. Comparing two readings tells whether a caret changed in between
// and a frame is due.
uint64_t SUIManager::GetTimedRedraws() const { return ZGUI::SEditBox::CaretBlinks().nFlips; }

// Turns the next caret flip, in seconds, into a wait in milliseconds for the frame loop. A
// negative time means no box is blinking and gives kNoTimedRedraw.
uint32_t SUIManager::TimedRedrawDueIn() const
{
    const float nextIn = ZGUI::SEditBox::CaretBlinks().fNextIn;
    if (nextIn < 0) return kNoTimedRedraw;
    // A flip comes once the pulses passed its time: one millisecond after it.
    return static_cast<uint32_t>(nextIn * 1000.0f) + 1;
}

void SUIManager::Render()
{
    try {
        if (ZGUI::System* sys = Sys()) sys->renderGUI();
    }
    UIMGR_CATCH
}

// Draws a frame even if the toolkit sees nothing to change, by setting both of its dirty flags
// first. The selection marks are drawn after the windows, so they lie on top, and before
// endRendering, so they belong to the same frame.
void SUIManager::ForceRender(bool withSelection)
{
    try {
        ZGUI::System& sys = ZGUI::System::getSingleton();
        sys.d_redrawRequested = true;
        sys.d_drawListChanged = true;
        sys.renderGUIForced();
        if (withSelection && m_pSelectTracker) m_pSelectTracker->Render();
        if (m_pRenderer) m_pRenderer->endRendering();
    }
    UIMGR_CATCH
}

void SUIManager::ExecuteScriptFile(const std::string& file)
{
    try {
        if (ZGUI::System* sys = Sys())
            sys->executeScriptFile(file.c_str(),
                                   SUIConfigMgr::Instance()->GetFileIdentifyValue("lua_scripts", "ResourceGroup").c_str());
    }
    UIMGR_CATCH
}

// Text goes to the toolkit's script module as it is. A script error that surfaces as an exception
// is logged and does not reach the caller; without a system the line is ignored.
void SUIManager::ExecuteScriptString(const std::string& line)
{
    try {
        if (ZGUI::System* sys = Sys()) sys->executeScriptString(line.c_str());
    }
    UIMGR_CATCH
}

// Does by hand what the OnDisplaySize callback does for the engine. The third argument is not
// used.
void SUIManager::SetDisplaySize(int32_t width, int32_t height, int32_t)
{
    if (ZGUI::System* sys = Sys())
        sys->notifyDisplaySizeChanged(ZGUI::Size(static_cast<float>(static_cast<uint32_t>(width)),
                                                 static_cast<float>(static_cast<uint32_t>(height))));
}

// Drops half-finished input when the game loses focus. The pending high surrogate goes too;
// otherwise it could join with a low one typed after the return and produce a character nobody
// entered.
void SUIManager::Deactivate()
{
    ZGUI::System* sys = Sys();
    if (!sys) return;
    sys->clearInputState();
    m_nHighSurrogate = 0;
    try {
        sys->executeScriptString("MainUI.Deactivate( )");
    }
    UIMGR_CATCH
}

// Makes the root window that the rest of the UI hangs from, and keeps the flag for ShowLogo. It
// should run before ShowLogo, which attaches the logo to this sheet and reads the flag.
void SUIManager::CreateRootSheet(int32_t flag)
{
    try {
        m_nLogoFlag = flag;
        ZGUI::Window* root = ZGUI::WindowManager::getSingleton().createWindow("DefaultGUISheet", "Root");
        root->setMousePassThroughEnabled(true);
        ZGUI::System::getSingleton().setGUISheet(root);
        m_nRootSheetMade = 1;
    }
    UIMGR_CATCH
}

// The flag works on two levels: the layout as a whole is visible only for 1, its first logo for
// any value but 0. The second logo starts hidden and waits for SwitchLogo.
void SUIManager::ShowLogo()
{
    try {
        ZGUI::Window* top = ZGUI::WindowManager::getSingleton().loadWindowLayout("znv_logo.layout");
        if (!top) {
            SUiLog(kLogToolkit, "load logo layout failed. ");
            return;
        }
        // Without a sheet the layout is still loaded and its logos are found, but it is attached
        // to nothing.
        if (ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet()) sheet->addChildWindow(top);
        top->setVisible(m_nLogoFlag == 1);
        m_pFirstLogo = top->getChild("slogo_brontivelogo");
        if (m_pFirstLogo) m_pFirstLogo->setVisible(m_nLogoFlag != 0);
        m_pSecondLogo = top->getChild("slogo_companylogo");
        if (m_pSecondLogo) m_pSecondLogo->setVisible(false);
    } catch (const ZGUI::Exception& e) {
        // A missing layout file throws from the loader.
        SUiLog(kLogToolkit, "%s", e.getMessage().c_str());
        SUiLog(kLogToolkit, "load logo layout failed. ");
    } catch (...) {
        SUiLog(kLogToolkit, "other exception has been thrown.");
    }
}

// Needs both logo windows from ShowLogo and does nothing if one was not found. It renders at once,
// so the change shows without waiting for the next frame.
void SUIManager::SwitchLogo()
{
    if (!m_pFirstLogo || !m_pSecondLogo) return;
    m_pFirstLogo->setVisible(false);
    m_pSecondLogo->setVisible(true);
    Render();
}

// The script call returns nothing here. The number is read from the app controller afterwards, so
// the script has to run first for the value to be fresh.
int32_t SUIManager::GetViewUpPos()
{
    ExecuteScriptString("MainUI:GetViewUpPos( )");
    return SUIAppController::Instance()->GetViewUpPos();
}

// ---- input ---------------------------------------------------------------------------------

void SUIManager::CallCtrl(const char* function, std::initializer_list<ZGUI::ScriptArg> args)
{
    if (ZGUI::System* sys = Sys()) sys->executeScriptFunction(function, args);
}

int SUIManager::InjectKeyInput(int32_t row, int32_t value)
{
    RequireSystem(__func__, row);
    // The unsigned cast covers both ends with one test: -1 becomes 4294967295 and is refused like
    // any row above 2.
    if (static_cast<uint32_t>(row) > 2u || !m_KeyRows[row]) return 0;
    try {
        return (this->*m_KeyRows[row])(value);
    }
    UIMGR_CATCH
    return 0;
}

int SUIManager::KeyDown(int32_t value) { return Sys()->injectKeyDown(static_cast<ZGUI::uint>(value)) ? 1 : 0; }
int SUIManager::KeyUp(int32_t value) { return Sys()->injectKeyUp(static_cast<ZGUI::uint>(value)) ? 1 : 0; }

// Text arrives in UTF-16 units, and the toolkit wants whole code points. A high surrogate is
// stored and answered with 0; the low one that follows completes it. For example 0xD83D and then
// 0xDE00 inject the single code point 0x1F600. A half without its partner is logged and dropped.
int SUIManager::KeyChar(int32_t value)
{
    const uint32_t unit = static_cast<uint32_t>(value);
    if (SIsUtf16High(unit)) {
        if (m_nHighSurrogate) SUiLog(kLogUi, "A lone high surrogate of the text input was dropped.");
        m_nHighSurrogate = unit;
        return 0;
    }
    uint32_t code = unit;
    if (SIsUtf16Low(unit)) {
        if (!m_nHighSurrogate) {
            SUiLog(kLogUi, "A lone low surrogate of the text input was dropped.");
            return 0;
        }
        code = SUtf16Join(m_nHighSurrogate, unit);
    } else if (m_nHighSurrogate) {
        SUiLog(kLogUi, "A lone high surrogate of the text input was dropped.");
    }
    m_nHighSurrogate = 0;
    return Sys()->injectChar(code) ? 1 : 0;
}

// Rows 4 and 7 have no handler and return 0, just like a row out of range. A result of 1 means the
// toolkit took the event; an exception is logged and counts as not taken.
int SUIManager::InjectMouseInput(int32_t row, int32_t x, int32_t y)
{
    RequireSystem(__func__, row);
    if (static_cast<uint32_t>(row) > 7u || !m_MouseRows[row]) return 0;
    try {
        return (this->*m_MouseRows[row])(x, y);
    }
    UIMGR_CATCH
    return 0;
}

// Returns 0 whatever the toolkit did with the position, so a move is never reported as taken. The
// button handlers call this first so that the press or release happens at the given point.
int SUIManager::MouseMove(int32_t x, int32_t y)
{
    Sys()->injectMousePosition(static_cast<float>(x), static_cast<float>(y));
    return 0;
}

// Here x carries the wheel change, not a position, and the second argument is unused. The camera
// script is called even when a window took the wheel; only the return value tells the two cases
// apart.
int SUIManager::MouseWheel(int32_t x, int32_t)
{
    const float delta = static_cast<float>(x);
    const int h = Sys()->injectMouseWheelChange(delta) ? 1 : 0;
    // One wheel step is passed on as 120 with its sign kept: x = 1 calls CameraBackworld with 120,
    // x = -2 calls CameraForword with -240.
    const int n = static_cast<int>(delta) * 120;
    if (delta > 0)
        CallCtrl("Ctrl.CameraBackworld", {n});
    else
        CallCtrl("Ctrl.CameraForword", {n});
    return h;
}

int SUIManager::MouseLeftDown(int32_t x, int32_t y)
{
    MouseMove(x, y);
    return Sys()->injectMouseButtonDown(ZGUI::LeftButton) ? 1 : 0;
}

int SUIManager::MouseLeftUp(int32_t x, int32_t y)
{
    MouseMove(x, y);
    return Sys()->injectMouseButtonUp(ZGUI::LeftButton) ? 1 : 0;
}

int SUIManager::MouseRightDown(int32_t x, int32_t y)
{
    MouseMove(x, y);
    return Sys()->injectMouseButtonDown(ZGUI::RightButton) ? 1 : 0;
}

int SUIManager::MouseRightUp(int32_t x, int32_t y)
{
    MouseMove(x, y);
    return Sys()->injectMouseButtonUp(ZGUI::RightButton) ? 1 : 0;
}

// Takes 16-bit units up to a terminating zero, so the text must have one. Null gives 0. The units
// go in as one string and do not pass through the surrogate handling of KeyChar.
int SUIManager::InjectString(const uint16_t* text)
{
    RequireSystem(__func__, 0);
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    ZGUI::String s;
    s.assign(reinterpret_cast<const unsigned short*>(text), n);
    return Sys()->injectString(s) ? 1 : 0;
}

// The row decides which of move, click or down runs; the extra pair a and b is handed to every
// row's handler alike.
int SUIManager::InjectTouchInput(int32_t row, int32_t id, int32_t x, int32_t y, int32_t a, int32_t b)
{
    RequireSystem(__func__, row);
    if (static_cast<uint32_t>(row) > 2u || !m_TouchRows[row]) return 0;
    try {
        return (this->*m_TouchRows[row])(id, x, y, a, b);
    }
    UIMGR_CATCH
    return 0;
}

// A touch is where the pointer is: the tooltips the game shows while a finger rests, and the
// windows that ask the cursor's place, stand at the finger instead of where a mouse last was.
namespace {
void FollowTouch(int32_t x, int32_t y)
{
    if (ZGUI::MouseCursor* cursor = ZGUI::MouseCursor::getSingletonPtr())
        cursor->setPosition(ZGUI::Vector2(static_cast<float>(x), static_cast<float>(y)));
}
}  // namespace

// Offers the press to the windows first. Only if none takes it does the id enter m_WorldTouches
// and the script hear of it, so a 0 means the press belongs to the game. TouchMove later uses that
// set to decide where the drag goes.
int SUIManager::TouchDown(int32_t id, int32_t x, int32_t y)
{
    RequireSystem(__func__, id);
    try {
        FollowTouch(x, y);
        // An id can be used again for a new finger. If its last release never arrived, the old
        // entry would make this new press count as the game's before the windows were asked.
        m_WorldTouches.erase(id);
        const int h = Sys()->injectTouchDown(static_cast<ZGUI::uint>(id), static_cast<float>(x), static_cast<float>(y))
                          ? 1
                          : 0;
        if (h) return h;
        m_WorldTouches.insert(id);
        CallCtrl("Ctrl.TouchDown", {x, y, id});
    }
    UIMGR_CATCH
    return 0;
}

// The end of a touch. Unlike TouchDown, the script is told in either case, with h as the last
// argument to say whether a window took the release.
int SUIManager::TouchClick(int32_t id, int32_t x, int32_t y)
{
    RequireSystem(__func__, id);
    // Done before the toolkit is called and outside the try, so the id is forgotten even if the
    // release throws.
    m_WorldTouches.erase(id);
    try {
        const int h =
            Sys()->injectTouchUp(static_cast<ZGUI::uint>(id), static_cast<float>(x), static_cast<float>(y)) ? 1 : 0;
        CallCtrl("Ctrl.TouchClick", {x, y, id, h});
        return h;
    }
    UIMGR_CATCH
    return 0;
}

// Returns 1 only when a window took the move. Otherwise the script gets the distance moved and the
// result is 0, which covers drags that began on the game as well as moves the windows declined.
int SUIManager::TouchMove(int32_t id, int32_t x, int32_t y, int32_t prevX, int32_t prevY)
{
    RequireSystem(__func__, id);
    ZGUI::System* sys = Sys();
    FollowTouch(x, y);
    // Read before either call below can store the new position, because the step for the script is
    // measured from it.
    const ZGUI::Vector2 last = sys->getTouchPosition(static_cast<ZGUI::uint>(id));
    // A drag belongs to what took its press: one the game took goes on turning the view while the
    // finger crosses the chat or a panel, and the window it crosses does not scroll or turn.
    if (m_WorldTouches.count(id)) {
        // The toolkit only keeps track of the finger here. The call has no say in the result, so
        // the script below gets the move in any case.
        sys->trackTouchMove(static_cast<ZGUI::uint>(id), static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(prevX), static_cast<float>(prevY));
    } else if (sys->injectTouchMove(static_cast<ZGUI::uint>(id), static_cast<float>(x), static_cast<float>(y),
                                    static_cast<float>(prevX), static_cast<float>(prevY))) {
        return 1;
    }
    // The script receives a step, not a place. From a last position of (100, 200), a move to (110,
    // 195) gives dx = 10 and dy = -5. Fractions are cut off towards zero.
    const int dx = static_cast<int>(static_cast<float>(x) - last.d_x);
    const int dy = static_cast<int>(static_cast<float>(y) - last.d_y);
    CallCtrl("Ctrl.TouchMove", {dx, dy, id});
    return 0;
}

int SUIManager::InjectJoystickAxisPosition(int32_t axis, int32_t value)
{
    RequireSystem(__func__, axis);
    try {
        return Sys()->injectJoystickAxisPosition(axis, value) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

int SUIManager::InjectJoystickAxisRotation(int32_t axis, int32_t value)
{
    RequireSystem(__func__, axis);
    try {
        return Sys()->injectJoystickAxisRotation(axis, value) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

// The first argument is not used; the toolkit gets the direction alone.
int SUIManager::InjectJoystickDirection(int32_t, int32_t direction)
{
    RequireSystem(__func__, direction);
    try {
        return Sys()->injectJoystickDirection(direction) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

int SUIManager::InjectJoystickButtonDown(int32_t button)
{
    RequireSystem(__func__, button);
    try {
        return Sys()->injectJoystickButtonDown(static_cast<ZGUI::uint>(button)) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

int SUIManager::InjectJoystickButtonUp(int32_t button)
{
    RequireSystem(__func__, button);
    try {
        return Sys()->injectJoystickButtonUp(static_cast<ZGUI::uint>(button)) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

// The sensor values go to the toolkit unchanged. The 0 given to RequireSystem stands in for an id,
// as there is none to report.
int SUIManager::InjectAcceleration(float x, float y, float z)
{
    RequireSystem(__func__, 0);
    try {
        return Sys()->injectAcceleration(x, y, z) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}

int SUIManager::InjectGyroscope(float x, float y, float z)
{
    RequireSystem(__func__, 0);
    try {
        return Sys()->injectGyroscope(x, y, z) ? 1 : 0;
    }
    UIMGR_CATCH
    return 0;
}
