// ZGUI::SAnimWindow ("ZGUI/AnimWindow"): a scene node of the game world shown in a window. The
// engine's UI renderer renders the bound node into the window's texture, and the window draws
// that texture as one quad; horizontal drags turn the model, the wheel zooms. Every engine call
// is skipped while the UI system has no engine renderer. Drawn by "Theme/AnimWindow". Main
// thread only.
#pragma once

#include <cstdint>

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Texture;

class SAnimWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/AnimWindow";

    SAnimWindow(const String& type, const String& name);
    // Releases the engine's target and the texture.
    ~SAnimWindow() override;

    static void ShowAnimByID(uint32_t id);
    static void HideAnimByID(uint32_t id);
    // Binds the view to a scene node; 0 unbinds. Without an engine renderer the old id stays.
    void SetAnimID(uint32_t id);
    uint32_t GetAnimID() const { return m_AnimID; }
    void ShowAnim();
    void HideAnim();
    // Turns the model at the auto-rotation degree per auto-rotation time (1 s when not above 0).
    void StartReFrash();
    void StopReFrash();
    void SetPitch(float degrees);
    // Stored unchanged.
    void SetYaw(float degrees);
    // Wraps into 0..360 (360 itself stays).
    void AddYaw(float degrees);
    // Longer names are cut to 255 bytes at a character boundary.
    void SetAnimType(const String& name);
    void SetCanChangePos(bool on);
    bool GetCanChangePos() const { return m_CanChangePos; }
    void SetCanSupportScale(bool on) { m_CanSupportScale = on; }
    void SetRot(int32_t enable, float x, float y, float z);
    void ChangeRot(int32_t enable, float x, float y, float z, float time);
    // One zoom step: the scale moves by amount × 0.1 within 0.5..1.5.
    void AddViewDistance(float amount);

    bool GetUseClipRect() const { return m_UseClipRect; }
    void SetUseClipRect(bool on);
    float GetAutoRotationTime() const { return m_AutoRotationTime; }
    void SetAutoRotationTime(float t) { m_AutoRotationTime = t; }
    float GetAutoRotationDegree() const { return m_AutoRotationDegree; }
    void SetAutoRotationDegree(float d) { m_AutoRotationDegree = d; }
    const SAnimRenderData& GetRenderData() const { return m_RenderData; }
    float GetScale() const { return m_RenderData.fZoom; }
    bool IsDragging() const { return m_Dragging; }
    Texture* GetTexture() const { return m_pTexture; }

    void onSized(WindowEventArgs& e) override;
    void onMoved(WindowEventArgs& e) override;
    void onParentSized(WindowEventArgs& e) override;
    void onParentMoved(WindowEventArgs& e) override;
    void onMouseLeaves(MouseEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void populateGeometryBuffer() override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SAnimWindow" || Window::testClassName_impl(class_name);
    }

private:
    uint32_t Handle() const;
    void SendRenderData();
    void Press(const Vector2& screen);
    void Drag(const Vector2& screen);

    uint32_t m_AnimID = 0;
    float m_AutoRotationTime = 0.15f;
    float m_AutoRotationDegree = 5.0f;
    Texture* m_pTexture = nullptr;
    SAnimRenderData m_RenderData;
    bool m_UseClipRect = false;
    bool m_Dragging = false;
    float m_DragLastX = 0.0f, m_DragLastY = 0.0f;
    bool m_CanChangePos = false;
    bool m_CanSupportScale = true;
    bool m_ClipDirty = true;
};

class SAnimWindowFactory : public SGameWindowFactory<SAnimWindow> {
public:
    SAnimWindowFactory() : SGameWindowFactory<SAnimWindow>(SAnimWindow::WidgetTypeName) {}
};

// "Theme/AnimWindow": only the window's populateGeometryBuffer.
class SFalAnimWindow : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalAnimWindow(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
