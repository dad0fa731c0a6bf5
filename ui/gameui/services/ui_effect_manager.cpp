// SUIEffectManager: the toolkit's effect calls mapped onto the UI effect centre.
#include "ui/gameui/services/ui_effect_manager.h"

#include "ui/gameui/services/ui_effect_center.h"
#include "zgui/renderer.h"
#include "zgui/window.h"

namespace ZGUI {

// A null name becomes an empty one and a null position becomes (0, 0). The centre's id is returned
// as the handle, and kNone and getInvalidHandle's -1 are the same 32 bits.
int SUIEffectManager::createEffect(const char* name, int playOnce, const Vector2* screenPosition)
{
    const float x = screenPosition ? screenPosition->d_x : 0.0f;
    const float y = screenPosition ? screenPosition->d_y : 0.0f;
    return static_cast<int>(SUIEffectCenter::Instance()->CreateWindowEffect(SUIET_Window, name ? name : "",
                                                                            static_cast<uint32_t>(playOnce), x, y));
}

int SUIEffectManager::removeEffect(int handle)
{
    return static_cast<int>(SUIEffectCenter::Instance()->StopEffect(static_cast<uint32_t>(handle)));
}

void SUIEffectManager::setEffectVisible(int handle, bool visible)
{
    SUIEffectCenter::Instance()->ShowEffect(static_cast<uint32_t>(handle), visible ? 1 : 0);
}

void SUIEffectManager::setEffectScale(int handle, float scale)
{
    SUIEffectCenter::Instance()->ScaleEffect(static_cast<uint32_t>(handle), scale);
}

// The playOnce given here is not read; the flag stored by createEffect decides. x and y go to the
// geometry buffer only and leave the effect's own start point alone.
void SUIEffectManager::attachEffect(int handle, float x, float y, int playOnce, Window* window)
{
    // Runs before the window is looked at, so the effect is started even when there is no window
    // or buffer to add it to.
    const uint32_t engineId = SUIEffectCenter::Instance()->PlayEffect(static_cast<uint32_t>(handle));
    GeometryBuffer* buffer = window ? window->getGeometryBuffer() : nullptr;
    if (buffer) buffer->addUIEffect(static_cast<int>(engineId), x, y);
}

}  // namespace ZGUI
