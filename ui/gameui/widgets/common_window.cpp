// The common window's move and resize drags, the switch window, and the common window renderer.
#include "ui/gameui/widgets/common_window.h"

#include "ui/gameui/services/ui_logger.h"
#include "zgui/coord_converter.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"

namespace ZGUI {

// Lets a window be dragged by its head strip or resized by its edges and corners, and draws the
// frame from the look's state imagery. A press captures input, classifies the point into a zone
// and starts a move or a resize; each later pointer move turns the distance from the stored press
// point into a change of the window's area; a release clears that state. Mouse and touch share
// these three steps. The press point is kept in window coordinates, so it must advance only when
// the window's origin stays still. The properties below expose the two drag switches and the size
// limits.
ZGUI_ELEMENT_PROPERTY(CommonWindowProperties, SDragMoveable, SCommonWindow, "DragMoveable", "", "bool", "False", true,
                      false, PropertyHelper::boolToString(w->GetDragMoveable()),
                      w->SetDragMoveable(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(CommonWindowProperties, SDragSizeable, SCommonWindow, "DragSizeable", "", "bool", "False", true,
                      false, PropertyHelper::boolToString(w->GetDragSizeable()),
                      w->SetDragSizeable(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(CommonWindowProperties, SUnifiedMinSize, SCommonWindow, "UnifiedMinSize",
                      "Property to get/set the windows unified minimum size.  Value is a \"UVector2\".", "uvector2",
                      "{{0,0},{0,0}}", true, false, PropertyHelper::uvector2ToString(w->GetMinSize()),
                      w->SetMinSize(PropertyHelper::stringToUVector2(v)))
ZGUI_ELEMENT_PROPERTY(CommonWindowProperties, SUnifiedMaxSize, SCommonWindow, "UnifiedMaxSize",
                      "Property to get/set the windows unified maximum size.  Value is a \"UVector2\".", "uvector2",
                      "{{1,0},{1,0}}", true, false, PropertyHelper::uvector2ToString(w->GetMaxSize()),
                      w->SetMaxSize(PropertyHelper::stringToUVector2(v)))

ClassPropertyTable& SCommonWindow::Initializer()
{
    // Static because the table keeps their addresses. A property missing from the table's list is
    // not part of the set it describes.
    static CommonWindowProperties::SDragMoveable dragMoveable;
    static CommonWindowProperties::SDragSizeable dragSizeable;
    static CommonWindowProperties::SUnifiedMinSize minSize;
    static CommonWindowProperties::SUnifiedMaxSize maxSize;
    static ClassPropertyTable table{&dragMoveable, &dragSizeable, &minSize, &maxSize};
    return table;
}

namespace {

// Null when there is no look manager or the window has no look assigned, so callers must test the
// result.
const WidgetLookFeel* LookOf(const Window& w)
{
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    if (!wlm || w.getLookNFeel().empty()) return nullptr;
    return wlm->getWidgetLook(w.getLookNFeel());
}

// Zero without a system or renderer; the scale parts of the size limits then add nothing and just
// the offsets count.
Size DisplaySize()
{
    System* sys = System::getSingletonPtr();
    Renderer* renderer = sys ? sys->getRenderer() : nullptr;
    return renderer ? renderer->getDisplaySize() : Size(0, 0);
}

}  // namespace

uint32_t SCommonWindow::TrackPos(const Vector2& p) const
{
    const Size& size = getPixelSize();
    // The far edges are exclusive: in a window 200 wide, x = 199 is inside and x = 200 is not.
    if (p.d_x < 0 || p.d_y < 0 || p.d_x >= size.d_width || p.d_y >= size.d_height) return ZoneNone;
    const WidgetLookFeel* wlf = LookOf(*this);
    if (!wlf) {
        SUiLog(kLogUi, "SCommonWindow::TrackPos: wlf is null. ");
        return ZoneNone;
    }
    const Rect inner = wlf->getNamedArea("trackInner").getArea().getPixelRect(*this);
    const Rect head = wlf->getNamedArea("Head").getArea().getPixelRect(*this);
    // The strip for moving starts at the inner area's top left and ends at the y equal to the
    // head's height.
    const Rect strip(inner.d_left, inner.d_top, inner.d_right, head.getHeight());
    const bool l = p.d_x < inner.d_left, r = p.d_x >= inner.d_right;
    const bool t = p.d_y < inner.d_top, b = p.d_y >= inner.d_bottom;
    // Corners are tested before sides, since a corner point satisfies both of its sides. With an
    // inner area from 10 to 190 on both axes, (5, 5) is top left, while (5, 100) falls through to
    // left.
    if (l && t) return ZoneTopLeft;
    if (l && b) return ZoneBottomLeft;
    if (b && r) return ZoneBottomRight;
    if (r && t) return ZoneTopRight;
    if (t) return ZoneTop;
    if (l) return ZoneLeft;
    if (r) return ZoneRight;
    if (b) return ZoneBottom;
    const bool inStrip = p.d_x >= strip.d_left && p.d_x < strip.d_right && p.d_y >= strip.d_top && p.d_y < strip.d_bottom;
    return inStrip ? ZoneMove : ZoneNone;
}

void SCommonWindow::Press(const Vector2& screen)
{
    // The switches are tested first, so a window with both off never captures input here. Capture
    // keeps the moves coming when the pointer leaves the window during a fast drag.
    if (!(m_DragMoveable || m_DragSizeable) || !captureInput()) return;
    const Vector2 p = CoordConverter::screenToWindow(*this, screen);
    m_Zone = TrackPos(p);
    if (m_Zone == ZoneMove && m_DragMoveable) m_Moving = true;
    // The range test relies on the order of the zone values: the edge and corner zones must stay
    // between ZoneTopLeft and ZoneRight.
    if (m_Zone >= ZoneTopLeft && m_Zone <= ZoneRight && m_DragSizeable) m_Sizing = true;
    m_DragPoint = p;
}

void SCommonWindow::Drag(const Vector2& screen)
{
    if (!m_Moving && !m_Sizing) return;
    const Vector2 p = CoordConverter::screenToWindow(*this, screen);
    const float dx = p.d_x - m_DragPoint.d_x, dy = p.d_y - m_DragPoint.d_y;
    URect a = getArea();
    // Both corners shift by the same amount, which keeps the size. m_DragPoint stays as it is,
    // because the window follows the pointer and the pointer's window coordinates return to the
    // press point.
    if (m_Moving && m_DragMoveable) {
        a.d_min.d_x.d_offset += dx;
        a.d_max.d_x.d_offset += dx;
        a.d_min.d_y.d_offset += dy;
        a.d_max.d_y.d_offset += dy;
    } else if (m_Sizing && m_DragSizeable) {
        const float w = getPixelSize().d_width, h = getPixelSize().d_height;
        const Size d = DisplaySize();
        // The limits scale with the display, not with the parent window: a scale of 0.5 and an
        // offset of 10 on a display 1000 wide allow 510 pixels.
        const float maxW = m_MaxSize.d_x.d_scale * d.d_width + m_MaxSize.d_x.d_offset;
        const float minW = m_MinSize.d_x.d_scale * d.d_width + m_MinSize.d_x.d_offset;
        const float maxH = m_MaxSize.d_y.d_scale * d.d_height + m_MaxSize.d_y.d_offset;
        const float minH = m_MinSize.d_y.d_scale * d.d_height + m_MinSize.d_y.d_offset;
        // Left and top edges move against the size; right and bottom with it, carrying the point.
        auto nearStep = [](float size, float delta, float maxS, float minS) {
            if (size - delta > maxS) return size - maxS;
            if (size - delta < minS) return size - minS;
            return delta;
        };
        // The same limits with the sign turned: size 200, delta 250 and maximum 400 give a step of
        // 200.
        auto farStep = [](float size, float delta, float maxS, float minS) {
            if (size + delta > maxS) return maxS - size;
            if (size + delta < minS) return minS - size;
            return delta;
        };
        const uint32_t z = m_Zone;
        if (z == ZoneTopLeft || z == ZoneBottomLeft || z == ZoneLeft) a.d_min.d_x.d_offset += nearStep(w, dx, maxW, minW);
        if (z == ZoneTopLeft || z == ZoneTopRight || z == ZoneTop) a.d_min.d_y.d_offset += nearStep(h, dy, maxH, minH);
        if (z == ZoneTopRight || z == ZoneBottomRight || z == ZoneRight) {
            const float step = farStep(w, dx, maxW, minW);
            a.d_max.d_x.d_offset += step;
            // The origin does not move here, so the stored point has to follow the edge or the
            // next move would add the same distance again. It advances by the limited step, so
            // past a limit the edge waits until the pointer comes back to it.
            m_DragPoint.d_x += step;
        }
        if (z == ZoneBottomLeft || z == ZoneBottomRight || z == ZoneBottom) {
            const float step = farStep(h, dy, maxH, minH);
            a.d_max.d_y.d_offset += step;
            m_DragPoint.d_y += step;
        }
    }
    setArea(a);
}

// Clears the state whether or not a drag was under way; Drag then ignores moves until the next
// Press.
void SCommonWindow::Release()
{
    releaseInput();
    m_Moving = false;
    m_Sizing = false;
    m_Zone = ZoneNone;
}

// As in the other five pointer handlers, the base class handles the event first and the drag step
// follows.
void SCommonWindow::onMouseButtonDown(MouseEventArgs& e)
{
    Window::onMouseButtonDown(e);
    Press(e.position);
}

void SCommonWindow::onTouchDown(TouchEventArgs& e)
{
    Window::onTouchDown(e);
    Press(e.position);
}

void SCommonWindow::onMouseMove(MouseEventArgs& e)
{
    Window::onMouseMove(e);
    Drag(e.position);
}

void SCommonWindow::onTouchMove(TouchEventArgs& e)
{
    Window::onTouchMove(e);
    Drag(e.position);
}

void SCommonWindow::onMouseButtonUp(MouseEventArgs& e)
{
    Window::onMouseButtonUp(e);
    Release();
}

void SCommonWindow::onTouchUp(TouchEventArgs& e)
{
    Window::onTouchUp(e);
    Release();
}

uint SCommonWindow::getMemoryUsage() const
{
    // Fields are added by hand, so a new one has to be put into this sum.
    return Window::getMemoryUsage() +
           uint(sizeof(m_MaxSize) + sizeof(m_MinSize) + sizeof(m_DragMoveable) + sizeof(m_DragSizeable) +
                sizeof(m_Moving) + sizeof(m_Sizing) + sizeof(m_DragPoint) + sizeof(m_Zone));
}

ClassPropertyTable& SSwitchWindow::Initializer()
{
    // The switch window adds no properties of its own.
    static ClassPropertyTable table{};
    return table;
}

const char* const SFalCommonWindow::TypeName = "Theme/CommonWindow";

void SFalCommonWindow::render()
{
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        SUiLog(kLogUi, "SFalCommonWindow::render: wlf is null. ");
        return;
    }
    // Presence is checked before the value is read, so a window without this property is drawn as
    // frameless.
    const bool frame = d_window->isPropertyPresent("FrameEnabled") &&
                       PropertyHelper::stringToBool(d_window->getProperty("FrameEnabled"));
    String state = frame ? "WF" : "NF";
    // A disabled window with a frame asks for "WFD", and one without for "NFD". If the look lacks
    // that state nothing is drawn; there is no fallback to the enabled one.
    if (d_window->isDisabled()) state += "D";
    if (wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
}

}  // namespace ZGUI
