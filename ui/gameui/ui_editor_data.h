// SUIEditorData: IUiData over the toolkit's window manager, windows, looks and sound-effect table.
// It holds nothing of its own; the UI manager owns the one instance.
#pragma once

#include "ui/gameui/iui_data.h"

namespace ZGUI {
class Window;
}

// The class has no fields, so what these overrides read or change lives in the toolkit. SUIManager
// creates the object in its constructor, before a toolkit system exists, and deletes it after its
// teardown has destroyed the system. The pointer alone therefore does not show that the toolkit is
// up.
class SUIEditorData final : public IUiData {
public:
    // The count is fixed at 1: AddRef and Release neither track holders nor free the object. Its
    // life ends with the manager's delete, whatever the calls made here.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetRef() const override { return 1; }

    // The answer comes back through the caller's list, as in the other getters that take a
    // non-const reference.
    void GetLookProperties(const std::string& look, SPropertyList& list) override;
    // The names select the properties to read; the overload below takes no selection.
    void GetWndProperties(const std::string& wnd, const std::vector<std::string>& names, SPropertyList& list) override;
    void GetWndProperties(const std::string& wnd, SPropertyList& list) override;
    std::string GetWndProperty(const std::string& wnd, const std::string& name) override;
    void GetWndTree(const std::string& wnd, SWndTreeNode& node) override;
    uint32_t SetWndProperty(const std::string& wnd, const std::string& name, const std::string& value) override;
    uint32_t SetWndProperties(const std::string& wnd, const SStringMap& values) override;
    // autoChildren is a second result beside the returned code, filled through the caller's map.
    uint32_t RenameWnd(const std::string& oldName, const std::string& newName, SStringMap& autoChildren) override;
    // The stream belongs to the caller, who opens it before the call and closes it afterwards.
    void WriteWndLayout(const std::string& wnd, std::ostream& out) override;
    uint32_t LoadWndLayout(const std::string& file, const std::string& rootName, const std::string& parent) override;
    uint32_t CreateWnd(const std::string& name, const std::string& type, const std::string& parent) override;
    uint32_t CreateWndWithProperties(const std::string& name, const std::string& type, const std::string& parent,
                                     const SStringMap& values) override;
    uint32_t CreateWndTree(const SZWindow& wnd) override;
    uint32_t DestroyWnd(const std::string& wnd) override;
    uint32_t ResetEditorRoot() override;
    void GetWndDesc(const std::string& wnd, SZWindow& desc) override;
    void GetWndRect(const std::string& wnd, SZWndRect& rect) override;
    // This one takes no window name, since it starts at the root; GetWndRectTree starts at a named
    // window.
    void GetRootWndRectTree(SZWndRect& rect) override;
    uint32_t SetWndRect(const std::string& wnd, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint32_t absolute) override;
    void GetWndRectTree(const std::string& wnd, SZWndRect& rect) override;
    uint32_t SetWndParent(const std::string& wnd, const std::string& parent) override;
    void ActivateWnd(const std::string& wnd) override;
    void SetSoundEffect(const std::string& name, const std::string& file) override;
    void RenameSoundEffect(const std::string& oldName, const std::string& newName) override;
    void RemoveSoundEffect(const std::string& name) override;
    void GetSoundEffects(SStringMap& effects) override;
    void WriteSoundEffects(std::ostream& out) override;
    void ScaleWndProperties(const std::string& wnd, float factor) override;
    void SetWndPropertyRefresh(const std::string& wnd, const std::string& name, const std::string& value) override;
    void ClearWndTexts(const std::string& wnd) override;
};
