// The game's window-renderer module.
#include "ui/gameui/widgets/fal_module.h"

#include "ui/gameui/widgets/lable.h"

namespace ZGUI {

SFalModule& SFalModule::Instance()
{
    static SFalModule s_Module;
    return s_Module;
}

// The game widgets append their renderers' registerers here, after the standard ones.
SFalModule::SFalModule() { d_registry.push_back(new TplWRFactoryRegisterer<SFalLable>()); }

}  // namespace ZGUI
