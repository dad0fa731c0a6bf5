// The UI effect hook the game UI framework installs in the System.
#pragma once

#include "zgui/vector.h"

namespace ZGUI {

class Window;

class UIEffectManager {
public:
    virtual ~UIEffectManager() {}
    // Returns a new effect handle.
    virtual int createEffect(const char* name, int playOnce, const Vector2* screenPosition) = 0;
    virtual int removeEffect(int handle) = 0;
    // The handle value that means no effect.
    virtual int getInvalidHandle() const = 0;
    virtual void setEffectVisible(int handle, bool visible) = 0;
    virtual void setEffectScale(int handle, float scale) = 0;
    // Places the effect in the window's main geometry buffer at a screen point.
    virtual void attachEffect(int handle, float x, float y, int playOnce, Window* window) = 0;
    virtual void reserved() {}
};

}  // namespace ZGUI
