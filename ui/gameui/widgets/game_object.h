// ZGUI::SGameObject ("ZGUI/GameObject"): the icon slot of action bars, bags and buff rows. It
// holds what it shows (object type, id, item template id, group, count, the look's "ObjImage" and
// "ColorImage"), a cooldown or buff timer that the UI update advances and ends (event 174), and a
// small press state. Scripts fill, read and clear it (event 173). Its renderer is
// "Theme/GameObject". Main thread only.
#pragma once

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class WidgetLookFeel;

class SGameObject : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/GameObject";
    static constexpr int EventCleared = 173;
    static constexpr int EventTimerEnded = 174;
    // Press states.
    enum { StateNormal = 0, StateHover = 1, StateScripted = 2, StatePressed = 3 };
    // Count text placement relative to the count position.
    enum { CountLeft = 0, CountRight = 1, CountCentre = 2 };

    SGameObject(const String& type, const String& name);

    void SetObjType(int type) { m_ObjType = type; }
    // -1 and a log line on a window of another class.
    int GetObjType() const;
    void SetGenre(int v) { m_Genre = v; }
    int GetGenre() const { return m_Genre; }
    void SetDetail(int v) { m_Detail = v; }
    int GetDetail() const { return m_Detail; }
    void SetParticular(int v) { m_Particular = v; }
    int GetParticular() const { return m_Particular; }
    void SetLevel(int v) { m_Level = v; }
    int GetLevel() const { return m_Level; }
    void SetObjID(uint32_t id);
    uint32_t GetObjID() const { return m_ObjId; }
    void SetCount(int count);
    int GetCount() const { return m_Count; }
    void Clear();
    void SetObjImage(const String& image);
    String GetObjImage() const;
    void SetColorImage(const String& image);
    String GetColorImage() const;
    void SetHand(uint32_t hand) { m_Hand = hand != 0; }
    uint32_t IsHand() const { return m_Hand ? 1 : 0; }
    void SetGroup(int group) { m_Group = group; }
    int GetGroup() const { return m_Group; }
    void SetState(int state);
    uint32_t GetState() const { return static_cast<uint32_t>(m_State); }
    void StartCoolDown(float totalTime = 0, uint32_t common = 1);
    void StartBuffTimer(float totalTime);
    void EndCoolDown();
    uint32_t IsCoolingDown() const { return m_CoolingDown ? 1 : 0; }
    uint32_t IsCommonCD() const { return m_CommonCD ? 1 : 0; }
    float GetTotalTime() const { return m_TotalTime; }
    float GetPassTime() const { return m_PassTime; }
    void SetPassTime(float t);
    void Lock();
    void Unlock();
    uint32_t IsLock() const { return m_Locked ? 1 : 0; }
    uint32_t CanDrag() const { return m_CanDrag ? 1 : 0; }
    void SetCanDrag(uint32_t can) { m_CanDrag = can != 0; }
    int GetCountHFormat() const { return m_CountHFormat; }
    void SetCountHFormat(int format) { m_CountHFormat = format; }
    void SetMainSubTooltipText(const char*) {}
    void SetExtSubTooltipText(const char*) {}

    const Vector2& GetCountPosition() const { return m_CountPosition; }
    void SetCountPosition(const Vector2& p);
    const ImageHashId& GetCountBackground() const { return m_CountBackground; }
    void SetCountBackground(const ImageHashId& id);
    // The "ObjImage" value of this slot's look, read at every call.
    ImageHashId GetObjImageValue() const;
    bool HasObjImage() const;

    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;
    // Fires EventTimerEnded and redraws.
    virtual void onCoolDownEnded();

protected:
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseLeaves(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "GameObject" || Window::testClassName_impl(class_name);
    }

private:
    void Press();
    void Release(const Vector2& position);
    void HoverTest(const Vector2& position);
    // Sets a look property when the look defines it.
    void SetLookProperty(const char* name, const String& value);

    int m_State = StateNormal;
    int m_ObjType = 0;
    int m_Count = 0;
    float m_TotalTime = 0;
    uint32_t m_ObjId = 0;
    bool m_CoolingDown = false;
    int m_Genre = 0;
    int m_Detail = 0;
    int m_Particular = 0;
    int m_Level = 0;
    int m_Group = 0;
    float m_PassTime = 0;
    bool m_Locked = false;
    bool m_Hand = false;
    bool m_CommonCD = false;
    bool m_CanDrag = true;
    int m_CountHFormat = CountCentre;
    Vector2 m_CountPosition;
    ImageHashId m_CountBackground{0, 0};
    // A buff slot gives back its 20 pixels once per emptying, not at every Clear.
    bool m_Emptied = false;
};

class SGameObjectFactory : public SGameWindowFactory<SGameObject> {
public:
    SGameObjectFactory() : SGameWindowFactory<SGameObject>(SGameObject::WidgetTypeName) {}
};

// "Theme/GameObject": draws a slot by its object type (0 idle, 1 buff, 2 and 5 item, 3 buff
// without a look, 4 skill); other types draw nothing.
class SFalGameObject : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalGameObject(const String& type);
    void render() override;

    // Translucent black of the overlays.
    static const uint32_t OverlayColour = 0xB3000000u;

private:
    typedef void (SFalGameObject::*DrawOp)(SGameObject& slot);
    void RenderIdle(SGameObject& slot);
    void RenderBuff(SGameObject& slot);
    void RenderItem(SGameObject& slot);
    void RenderLooklessBuff(SGameObject& slot);
    void RenderSkill(SGameObject& slot);
    void RenderObject(SGameObject& slot, const char* op);
    void RenderCount(SGameObject& slot);
    void RenderBuffImage(SGameObject& slot, const Rect& area);
    const WidgetLookFeel* LookOrLog(const char* op) const;

    DrawOp m_Ops[6];
};

}  // namespace ZGUI
