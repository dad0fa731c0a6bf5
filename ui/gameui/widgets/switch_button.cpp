// The switch and tab buttons, their properties and the switch's renderer.
#include "ui/gameui/widgets/switch_button.h"

#include <algorithm>

#include "zgui/image.h"
#include "zgui/input_event.h"
#include "zgui/system.h"

namespace ZGUI {

ZGUI_ELEMENT_PROPERTY(SSwitchButtonProperties, SCursorImage, SSwitchButton, "CursorImage",
                      "Property to set/get the cursor image.", "image", "", true, false,
                      PropertyHelper::imageHashIdToString(w->getCursorImage()),
                      w->SetCursorImage(PropertyHelper::stringToImageHashId(v)))
ZGUI_ELEMENT_PROPERTY(SSwitchButtonProperties, SCursorPos, SSwitchButton, "CursorPos",
                      "Property to set/get the cursor image pos.", "vector2", "x:0, y:0", true, false,
                      PropertyHelper::pointToString(w->getCursorPos()),
                      w->SetCursorPos(PropertyHelper::stringToPoint(v)))
ZGUI_ELEMENT_PROPERTY(STabButtonProperties, SGroupID, STabButton, "TabGroupID", "The group ID.", "uint", "0", true,
                      false, PropertyHelper::uintToString(w->GetGroupID()),
                      w->SetGroupID(PropertyHelper::stringToUint(v)))

// ---- switch ----------------------------------------------------------------------------------

ClassPropertyTable& SSwitchButton::Initializer()
{
    static SSwitchButtonProperties::SCursorImage cursorImage;
    static SSwitchButtonProperties::SCursorPos cursorPos;
    // The table points at the two static properties above it, so they have to be constructed
    // before it.
    static ClassPropertyTable table{&cursorImage, &cursorPos};
    return table;
}

SSwitchButton::SSwitchButton(const String& type, const String& name) : ButtonBase(type, name)
{
    setZOrderingEnabled(true);
}

float SSwitchButton::GetTravel() const
{
    const Image* image = CursorImage();
    // A window 120 wide with an image 40 wide leaves a travel of 80. An image wider than the
    // window gives 0, not a negative distance that would spoil the clamp in MoveThumb.
    return image ? std::max(0.0f, getAbsoluteWidth() - image->getWidth()) : 0.0f;
}

void SSwitchButton::SetSelected(bool s)
{
    if (s == d_selected || !CursorImage()) return;
    // The thumb is placed before the state changes, so code that runs on the change already finds
    // it at its end.
    m_CursorPos.d_x = s ? GetTravel() : 0.0f;
    ButtonBase::setSelected(s);
}

void SSwitchButton::SetCursorImage(const ImageHashId& image)
{
    if (image == m_CursorImage) return;
    m_CursorImage = image;
    invalidate();
}

void SSwitchButton::SetCursorPos(const Vector2& pos)
{
    if (pos == m_CursorPos) return;
    m_CursorPos = pos;
    invalidate();
}

void SSwitchButton::MoveThumb(float dx)
{
    if (!CursorImage()) return;
    const float travel = GetTravel();
    // The clamp keeps the thumb inside the window: with a travel of 80, a thumb at 70 moved by 20
    // stops at 80.
    m_CursorPos.d_x = std::min(std::max(m_CursorPos.d_x + dx, 0.0f), travel);
    // Exactly half counts as off: with a travel of 80 the state turns on above 40. With no travel
    // it stays off, since 0 is not greater than 0.
    if (m_CursorPos.d_x > travel / 2) {
        // The base setter is called directly because SetSelected would throw the thumb to its end
        // while the finger is still dragging it.
        ButtonBase::setSelected(true);
        d_hovering = false;
    } else {
        ButtonBase::setSelected(false);
    }
}

void SSwitchButton::onTouchDown(TouchEventArgs& e)
{
    ButtonBase::onTouchDown(e);
    captureInput();
}

void SSwitchButton::onTouchMove(TouchEventArgs& e)
{
    ButtonBase::onTouchMove(e);
    activate();
    // The capture keeps the moves and the release coming here while the finger slides outside the
    // window.
    captureInput();
    // There is no threshold: a single move event makes this touch a drag, and onTouchUp then
    // settles the thumb where a tap would have flipped the state.
    m_Dragging = true;
    MoveThumb(e.position.d_x - e.previousposition.d_x);
    invalidate();
}

void SSwitchButton::onTouchUp(TouchEventArgs& e)
{
    releaseInput();
    if (m_Dragging) {
        // MoveThumb has already set the state during the drag, so only the thumb is left to
        // settle: let go at 50 of 80 the switch is on and the thumb goes to 80.
        if (CursorImage()) m_CursorPos.d_x = d_selected ? GetTravel() : 0.0f;
    } else if (isTopmostAt(e.position)) {
        // A tap flips the state only if this window is the topmost one at the release point, so
        // sliding off or being covered cancels it.
        SetSelected(!d_selected);
    }
    m_Dragging = false;
    ++e.handled;
    ButtonBase::onTouchUp(e);
    invalidate();
}

void SSwitchButton::onSelectStateChanged(WindowEventArgs& e)
{
    // The switch is raised before the base class passes the change on.
    if (d_selected) moveToFront_impl(true);
    ButtonBase::onSelectStateChanged(e);
}

uint SSwitchButton::getMemoryUsage() const
{
    return ButtonBase::getMemoryUsage() + uint(sizeof(m_CursorPos) + sizeof(m_CursorImage) + sizeof(m_Dragging));
}

// ---- tab -------------------------------------------------------------------------------------

ClassPropertyTable& STabButton::Initializer()
{
    static STabButtonProperties::SGroupID groupId;
    static ClassPropertyTable table{&groupId};
    return table;
}

STabButton::STabButton(const String& type, const String& name) : ButtonBase(type, name)
{
    setZOrderingEnabled(true);
}

void STabButton::onTouchUp(TouchEventArgs& e)
{
    // d_pushed is read before the base handler gets the release, so it still tells whether the
    // press began on this tab.
    if (m_CanSelect && d_pushed) {
        // A release can only select. A tab loses its selection when another tab of its group is
        // chosen, in onSelectStateChanged.
        if (isTopmostAt(e.position)) ButtonBase::setSelected(true);
        ++e.handled;
    }
    ButtonBase::onTouchUp(e);
}

void STabButton::onMouseButtonUp(MouseEventArgs& e)
{
    if (e.button == LeftButton && d_pushed) {
        if (isTopmostAt(cursorPosition())) ButtonBase::setSelected(true);
        ++e.handled;
    }
    ButtonBase::onMouseButtonUp(e);
}

void STabButton::onSelectStateChanged(WindowEventArgs& e)
{
    // The group is touched only on selection. The deselections in the loop below come back through
    // this method for the other tabs, skip this block and so cannot start another round.
    if (d_selected) {
        if (Window* parent = getParent()) {
            // The test comes before the decrement, so the unsigned index ends at 0 without
            // wrapping, and a parent with no children is passed over.
            for (size_t i = parent->getChildCount(); i-- > 0;) {
                auto* tab = dynamic_cast<STabButton*>(parent->getChildAtIdx(i));
                // Group numbers count only among siblings of the same window type, so tabs of
                // another type may reuse a number without being affected.
                if (!tab || tab == this || tab->getType() != getType() || tab->m_GroupId != m_GroupId) continue;
                if (tab->isSelected()) tab->ButtonBase::setSelected(false);
                tab->moveToFront_impl(true);
            }
        }
        // This tab is raised after the others, which leaves it in front of its whole group.
        moveToFront_impl(true);
    }
    ButtonBase::onSelectStateChanged(e);
}

uint STabButton::getMemoryUsage() const
{
    return ButtonBase::getMemoryUsage() + uint(sizeof(m_GroupId) + sizeof(m_CanSelect));
}

// ---- renderer --------------------------------------------------------------------------------

const char* const SFalSwitchButton::TypeName = "Theme/SwitchButton";

void SFalSwitchButton::render()
{
    // The button look goes first so that the thumb is drawn over it.
    ThemeButton::render();
    const auto* sw = dynamic_cast<const SSwitchButton*>(d_window);
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!sw || !buffer) return;
    const Image* image = PropertyHelper::imageHashIdToImage(sw->getCursorImage());
    if (!image) return;
    image->draw(*buffer, sw->getCursorPos(), nullptr, d_window->getEffectiveScale(), ColourRect(colour(1, 1, 1, 1)));
}

}  // namespace ZGUI
