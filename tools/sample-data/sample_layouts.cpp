// The sample layouts written by the toolkit: each tree is made as the layout editor makes one
// (windows created under the editor's root, their properties set one by one) in a UI started
// without renderer over the sample's own UI files, then saved with the toolkit's layout writer. A
// window like one before it is copied from it, as an editor copies one.
#include "tools/sample-data/sample_layouts.h"

#include <lua.hpp>
#include <unistd.h>

#include <sstream>

#include "bindings/ui/lua_script_module.h"
#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/iui_data.h"
#include "ui/gameui/iui_manager.h"
#include "ui/gameui/services/ui_config_mgr.h"
#include "zgui/exceptions.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// The engine's side of the UI that draws nothing: windows take their looks and window renderers
// as in the game, and no frame is ever drawn.
class SNullUiRenderer final : public IUiRenderer {
public:
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetRef() const override { return 1; }
    void SetDeviceLostCallback(SUiDeviceLostFun) override {}
    void SetDisplaySizeCallback(SUiDisplaySizeFun) override {}
    int32_t CreateTexture(uint32_t, const char*, int32_t) override { return 1; }
    int32_t TestTransparent(uint32_t, int32_t, int32_t) override { return 0; }
    void Reserved7(int32_t) override {}
    int32_t CreateAnimRenderTarget(uint32_t, int32_t, const SAnimRenderData*) override { return 1; }
    void SetAnimRenderData(uint32_t, const SAnimRenderData*) override {}
    void SetAnimRenderTargetVisible(uint32_t, int32_t) override {}
    void SetAnimVisibleByID(int32_t, int32_t) override {}
    int32_t CreateEmptyTexture(uint32_t, int32_t, int32_t, int32_t) override { return 1; }
    int32_t CreateTextureFromMemory(uint32_t, const void*, int32_t, int32_t, int32_t) override { return 0; }
    int32_t CreateSceneNodeHeadTexture(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
    int32_t CreateScenNodeInteractiveTexture(uint32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
    void DestroyAnimRenderTarget(int32_t, uint32_t) override {}
    void DestorySceneNodeHeadTexture(int32_t, uint32_t) override {}
    void HideSceneNodeHeadTexture(int32_t, uint32_t) override {}
    void DestroyTexture(uint32_t) override {}
    void AddRenderQueue(uint32_t) override {}
    void AddRenderEffect(uint32_t, int32_t, float, float) override {}
    void RemoveRenderEffect(uint32_t) override {}
    void BeginAddRenderTargetQueue(uint32_t, int32_t, int32_t) override {}
    void AddRenderTargetQueue(uint32_t, uint32_t) override {}
    void EndAddRenderTargetQueue(uint32_t) override {}
    void ClearRenderQueue() override {}
    void GetFontTextureSize(uint32_t* size) override { if (size) *size = 1024; }
    void CreateFontTexture(uint32_t) override {}
    int32_t DrawBatchTexToFont(uint32_t, const uint16_t*, int32_t, int32_t, int32_t, int32_t) override { return 1; }
    void Reserved30(int32_t) override {}
    void DoRender() override {}
    void AddBatchRenderData(const SUiVertexRecord*) override {}
    void ClearBatchRenderData(uint32_t) override {}
    void DestoryGeomeBuffer(uint32_t) override {}
    void UpdateBatchRenderVerticesTransform(uint32_t, const SVector3&, const SVector3&, const SVector3&) override {}
    void UnprojectPoint(SVector3*, const SVector3&, const SVector3&, const SVector3&) override {}
    void Reserved37() override {}
    void StopMovie(int32_t) override {}
    void PlayMovie(int32_t) override {}
    void SetHeadInfoVisible(int32_t) override {}
    void BegineCreateInteractiveTexture() override {}
    void EndCreateInteractiveTexture() override {}
    void SetAnimClipRect(uint32_t, const SUiClipRect*) override {}
    void Reserved44(int32_t, int32_t) override {}
    void AddEffectToHeadInfo(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ClearEffectFromHeadInfo(int32_t, int32_t) override {}
    void Reserved47(int32_t) override {}
    void EnableAnimTextureAutoRotation(uint32_t, int32_t, float, float, float) override {}
    void SetAnimTextureSceneNodeRot(uint32_t, int32_t, float, float, float) override {}
    void ChangeAnimTextureSceneNodeRot(uint32_t, int32_t, float, float, float, float) override {}
};

// `source` copied as the editor copies a window: its description made again beside it under a
// working name, then renamed to `name` and moved under `parent` as its last child. The windows its
// look made come with the copy's own look, and take the copy's name with it; a source with windows
// of its own is not copied.
bool CopyWnd(IUiData& data, const std::string& source, const std::string& name, const std::string& parent)
{
    SZWindow desc;
    data.GetWndDesc(source, desc);
    if (desc.m_Name.empty()) return false;
    for (auto it = desc.m_Children.begin(); it != desc.m_Children.end();) {
        if (it->first.find("__auto_") == std::string::npos) return false;
        it = desc.m_Children.erase(it);
    }
    const std::string working = source + "_copy";
    if (ZGUI::WindowManager::getSingleton().isWindowPresent(working.c_str())) return false;
    desc.m_Name = working;
    if (!data.CreateWndTree(desc)) return false;
    SStringMap renamed;
    if (!data.RenameWnd(working, name, renamed)) return false;
    // Every window the copy's look made answers to the copy's name, none to the working one.
    for (const auto& entry : renamed)
        if (entry.first.compare(0, name.size(), name) != 0) return false;
    // An empty parent is the editor's root, which the editor names "Root".
    return data.SetWndParent(name, parent.empty() ? "Root" : parent) != 0;
}

// Makes `w` below `parent` (the editor's root when empty) and its children after it, in order.
bool MakeTree(IUiData& data, const SSampleWnd& w, const std::string& parent)
{
    const bool made = w.type == "AutoWindow";
    const std::string name = made ? parent + w.name : w.name;
    if (w.type.compare(0, 1, "=") == 0) {
        if (!CopyWnd(data, w.type.substr(1), name, parent)) return false;
    } else if (!made && !data.CreateWnd(name, w.type, parent)) {
        return false;
    }
    ZGUI::Window* wnd = ZGUI::WindowManager::getSingleton().getWindow(name.c_str());
    if (!wnd) return false;
    for (const auto& p : w.props) data.SetWndProperty(name, p.first, p.second);
    try {
        for (const auto& e : w.events) wnd->subscribeScriptedEvent(e.first, e.second.c_str());
    } catch (const ZGUI::Exception&) {
        return false;
    }
    for (const SSampleWnd& k : w.kids)
        if (!MakeTree(data, k, name)) return false;
    return true;
}

// Back to the folder the caller was in, whatever happens in between.
class InFolder {
public:
    explicit InFolder(const std::string& dir)
    {
        char cwd[4096];
        m_bOk = getcwd(cwd, sizeof cwd) && chdir(dir.c_str()) == 0;
        if (m_bOk) m_Old = cwd;
    }
    ~InFolder()
    {
        if (m_bOk && chdir(m_Old.c_str()) != 0) m_bOk = false;
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool Ok() const { return m_bOk; }

private:
    std::string m_Old;
    bool m_bOk = false;
};

// The sound table made to hold `sounds` and nothing else (what the scheme read from an older file
// is taken out), as an editor edits it, and written by the toolkit; false when the table read back
// differs.
bool BuildSoundText(IUiData& data, const SSampleSounds& sounds, std::string* text)
{
    SStringMap want, have;
    for (const auto& s : sounds) want[s.first] = s.second;
    data.GetSoundEffects(have);
    for (const auto& h : have)
        if (!want.count(h.first)) data.RemoveSoundEffect(h.first);
    for (const auto& s : sounds) data.SetSoundEffect(s.first, s.second);
    data.GetSoundEffects(have);
    if (have != want) return false;
    std::ostringstream out;
    data.WriteSoundEffects(out);
    *text = out.str();
    return !text->empty();
}

}  // namespace

bool SBuildSampleLayoutTexts(const std::string& root, const std::vector<SSampleLayout>& layouts,
                             std::vector<std::string>* texts, const SSampleSounds* sounds, std::string* soundText)
{
    InFolder here(root);
    if (!here.Ok()) return false;
    lua_State* L = luaL_newstate();
    if (!L) return false;
    luaL_openlibs(L);
    bool ok = false;
    // The UI's configuration is read once a process; this UI reads the sample's and forgets it
    // after, so a UI started later in the same process reads its own.
    const bool configKept = SUIConfigMgr::Instance()->IsLoaded();
    if (IUiManager* ui = SCreateUIManager(SUIBindingLinks())) {
        SNullUiRenderer renderer;
        SUIStartSettings settings;
        settings.pRenderer = &renderer;
        settings.pScriptState = L;
        settings.nWidth = 1136;
        settings.nHeight = 640;
        // Values are written as set: no scale of the display enters them.
        settings.bApplyScale = false;
        IUiData* data = ui->Init(settings) ? ui->GetUiData() : nullptr;
        ok = data && data->ResetEditorRoot();
        for (const SSampleLayout& layout : layouts) {
            if (!ok) break;
            ok = MakeTree(*data, layout.root, "");
            std::ostringstream out;
            if (ok) data->WriteWndLayout(layout.root.name, out);
            data->DestroyWnd(layout.root.name);
            ok = ok && !out.str().empty();
            texts->push_back(out.str());
        }
        if (ok && sounds && soundText) ok = BuildSoundText(*data, *sounds, soundText);
        ui->Release();
    }
    if (!configKept) SUIConfigMgr::Instance()->Unload();
    lua_close(L);
    return ok;
}

bool SWriteSampleLayouts(const std::string& root, const std::vector<SSampleLayout>& layouts,
                         bool (*write)(const std::string&, const std::string&, const std::string&),
                         const SSampleSounds& sounds, const std::string& soundFile)
{
    std::vector<std::string> texts;
    std::string soundText;
    const bool withSounds = !soundFile.empty();
    if (!SBuildSampleLayoutTexts(root, layouts, &texts, withSounds ? &sounds : nullptr, &soundText)) return false;
    bool ok = true;
    for (size_t i = 0; i < layouts.size(); ++i) ok = write(root, "./ui/layouts/" + layouts[i].file, texts[i]) && ok;
    if (withSounds) ok = write(root, soundFile, soundText) && ok;
    return ok;
}
