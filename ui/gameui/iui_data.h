// IUiData: the service through which a layout editor embedding this UI inspects and edits the live
// window tree and the UI sound-effect table. Strings are UTF-8 bytes. Main thread only, never while
// the UI manager updates or renders.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/object.h"

// Carries window properties, window trees and sound-effect names between an editor and the live
// UI. The structs are plain values that own their strings and children, so an editor can keep or
// change one without touching a window. Reading calls fill a caller's struct, map or stream, or
// return a string, while changing calls take constant values. GetWndDesc fills the same SZWindow
// type that CreateWndTree takes.
struct SPropertyData {
    std::string m_DataType;
    std::string m_Value;
    std::string m_Help;
};

// Children are held by value, so copying a node copies its whole subtree. The vector keeps sibling
// order and allows equal names.
struct SWndTreeNode {
    std::string m_Name;
    std::string m_Type;
    uint32_t m_AutoWindow = 0;
    std::vector<SWndTreeNode> m_Children;
};

struct SZWndRect {
    std::string m_Name;
    std::string m_Type;
    int32_t m_X = 0, m_Y = 0, m_Width = 0, m_Height = 0;
    uint32_t m_AutoWindow = 0;
    std::vector<SZWndRect> m_Children;
};

// Both maps iterate in key order, so the order in which siblings were added is lost and a key
// occurs once among them. Nothing in the type ties a child's key to its m_Name.
struct SZWindow {
    std::string m_ParentName;
    std::string m_Name;
    std::string m_Type;
    std::map<std::string, std::string> m_Properties;
    std::map<std::string, SZWindow> m_Children;
};

typedef std::map<std::string, SPropertyData> SPropertyList;
// Iterates by name, not by insertion, so a caller cannot set the order of values through this map.
typedef std::map<std::string, std::string> SStringMap;

class IUiData : public IZenvor {
public:
    virtual void GetLookProperties(const std::string& look, SPropertyList& list) = 0;
    virtual void GetWndProperties(const std::string& wnd, const std::vector<std::string>& names, SPropertyList& list) = 0;
    virtual void GetWndProperties(const std::string& wnd, SPropertyList& list) = 0;
    // The answer is a bare string, so the signature has no separate sign for a missing window or
    // property.
    virtual std::string GetWndProperty(const std::string& wnd, const std::string& name) = 0;
    virtual void GetWndTree(const std::string& wnd, SWndTreeNode& node) = 0;
    virtual uint32_t SetWndProperty(const std::string& wnd, const std::string& name, const std::string& value) = 0;
    virtual uint32_t SetWndProperties(const std::string& wnd, const SStringMap& values) = 0;
    virtual uint32_t RenameWnd(const std::string& oldName, const std::string& newName, SStringMap& autoChildren) = 0;
    virtual void WriteWndLayout(const std::string& wnd, std::ostream& out) = 0;
    // Takes a file name where WriteWndLayout takes a stream, so written text must be in a file
    // before it can be loaded.
    virtual uint32_t LoadWndLayout(const std::string& file, const std::string& rootName, const std::string& parent) = 0;
    virtual uint32_t CreateWnd(const std::string& name, const std::string& type, const std::string& parent) = 0;
    virtual uint32_t CreateWndWithProperties(const std::string& name, const std::string& type,
                                             const std::string& parent, const SStringMap& values) = 0;
    virtual uint32_t CreateWndTree(const SZWindow& wnd) = 0;
    virtual uint32_t DestroyWnd(const std::string& wnd) = 0;
    virtual uint32_t ResetEditorRoot() = 0;
    virtual void GetWndDesc(const std::string& wnd, SZWindow& desc) = 0;
    virtual void GetWndRect(const std::string& wnd, SZWndRect& rect) = 0;
    virtual void GetRootWndRectTree(SZWndRect& rect) = 0;
    virtual uint32_t SetWndRect(const std::string& wnd, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t absolute) = 0;
    virtual void GetWndRectTree(const std::string& wnd, SZWndRect& rect) = 0;
    virtual uint32_t SetWndParent(const std::string& wnd, const std::string& parent) = 0;
    virtual void ActivateWnd(const std::string& wnd) = 0;
    virtual void SetSoundEffect(const std::string& name, const std::string& file) = 0;
    virtual void RenameSoundEffect(const std::string& oldName, const std::string& newName) = 0;
    virtual void RemoveSoundEffect(const std::string& name) = 0;
    virtual void GetSoundEffects(SStringMap& effects) = 0;
    virtual void WriteSoundEffects(std::ostream& out) = 0;
    virtual void ScaleWndProperties(const std::string& wnd, float factor) = 0;
    // Returns nothing, unlike SetWndProperty, so the caller gets no result to check.
    virtual void SetWndPropertyRefresh(const std::string& wnd, const std::string& name, const std::string& value) = 0;
    virtual void ClearWndTexts(const std::string& wnd) = 0;

protected:
    // Protected, so a holder of an IUiData pointer cannot delete the service through it.
    ~IUiData() = default;
};
