// The toolkit's window UI-effect hook over the UI effect centre. Keeps no state: every call goes
// to SUIEffectCenter::Instance(). One instance at a time. Main thread only.
#pragma once

#include "zgui/singleton.h"
#include "zgui/ui_effect_manager.h"

namespace ZGUI {

class SUIEffectManager : public UIEffectManager, public Singleton<SUIEffectManager> {
public:
    SUIEffectManager() = default;
    ~SUIEffectManager() override = default;

    // A window effect of the centre (kind 3), registered but not started; playOnce is its engine flag.
    int createEffect(const char* name, int playOnce, const Vector2* screenPosition) override;
    // 1 when the centre held the effect.
    int removeEffect(int handle) override;
    int getInvalidHandle() const override { return -1; }
    void setEffectVisible(int handle, bool visible) override;
    // scale 1 is 100 %; negative means 100 %.
    void setEffectScale(int handle, float scale) override;
    // Starts the effect on first use and adds its engine id (-1 for an unknown handle) at (x, y)
    // to the window's geometry buffer.
    void attachEffect(int handle, float x, float y, int playOnce, Window* window) override;
};

}  // namespace ZGUI
