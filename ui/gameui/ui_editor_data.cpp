// The editor's view of the live window tree.
#include "ui/gameui/ui_editor_data.h"

#include "ui/gameui/services/ui_logger.h"
#include <cstdio>

#include "zgui/exceptions.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

ZGUI::String Zs(const std::string& s) { return ZGUI::String(s); }
std::string Bs(const ZGUI::String& s) { return s.toStdString(); }

// Asks whether the name is present before fetching the window, so an unknown name, like a missing
// window manager, gives null and callers need only that one test.
ZGUI::Window* FindWnd(const std::string& name)
{
    ZGUI::WindowManager* wm = ZGUI::WindowManager::getSingletonPtr();
    if (!wm || !wm->isWindowPresent(Zs(name))) return nullptr;
    return wm->getWindow(Zs(name));
}

// Null while there is no toolkit system or no sheet has been set.
ZGUI::Window* RootWnd()
{
    ZGUI::System* sys = ZGUI::System::getSingletonPtr();
    return sys ? sys->getGUISheet() : nullptr;
}

void AddProperty(SPropertyList& list, const std::string& name, const SPropertyData& data)
{
    // Entries without a name are dropped. A name already in the list is overwritten, so the order
    // in which callers add their sources decides which one wins.
    if (!name.empty()) list[name] = data;
}

// Uses the unclipped outer rectangle, so parts that reach beyond the parent count too. Position
// and size are each cut toward zero on their own: edges at 10.6 and 20.4 give x 10 and width 9,
// not the 10 that the cut edges would give.
void FillRect(const ZGUI::Window& w, SZWndRect& rect)
{
    rect.m_Name = Bs(w.getName());
    rect.m_Type = Bs(w.getType());
    const ZGUI::Rect r = w.getUnclippedOuterRect();
    rect.m_X = static_cast<int32_t>(r.d_left);
    rect.m_Y = static_cast<int32_t>(r.d_top);
    rect.m_Width = static_cast<int32_t>(r.getWidth());
    rect.m_Height = static_cast<int32_t>(r.getHeight());
    rect.m_AutoWindow = w.isAutoWindow() ? 1 : 0;
}

// Walks with an explicit stack, so a deep tree cannot exhaust the call stack.
template <class Node, class Fill>
void BuildTree(const ZGUI::Window& root, Node& node, Fill fill)
{
    std::vector<std::pair<const ZGUI::Window*, Node*>> todo{{&root, &node}};
    while (!todo.empty()) {
        auto [w, n] = todo.back();
        todo.pop_back();
        fill(*w, *n);
        // The children get their final number before pointers to them go on the stack; growing the
        // list later could move them and leave those pointers dangling. The stack visits the last
        // child first, but each result is written by index, so the child order is kept.
        n->m_Children.resize(w->getChildCount());
        for (size_t i = 0; i < w->getChildCount(); ++i) todo.push_back({w->getChildAtIdx(i), &n->m_Children[i]});
    }
}

void FillNode(const ZGUI::Window& w, SWndTreeNode& node)
{
    node.m_Name = Bs(w.getName());
    node.m_Type = Bs(w.getType());
    node.m_AutoWindow = w.isAutoWindow() ? 1 : 0;
}

// Gathers the names of the auto windows below `w`, each as both key and value. The descent goes
// through auto windows only: a child that is not one is skipped with everything under it.
void CollectAutoChildren(const ZGUI::Window& w, SStringMap& out)
{
    for (size_t i = 0; i < w.getChildCount(); ++i) {
        const ZGUI::Window* c = w.getChildAtIdx(i);
        if (!c->isAutoWindow()) continue;
        CollectAutoChildren(*c, out);
        if (!c->getName().empty()) out[Bs(c->getName())] = Bs(c->getName());
    }
}

// Scales the pixel parts of a property text, chosen by its data type name. In the unified types
// only offsets grow, because the scale parts are relative to the parent already: a udim with scale
// 0.5 and offset 20 becomes 0.5 and 30 at factor 1.5. Plain vectors and rectangles are all pixels,
// so 10 by 4 becomes 15 by 6. A text of another type comes back unchanged.
std::string ScaleValue(const std::string& type, const std::string& value, float f)
{
    using ZGUI::PropertyHelper;
    const ZGUI::String v = Zs(value);
    if (type == "vector2") {
        ZGUI::Size s = PropertyHelper::stringToSize(v);
        return Bs(PropertyHelper::sizeToString(ZGUI::Size(s.d_width * f, s.d_height * f)));
    }
    if (type == "rect") {
        ZGUI::Rect r = PropertyHelper::stringToRect(v);
        return Bs(PropertyHelper::rectToString(ZGUI::Rect(r.d_left * f, r.d_top * f, r.d_right * f, r.d_bottom * f)));
    }
    if (type == "udim") {
        ZGUI::UDim u = PropertyHelper::stringToUDim(v);
        u.d_offset *= f;
        return Bs(PropertyHelper::udimToString(u));
    }
    if (type == "uvector2") {
        ZGUI::UVector2 u = PropertyHelper::stringToUVector2(v);
        u.d_x.d_offset *= f;
        u.d_y.d_offset *= f;
        return Bs(PropertyHelper::uvector2ToString(u));
    }
    if (type == "urect") {
        ZGUI::URect u = PropertyHelper::stringToURect(v);
        u.d_min.d_x.d_offset *= f;
        u.d_min.d_y.d_offset *= f;
        u.d_max.d_x.d_offset *= f;
        u.d_max.d_y.d_offset *= f;
        return Bs(PropertyHelper::urectToString(u));
    }
    return value;
}

// Destroys every window but `keep` and its descendants, then makes the editor's "Root" sheet.
bool MakeEditorRoot(ZGUI::Window* keep)
{
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    // Taken out of its parent first, since that parent belongs to a tree about to be destroyed.
    if (keep && keep->getParent()) keep->getParent()->removeChildWindow(keep);
    // Collected before the first destruction, because destroying a window changes the registry
    // that the loop walks. Only windows without a parent are listed; what hangs below them is left
    // to destroyWindow.
    std::vector<ZGUI::Window*> tops;
    for (const auto& entry : wm.getRegistry())
        if (entry.second != keep && !entry.second->getParent()) tops.push_back(entry.second);
    // The system lets go of the old sheet before it is destroyed, so it is not left holding a dead
    // window.
    if (ZGUI::System* sys = ZGUI::System::getSingletonPtr()) sys->setGUISheet(nullptr);
    for (ZGUI::Window* w : tops) wm.destroyWindow(w);
    // Made only after the destruction, because the previous sheet may have held the name "Root".
    ZGUI::Window* root = wm.createWindow("ZnvLook/Window", "Root");
    if (!root) return false;
    ZGUI::System::getSingleton().setGUISheet(root);
    // Scale 1 with offset 0 for the width and the height makes the sheet fill the whole display at
    // any size.
    root->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
    root->setProperty("FrameEnabled", "False");
    root->setProperty("ClientAreaBackgroundExt", "set:znv_editor_bg image:bg");
    root->setProperty("VertImageFormatting", "CentreAligned");
    root->setProperty("HorzImageFormatting", "CentreAligned");
    return true;
}

}  // namespace

// Merges three sources of a look into one list: initialisers, then definitions, then links. A
// later source replaces an earlier entry of the same name. Nothing is cleared first, and an
// exception ends the work with the entries added so far.
void SUIEditorData::GetLookProperties(const std::string& look, SPropertyList& list)
{
    try {
        ZGUI::WidgetLookManager* mgr = ZGUI::WidgetLookManager::getSingletonPtr();
        if (!mgr || !mgr->isWidgetLookAvailable(Zs(look))) return;
        const ZGUI::WidgetLookFeel* wlf = mgr->getWidgetLook(Zs(look));
        if (!wlf) return;
        for (const ZGUI::PropertyInitialiser& p : wlf->getPropertyInitialisers())
            AddProperty(list, Bs(p.getTargetPropertyName()),
                        {Bs(p.getPropertyType()), Bs(p.getInitialiserValue()), std::string()});
        // Defaults are asked for with a null window, since a look is described here without any
        // window using it.
        for (const auto& [hash, p] : wlf->getPropertyDefinitions())
            AddProperty(list, Bs(p->getName()), {Bs(p->getDataType()), Bs(p->getDefault(nullptr)), Bs(p->getHelp())});
        for (const ZGUI::PropertyLinkDefinition* p : wlf->getPropertyLinkDefinitions())
            AddProperty(list, Bs(p->getName()), {Bs(p->getDataType()), Bs(p->getDefault(nullptr)), Bs(p->getHelp())});
    } catch (const ZGUI::Exception&) {
    }
}

void SUIEditorData::GetWndProperties(const std::string& wnd, const std::vector<std::string>& names,
                                     SPropertyList& list)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w) {
            SUiLog(kLogToolkit, "SUIEditorData::GetWndProperties: pWnd is null. ");
            return;
        }
        // Only the value is filled; type and help stay empty. If reading one name throws, the
        // names after it are left out and the earlier ones stay in the list.
        for (const std::string& name : names)
            AddProperty(list, name, {std::string(), Bs(w->getProperty(Zs(name))), std::string()});
    } catch (const ZGUI::Exception&) {
    }
}

void SUIEditorData::GetWndProperties(const std::string& wnd, SPropertyList& list)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w) {
            SUiLog(kLogToolkit, "SUIEditorData::GetWndProperties: pTargetWnd is null. ");
            return;
        }
        // The iterator is part of the window, so it must be set back before each walk, and two
        // walks over the same window cannot be mixed.
        w->resetPropertyIterator();
        while (ZGUI::Property* p = w->nextProperty()) {
            // Leaves out a property only when it is neither written to layouts nor has a data
            // type; one of the two is enough to be listed.
            if (!p->isWriteXML() && p->getDataType().empty()) continue;
            AddProperty(list, Bs(p->getName()), {Bs(p->getDataType()), Bs(p->get(w)), Bs(p->getHelp())});
        }
    } catch (const ZGUI::Exception&) {
    }
}

// A missing window, a failed read and an empty value all give the same empty string, so callers
// cannot tell them apart.
std::string SUIEditorData::GetWndProperty(const std::string& wnd, const std::string& name)
{
    try {
        if (ZGUI::Window* w = FindWnd(wnd)) return Bs(w->getProperty(Zs(name)));
    } catch (const ZGUI::Exception&) {
    }
    return std::string();
}

// An empty name stands for the sheet. When no window is found the node is left as it was.
void SUIEditorData::GetWndTree(const std::string& wnd, SWndTreeNode& node)
{
    const ZGUI::Window* w = wnd.empty() ? RootWnd() : FindWnd(wnd);
    if (w) BuildTree(*w, node, FillNode);
}

// Answers 1 only when the property was really written. A missing window, an unknown property, an
// exception and a value equal to the present one all give 0, so 0 does not always mean failure.
// The comparison is by text: "true" against "True" counts as a change.
uint32_t SUIEditorData::SetWndProperty(const std::string& wnd, const std::string& name, const std::string& value)
{
    if (wnd.empty()) return 0;
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w || !w->isPropertyPresent(Zs(name))) return 0;
        if (w->getProperty(Zs(name)) == Zs(value)) return 0;
        w->setProperty(Zs(name), Zs(value));
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

uint32_t SUIEditorData::SetWndProperties(const std::string& wnd, const SStringMap& values)
{
    uint32_t done = 0;
    // One value that cannot be set does not stop the rest. The result is 1 as soon as at least one
    // property was written.
    for (const auto& [name, value] : values) done |= SetWndProperty(wnd, name, value);
    return done;
}

uint32_t SUIEditorData::RenameWnd(const std::string& oldName, const std::string& newName, SStringMap& autoChildren)
{
    if (oldName.empty() || newName.empty()) return 0;
    try {
        ZGUI::WindowManager* wm = ZGUI::WindowManager::getSingletonPtr();
        if (!wm || !FindWnd(oldName) || !wm->renameWindow(Zs(oldName), Zs(newName))) return 0;
        // Collected after the rename, so the map holds the names the auto windows have now.
        // Entries already in the map are not cleared.
        CollectAutoChildren(*wm->getWindow(Zs(newName)), autoChildren);
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

// Writes nothing for an unknown window. An exception on the way ends the output silently, and what
// was written before it stays in the stream.
void SUIEditorData::WriteWndLayout(const std::string& wnd, std::ostream& out)
{
    try {
        if (const ZGUI::Window* w = FindWnd(wnd)) ZGUI::WindowManager::getSingleton().writeWindowLayoutToStream(*w, out);
    } catch (const ZGUI::Exception&) {
    }
}

// Has two modes. With a parent, the layout is added below that window and the rest of the tree
// stays. With an empty parent, the whole tree is replaced: every other window is destroyed and the
// layout goes under a new "Root" sheet.
uint32_t SUIEditorData::LoadWndLayout(const std::string& file, const std::string& rootName, const std::string& parent)
{
    if (file.empty()) return 0;
    try {
        ZGUI::WindowManager* wm = ZGUI::WindowManager::getSingletonPtr();
        if (!wm) return 0;
        ZGUI::Window* target = nullptr;
        // The parent is looked up before the file is read, so a wrong name costs nothing and
        // leaves no loaded windows behind.
        if (!parent.empty() && !(target = FindWnd(parent))) return 0;
        // Loaded before anything is destroyed, so that a bad file leaves the tree as it was.
        ZGUI::Window* root = wm->loadWindowLayout(Zs(file));
        if (!root) return 0;
        if (parent.empty()) {
            if (!MakeEditorRoot(root)) {
                // Without a sheet the loaded windows would hang nowhere, so they are destroyed
                // too. The old tree is already gone at this point.
                wm->destroyWindow(root);
                return 0;
            }
            // MakeEditorRoot has just set the new sheet, so this is the window it made.
            target = RootWnd();
        }
        target->addChildWindow(root);
        // Renamed last: when the tree is replaced, a window of the old one may have held this name
        // until it was destroyed.
        wm->renameWindow(root, Zs(rootName));
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

uint32_t SUIEditorData::CreateWnd(const std::string& name, const std::string& type, const std::string& parent)
{
    if (type.empty()) return 0;
    try {
        // The parent is found before the window is created, so a wrong parent name does not leave
        // a window without a place in the tree. An empty name means the sheet.
        ZGUI::Window* p = parent.empty() ? RootWnd() : FindWnd(parent);
        if (!p) return 0;
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow(Zs(type), Zs(name));
        if (!w) return 0;
        p->addChildWindow(w);
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

uint32_t SUIEditorData::CreateWndWithProperties(const std::string& name, const std::string& type,
                                                const std::string& parent, const SStringMap& values)
{
    if (!CreateWnd(name, type, parent)) return 0;
    // Properties are set by window name, so they are skipped when no window is found under it. A
    // property that fails does not change the result: 1 says that the window was made.
    if (FindWnd(name))
        for (const auto& [key, value] : values) SetWndProperty(name, key, value);
    return 1;
}

// Makes a window before its children, because each child finds its parent by its own m_ParentName,
// not by its place in the description. A child that cannot be made is skipped with all below it,
// its siblings are still made, and the answer stays 1.
uint32_t SUIEditorData::CreateWndTree(const SZWindow& wnd)
{
    if (!CreateWndWithProperties(wnd.m_Name, wnd.m_Type, wnd.m_ParentName, wnd.m_Properties)) return 0;
    for (const auto& [name, child] : wnd.m_Children) CreateWndTree(child);
    return 1;
}

uint32_t SUIEditorData::DestroyWnd(const std::string& wnd)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w) return 0;
        ZGUI::WindowManager::getSingleton().destroyWindow(w);
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

uint32_t SUIEditorData::ResetEditorRoot()
{
    try {
        // MakeEditorRoot takes the manager for granted, so its presence is tested here. The null
        // passed below means that no window is kept.
        if (!ZGUI::WindowManager::getSingletonPtr()) return 0;
        return MakeEditorRoot(nullptr) ? 1 : 0;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

// Fills the description that CreateWndTree reads, walking with a stack of its own as BuildTree
// does. The topmost entry also records its real parent, if it has one.
void SUIEditorData::GetWndDesc(const std::string& wnd, SZWindow& desc)
{
    try {
        const ZGUI::Window* root = FindWnd(wnd);
        if (!root) return;
        std::vector<std::pair<const ZGUI::Window*, SZWindow*>> todo{{root, &desc}};
        while (!todo.empty()) {
            auto [w, d] = todo.back();
            todo.pop_back();
            d->m_Name = Bs(w->getName());
            d->m_Type = Bs(w->getType());
            if (w->getParent()) d->m_ParentName = Bs(w->getParent()->getName());
            // Walking the properties moves the iterator kept in the window, which needs a window
            // that is not const. The property values are only read.
            ZGUI::Window* mw = const_cast<ZGUI::Window*>(w);
            mw->resetPropertyIterator();
            while (ZGUI::Property* p = mw->nextProperty())
                if (p->isWriteXML()) d->m_Properties[Bs(p->getName())] = Bs(p->get(w));
            for (size_t i = 0; i < w->getChildCount(); ++i) {
                const ZGUI::Window* c = w->getChildAtIdx(i);
                // The children are kept in a map by name, and adding more entries does not move
                // the existing ones, so the stacked pointers hold without the sizing in advance
                // that BuildTree needs.
                todo.push_back({c, &d->m_Children[Bs(c->getName())]});
            }
        }
    } catch (const ZGUI::Exception&) {
    }
}

// The rectangle is left as it was when the window is unknown.
void SUIEditorData::GetWndRect(const std::string& wnd, SZWndRect& rect)
{
    if (const ZGUI::Window* w = FindWnd(wnd)) FillRect(*w, rect);
}

void SUIEditorData::GetRootWndRectTree(SZWndRect& rect)
{
    if (const ZGUI::Window* w = RootWnd()) BuildTree(*w, rect, FillRect);
}

void SUIEditorData::GetWndRectTree(const std::string& wnd, SZWndRect& rect)
{
    if (const ZGUI::Window* w = FindWnd(wnd)) BuildTree(*w, rect, FillRect);
}

// Moves a window to a rectangle in screen pixels by working out how far each edge has to go and
// adding that to its present area. With `absolute` the distance goes into the offsets, otherwise
// into the scales. A left edge at 100 that should be at 130 adds 30 to the offset, or 0.05 to the
// scale inside a parent 600 wide.
uint32_t SUIEditorData::SetWndRect(const std::string& wnd, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t absolute)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w) return 0;
        const ZGUI::Rect r = w->getUnclippedOuterRect();
        // Left and top follow the position, right and bottom the position plus the size. For x 130
        // and width 200, a right edge now at 300 has to move by 30.
        float dl = static_cast<float>(x) - r.d_left, dt = static_cast<float>(y) - r.d_top;
        float dr = static_cast<float>(x + width) - r.d_right, db = static_cast<float>(y + height) - r.d_bottom;
        ZGUI::URect area = w->getArea();
        if (absolute) {
            area.d_min.d_x.d_offset += dl;
            area.d_min.d_y.d_offset += dt;
            area.d_max.d_x.d_offset += dr;
            area.d_max.d_y.d_offset += db;
        } else {
            ZGUI::Size ref;
            // Scales are relative to the parent's inner area, or to the display for a window
            // without a parent, so that size turns pixels into scale.
            if (const ZGUI::Window* p = w->getParent())
                ref = p->getUnclippedInnerRect().getSize();
            else
                ref = ZGUI::System::getSingleton().getRenderer()->getDisplaySize();
            if (ref.d_width != 0) {
                dl /= ref.d_width;
                dr /= ref.d_width;
            }
            if (ref.d_height != 0) {
                dt /= ref.d_height;
                db /= ref.d_height;
            }
            area.d_min.d_x.d_scale += dl;
            area.d_min.d_y.d_scale += dt;
            area.d_max.d_x.d_scale += dr;
            area.d_max.d_y.d_scale += db;
        }
        w->setArea(area);
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

uint32_t SUIEditorData::SetWndParent(const std::string& wnd, const std::string& parent)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        ZGUI::Window* p = FindWnd(parent);
        // Both windows must exist, and a window cannot become its own parent.
        if (!w || !p || p == w) return 0;
        p->addChildWindow(w);
        return 1;
    } catch (const ZGUI::Exception&) {
        return 0;
    }
}

void SUIEditorData::ActivateWnd(const std::string& wnd)
{
    try {
        if (ZGUI::Window* w = FindWnd(wnd)) w->activate();
    } catch (const ZGUI::Exception&) {
    }
}

void SUIEditorData::SetSoundEffect(const std::string& name, const std::string& file)
{
    if (ZGUI::SoundEffectManager* m = ZGUI::SoundEffectManager::getSingletonPtr()) m->setSoundEffect(Zs(name), Zs(file));
}

void SUIEditorData::RenameSoundEffect(const std::string& oldName, const std::string& newName)
{
    ZGUI::SoundEffectManager* m = ZGUI::SoundEffectManager::getSingletonPtr();
    // Equal names must stop here: the steps below store the file under the new name and then
    // remove the old one, which would delete the entry if both were the same.
    if (!m || oldName == newName) return;
    ZGUI::SoundEffectManager::SoundEffectMap table;
    m->getSoundEffects(table);
    auto it = table.find(Zs(oldName));
    if (it == table.end()) return;
    // The file is taken from a local copy of the table, so the changes made below cannot affect
    // it.
    const ZGUI::String file = it->second;
    m->setSoundEffect(Zs(newName), file);
    m->removeSoundEffect(Zs(oldName));
}

void SUIEditorData::RemoveSoundEffect(const std::string& name)
{
    if (ZGUI::SoundEffectManager* m = ZGUI::SoundEffectManager::getSingletonPtr()) m->removeSoundEffect(Zs(name));
}

void SUIEditorData::GetSoundEffects(SStringMap& effects)
{
    // Cleared before the manager is looked for, so the result is empty, not stale, when there is
    // none.
    effects.clear();
    ZGUI::SoundEffectManager* m = ZGUI::SoundEffectManager::getSingletonPtr();
    if (!m) return;
    ZGUI::SoundEffectManager::SoundEffectMap table;
    m->getSoundEffects(table);
    for (const auto& [name, file] : table) effects[Bs(name)] = Bs(file);
}

void SUIEditorData::WriteSoundEffects(std::ostream& out)
{
    if (ZGUI::SoundEffectManager* m = ZGUI::SoundEffectManager::getSingletonPtr()) m->writeSoundEffects(out);
}

// Works on this one window; its children are not touched.
void SUIEditorData::ScaleWndProperties(const std::string& wnd, float factor)
{
    try {
        ZGUI::Window* w = FindWnd(wnd);
        if (!w) return;
        // All properties are collected first, so that a set, which may make the window do other
        // work, cannot disturb the iterator it keeps.
        std::vector<ZGUI::Property*> props;
        w->resetPropertyIterator();
        while (ZGUI::Property* p = w->nextProperty()) props.push_back(p);
        for (ZGUI::Property* p : props) {
            const std::string current = Bs(p->get(w));
            const std::string scaled = ScaleValue(Bs(p->getDataType()), current, factor);
            // Types that ScaleValue does not handle come back as the same text and are not
            // written, so their setters do not run for nothing.
            if (scaled != current) p->set(w, Zs(scaled));
        }
        // An effect takes the factor itself as its scale; it is not multiplied with the scale it
        // had.
        for (ZGUI::uint i = 0; i < w->getUIEffectNumber(); ++i)
            if (w->getUIEffectScale(i) != factor) w->setUIEffectScale(i, factor);
    } catch (const ZGUI::Exception&) {
    }
}

// The result of the set is not looked at, so a static text is invalidated even when its text was
// already the same.
void SUIEditorData::SetWndPropertyRefresh(const std::string& wnd, const std::string& name, const std::string& value)
{
    SetWndProperty(wnd, name, value);
    ZGUI::Window* w = FindWnd(wnd);
    // The static text formats its text again when it is invalidated with a new text.
    if (w && w->getType() == "ZnvLook/StaticText" && name == "Text") w->invalidate();
}

// Goes through the window and all its descendants, parents first. A window without one of the two
// properties is passed over, since SetWndProperty checks for the property before writing.
void SUIEditorData::ClearWndTexts(const std::string& wnd)
{
    ZGUI::Window* w = FindWnd(wnd);
    if (!w) return;
    SetWndPropertyRefresh(wnd, "Text", std::string());
    SetWndPropertyRefresh(wnd, "Tooltip", std::string());
    // The children are noted by name and looked up again one at a time. If clearing one removes or
    // replaces another, that name is simply not found, where a stored pointer or index could be
    // out of date.
    std::vector<std::string> children;
    for (size_t i = 0; i < w->getChildCount(); ++i) children.push_back(Bs(w->getChildAtIdx(i)->getName()));
    for (const std::string& c : children) ClearWndTexts(c);
}
