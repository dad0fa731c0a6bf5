// The model view window, its properties and its renderer.
#include "ui/gameui/widgets/anim_window.h"

#include <algorithm>
#include <cstring>

#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "zgui/coord_converter.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// Null while no toolkit system exists, which can happen at construction or teardown, so callers
// test the result.
Renderer* ModelViewRenderer()
{
    System* sys = System::getSingletonPtr();
    return sys ? sys->getRenderer() : nullptr;
}

// Null when there is no renderer or when it is not the game's bridge, since dynamic_cast turns
// both cases into null. Every engine call in this class is guarded by that test and is skipped
// without an engine.
IUiRenderer* ModelViewEngine()
{
    auto* bridge = dynamic_cast<SZGUIRenderer*>(ModelViewRenderer());
    return bridge ? bridge->getUiRenderer() : nullptr;
}

// The render state the engine's model texture is drawn with.
const int32_t kModelRenderState[SZGUITexture::RENDER_STATE_WORDS] = {9, 9, 0, 3, 1, 1, 1, 1, 0, 0};

// Copies the bit pattern through memcpy, because reading a float through an integer pointer would
// break the aliasing rules. No numeric conversion takes place: 1.0f gives 0x3F800000, not 1.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

// Writing this property is a relative step, not an assignment: each write goes to AddViewDistance,
// so writing "1" twice moves a zoom of 1.0 to 1.1 and then to 1.2. Reading gives "0" whatever the
// zoom is.
ZGUI_ELEMENT_PROPERTY(SAnimWindowProperties, SViewDistance, SAnimWindow, "ViewDistance", "", "float", "550", true,
                      false, ((void)w, String("0")), w->AddViewDistance(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SAnimWindowProperties, SUseClipRect, SAnimWindow, "UseClipRect", "", "bool", "False", true, false,
                      w ? PropertyHelper::boolToString(w->GetUseClipRect()) : String("False"),
                      w->SetUseClipRect(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SAnimWindowProperties, SAutoRotationTime, SAnimWindow, "AutoRotationTime",
                      "the time interval for rotation", "float", "0.15", true, false,
                      w ? PropertyHelper::floatToString(w->GetAutoRotationTime()) : String("0"),
                      w->SetAutoRotationTime(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SAnimWindowProperties, SAutoRotationDegree, SAnimWindow, "AutoRotationDegree",
                      "the degree for rotation, input plus-minus for the direction", "float", "5", true, false,
                      w ? PropertyHelper::floatToString(w->GetAutoRotationDegree()) : String(),
                      w->SetAutoRotationDegree(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SAnimWindowProperties, SPosChange, SAnimWindow, "ViewPosChange", "", "bool", "False", true, false,
                      w ? PropertyHelper::boolToString(w->GetCanChangePos()) : String("False"),
                      w->SetCanChangePos(PropertyHelper::stringToBool(v)))

ClassPropertyTable& SAnimWindow::Initializer()
{
    // The table holds pointers to these properties, so they are static as well. They are built
    // before the table on the first call and destroyed after it.
    static SAnimWindowProperties::SViewDistance viewDistance;
    static SAnimWindowProperties::SUseClipRect useClipRect;
    static SAnimWindowProperties::SAutoRotationTime autoRotationTime;
    static SAnimWindowProperties::SAutoRotationDegree autoRotationDegree;
    static SAnimWindowProperties::SPosChange posChange;
    static ClassPropertyTable table{&viewDistance, &useClipRect, &autoRotationTime, &autoRotationDegree, &posChange};
    return table;
}

SAnimWindow::SAnimWindow(const String& type, const String& name) : Window(type, name)
{
    std::memset(&m_RenderData, 0, sizeof(m_RenderData));
    // A zoom of -1 stands until SetAnimID puts in 1.0 or AddViewDistance clamps it into its range.
    m_RenderData.fZoom = -1.0f;
    if (Renderer* renderer = ModelViewRenderer()) m_pTexture = &renderer->createTexture(0);
}

SAnimWindow::~SAnimWindow()
{
    // The engine's target goes first, because Handle() reads the texture that is destroyed next.
    if (IUiRenderer* e = ModelViewEngine()) e->DestroyAnimRenderTarget(int32_t(m_AnimID), Handle());
    if (m_pTexture)
        if (Renderer* renderer = ModelViewRenderer()) renderer->destroyTexture(m_pTexture);
    m_pTexture = nullptr;
}

// SUI_NO_TEXTURE when the texture was not created or is not one of the bridge's own types.
uint32_t SAnimWindow::Handle() const
{
    auto* own = dynamic_cast<SZGUITextureBase*>(m_pTexture);
    return own ? own->getHandle() : SUI_NO_TEXTURE;
}

void SAnimWindow::SendRenderData()
{
    // Without a model the values just stay in m_RenderData. SetAnimID later resets pitch, yaw and
    // zoom, so of the values set early only the part name reaches the engine.
    if (!m_AnimID) return;
    if (IUiRenderer* e = ModelViewEngine()) e->SetAnimRenderData(Handle(), &m_RenderData);
}

// Acts on whichever id is passed; neither m_AnimID nor this window's own visibility changes.
void SAnimWindow::ShowAnimByID(uint32_t id)
{
    if (IUiRenderer* e = ModelViewEngine()) e->SetAnimVisibleByID(int32_t(id), 1);
}

void SAnimWindow::HideAnimByID(uint32_t id)
{
    if (IUiRenderer* e = ModelViewEngine()) e->SetAnimVisibleByID(int32_t(id), 0);
}

void SAnimWindow::SetAnimID(uint32_t id)
{
    if (id == m_AnimID) return;
    IUiRenderer* e = ModelViewEngine();
    // The id is not stored without an engine, so a later call with the same id is not stopped by
    // the equality test above and tries again.
    if (!e) return;
    // The old target is destroyed under its old id before a new one is created on the same texture
    // handle. An id of 0 only does this half and leaves the window without a model.
    if (m_AnimID) e->DestroyAnimRenderTarget(int32_t(m_AnimID), Handle());
    if (id) {
        m_RenderData.fPitch = 0.0f;
        m_RenderData.fYaw = 0.0f;
        // The size travels as float bits in integer fields: a width of 200 is sent as 0x43480000.
        m_RenderData.nWindowValue1 = FloatBits(getAbsoluteWidth());
        m_RenderData.nWindowValue2 = FloatBits(getAbsoluteHeight());
        m_RenderData.fZoom = 1.0f;
        const int32_t ready = e->CreateAnimRenderTarget(Handle(), int32_t(id), &m_RenderData);
        if (auto* texture = dynamic_cast<SZGUITexture*>(m_pTexture)) texture->setEngineReady(ready);
    }
    m_AnimID = id;
    // Makes the next populateGeometryBuffer send the clip rectangle again for the new target, if
    // clipping is in use.
    m_ClipDirty = true;
    invalidate();
}

void SAnimWindow::ShowAnim()
{
    if (m_AnimID) {
        IUiRenderer* e = ModelViewEngine();
        // With a model set but no engine the window is not shown either.
        if (!e) return;
        e->SetAnimRenderTargetVisible(Handle(), 1);
    }
    show();
}

void SAnimWindow::HideAnim()
{
    if (m_AnimID)
        if (IUiRenderer* e = ModelViewEngine()) e->SetAnimRenderTargetVisible(Handle(), 0);
    // ShowAnim does not turn the rotation back on; StartReFrash has to be called again after it.
    StopReFrash();
    hide();
}

void SAnimWindow::StartReFrash()
{
    // The engine takes a speed, so the step is divided by its interval: 5 degrees per 0.15 gives
    // about 33.3 per unit of time. A zero or negative interval counts as 1, which avoids dividing
    // by zero. The sign of the degrees gives the direction.
    const float t = m_AutoRotationTime > 0 ? m_AutoRotationTime : 1.0f;
    if (IUiRenderer* e = ModelViewEngine()) e->EnableAnimTextureAutoRotation(Handle(), 1, m_AutoRotationDegree / t, 0, 0);
}

void SAnimWindow::StopReFrash()
{
    if (IUiRenderer* e = ModelViewEngine()) e->EnableAnimTextureAutoRotation(Handle(), 0, 0, 0, 0);
}

void SAnimWindow::SetPitch(float degrees)
{
    m_RenderData.fPitch = degrees;
    SendRenderData();
}

void SAnimWindow::SetYaw(float degrees)
{
    m_RenderData.fYaw = degrees;
    SendRenderData();
}

void SAnimWindow::AddYaw(float degrees)
{
    // Wraps once, which is enough for steps of up to a full turn from a yaw within 0 to 360: 350 +
    // 20 becomes 10, and 10 - 30 becomes 340. SetYaw stores its value unwrapped.
    float yaw = m_RenderData.fYaw + degrees;
    if (yaw > 360.0f)
        yaw -= 360.0f;
    else if (yaw < 0.0f)
        yaw += 360.0f;
    m_RenderData.fYaw = yaw;
    SendRenderData();
}

void SAnimWindow::SetAnimType(const String& name)
{
    const char* text = name.c_str();
    size_t n = std::strlen(text);
    // One byte is kept for the terminating zero. After a cut, text[n] is the first byte left out;
    // while it is a continuation byte, n moves back, so the split character is dropped whole.
    if (n > sizeof(m_RenderData.szPartName) - 1) {
        n = sizeof(m_RenderData.szPartName) - 1;
        // A UTF-8 sequence is never cut in two.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    // Compared after the cut, so two long names that differ only beyond the limit count as equal
    // and nothing is sent.
    if (std::strlen(m_RenderData.szPartName) == n && std::memcmp(m_RenderData.szPartName, text, n) == 0) return;
    // Clearing the whole field keeps the name terminated and leaves no tail of a longer previous
    // name.
    std::memset(m_RenderData.szPartName, 0, sizeof(m_RenderData.szPartName));
    std::memcpy(m_RenderData.szPartName, text, n);
    SendRenderData();
}

void SAnimWindow::SetCanChangePos(bool on)
{
    if (on == m_CanChangePos) return;
    m_CanChangePos = on;
    invalidate();
}

void SAnimWindow::SetUseClipRect(bool on)
{
    if (on == m_UseClipRect) return;
    m_UseClipRect = on;
    invalidate();
}

void SAnimWindow::SetRot(int32_t enable, float x, float y, float z)
{
    if (IUiRenderer* e = ModelViewEngine()) e->SetAnimTextureSceneNodeRot(Handle(), enable, x, y, z);
}

void SAnimWindow::ChangeRot(int32_t enable, float x, float y, float z, float time)
{
    if (IUiRenderer* e = ModelViewEngine()) e->ChangeAnimTextureSceneNodeRot(Handle(), enable, x, y, z, time);
}

void SAnimWindow::AddViewDistance(float amount)
{
    // A tenth of the amount is added, and the zoom stays within 0.5 to 1.5: from 1.0 an amount of
    // 1 gives 1.1, and an amount of 8 stops at 1.5.
    const float step = float(double(amount) * 0.1);
    m_RenderData.fZoom = std::min(1.5f, std::max(0.5f, m_RenderData.fZoom + step));
    SendRenderData();
}

void SAnimWindow::onSized(WindowEventArgs& e)
{
    Window::onSized(e);
    // Moves and size changes of the window or its parent only mark the clip rectangle; it is read
    // and sent when the geometry is next built.
    m_ClipDirty = true;
}

void SAnimWindow::onMoved(WindowEventArgs& e)
{
    Window::onMoved(e);
    m_ClipDirty = true;
}

void SAnimWindow::onParentSized(WindowEventArgs& e)
{
    Window::onParentSized(e);
    m_ClipDirty = true;
}

void SAnimWindow::onParentMoved(WindowEventArgs& e)
{
    Window::onParentMoved(e);
    m_ClipDirty = true;
}

void SAnimWindow::Press(const Vector2& screen)
{
    // A drag starts only while position changes are allowed; Drag does nothing without this start.
    if (!m_CanChangePos) return;
    m_Dragging = true;
    const Vector2 p = CoordConverter::screenToWindow(*this, screen);
    m_DragLastX = p.d_x;
    m_DragLastY = p.d_y;
}

void SAnimWindow::Drag(const Vector2& screen)
{
    if (!m_Dragging) return;
    const float x = CoordConverter::screenToWindow(*this, screen).d_x;
    const float dx = x - m_DragLastX;
    // Each move is measured from the previous one, so the yaw follows the pointer step by step. A
    // full window width is one turn: 50 pixels in a window 200 wide add 90 degrees. Vertical
    // movement has no effect.
    m_DragLastX = x;
    const float width = getAbsoluteWidth();
    if (width > 0) AddYaw(dx / width * 360.0f);
}

void SAnimWindow::onMouseLeaves(MouseEventArgs& e)
{
    // Only the touch handlers here capture input, so a mouse drag ends at the window's edge and
    // does not resume on return without a new press.
    m_Dragging = false;
    Window::onMouseLeaves(e);
}

void SAnimWindow::onMouseMove(MouseEventArgs& e)
{
    Drag(e.position);
    Window::onMouseMove(e);
}

void SAnimWindow::onMouseWheel(MouseEventArgs& e)
{
    if (m_CanSupportScale) {
        AddViewDistance(e.wheelChange);
        // Marked as handled before the base handler runs, so that one already sees the wheel as
        // used.
        ++e.handled;
    }
    Window::onMouseWheel(e);
}

void SAnimWindow::onMouseButtonDown(MouseEventArgs& e)
{
    Press(e.position);
    Window::onMouseButtonDown(e);
}

void SAnimWindow::onMouseButtonUp(MouseEventArgs& e)
{
    m_Dragging = false;
    Window::onMouseButtonUp(e);
}

void SAnimWindow::onTouchDown(TouchEventArgs& e)
{
    Press(e.position);
    Window::onTouchDown(e);
    // Only an active window can capture, and the base handler activates it.
    if (m_CanChangePos) captureInput();
}

void SAnimWindow::onTouchUp(TouchEventArgs& e)
{
    m_Dragging = false;
    Window::onTouchUp(e);
    releaseInput();
}

void SAnimWindow::onTouchMove(TouchEventArgs& e)
{
    Drag(e.position);
    Window::onTouchMove(e);
}

void SAnimWindow::populateGeometryBuffer()
{
    GeometryBuffer* buffer = getGeometryBuffer();
    if (!ModelViewRenderer() || !buffer) return;
    // Sent once per change, not on each rebuild. Without an engine the flag stays set and the next
    // rebuild tries again.
    if (m_UseClipRect && m_ClipDirty) {
        if (IUiRenderer* e = ModelViewEngine()) {
            const Rect clip = buffer->getClippingRegion();
            const SUiClipRect r{int32_t(clip.d_left), int32_t(clip.d_top), int32_t(clip.d_right),
                                int32_t(clip.d_bottom)};
            e->SetAnimClipRect(Handle(), &r);
            m_ClipDirty = false;
        }
    }
    const Size& size = getPixelSize();
    // Two triangles cover the window: corners 0 to 2 are top left, bottom left and bottom right,
    // and 3 to 5 are top right, top left and bottom right. The texture coordinates below follow
    // the same order, so the four arrays must change together.
    const float xs[6] = {0, 0, size.d_width, size.d_width, 0, size.d_width};
    const float ys[6] = {0, size.d_height, size.d_height, 0, 0, size.d_height};
    const float us[6] = {0, 0, 1, 1, 0, 1};
    const float vs[6] = {0, 1, 1, 0, 0, 1};
    Vertex quad[6];
    for (int i = 0; i < 6; ++i) {
        quad[i].position = Vector3(xs[i], ys[i], 0);
        quad[i].tex_coords = Vector2(us[i], vs[i]);
        quad[i].colour_val = colour(1, 1, 1, 1);
    }
    if (auto* texture = dynamic_cast<SZGUITexture*>(m_pTexture)) texture->setRenderParam(kModelRenderState);
    buffer->setActiveTexture(m_pTexture, 0);
    buffer->appendGeometry(quad, 6, 0);
}

uint SAnimWindow::getMemoryUsage() const
{
    auto* own = dynamic_cast<SZGUITextureBase*>(m_pTexture);
    return Window::getMemoryUsage() + (own ? own->getMemoryUsage() : 0) +
           uint(sizeof(m_AnimID) + sizeof(m_AutoRotationTime) + sizeof(m_AutoRotationDegree) + sizeof(m_pTexture) +
                sizeof(m_RenderData) + sizeof(m_UseClipRect) + sizeof(m_Dragging) + sizeof(m_DragLastX) +
                sizeof(m_DragLastY) + sizeof(m_CanChangePos) + sizeof(m_CanSupportScale) + sizeof(m_ClipDirty));
}

const char* const SFalAnimWindow::TypeName = "Theme/AnimWindow";

void SFalAnimWindow::render()
{
    // The window builds its own quad; this renderer only forwards to it and does nothing while
    // unattached.
    if (d_window) d_window->populateGeometryBuffer();
}

}  // namespace ZGUI
