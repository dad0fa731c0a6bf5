// The System's default tooltip made from a window type, and its replacement.
#include "bindings/ui/zgui/system_glue.h"

namespace ZGUI {

const char* const kSystemTooltipName = "ZGUI::System::default__auto_tooltip__";

namespace {

// The System forgets the tooltip before the window goes, so nothing draws a dying tooltip.
void dropMadeTooltip(System* self)
{
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm || !wm->isWindowPresent(kSystemTooltipName)) return;
    Window* made = wm->getWindow(kSystemTooltipName);
    if (self->getDefaultTooltip() == made) self->setDefaultTooltip(nullptr);
    wm->destroyWindow(made);
}

}  // namespace

void zguiLua_setDefaultTooltip(System* self, Tooltip* tooltip)
{
    if (tooltip && tooltip->getName() == String(kSystemTooltipName)) {
        self->setDefaultTooltip(tooltip);
        return;
    }
    dropMadeTooltip(self);
    self->setDefaultTooltip(tooltip);
}

void zguiLua_setDefaultTooltip(System* self, const String& type)
{
    self->setDefaultTooltip(nullptr);
    dropMadeTooltip(self);
    if (type.empty()) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    Window* made = wm ? wm->createWindow(type, kSystemTooltipName) : nullptr;
    Tooltip* tooltip = dynamic_cast<Tooltip*>(made);
    if (made && !tooltip) wm->destroyWindow(made);
    self->setDefaultTooltip(tooltip);
}

}  // namespace ZGUI
