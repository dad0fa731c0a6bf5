// The window tree: construction and destruction, children and z-order bands, names, flags.
#include "zgui/window.h"

#include "zgui/event_ids.h"
#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"
#include "zgui/script_module.h"
#include "zgui/window_renderer.h"
#include "zgui/system.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/window_properties.h"
#include "kept_imagery.h"
#include "toolkit_shared.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ZGUI {

const char* const Window::AutoWidgetNameSuffix = "__auto_";
const char* const Window::TooltipNameSuffix = "__auto_tooltip__";
const char* const Window::GeneratedNamePrefix = "__zwin_uid_";

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::systemRenderer;
const uint kInitialFlags = (1u << Window::WF_Culled) | (1u << Window::WF_InheritsAlpha) |
                           (1u << Window::WF_ZOrderingEnabled) | (1u << Window::WF_Enabled) |
                           (1u << Window::WF_Visible) | (1u << Window::WF_DestroyedByParent) |
                           (1u << Window::WF_ClippedByParent) | (1u << Window::WF_TextParsingEnabled) |
                           (1u << Window::WF_DragDropTarget) | (1u << Window::WF_InheritsDisable) |
                           (1u << Window::WF_UIEffectsDirty);
// Windows are made on the UI thread only.
uint64_t NextWindowSerial() {
    static uint64_t last = 0;
    return ++last;
}
}  // namespace

void* Window::operator new(std::size_t size, std::align_val_t align) {
    const std::uintptr_t a = std::uintptr_t(align);
    // The block's own address is kept just below the window: the window lies past the block's
    // start by a multiple of the plain alignment, which holds a pointer.
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= sizeof(void*), "room below an aligned window");
    char* const block = static_cast<char*>(::operator new(size + a));
    void** const window = reinterpret_cast<void**>((std::uintptr_t(block) + a) & ~(a - 1));
    window[-1] = block;
    return window;
}

void Window::operator delete(void* p, std::align_val_t) noexcept {
    if (p) ::operator delete(static_cast<void**>(p)[-1]);
}

Window::Window(const String& type, const String& name)
    : d_geometry(nullptr),
      d_windowRenderer(nullptr),
      d_flags(kInitialFlags),
      d_actionFlags(1u << AF_EffectiveScaleStale),
      d_needsRedraw(true),
      d_subtreeDirty(true),
      d_rectValid{false, false, false, false, false},
      d_renderedStringValid(false),
      d_surface(nullptr),
      d_parent(nullptr),
      d_keptImagery(nullptr),
      d_geometryAfter(nullptr),
      d_type(type),
      d_name(name),
      d_serial(NextWindowSerial()),
      d_face(nullptr),
      d_alpha(1.0f),
      d_oldCapture(nullptr),
      d_font(nullptr),
      d_id(0),
      d_userUInt(0),
      d_horizontalAlignment(HA_LEFT),
      d_verticalAlignment(VA_TOP),
      d_areaForm(AR_Pixels),
      d_effectiveScale(1.0f),
      d_scale(1.0f),
      d_fontSize(10),
      d_pivot(UDim(0.5f, 0), UDim(0.5f, 0)),
      d_glyphType(0),
      d_repeat(nullptr),
      d_motion(nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // A frame's walk reads the outer rect through the draw list's two ends: one cache line.
    static_assert(offsetof(Window, d_rects[R_Outer]) % 64 == 0, "the frame's line starts with the outer rect");
    static_assert(offsetof(Window, d_drawList) + 2 * sizeof(void*) <= offsetof(Window, d_rects[R_Outer]) + 64,
                  "the draw list's ends lie on the frame's line");
#pragma GCC diagnostic pop
    d_timerIter = d_timers.end();
    // A System brought up without rendering makes windows without buffers.
    if (Renderer* renderer = systemRenderer()) {
        d_geometry = &renderer->createGeometryBuffer();
        d_geometryAfter = &renderer->createGeometryBuffer();
    }
    if (name.rfind(String(AutoWidgetNameSuffix)) != String::npos) setFlag(WF_AutoWindow, true);
}

Window::~Window() {
    System* sys = System::getSingletonPtr();
    if (sys && sys->d_logWindowDestruction) logMessage("Window destroied, name is: " + d_name);
    if (ScriptModule* scripts = sys ? sys->getScriptingModule() : nullptr) scripts->notifyWindowDestroyed(this);
    // A window freed without passing through destroy must not stay remembered either.
    if (ms_captureWindow == this) ms_captureWindow = d_oldCapture;
    unlinkOldCapture(this);
    if (Renderer* renderer = systemRenderer()) {
        if (d_geometry) renderer->destroyGeometryBuffer(*d_geometry);
        if (d_geometryAfter) renderer->destroyGeometryBuffer(*d_geometryAfter);
    }
    freeFaceRecord();
    delete d_repeat;
    delete d_keptImagery;
    freeWindowMotion();
}

// ---- property set ------------------------------------------------------------------------

PropertyMap& Window::classProperties() {
    static PropertyMap table;
    if (table.empty()) registerWindowProperties(table);
    return table;
}

PropertyMap::const_iterator& Window::classPropertyIter() {
    // One walk at a time over the class table, shared by all windows.
    static PropertyMap::const_iterator iter = classProperties().end();
    return iter;
}

uint Window::getMemoryUsage() const {
    uint total = uint(sizeof(Window)) + d_type.getMemoryUsage() + d_name.getMemoryUsage() +
                 d_themeType.getMemoryUsage() + d_lookName.getMemoryUsage() + d_lookNameAfter.getMemoryUsage() +
                 d_text.getMemoryUsage();
    total += uint((d_children.capacity() + d_drawList.capacity() + d_tabOrder.capacity()) * sizeof(Window*));
    for (const auto& kv : d_userStrings) total += kv.first.getMemoryUsage() + kv.second.getMemoryUsage();
    if (d_geometry) total += d_geometry->getMemoryUsage();
    if (d_geometryAfter) total += d_geometryAfter->getMemoryUsage();
    total += d_renderedString.getMemoryUsage();
    if (d_windowRenderer) total += d_windowRenderer->getMemoryUsage();
    total += valueStoreMemoryUsage();
    return total;
}

Property* Window::findProperty(const String& name) const {
    if (Property* p = PropertySet::findProperty(name)) return p;
    return findInMap(classProperties(), name);
}

void Window::resetPropertyIterator() {
    classPropertyIter() = classProperties().begin();
    PropertySet::resetPropertyIterator();
}

Property* Window::nextProperty() {
    PropertyMap::const_iterator& it = classPropertyIter();
    if (it != classProperties().end()) {
        Property* p = it->second;
        ++it;
        return p;
    }
    return PropertySet::nextProperty();
}

// ---- text --------------------------------------------------------------------------------


// ---- tree --------------------------------------------------------------------------------

void Window::addChildWindow(const String& name) {
    if (WindowManager* wm = WindowManager::getSingletonPtr()) addChildWindow(wm->getWindow(name));
}

void Window::addChildWindow(Window* window) {
    if (!window || window == this) return;
    addChild_impl(window, false);
    WindowEventArgs args(window);
    onChildAdded(args);
}

void Window::addChildWindowToFront(Window* window) {
    if (!window || window == this) return;
    addChild_impl(window, true);
    WindowEventArgs args(window);
    onChildAdded(args);
}

void Window::removeChildWindow(const String& name) {
    for (Window* child : d_children) {
        if (child->getName() == name) {
            removeChildWindow(child);
            return;
        }
    }
}

void Window::removeChildWindow(uint id) {
    for (Window* child : d_children) {
        if (child->getID() == id) {
            removeChildWindow(child);
            return;
        }
    }
}

void Window::removeChildWindow(Window* window) {
    if (!window) return;
    removeChild_impl(window);
    WindowEventArgs args(window);
    onChildRemoved(args);
}

void Window::removeAllChildWindow() {
    while (!d_children.empty()) removeChild_impl(d_children.front());
}

Window* Window::getChild(const String& name) const {
    for (Window* child : d_children)
        if (child->getName() == name) return child;
    logMessage("Window::getChild - The Window object named '" + name + "' is not attached to Window '" + d_name +
               "'.");
    return nullptr;
}

Window* Window::getChild(uint id) const {
    for (Window* child : d_children)
        if (child->getID() == id) return child;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%X", id);
    logMessage(String("Window::getChild: A Window with ID: '") + hex + "' is not attached to Window '" + d_name +
               "'.");
    return nullptr;
}

Window* Window::getChildRecursive(const String& name) const {
    for (Window* child : d_children) {
        if (child->getName() == name) return child;
        if (Window* found = child->getChildRecursive(name)) return found;
    }
    return nullptr;
}

Window* Window::getChildRecursive(uint id) const {
    for (Window* child : d_children) {
        if (child->getID() == id) return child;
        if (Window* found = child->getChildRecursive(id)) return found;
    }
    return nullptr;
}

bool Window::isChild(const String& name) const {
    for (Window* child : d_children)
        if (child->getName() == name) return true;
    return false;
}

bool Window::isChild(uint id) const {
    for (Window* child : d_children)
        if (child->getID() == id) return true;
    return false;
}

bool Window::isChild(const Window* window) const {
    for (Window* child : d_children)
        if (child == window) return true;
    return false;
}

bool Window::isChildRecursive(uint id) const { return getChildRecursive(id) != nullptr; }

bool Window::isAncestor(const String& name) const {
    for (Window* p = d_parent; p; p = p->d_parent)
        if (p->getName() == name) return true;
    return false;
}

bool Window::isAncestor(uint id) const {
    for (Window* p = d_parent; p; p = p->d_parent)
        if (p->getID() == id) return true;
    return false;
}

bool Window::isAncestor(const Window* window) const {
    for (Window* p = d_parent; p; p = p->d_parent)
        if (p == window) return true;
    return false;
}

Window* Window::getRootWindow() {
    Window* w = this;
    while (w->d_parent) w = w->d_parent;
    return w;
}

Window* Window::getActiveChild() {
    if (!isActive()) return nullptr;
    Window* w = this;
    for (;;) {
        Window* next = nullptr;
        for (auto it = w->d_drawList.rbegin(); it != w->d_drawList.rend(); ++it) {
            if ((*it)->testFlag(WF_Active)) {
                next = *it;
                break;
            }
        }
        if (!next) return w;
        w = next;
    }
}

void Window::hideWindows(const std::vector<Window*>& windows) {
    for (Window* w : windows)
        if (w) w->setVisible(false);
}

void Window::addWindowToDrawList(Window& wnd, bool atBack) {
    std::vector<Window*>& list = d_drawList;
    std::vector<Window*>::iterator pos;
    if (atBack) {
        if (wnd.isSuperTop()) {
            pos = std::find_if(list.begin(), list.end(), [](Window* w) { return w->isSuperTop(); });
        } else if (wnd.isAlwaysOnTop()) {
            // Before the first always-on-top or super-top sibling: a super-top sibling without
            // the always-on-top flag still belongs to the band above.
            pos = std::find_if(list.begin(), list.end(),
                               [](Window* w) { return w->isAlwaysOnTop() || w->isSuperTop(); });
        } else {
            pos = list.begin();
        }
    } else {
        pos = list.end();
        if (!wnd.isSuperTop()) {
            // Step back over the run of windows at the end that belong to a higher band.
            while (pos != list.begin()) {
                Window* prev = *(pos - 1);
                const bool higher = wnd.isAlwaysOnTop() ? prev->isSuperTop() : (prev->isAlwaysOnTop() || prev->isSuperTop());
                if (!higher) break;
                --pos;
            }
        }
    }
    list.insert(pos, &wnd);
    notifyDrawListChanged(wnd);
}

void Window::removeWindowFromDrawList(const Window& wnd) {
    auto it = std::find(d_drawList.begin(), d_drawList.end(), &wnd);
    if (it == d_drawList.end()) return;
    d_drawList.erase(it);
    notifyDrawListChanged(wnd);
}

bool Window::isNoRedrawInherited() const {
    for (const Window* w = this; w; w = w->d_parent)
        if (w->isNoRedraw()) return true;
    return false;
}

void Window::notifyDrawListChanged(const Window& wnd) const {
    System* sys = System::getSingletonPtr();
    if (sys && wnd.isVisible() && !wnd.isNoRedrawInherited()) sys->d_drawListChanged = true;
}

bool Window::isTopOfZOrder() const {
    if (!d_parent) return true;
    const std::vector<Window*>& list = d_parent->d_drawList;
    auto it = list.rbegin();
    if (!isAlwaysOnTop())
        while (it != list.rend() && (*it)->isAlwaysOnTop()) ++it;
    return it != list.rend() && *it == this;
}

void Window::onZChange_impl() {
    if (!d_parent) {
        WindowEventArgs args(this);
        onZChanged(args);
        return;
    }
    // Copy: a handler may change the sibling list.
    const std::vector<Window*> siblings(d_parent->d_children);
    for (Window* sibling : siblings) {
        WindowEventArgs args(sibling);
        sibling->onZChanged(args);
    }
}

void Window::addChild_impl(Window* wnd, bool atFront) {
    if (wnd == this) {
        logMessage("Add child to this. Window name is: " + d_name);
        return;
    }
    if (wnd->d_parent == this) return;
    if (Window* old = wnd->d_parent) {
        old->removeChild_impl(wnd);
        WindowEventArgs args(wnd);
        old->onChildRemoved(args);
    }
    addWindowToDrawList(*wnd, true);
    if (atFront) {
        d_children.insert(d_children.begin(), wnd);
    } else {
        d_children.push_back(wnd);
    }
    wnd->setParent(this);
    wnd->markSubtreeDirty(true);
    WindowEventArgs args(this);
    wnd->onParentSized(args);
}

namespace {
void notifyDetached(Window* w) {
    if (GeometryBuffer* g = w->getGeometryBuffer()) g->onDetached();
    if (GeometryBuffer* g = w->getGeometryBufferAfter()) g->onDetached();
    for (size_t i = 0; i < w->getChildCount(); ++i) notifyDetached(w->getChildAtIdx(i));
}
}  // namespace

void Window::removeChild_impl(Window* wnd) {
    removeWindowFromDrawList(*wnd);
    auto it = std::find(d_children.begin(), d_children.end(), wnd);
    if (it == d_children.end()) return;
    d_children.erase(it);
    wnd->setParent(nullptr);
    notifyDetached(wnd);
}

void Window::cleanupChildren() {
    while (!d_children.empty()) {
        Window* child = d_children.front();
        removeChild_impl(child);
        WindowEventArgs args(child);
        onChildRemoved(args);
        if (child->isDestroyedByParent()) {
            if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(child);
        }
    }
}

void Window::destroy() {
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (wm && wm->isWindowPresent(d_name) && wm->getWindow(d_name) == this) {
        wm->destroyWindow(this);
        return;
    }
    releaseInput();
    unlinkOldCapture(this);
    releaseTooltipOnDestroy();
    if (d_windowRenderer) {
        WindowEventArgs detached(this);
        onWindowRendererDetached(detached);
        if (WindowRendererManager* wrm = WindowRendererManager::getSingletonPtr())
            wrm->destroyWindowRenderer(d_windowRenderer);
        d_windowRenderer = nullptr;
    }
    WindowEventArgs args(this);
    onDestructionStarted(args);
    if (d_parent) {
        Window* parent = d_parent;
        parent->removeChild_impl(this);
        WindowEventArgs removed(this);
        parent->onChildRemoved(removed);
    }
    cleanupChildren();
    setUsingAutoRenderingSurface(false);
}

bool Window::rename(const String& new_name) {
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (wm && wm->isWindowPresent(d_name) && wm->getWindow(d_name) == this) return wm->renameWindow(this, new_name);
    if (wm && wm->isWindowPresent(new_name)) {
        logMessage("Window::rename - Failed to rename Window: " + d_name + " as: " + new_name +
                   ".  A Window named:" + new_name + "' already exists within the system.");
        return false;
    }
    const String prefix = d_name + AutoWidgetNameSuffix;
    // Copy: renaming goes through the manager, which may touch the tree.
    const std::vector<Window*> children(d_children);
    for (Window* child : children) {
        const String& cn = child->getName();
        if (cn.length() >= prefix.length() && cn.compare(0, prefix.length(), prefix) == 0) {
            const String renamed = new_name + cn.substr(d_name.length());
            if (wm) {
                wm->renameWindow(child, renamed);
            } else {
                child->rename(renamed);
            }
        }
    }
    d_name = new_name;
    return true;
}

void Window::setID(uint id) {
    if (d_id == id) return;
    d_id = id;
    WindowEventArgs args(this);
    onIDChanged(args);
}

const String& Window::getUserString(const String& name) const {
    static const String empty;
    auto it = d_userStrings.find(name);
    return it != d_userStrings.end() ? it->second : empty;
}

// ---- state -------------------------------------------------------------------------------

bool Window::isVisible(bool localOnly) const {
    if (!testFlag(WF_Visible)) return false;
    return localOnly || !d_parent || d_parent->isVisible();
}

bool Window::isDisabled(bool localOnly) const {
    if (!testFlag(WF_Enabled)) return true;
    return !localOnly && inheritsDisable() && d_parent && d_parent->isDisabled();
}

bool Window::isActive() const {
    if (!testFlag(WF_Active)) return false;
    return !d_parent || d_parent->isActive();
}

void Window::setEnabled(bool setting) {
    if (testFlag(WF_Enabled) == setting) return;
    setFlag(WF_Enabled, setting);
    WindowEventArgs args(this);
    if (setting) {
        if (!(d_parent && d_parent->isDisabled() && inheritsDisable())) onEnabled(args);
    } else {
        onDisabled(args);
    }
}

void Window::setVisible(bool setting) {
    if (testFlag(WF_Visible) == setting) return;
    setFlag(WF_Visible, setting);
    markSubtreeDirty(true);
    WindowEventArgs args(this);
    if (setting) {
        onShown(args);
    } else {
        onHidden(args);
    }
}

void Window::setAlwaysOnTop(bool setting) {
    if (isAlwaysOnTop() == setting) return;
    setFlag(WF_AlwaysOnTop, setting);
    if (d_parent) {
        Window* parent = d_parent;
        parent->removeChild_impl(this);
        parent->addChild_impl(this, false);
        onZChange_impl();
    }
    WindowEventArgs args(this);
    onAlwaysOnTopChanged(args);
}

void Window::setSuperTop(bool setting) {
    if (isSuperTop() == setting) return;
    setFlag(WF_SuperTop, setting);
    if (d_parent) {
        Window* parent = d_parent;
        parent->removeChild_impl(this);
        parent->addChild_impl(this, false);
        onZChange_impl();
    }
}

void Window::setClippedByParent(bool setting) {
    if (isClippedByParent() == setting) return;
    setFlag(WF_ClippedByParent, setting);
    WindowEventArgs args(this);
    onClippingChanged(args);
}

void Window::setDestroyedByParent(bool setting) {
    if (isDestroyedByParent() == setting) return;
    setFlag(WF_DestroyedByParent, setting);
    WindowEventArgs args(this);
    onParentDestroyChanged(args);
}

void Window::setNonClientWindow(bool setting) {
    if (isNonClientWindow() == setting) return;
    setFlag(WF_NonClient, setting);
    WindowEventArgs args(this);
    onNonClientChanged(args);
}

void Window::setUnderLine(bool setting) {
    if (testFlag(WF_UnderLine) == setting) return;
    setFlag(WF_UnderLine, setting);
    invalidate();
}

void Window::setStrikeout(bool setting) {
    if (testFlag(WF_Strikeout) == setting) return;
    setFlag(WF_Strikeout, setting);
    invalidate();
}

float Window::getEffectiveAlpha() const {
    if (!d_parent || !inheritsAlpha()) return d_alpha;
    return d_alpha * d_parent->getEffectiveAlpha();
}

void Window::setInheritsAlpha(bool setting) {
    if (inheritsAlpha() == setting) return;
    const float before = getEffectiveAlpha();
    setFlag(WF_InheritsAlpha, setting);
    WindowEventArgs args(this);
    onInheritsAlphaChanged(args);
    if (before != getEffectiveAlpha()) {
        WindowEventArgs changed(this);
        onAlphaChanged(changed);
    }
}

void Window::setAlpha(float alpha) {
    if (alpha > 1.0f) alpha = 1.0f;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha == d_alpha) return;
    writeAlpha(alpha);
    WindowEventArgs args(this);
    onAlphaChanged(args);
}

bool Window::getModalState() const {
    System* sys = System::getSingletonPtr();
    return sys && sys->getModalTarget() == this;
}

void Window::setModalState(bool state) {
    System* sys = System::getSingletonPtr();
    if (!sys || getModalState() == state) return;
    if (state) {
        activate();
        sys->setModalTarget(this);
    } else {
        sys->setModalTarget(nullptr);
    }
}


void Window::requestRedraw() const {
    if (isNoRedrawInherited()) return;
    if (System* sys = System::getSingletonPtr()) sys->signalRedraw();
}

void Window::update(float elapsed) { updateTree(elapsed, !d_parent || d_parent->isVisible(), ms_visibilityEpoch); }

// parentVisible is what the parent's isVisible() answered while the epoch was `epoch`; walking
// up to the root again for every window of every frame made the walk grow with the depth.
void Window::updateTree(float elapsed, bool parentVisible, uint epoch) {
    if (epoch != ms_visibilityEpoch) {
        parentVisible = !d_parent || d_parent->isVisible();
        epoch = ms_visibilityEpoch;
    }
    if (parentVisible && (testFlag(WF_Visible) || updatesWhileHidden())) {
        updateSelf(elapsed);
        if (d_windowRenderer) d_windowRenderer->update(elapsed);
    }
    if (d_surface) d_surface->update(elapsed);
    // Most windows have no children: no copy to make.
    if (d_children.empty()) return;
    // Copy: per-frame work may add or remove children. The copies share one stack, each walk
    // above its parent's, so a pulse over a still tree allocates nothing.
    static thread_local std::vector<Window*> walk;
    struct Segment {
        std::vector<Window*>& stack;
        const size_t base;
        ~Segment() { stack.resize(base); }
    } segment{walk, walk.size()};
    walk.insert(walk.end(), d_children.begin(), d_children.end());
    const size_t end = walk.size();
    // This window's own work may have changed what its children see.
    const bool visible = epoch == ms_visibilityEpoch ? testFlag(WF_Visible) && parentVisible : isVisible();
    const uint seen = ms_visibilityEpoch;
    // By index: a child's walk may grow the stack and move it.
    for (size_t i = segment.base; i < end; ++i) walk[i]->updateTree(elapsed, visible, seen);
}

// ---- handlers ----------------------------------------------------------------------------

void Window::onSized(WindowEventArgs& e) { handleSized(e); }

inline void Window::handleSized(WindowEventArgs& e) {
    // Rects the parent's change left as they were need neither a new layout nor new settings.
    const bool kept = d_actionFlags & (1u << AF_AreaKept);
    // A window that only moved at its size was marked by its move handler, and what lies inside
    // it stands where it stood.
    const bool movedAtSize = ms_movedAtSize == this;
    ms_movedAtSize = nullptr;
    if (!kept && !movedAtSize) {
        notifyScreenAreaChanged(false);
        performChildWindowLayout();
    }
    // Most windows have no children: no copy to make.
    if (!d_children.empty()) sizeChildren();
    fireWindowEvent(EventSized, e);
    // The kept imagery's key holds the window's area: what was drawn at another size is not sent
    // again, and a size that came back unchanged keeps what was drawn.
    if (!kept || (d_actionFlags & (1u << AF_ClipChanged))) markForRedraw(false);
}

void Window::onMoved(WindowEventArgs& e) { handleMoved(e); }

inline void Window::handleMoved(WindowEventArgs& e) {
    // The children of a window that stayed where it was stay where they were.
    if (!(d_actionFlags & (1u << AF_AreaKept))) moveOnScreen();
    fireWindowEvent(EventMoved, e);
}

void Window::moveOnScreen() {
    notifyScreenAreaChanged(true);
    redrawIfMovedAcrossClip();
    // Most windows have no children: no copy to make.
    if (!d_children.empty()) {
        const std::vector<Window*> children(d_children);
        for (Window* child : children) {
            WindowEventArgs args(this);
            child->onParentMoved(args);
        }
    }
}

void Window::onTextChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventTextChanged, e);
}

void Window::onAlphaChanged(WindowEventArgs& e) {
    const std::vector<Window*> children(d_children);
    for (Window* child : children) {
        if (child->inheritsAlpha()) {
            WindowEventArgs args(child);
            child->onAlphaChanged(args);
        }
    }
    invalidate();
    fireWindowEvent(EventAlphaChanged, e);
}

void Window::onIDChanged(WindowEventArgs& e) { fireWindowEvent(EventIDChanged, e); }

void Window::onShown(WindowEventArgs& e) {
    playFaceSound(FS_Shown);
    invalidate();
    notifyDrawListChanged(*this);
    fireWindowEvent(EventShown, e);
}

void Window::onHidden(WindowEventArgs& e) {
    // A hidden window, and every window under it, gives up the focus: keys must not reach it.
    if (isActive()) {
        ActivationEventArgs lost(this);
        lost.otherWindow = nullptr;
        onDeactivated(lost);
    }
    playFaceSound(FS_Hidden);
    removeUIEffectsOfSubtree();
    invalidate();
    if (System* sys = System::getSingletonPtr()) {
        sys->signalRedraw();
        if (!isNoRedrawInherited()) sys->d_drawListChanged = true;
    }
    fireWindowEvent(EventHidden, e);
}

void Window::onEnabled(WindowEventArgs& e) {
    const std::vector<Window*> children(d_children);
    for (Window* child : children) {
        if (child->testFlag(WF_Enabled)) {
            WindowEventArgs args(child);
            child->onEnabled(args);
        }
    }
    invalidate();
    fireWindowEvent(EventEnabled, e);
}

void Window::onDisabled(WindowEventArgs& e) {
    const std::vector<Window*> children(d_children);
    for (Window* child : children) {
        if (child->testFlag(WF_Enabled)) {
            WindowEventArgs args(child);
            child->onDisabled(args);
        }
    }
    invalidate();
    fireWindowEvent(EventDisabled, e);
}

void Window::onClippingChanged(WindowEventArgs& e) {
    invalidate();
    notifyClippingChanged();
}

void Window::onInheritsAlphaChanged(WindowEventArgs& e) { invalidate(); }

void Window::onAlwaysOnTopChanged(WindowEventArgs& e) { requestRedraw(); }

void Window::onZChanged(WindowEventArgs& e) {
    requestRedraw();
    fireWindowEvent(EventZOrderChanged, e);
}

void Window::onDestructionStarted(WindowEventArgs& e) { setFlag(WF_DestructionStarted, true); }

void Window::updateAreaForm() {
    // A term counts as set when it is not zero of either sign (a NaN is set); shifted out, the
    // sign bit leaves zero for both zeros alone.
    const auto set = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b << 1;
    };
    const UVector2& p = d_area.d_min;
    const UVector2& m = d_area.d_max;
    const bool aligned = d_horizontalAlignment != HA_LEFT || d_verticalAlignment != VA_TOP;
    const uint32_t scales = set(p.d_x.d_scale) | set(p.d_y.d_scale) | set(m.d_x.d_scale) | set(m.d_y.d_scale);
    const uint32_t at = set(p.d_x.d_scale) | set(p.d_x.d_offset) | set(p.d_y.d_scale) | set(p.d_y.d_offset);
    const uint32_t farCorner = set(m.d_x.d_scale) | set(m.d_x.d_offset) | set(m.d_y.d_scale) | set(m.d_y.d_offset);
    // The pixel size is set beside the area alone: a size in pixels that came out as it stands
    // (no scale of an unbounded parent) holds until the area changes again.
    const UVector2 size = d_area.getSize();
    const bool pixels = !scales && !aligned && d_pixelSize == Size(size.d_x.d_offset, size.d_y.d_offset);
    d_areaForm = uint8_t((d_areaForm & AR_OwnHandlers) | (pixels ? AR_Pixels : 0) | ((at || aligned) ? AR_Moved : 0) |
                         (farCorner ? AR_FarCorner : 0));
}

inline bool Window::keepsPixelAreaInParent() const {
    if (!(d_areaForm & AR_Pixels) || !d_rectValid[R_Outer] || !d_rectValid[R_Inner]) return false;
    const UVector2& p = d_area.d_min;
    // With no scale and the default alignment the screen position is the reference corner plus
    // the offsets.
    const Rect& outer = d_rects[R_Outer];
    // The display's corner is the origin.
    float left = 0, top = 0;
    if (d_parent) {
        // The parent's rect is read in place: its siblings ask for the same corner.
        const int index = isNonClientWindow() ? R_Outer : R_Inner;
        if (!d_parent->d_rectValid[index]) d_parent->computeRect(index);
        const Rect& ref = d_parent->d_rects[index];
        left = ref.d_left;
        top = ref.d_top;
    }
    return left + p.d_x.d_offset == outer.d_left && top + p.d_y.d_offset == outer.d_top;
}

void Window::onParentSized(WindowEventArgs& e) {
    // Most windows keep their pixel area when the parent's size changes (a fixed size at a fixed
    // offset): only the clip the parent gives them can change, and the handlers still run; the
    // children take it through onSized. Under a scale the drawn place also hangs on the
    // ancestors' sizes.
    if ((d_areaForm & AR_FarCorner) && keepsPixelAreaInParent() && getEffectiveScale() == 1.0f) {
        // Only the clip the parent gives can have changed; the inner rect stayed with the outer.
        d_rectValid[R_OuterClipper] = d_rectValid[R_InnerClipper] = d_rectValid[R_HitTest] = false;
        // A new clip that cuts nothing of what the window keeps (it stays placed) changes
        // nothing it shows. The clip update only unplaces: what it leaves placed was placed,
        // and what it unplaces it found under another clip.
        const bool own = d_areaForm & AR_OwnHandlers;
        const bool placed = d_keptImagery && d_keptImagery->placed;
        const Rect oldClip = (d_geometry && !placed) ? d_geometry->getClippingRegion() : Rect();
        if (own)
            Window::updateGeometryClipping();
        else
            updateGeometryClipping();
        uint kept = 1u << AF_AreaKept;
        if (d_geometry && !(d_keptImagery && d_keptImagery->placed) &&
            (placed || d_geometry->getClippingRegion() != oldClip))
            kept |= 1u << AF_ClipChanged;
        d_actionFlags = (d_actionFlags & ~((1u << AF_AreaKept) | (1u << AF_ClipChanged))) | kept;
        if (d_areaForm & AR_Moved) {
            WindowEventArgs args(this);
            if (own)
                handleMoved(args);
            else
                onMoved(args);
        }
        WindowEventArgs args(this);
        if (own)
            handleSized(args);
        else
            onSized(args);
        d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged));
        return;
    }
    layOutUnderParentSize();
}

void Window::layOutUnderParentSize() {
    bool outerKept = keepsPixelAreaInParent();
    bool sized;
    bool sizeKept = false;
    const Size oldSize = d_pixelSize;
    if (outerKept) {
        // Only the clip the parent gives can have changed; the inner rect stayed with the outer.
        d_rectValid[R_OuterClipper] = d_rectValid[R_InnerClipper] = d_rectValid[R_HitTest] = false;
        d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged));
        sized = d_areaForm & AR_FarCorner;
    } else {
        const Rect oldOuter = getUnclippedOuterRect();
        const Rect oldInner = getUnclippedInnerRect();
        setArea_impl(d_area.d_min, d_area.getSize(), false, false);
        // The inner rect is the look's area over the outer one: where the outer rect stayed, so
        // did it, and the look need not be asked.
        outerKept = getUnclippedOuterRect() == oldOuter;
        if (outerKept) {
            d_rects[R_Inner] = oldInner;
            d_rectValid[R_Inner] = true;
        }
        const bool innerSized = getUnclippedInnerRect().getSize() != oldInner.getSize();
        sized = (d_areaForm & AR_FarCorner) || innerSized;
        sizeKept = !outerKept && !innerSized && d_pixelSize == oldSize;
    }
    const bool moved = d_areaForm & AR_Moved;
    if (!moved && !sized) {
        performChildWindowLayout();
        return;
    }
    // Rects that came back as they were keep the window where it was: only its clip can change.
    const bool kept = sized && outerKept && getEffectiveScale() == 1.0f;
    if (kept) {
        const Rect oldClip = d_geometry ? d_geometry->getClippingRegion() : Rect();
        updateGeometryClipping();
        d_actionFlags |= (1u << AF_AreaKept);
        // A new clip that cuts nothing of what the window keeps (it stays placed) changes
        // nothing it shows.
        if (d_geometry && !(d_keptImagery && d_keptImagery->placed) && d_geometry->getClippingRegion() != oldClip)
            d_actionFlags |= (1u << AF_ClipChanged);
    }
    if (moved) {
        WindowEventArgs args(this);
        onMoved(args);
    }
    if (sized) {
        // Only when the move handler ran and its handlers left the size as it was; under a scale
        // the drawn place hangs on the ancestors too.
        if (moved && sizeKept && d_pixelSize == oldSize && getEffectiveScale() == 1.0f) ms_movedAtSize = this;
        WindowEventArgs args(this);
        onSized(args);
        if (ms_movedAtSize == this) ms_movedAtSize = nullptr;
    }
    d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged));
}

void Window::onParentMoved(WindowEventArgs& e) {
    notifyScreenAreaChanged(true);
    if (!d_children.empty()) {
        const std::vector<Window*> children(d_children);
        for (Window* child : children) {
            WindowEventArgs args(this);
            child->onParentMoved(args);
        }
    }
    redrawIfMovedAcrossClip();
}

void Window::onChildAdded(WindowEventArgs& e) { requestRedraw(); }

void Window::onChildRemoved(WindowEventArgs& e) { requestRedraw(); }

void Window::onVerticalAlignmentChanged(WindowEventArgs& e) { notifyScreenAreaChanged(true); }

void Window::onHorizontalAlignmentChanged(WindowEventArgs& e) { notifyScreenAreaChanged(true); }

void Window::onRotated(WindowEventArgs& e) {
    markSubtreeDirty();
    const Vector3 pivot(getAbsolutePivotX(), getAbsolutePivotY(), 0);
    for (GeometryBuffer* g : {d_geometry, d_geometryAfter}) {
        if (!g) continue;
        g->setRotation(d_rotation);
        g->setPivot(pivot);
    }
    fireWindowEvent(EventRotated, e);
}

}  // namespace ZGUI
