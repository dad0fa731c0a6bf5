// The GUI sheet's input fall-through and the group box's content pane.
#include "zgui/elements/gui_sheet.h"

#include "zgui/window_manager.h"

namespace ZGUI {

// Provides a sheet that can let input fall through and a group box that keeps its children in a
// content pane. Each input handler of the sheet runs the Window handler first and then gives the
// event to passThrough. The group box finds its pane by name and redirects adding and removing to
// it, keeping children itself when there is none.
const char* const GUISheet::WidgetTypeName = "DefaultWindow";

GUISheet::GUISheet(const String& type, const String& name) : Window(type, name) {
    // A scale of 1 and no pixels on both axes makes the sheet as large as its parent.
    setSize(UVector2(UDim(1, 0), UDim(1, 0)));
}

bool GUISheet::moveToFront_impl(bool wasClicked) {
    // The base call still does its work; only the result is replaced, so a sheet that passes input
    // through does not claim the click.
    const bool took = Window::moveToFront_impl(wasClicked);
    return passesInputThrough() ? false : took;
}

void GUISheet::onMouseMove(MouseEventArgs& e) {
    Window::onMouseMove(e);
    passThrough(e);
}

void GUISheet::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    passThrough(e);
}

void GUISheet::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    passThrough(e);
}

void GUISheet::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    passThrough(e);
}

void GUISheet::onMouseClicked(MouseEventArgs& e) {
    Window::onMouseClicked(e);
    passThrough(e);
}

void GUISheet::onMouseDoubleClicked(MouseEventArgs& e) {
    Window::onMouseDoubleClicked(e);
    passThrough(e);
}

void GUISheet::onMouseTripleClicked(MouseEventArgs& e) {
    Window::onMouseTripleClicked(e);
    passThrough(e);
}

void GUISheet::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    passThrough(e);
}

void GUISheet::onTouchDoubleClick(TouchEventArgs& e) {
    Window::onTouchDoubleClick(e);
    passThrough(e);
}

void GUISheet::onTouchUp(TouchEventArgs& e) {
    Window::onTouchUp(e);
    passThrough(e);
}

void GUISheet::onTouchMove(TouchEventArgs& e) {
    Window::onTouchMove(e);
    passThrough(e);
}

void GUISheet::onTouchClick(TouchEventArgs& e) {
    Window::onTouchClick(e);
    passThrough(e);
}

// ---- group box -----------------------------------------------------------------------------------

const char* const GroupBox::ContentPaneNameSuffix = "__auto_contentpane__";

GroupBox::GroupBox(const String& type, const String& name) : Window(type, name) { setRiseOnClickEnabled(false); }

// The text may stand anywhere in the name, so ordinary children must not contain it, or they would
// be taken for a pane.
bool GroupBox::isContentPaneName(const String& name) {
    return name.find(String(ContentPaneNameSuffix)) != String::npos;
}

Window* GroupBox::getContentPane() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    const String paneName = d_name + ContentPaneNameSuffix;
    return wm && wm->isWindowPresent(paneName) ? wm->getWindow(paneName) : nullptr;
}

void GroupBox::initialiseComponents() {
    // Calls the base directly, because the box's own addChild_impl turns windows with a pane name
    // away.
    if (Window* pane = getContentPane()) Window::addChild_impl(pane, false);
}

void GroupBox::addChild_impl(Window* wnd, bool) {
    if (!wnd || isContentPaneName(wnd->getName())) return;
    Window* pane = getContentPane();
    if (pane && pane != wnd) {
        // The child's parent becomes the pane, not the box.
        pane->addChildWindow(wnd);
    } else {
        // A child added before the pane exists stays directly in the box and is not moved over
        // later.
        Window::addChild_impl(wnd, false);
    }
}

void GroupBox::removeChild_impl(Window* wnd) {
    if (!wnd) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (isContentPaneName(wnd->getName())) {
        // The pane is detached before it is destroyed, and it is destroyed without asking
        // isDestroyedByParent, unlike the children in it.
        Window::removeChild_impl(wnd);
        if (wm) wm->destroyWindow(wnd);
        return;
    }
    Window* pane = getContentPane();
    if (pane && pane->isChild(wnd)) {
        pane->removeChildWindow(wnd);
        if (wm && wnd->isDestroyedByParent()) wm->destroyWindow(wnd);
    } else if (wnd->getParent() == this) {
        // A child kept by the box itself (no pane when it came) leaves as from any window, so
        // that destroying the box ends.
        Window::removeChild_impl(wnd);
    }
}

}  // namespace ZGUI
