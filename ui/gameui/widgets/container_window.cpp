// Paged containers: pages and slots, properties, selection, navigation and arrangement.
#include "ui/gameui/widgets/container_window.h"

#include <algorithm>

#include "ui/gameui/services/ui_logger.h"
#include "zgui/event_ids.h"
#include "zgui/exceptions.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace ZGUI {

namespace {

// Lays equal-sized pages out in a row or column and keeps track of the selected page, the selected
// slot, the page count and what sits in each page's slots. Most operations change that state and
// record a pending arrangement, which updateAutoActions later carries out through PerformArrange
// before clearing the request. The Ex container reuses the base operations by way of PageAt, which
// it redirects to the children of one auto page, and leaves placement to a window action that is
// swapped when looping changes. Its page operations do nothing until initialiseComponents has
// bound that auto page. Slot lists hold plain pointers, so a page clears the matching entry when a
// child leaves it.
String ContainerDragTypeName(const SContainerWindow* w) { return w->IsHorizontal() ? "HorzDrag" : "VertDrag"; }

// Counterpart of ContainerDatumTypeOf: 0, 1 and 2 survive a round trip through text, and any other
// number reads back as "top-left".
String ContainerDatumTypeName(int type)
{
    if (type == 1) return "center";
    if (type == 2) return "bottom-right";
    return "top-left";
}

// Unrecognised text falls back to 0, the same value as "top-left".
int ContainerDatumTypeOf(const String& v)
{
    if (v == "center") return 1;
    if (v == "bottom-right") return 2;
    return 0;
}

}  // namespace

// Only "VertDrag" selects the vertical axis (0); other text selects the horizontal one (1). The
// type is stored before ReapplyMovingState runs, so a requested dock already refers to the new
// axis.
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SDragType, SContainerWindow, "DragType",
                      "Set DragType: Normal/VertDrag/HorzDrag", "string", "HorzDrag", true, false, ContainerDragTypeName(w),
                      w->SetDragType(v == "VertDrag" ? 0 : 1);
                      w->ReapplyMovingState())
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SDragLoop, SContainerWindow, "DragLoop", "", "bool", "false", true,
                      false, PropertyHelper::boolToString(w->GetLoop()), w->SetLoop(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SDatumType, SContainerWindow, "DatumType",
                      "Value is \"top-left\", \"center\", \"bottom-right\"", "string", "top-left", true, false,
                      ContainerDatumTypeName(w->GetDatumType()), w->SetDatumType(ContainerDatumTypeOf(v));
                      w->ReapplyMovingState())
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SDatumPoint, SContainerWindow, "DatumPoint", "", "uvector2",
                      "{{0,0},{0,0}}", true, false, PropertyHelper::uvector2ToString(w->GetDatumPoint()),
                      w->SetDatumPoint(PropertyHelper::stringToUVector2(v));
                      w->ReapplyMovingState())
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SAutoDocking, SContainerWindow, "AutoDocking", "", "bool", "False",
                      true, false, PropertyHelper::boolToString(w->GetAutoDocking()),
                      w->SetAutoDocking(PropertyHelper::stringToBool(v) ? 1 : 0))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, STopOrLeftEdge, SContainerWindow, "TopOrLeftEdge", "", "image", "",
                      true, false, w->GetTopOrLeftEdge(), w->SetTopOrLeftEdge(v))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SBottomOrRightEdge, SContainerWindow, "BottomOrRightEdge", "", "image",
                      "", true, false, w->GetBottomOrRightEdge(), w->SetBottomOrRightEdge(v))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SSensitivity, SContainerWindow, "SSensitivity",
                      "Sensitivity of switch page", "float", "0.0016", true, false,
                      PropertyHelper::floatToString(w->GetSensitivity()),
                      w->SetSensitivity(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SAutoMoveThreshold, SContainerWindow, "SAutoMoveThreshold",
                      "Threshold of auto moving", "float", "200", true, false,
                      PropertyHelper::floatToString(w->GetAutoMoveThreshold()),
                      w->SetAutoMoveThreshold(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(ContainerWindowProperties, SAutoArange, SContainerWindow, "AutoArange", "", "bool", "True", true,
                      false, PropertyHelper::boolToString(w->GetAutoArrange()),
                      w->SetAutoArrange(PropertyHelper::stringToBool(v)))

ClassPropertyTable& SContainerWindow::Initializer()
{
    // The property objects are function statics declared before the table that stores their
    // addresses, so they exist when it is built and outlive it at shutdown. A new property needs
    // both a static here and an entry in the table.
    static ContainerWindowProperties::SDragType dragType;
    static ContainerWindowProperties::SDragLoop dragLoop;
    static ContainerWindowProperties::SDatumType datumType;
    static ContainerWindowProperties::SDatumPoint datumPoint;
    static ContainerWindowProperties::SAutoDocking autoDocking;
    static ContainerWindowProperties::STopOrLeftEdge topOrLeft;
    static ContainerWindowProperties::SBottomOrRightEdge bottomOrRight;
    static ContainerWindowProperties::SSensitivity sensitivity;
    static ContainerWindowProperties::SAutoMoveThreshold threshold;
    static ContainerWindowProperties::SAutoArange autoArange;
    static ClassPropertyTable table{&dragType,      &dragLoop,   &datumType,   &datumPoint, &autoDocking,
                                    &topOrLeft,     &bottomOrRight, &sensitivity, &threshold, &autoArange};
    return table;
}

ClassPropertyTable& SContainerWindowEx::Initializer()
{
    // Empty on purpose of the class: it adds no property of its own to the table.
    static ClassPropertyTable table{};
    return table;
}

ClassPropertyTable& SContainerPage::Initializer()
{
    static ClassPropertyTable table{};
    return table;
}

const char* const SFalContainerWindow::TypeName = "Theme/ContainerWindow";
// Appended to the container's own name to find its auto page: a container named "Bag" looks for
// "Bag__auto_container_page__".
const char* const SContainerWindowEx::AutoPageSuffix = "__auto_container_page__";

// ---- pages ------------------------------------------------------------------------------------

SContainerPage::SContainerPage(const String& type, const String& name) : Window(type, name)
{
    setMousePassThroughEnabled(true);
}

uint SContainerPage::FirstVisibleSlot() const
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i] && m_Slots[i]->isVisible(true)) return uint(i);
    // 0 is also a valid slot index, so a caller must check the slot itself to know whether
    // anything visible is there.
    return 0;
}

uint SContainerPage::LastVisibleSlot() const
{
    // The test decrements before the body runs, so the unsigned index goes from size - 1 down to 0
    // without wrapping, and an empty list is skipped.
    for (size_t i = m_Slots.size(); i-- > 0;)
        if (m_Slots[i] && m_Slots[i]->isVisible(true)) return uint(i);
    return 0;
}

// With visible slots 1, 3 and 4, starting from 1 gives 3 for n = 1 and 4 for n = 2; n = 3 runs off
// the end and falls back to 4. An n of 0 never matches, because the count is at least 1 when
// compared, so it also yields the last visible slot.
uint SContainerPage::NextVisibleSlot(uint slot, uint n) const
{
    uint seen = 0;
    for (size_t i = size_t(slot) + 1; i < m_Slots.size(); ++i)
        if (m_Slots[i] && m_Slots[i]->isVisible(true) && ++seen == n) return uint(i);
    return LastVisibleSlot();
}

uint SContainerPage::PrevVisibleSlot(uint slot, uint n) const
{
    uint seen = 0;
    // A slot past the list is clamped to its size, so the scan then starts at the last entry. The
    // starting slot itself is excluded by the decrement; from slot 0 nothing is scanned and the
    // first visible slot is returned.
    for (size_t i = std::min(size_t(slot), m_Slots.size()); i-- > 0;)
        if (m_Slots[i] && m_Slots[i]->isVisible(true) && ++seen == n) return uint(i);
    return FirstVisibleSlot();
}

uint SContainerPage::SlotAt(float c, bool horizontal) const
{
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const Window* w = m_Slots[i];
        if (!w || !w->isVisible(true)) continue;
        // Positions may hold a scale part, so they are resolved against this page's pixel size
        // before being compared with the pixel coordinate.
        const Vector2 p = w->getPosition().asAbsolute(getPixelSize());
        const float start = horizontal ? p.d_x : p.d_y;
        const float extent = horizontal ? w->getPixelSize().d_width : w->getPixelSize().d_height;
        // Both borders count as inside, so where two slots touch, the one earlier in the list is
        // matched first.
        if (c < start || c > start + extent) continue;
        // A slot starting at 0 with extent 100 is returned for c = 50, while c = 51 gives the next
        // visible slot. For the last visible slot the fallback in NextVisibleSlot returns that
        // same slot.
        if (c - start > extent * 0.5f) return NextVisibleSlot(uint(i), 1);
        return uint(i);
    }
    return LastVisibleSlot();
}

void SContainerPage::onChildRemoved(WindowEventArgs& e)
{
    Window::onChildRemoved(e);
    auto it = std::find(m_Slots.begin(), m_Slots.end(), e.window);
    // The entry is emptied rather than erased, so the other windows keep their slot indices.
    if (it != m_Slots.end()) *it = nullptr;
    // The container is the parent, or the parent of the auto page.
    for (Window* up = getParent(); up; up = up->getParent()) {
        if (auto* c = dynamic_cast<SContainerWindow*>(up)) {
            c->NotifySubtreeWindowRemoved(e.window);
            // Only the nearest enclosing container is told; one that holds this container in turn
            // is not.
            break;
        }
    }
}

uint SContainerPage::getMemoryUsage() const
{
    return Window::getMemoryUsage() + uint(sizeof(m_Slots) + m_Slots.capacity() * sizeof(Window*) + sizeof(m_AutoSort));
}

// ---- container: helpers ---------------------------------------------------------------------------

SContainerWindow::SContainerWindow(const String& type, const String& name) : Window(type, name) {}

// Resolves scale and offset against the parent's size, giving pixels in the parent's frame.
Vector2 SContainerWindow::PosOf(const Window* w) { return w->getPosition().asAbsolute(w->getParentPixelSize()); }

// Writes a pure pixel offset on the drag axis, replacing any scale there, and leaves the other
// axis alone.
void SContainerWindow::SetAlong(Window* w, float c) const
{
    if (IsHorizontal())
        w->setXPosition(UDim(0, c));
    else
        w->setYPosition(UDim(0, c));
}

// Null for an index at or past m_PageNum, which covers surplus pages kept hidden after a shrink.
// It is also null for a page given to AddPage that is not an SContainerPage, so slot operations
// refuse such a page.
SContainerPage* SContainerWindow::SlotPage(uint page) const
{
    return page < m_PageNum ? dynamic_cast<SContainerPage*>(PageAt(page)) : nullptr;
}

uint SContainerWindow::LastVisiblePage() const
{
    for (uint i = m_PageNum; i-- > 0;)
        if (Shown(PageAt(i))) return i;
    return 0;
}

// Resolves the datum point against the container's size: a width of 800 with scale 0.5 and offset
// 10 gives x = 410.
Vector2 SContainerWindow::Datum() const
{
    const Size& s = getPixelSize();
    return Vector2(s.d_width * m_DatumPoint.d_x.d_scale + m_DatumPoint.d_x.d_offset,
                   s.d_height * m_DatumPoint.d_y.d_scale + m_DatumPoint.d_y.d_offset);
}

// The point of the selected item that should land on the datum, in its page's frame. An item at x
// = 200 with width 100 gives 200 for type 0, 250 for type 1 and 300 for type 2. Outside
// single-page mode it is zero whatever the datum type.
Vector2 SContainerWindow::Anchor() const
{
    if (!m_SinglePage) return Vector2(0, 0);
    const Window* w = GetPageWindow(m_CurPage, m_SelWnd);
    // With an empty slot or a hidden item, the page's own top-left corner is docked instead.
    if (!Shown(w)) return Vector2(0, 0);
    Vector2 p = PosOf(w);
    const Size& s = w->getPixelSize();
    if (m_DatumType == 1) p += Vector2(s.d_width * 0.5f, s.d_height * 0.5f);
    if (m_DatumType == 2) p += Vector2(s.d_width, s.d_height);
    return p;
}

bool SContainerWindow::PageSizeUsable(const char* op) const
{
    if (m_PageSize.d_x > 0 && m_PageSize.d_y > 0) return true;
    SUiLog(kLogUi, "SContainerWindow::%s: page size %g x %g is not positive. ", op, double(m_PageSize.d_x),
                   double(m_PageSize.d_y));
    return false;
}

void SContainerWindow::StopPages(bool finish)
{
    for (uint i = 0; i < m_PageNum; ++i) {
        Window* p = PageAt(i);
        if (!Shown(p)) continue;
        if (finish)
            p->stopAutoMoving();
        else
            p->cancelAutoMoving();
    }
}

// Only records the work; PerformArrange does it on a later updateAutoActions. With automatic
// arranging off nothing is recorded, so the pages stay where they are.
void SContainerWindow::RequestArrange()
{
    if (m_AutoArrange) beginAutoAction(ArrangePending);
}

void SContainerWindow::SetMovingState(int state)
{
    const int old = m_MovingState;
    m_MovingState = state;
    // The event fires only on a change to a non-zero state, so a return to 0 is silent. The state
    // is already stored, so handlers read the new value.
    if (state != old && state != 0) {
        WindowEventArgs args(this);
        fireWindowEvent(EventMovingStateChanged, args);
    }
}

// The event arguments carry the selected page or item, not the container. An empty selection fires
// nothing.
void SContainerWindow::FireSelection()
{
    if (Window* w = GetSelectedWindow()) {
        WindowEventArgs args(w);
        OnSelWndChanged(args);
    }
}

void SContainerWindow::ReapplyMovingState()
{
    // With docking on, the current page is kept and only a snap is requested; the end-page choice
    // below is skipped.
    if (m_AutoDocking) {
        m_Snap = true;
        return;
    }
    // Without docking, only states 2 and 3 act: 2 goes to page 0 and 3 to the last visible page.
    // Callers that then store their own selection must do so after this call, or it would be
    // overwritten.
    if (m_MovingState != 2 && m_MovingState != 3) return;
    m_PrevPage = m_CurPage;
    m_CurPage = m_MovingState == 3 ? LastVisiblePage() : 0;
    if (m_SinglePage) m_SelWnd = 0;
    m_Snap = true;
}

void SContainerWindow::SetTopOrLeftEdge(const String& image)
{
    // An unchanged image returns early and spares a redraw.
    if (image == m_TopOrLeftEdge) return;
    m_TopOrLeftEdge = image;
    invalidate();
}

void SContainerWindow::SetBottomOrRightEdge(const String& image)
{
    if (image == m_BottomOrRightEdge) return;
    m_BottomOrRightEdge = image;
    invalidate();
}

// ---- container: operations ------------------------------------------------------------------------

void SContainerWindow::SetLoop(bool on)
{
    m_Loop = on;
    // The same pages sit at different offsets with and without looping, so they must be laid out
    // again.
    RequestArrange();
}

void SContainerWindow::SetWndSpace(float space)
{
    m_WndSpace = space;
    RequestArrange();
    ReapplyMovingState();
}

void SContainerWindow::SetSinglePage(bool on)
{
    if (on == m_SinglePage) return;
    m_SinglePage = on;
    // Switching on brings the count to exactly one page, making it if there was none. Switching
    // off leaves the count as it is.
    if (on) SetPageNum(1);
}

void SContainerWindow::StopSlide()
{
    m_SlideMode = 0;
    m_MovingState = 0;
    m_SampleTime = 0;
    // The movement samples are dropped along with the slide, so none of them carries over into a
    // later velocity measurement.
    m_MoveAccumulator = Vector2(0, 0);
    m_MeasuredVelocity = Vector2(0, 0);
}

void SContainerWindow::SelectWindow(uint page, uint window)
{
    // The page is checked against the count but the window index is not: selecting an empty slot
    // is accepted and merely fires no event.
    if ((page == m_CurPage && window == m_SelWnd) || page >= m_PageNum) return;
    StopPages(true);
    // Runs before the requested indices are stored, because in states 2 and 3 it writes m_CurPage
    // and m_SelWnd itself.
    if (!m_Dragging) ReapplyMovingState();
    m_PrevPage = m_CurPage;
    m_CurPage = page;
    m_SelWnd = window;
    FireSelection();
}

// Unlike SelectWindow, it fires no selection event and requests no snap; the pages take their new
// places at the next arrangement.
void SContainerWindow::DirectMovePage(uint page, uint window)
{
    if ((page == m_CurPage && window == m_SelWnd) || page >= m_PageNum) return;
    m_PrevPage = m_CurPage;
    m_CurPage = page;
    m_SelWnd = window;
    RequestArrange();
}

void SContainerWindow::NextPage()
{
    if (!(m_CurPage + 1 < m_PageNum || (m_Loop && m_PageNum > 1))) return;
    const float e = PageExtent();
    float s = 0;
    // Lays the pages out in ring order with the current one at 0, so the next page directly
    // follows it even across the wrap. With four shown pages of extent 300 and page 2 current,
    // pages 2, 3, 0, 1 go to 0, 300, 600, 900.
    for (uint k = 0; k < m_PageNum; ++k) {
        Window* p = PageAt((m_CurPage + k) % m_PageNum);
        if (!Shown(p)) continue;
        p->stopAutoMoving();
        SetAlong(p, s);
        s += e;
    }
    if (!m_Dragging) ReapplyMovingState();
    m_PrevPage = m_CurPage;
    m_CurPage = (m_CurPage + 1) % m_PageNum;
    FireSelection();
}

void SContainerWindow::LastPage()
{
    if (!(m_CurPage != 0 || (m_Loop && m_PageNum > 1)) || m_PageNum == 0) return;
    const float e = PageExtent();
    float s = 0;
    // Mirror image of NextPage: adding m_PageNum keeps the unsigned difference from going below
    // zero. With four shown pages of extent 300 and page 1 current, pages 1, 0, 3, 2 go to 0,
    // -300, -600, -900.
    for (uint k = 0; k < m_PageNum; ++k) {
        Window* p = PageAt((m_CurPage + m_PageNum - k) % m_PageNum);
        if (!Shown(p)) continue;
        p->stopAutoMoving();
        SetAlong(p, s);
        s -= e;
    }
    if (!m_Dragging) ReapplyMovingState();
    m_PrevPage = m_CurPage;
    m_CurPage = m_CurPage == 0 ? m_PageNum - 1 : m_CurPage - 1;
    FireSelection();
}

namespace {

// Takes the last child each time, so the loop ends only because removeChildWindow lowers the child
// count.
void ContainerDetachChildren(Window* page)
{
    while (page->getChildCount() > 0) page->removeChildWindow(page->getChildAtIdx(page->getChildCount() - 1));
}

// Shows surplus pages again or makes new ones under `parent` up to n, hides and empties the
// pages from n on. False on a toolkit exception.
bool ContainerResizePageList(Window* parent, uint oldCount, uint n, const Vector2& pageSize)
{
    try {
        for (uint i = oldCount; i < n; ++i) {
            // Pages left over from an earlier shrink are still children, so they are found by
            // index and shown again instead of being created.
            if (Window* existing = parent->getChildAtIdx(i)) {
                existing->show();
                continue;
            }
            Window* page = WindowManager::getSingleton().createWindow(SContainerPage::WidgetTypeName, "");
            page->setSize(UVector2(UDim(0, pageSize.d_x), UDim(0, pageSize.d_y)));
            page->setPosition(UVector2(UDim(0, 0), UDim(0, 0)));
            parent->addChildWindow(page);
        }
        // Shrinking from 5 to 2 visits pages 4, 3, 2. When growing, the first test already fails,
        // so just one of the two loops ever does any work.
        for (uint i = oldCount; i-- > n;) {
            Window* page = parent->getChildAtIdx(i);
            if (!page) continue;
            // The page is hidden but stays a child, which lets a later increase reuse it.
            page->hide();
            ContainerDetachChildren(page);
        }
    } catch (const Exception&) {
        // Pages added before the exception stay under the parent. Both callers keep their old
        // count, and a later attempt finds those pages by index.
        return false;
    }
    return true;
}

}  // namespace

// The limit itself is accepted: 1024 pages pass, 1025 are logged and refused.
bool SContainerWindow::PageNumOk(uint n) const
{
    if (n <= MaxPages) return true;
    SUiLog(kLogUi, "SContainerWindow::SetPageNum: %u pages are beyond %u. Window name is %s", n, MaxPages,
                   getName().c_str());
    return false;
}

bool SContainerWindow::SetPageNum(uint n)
{
    // In single-page mode every non-zero count becomes 1, while 0 can still empty the container.
    if (m_SinglePage && n != 0) n = 1;
    // An unchanged count also returns false, so false alone does not mean that something failed.
    if (n == m_PageNum || !PageNumOk(n)) return false;
    if (!ContainerResizePageList(this, m_PageNum, n, m_PageSize)) return false;
    // The count changes only once the page list has been resized, so it never covers pages that
    // could not be made.
    m_PageNum = n;
    RequestArrange();
    return true;
}

bool SContainerWindow::AddPage(Window* window)
{
    // The window may be of any type, but slot operations work only on SContainerPage pages.
    // Single-page mode refuses a second page.
    if (!window || (m_SinglePage && m_PageNum >= 1)) return false;
    try {
        addChildWindow(window);
    } catch (const Exception&) {
        return false;
    }
    ++m_PageNum;
    RequestArrange();
    return true;
}

bool SContainerWindow::AddChild(uint page, uint slot, Window* window)
{
    SContainerPage* p = SlotPage(page);
    if (!p || !window) return false;
    // Checked before the window is added, so a refused slot leaves the window with its present
    // parent.
    if (slot >= MaxSlots) {
        SUiLog(kLogUi, "SContainerWindow::AddChild: slot %u is beyond %u. ", slot, MaxSlots);
        return false;
    }
    try {
        // Added before the slot list is touched, so an exception leaves the list unchanged.
        p->addChildWindow(window);
    } catch (const Exception&) {
        return false;
    }
    std::vector<Window*>& slots = p->Slots();
    // Skipped entries become null: putting a window in slot 5 of a two-entry list grows it to six,
    // with slots 2 to 4 empty.
    if (slots.size() <= slot) slots.resize(size_t(slot) + 1, nullptr);
    slots[slot] = window;
    return true;
}

bool SContainerWindow::RemoveChild(uint page, uint slot)
{
    SContainerPage* p = SlotPage(page);
    if (!p || slot >= p->Slots().size()) return false;
    Window* w = p->Slots()[slot];
    // An already empty slot counts as success, while a slot past the end of the list fails above.
    if (!w) return true;
    p->removeChildWindow(w);
    // The page's onChildRemoved normally empties the entry already. The size is tested again
    // because the list is reached anew after the removal callbacks have run.
    if (slot < p->Slots().size()) p->Slots()[slot] = nullptr;
    return true;
}

// Empties the pages but keeps them and the page count. Each page's own removal handler sets its
// slots to null, so slot lists keep their length.
void SContainerWindow::RemoveChildren()
{
    for (uint i = 0; i < m_PageNum; ++i)
        if (Window* p = PageAt(i)) ContainerDetachChildren(p);
}

// Changes visibility only; the windows stay attached and keep their slots.
void SContainerWindow::HideChildren()
{
    for (uint i = 0; i < m_PageNum; ++i) {
        Window* p = PageAt(i);
        if (!p) continue;
        for (size_t k = 0; k < p->getChildCount(); ++k) p->getChildAtIdx(k)->hide();
    }
}

void SContainerWindow::SetAutoSort(uint page, bool on)
{
    SContainerPage* p = SlotPage(page);
    // Sorting happens only when the flag goes from off to on; the arrangement request and docking
    // below run on every call.
    if (p && p->GetAutoSort() != on) {
        p->SetAutoSortFlag(on);
        if (on) {
            std::vector<Window*>& slots = p->Slots();
            // Visible windows come first, then hidden ones, then empty entries. Windows may
            // thereby change slot number, so an index taken before the call may name another
            // window after it.
            auto rank = [](const Window* w) { return !w ? 2 : (w->isVisible(true) ? 0 : 1); };
            std::sort(slots.begin(), slots.end(),
                      [&rank](const Window* a, const Window* b) { return rank(a) < rank(b); });
            // Starts with half a space and then leaves a full one between windows: with a space of
            // 10 and widths of 100, the visible windows start at 5, 115 and 225.
            float s = m_WndSpace * 0.5f;
            for (Window* w : slots) {
                if (!Shown(w)) continue;
                SetAlong(w, s);
                s += (IsHorizontal() ? w->getPixelSize().d_width : w->getPixelSize().d_height) + m_WndSpace;
            }
        }
    }
    RequestArrange();
    ReapplyMovingState();
}

void SContainerWindow::SetPageSize(float width, float height)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) {
        SUiLog(kLogUi, "SContainerWindow::SetPageSize: page size %g x %g is not positive. ", double(width),
                       double(height));
        return;
    }
    if (width == m_PageSize.d_x && height == m_PageSize.d_y) return;
    m_PageSize = Vector2(width, height);
    // Goes over all children, not just the first m_PageNum, so hidden surplus pages have the right
    // size when they are shown again.
    for (size_t i = 0; i < getChildCount(); ++i)
        getChildAtIdx(i)->setSize(UVector2(UDim(0, width), UDim(0, height)));
}

bool SContainerWindow::MoveChild(uint fromPage, uint fromSlot, uint toPage, uint toSlot)
{
    SContainerPage* from = SlotPage(fromPage);
    SContainerPage* to = SlotPage(toPage);
    if (!from || !to || fromSlot >= from->Slots().size()) return false;
    // Within one page only the slot entries are swapped; no window changes parent, and either
    // entry may be empty.
    if (from == to) {
        if (toSlot >= MaxSlots) return false;
        std::vector<Window*>& slots = from->Slots();
        if (slots.size() <= toSlot) slots.resize(size_t(toSlot) + 1, nullptr);
        std::swap(slots[fromSlot], slots[toSlot]);
        return true;
    }
    Window* w = from->Slots()[fromSlot];
    // Between pages an empty source is an error, unlike in the swap above.
    if (!w) return false;
    from->Slots()[fromSlot] = nullptr;
    return AddChild(toPage, toSlot, w);
}

void SContainerWindow::OnSelWndChanged(WindowEventArgs& args) { fireWindowEvent(EventSelWndChanged, args); }

Window* SContainerWindow::GetSelectedWindow() const { return GetPageWindow(m_CurPage, m_SelWnd); }

Window* SContainerWindow::GetPageWindow(uint page, uint slot) const
{
    if (page >= m_PageNum) return nullptr;
    // In the ordinary mode the selectable unit is the page itself and the slot is ignored; only
    // single-page mode looks inside the slots.
    if (!m_SinglePage) return PageAt(page);
    const SContainerPage* p = SlotPage(page);
    return p && slot < p->Slots().size() ? p->Slots()[slot] : nullptr;
}

void SContainerWindow::GetNextWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const
{
    // The outputs are left untouched here, so callers should initialise them.
    if (n == 0 || page >= m_PageNum) return;
    if (m_SinglePage) {
        const SContainerPage* p = SlotPage(page);
        outPage = page;
        outSlot = p ? p->NextVisibleSlot(slot, n) : 0;
        return;
    }
    // Pages advance by one whatever n is, stopping at the last. The check above guarantees that
    // m_PageNum is at least 1, so the subtraction cannot wrap.
    outPage = std::min(page + 1, m_PageNum - 1);
    outSlot = 0;
}

void SContainerWindow::GetPrevWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const
{
    if (n == 0 || page >= m_PageNum) return;
    if (m_SinglePage) {
        const SContainerPage* p = SlotPage(page);
        outPage = page;
        outSlot = p ? p->PrevVisibleSlot(slot, n) : 0;
        return;
    }
    // Mirrors GetNextWindowPos: one page back regardless of n, staying at page 0.
    outPage = page == 0 ? 0 : page - 1;
    outSlot = 0;
}

void SContainerWindow::GetFirstWindowPos(uint& outPage, uint& outSlot) const
{
    // Preset so that the outputs are 0 and 0 when no page is shown.
    outPage = 0;
    outSlot = 0;
    for (uint i = 0; i < m_PageNum; ++i) {
        if (!Shown(PageAt(i))) continue;
        outPage = i;
        if (const SContainerPage* p = SlotPage(i)) outSlot = p->FirstVisibleSlot();
        return;
    }
}

void SContainerWindow::GetLastWindowPos(uint& outPage, uint& outSlot) const
{
    outPage = 0;
    outSlot = 0;
    for (uint i = m_PageNum; i-- > 0;) {
        if (!Shown(PageAt(i))) continue;
        outPage = i;
        // Outside single-page mode the slot stays 0 and only the page index is meaningful.
        if (m_SinglePage)
            if (const SContainerPage* p = SlotPage(i)) outSlot = p->LastVisibleSlot();
        return;
    }
}

void SContainerWindow::PerformArrange()
{
    // The pending test comes first, so a bad page size is logged only when there is work to do,
    // and a zero count never reaches the modulo below.
    if (IsArrangePending() && m_PageNum != 0 && PageSizeUsable("PerformArrange")) {
        // The offset that puts the selected item's anchor on the datum: a datum of 410 and an
        // anchor of 250 place the current page at 160.
        Vector2 dock = Datum() - Anchor();
        const float e = PageExtent();
        uint start = 0;
        if (m_Loop && m_PageNum > 1) {
            // Looping starts one page earlier, with the page before the current one, so the
            // current page still lands on the dock and has a neighbour in front. With four shown
            // pages of extent 300, page 0 current and a dock of 0, pages 3, 0, 1, 2 go to -300, 0,
            // 300, 600.
            Along(dock) -= e;
            start = (m_CurPage % m_PageNum) == 0 ? m_PageNum - 1 : (m_CurPage % m_PageNum) - 1;
        } else {
            Along(dock) -= float(m_CurPage) * e;
        }
        for (uint k = 0; k < m_PageNum; ++k) {
            Window* p = PageAt((start + k) % m_PageNum);
            if (!Shown(p)) continue;
            p->stopAutoMoving();
            SetAlong(p, Along(dock));
            dock += m_PageSize;
        }
    }
    // Cleared even if nothing was laid out, so an unusable page size is not retried and logged on
    // every update; a new request is needed.
    ClearArrangeRequest();
}

void SContainerWindow::updateAutoActions(float elapsed)
{
    Window::updateAutoActions(elapsed);
    // A virtual call, so an Ex container arranges through its window action from this same place.
    PerformArrange();
}

uint SContainerWindow::getMemoryUsage() const
{
    return Window::getMemoryUsage() + uint(sizeof(SContainerWindow) - sizeof(Window)) +
           uint(m_TopOrLeftEdge.length() + m_BottomOrRightEdge.length());
}

// ---- Ex container ---------------------------------------------------------------------------------

SContainerWindowEx::SContainerWindowEx(const String& type, const String& name)
    : SContainerWindow(type, name), m_Action(new SNoLoopAction())
{
}

SContainerWindowEx::~SContainerWindowEx() = default;

void SContainerWindowEx::initialiseComponents()
{
    SContainerWindow::initialiseComponents();
    WindowManager* wm = WindowManager::getSingletonPtr();
    // The auto page is not created here; it is looked up by name and must already be a child of
    // this container.
    const String name = getName() + AutoPageSuffix;
    if (!wm || !wm->isWindowPresent(name)) return;
    Window* page = wm->getWindow(name);
    // Ignores a window of that name under another parent. It also ignores the page already bound,
    // so a repeated call does not subscribe the handler twice.
    if (page->getParent() != this || page == m_AutoPage) return;
    m_AutoPage = page;
    m_AutoPage->setMousePassThroughEnabled(true);
    m_AutoPage->subscribeEvent(EventAutoMovingFinished, SubscriberSlot(&SContainerWindowEx::OnAutoPageMoved, this));
}

bool SContainerWindowEx::OnAutoPageMoved(const EventArgs&)
{
    // Offset and state return to rest before the layout is redone, so the finished move is not
    // counted again.
    m_DragOffset = Vector2(0, 0);
    m_MovingState = 0;
    ArrangeAndPlace();
    return true;
}

void SContainerWindowEx::onChildRemoved(WindowEventArgs& e)
{
    SContainerWindow::onChildRemoved(e);
    // From here on the guarded operations do nothing, rather than use a page that has left the
    // container.
    if (e.window == m_AutoPage) m_AutoPage = nullptr;
}

void SContainerWindowEx::ArrangeAndPlace()
{
    if (!m_AutoPage || !m_Action) return;
    // Pages are first placed inside the auto page, then the action places the auto page itself.
    ArrangePages(*m_Action, *this);
    m_Action->PlaceAutoPage(*this);
}

// Spans all pages along the drag axis: three pages of 300 x 200 need 900 x 200 when horizontal and
// 300 x 600 when vertical.
void SContainerWindowEx::ResizeAutoPage()
{
    if (!m_AutoPage) return;
    const float n = float(m_PageNum);
    if (IsHorizontal())
        m_AutoPage->setSize(UVector2(UDim(0, m_PageSize.d_x * n), UDim(0, m_PageSize.d_y)));
    else
        m_AutoPage->setSize(UVector2(UDim(0, m_PageSize.d_x), UDim(0, m_PageSize.d_y * n)));
}

void SContainerWindowEx::SetLoop(bool on)
{
    // Compared before the base call stores the new value; afterwards the two would always be equal
    // and the action would never be swapped.
    const bool changed = on != m_Loop;
    SContainerWindow::SetLoop(on);
    if (!changed) return;
    if (on)
        m_Action.reset(new SLoopAction());
    else
        m_Action.reset(new SNoLoopAction());
}

void SContainerWindowEx::SelectWindow(uint page, uint window)
{
    if ((page == m_CurPage && window == m_SelWnd) || !m_AutoPage || page >= m_PageNum) return;
    m_AutoPage->cancelAutoMoving();
    m_PrevPage = m_CurPage;
    m_CurPage = page;
    m_SelWnd = window;
    // During a drag the pages are placed at once; otherwise ReapplyMovingState decides whether a
    // snap is requested.
    if (m_Dragging)
        ArrangeAndPlace();
    else
        ReapplyMovingState();
    FireSelection();
}

void SContainerWindowEx::NextPage()
{
    // Ignored while the auto page is still moving, so rapid calls do not pile up page changes.
    if (!m_AutoPage || m_AutoPage->isAutoMoving()) return;
    if (!(m_CurPage + 1 < m_PageNum || (m_Loop && m_PageNum >= 2))) return;
    m_AutoPage->cancelAutoMoving();
    if (!m_Dragging) ReapplyMovingState();
    m_PrevPage = m_CurPage;
    m_CurPage = (m_CurPage + 1) % m_PageNum;
    // State 4 marks a step forward and 5, in LastPage, a step back. It is set before
    // ArrangeAndPlace, directly and so without the state event, and OnAutoPageMoved returns it to
    // 0 when the move finishes.
    m_MovingState = 4;
    ArrangeAndPlace();
    FireSelection();
}

void SContainerWindowEx::LastPage()
{
    if (!m_AutoPage || m_AutoPage->isAutoMoving() || m_PageNum == 0) return;
    if (!(m_CurPage != 0 || (m_Loop && m_PageNum >= 2))) return;
    m_AutoPage->cancelAutoMoving();
    if (!m_Dragging) ReapplyMovingState();
    m_PrevPage = m_CurPage;
    m_CurPage = m_CurPage == 0 ? m_PageNum - 1 : m_CurPage - 1;
    m_MovingState = 5;
    ArrangeAndPlace();
    FireSelection();
}

bool SContainerWindowEx::SetPageNum(uint n)
{
    if (!m_AutoPage) return false;
    if (m_SinglePage && n != 0) n = 1;
    if (n == m_PageNum || !PageNumOk(n)) return false;
    // Same steps as the base, but the pages are created under the auto page.
    if (!ContainerResizePageList(m_AutoPage, m_PageNum, n, m_PageSize)) return false;
    m_PageNum = n;
    ResizeAutoPage();
    RequestArrange();
    return true;
}

bool SContainerWindowEx::AddPage(Window* window)
{
    if (!window || (m_SinglePage && m_PageNum >= 1) || !m_AutoPage) return false;
    try {
        m_AutoPage->addChildWindow(window);
    } catch (const Exception&) {
        return false;
    }
    // Raised before ResizeAutoPage, which multiplies the page size by this count.
    ++m_PageNum;
    RequestArrange();
    ResizeAutoPage();
    return true;
}

bool SContainerWindowEx::AddChild(uint page, uint slot, Window* window)
{
    // The base version reaches pages through PageAt, so it works on the auto page's children
    // without changes.
    return m_AutoPage && SContainerWindow::AddChild(page, slot, window);
}

bool SContainerWindowEx::RemoveChild(uint page, uint slot)
{
    return m_AutoPage && SContainerWindow::RemoveChild(page, slot);
}

void SContainerWindowEx::RemoveChildren()
{
    if (m_AutoPage) SContainerWindow::RemoveChildren();
}

void SContainerWindowEx::HideChildren()
{
    if (m_AutoPage) SContainerWindow::HideChildren();
}

// Only hides the page's children; they stay attached and keep their slots.
void SContainerWindowEx::RemovePageChildren(uint page)
{
    if (!m_AutoPage || page >= m_PageNum) return;
    if (Window* p = PageAt(page))
        for (size_t k = 0; k < p->getChildCount(); ++k) p->getChildAtIdx(k)->hide();
}

void SContainerWindowEx::SetAutoSort(uint page, bool on)
{
    if (m_AutoPage) SContainerWindow::SetAutoSort(page, on);
}

void SContainerWindowEx::SetPageSize(float width, float height)
{
    if (!m_AutoPage) return;
    if (!(width > 0) || !(height > 0)) {
        SUiLog(kLogUi, "SContainerWindowEx::SetPageSize: page size %g x %g is not positive. ", double(width),
                       double(height));
        return;
    }
    if (width == m_PageSize.d_x && height == m_PageSize.d_y) return;
    m_PageSize = Vector2(width, height);
    // Includes hidden surplus pages, so they fit when they are shown again.
    for (size_t i = 0; i < m_AutoPage->getChildCount(); ++i)
        m_AutoPage->getChildAtIdx(i)->setSize(UVector2(UDim(0, width), UDim(0, height)));
    ResizeAutoPage();
    // Lays out immediately instead of waiting for the next update, once the auto page has its new
    // size.
    ArrangeAndPlace();
}

bool SContainerWindowEx::MoveChild(uint fromPage, uint fromSlot, uint toPage, uint toSlot)
{
    return m_AutoPage && SContainerWindow::MoveChild(fromPage, fromSlot, toPage, toSlot);
}

Window* SContainerWindowEx::GetPageWindow(uint page, uint slot) const
{
    return m_AutoPage ? SContainerWindow::GetPageWindow(page, slot) : nullptr;
}

void SContainerWindowEx::GetNextWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const
{
    // Without an auto page the outputs are left as they were, whereas the first and last position
    // queries below set them to 0.
    if (m_AutoPage) SContainerWindow::GetNextWindowPos(page, slot, n, outPage, outSlot);
}

void SContainerWindowEx::GetPrevWindowPos(uint page, uint slot, uint n, uint& outPage, uint& outSlot) const
{
    if (m_AutoPage) SContainerWindow::GetPrevWindowPos(page, slot, n, outPage, outSlot);
}

void SContainerWindowEx::GetFirstWindowPos(uint& outPage, uint& outSlot) const
{
    outPage = 0;
    outSlot = 0;
    if (m_AutoPage) SContainerWindow::GetFirstWindowPos(outPage, outSlot);
}

void SContainerWindowEx::GetLastWindowPos(uint& outPage, uint& outSlot) const
{
    outPage = 0;
    outSlot = 0;
    if (m_AutoPage) SContainerWindow::GetLastWindowPos(outPage, outSlot);
}

void SContainerWindowEx::PerformArrange()
{
    if (IsArrangePending() && m_PageNum != 0 && m_AutoPage && PageSizeUsable("PerformArrange")) ArrangeAndPlace();
    // A request made while there is no auto page is dropped rather than kept for later.
    ClearArrangeRequest();
}

uint SContainerWindowEx::getMemoryUsage() const
{
    // Counts the step queue by capacity, since reserved entries take memory even when unused.
    return SContainerWindow::getMemoryUsage() + uint(sizeof(SContainerWindowEx) - sizeof(SContainerWindow)) +
           uint(m_Queue.capacity() * sizeof(SQuadraticInterpolation<float>));
}

}  // namespace ZGUI
