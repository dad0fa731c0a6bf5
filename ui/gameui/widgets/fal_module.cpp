// The game's window-renderer module.
#include "ui/gameui/widgets/fal_module.h"

#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/common_window.h"
#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/fal_standard.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/switch_button.h"
#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"

namespace ZGUI {

// Builds one shared module whose registry pairs renderer type names with registerers that create
// the renderers. The constructor works in two steps on that registry, which the base class has
// already filled with the standard entries: it appends the game widgets' registerers, then passes
// the whole list to SFalReplaceStandardFaces, which swaps some standard entries in place. That
// last step finds its targets by type name, so it needs the standard entries to be there already.
SFalModule& SFalModule::Instance()
{
    // Built by the first call only; later calls return the same object, so the constructor's
    // registration runs once for it.
    static SFalModule s_Module;
    return s_Module;
}

// The game widgets append their renderers' registerers here, after the standard ones.
SFalModule::SFalModule()
{
    // The registry holds raw pointers to heap objects, one for each renderer class. A new game
    // renderer needs its own line here, since nothing else in this constructor adds one.
    d_registry.push_back(new TplWRFactoryRegisterer<SFalLable>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalGameObject>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalMultiProgressBar>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalCommonWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalLoopScrollWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalPathWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalSwitchButton>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalTable>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalTableContainer>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalEditBox>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalDate>());
    // Paged containers.
    d_registry.push_back(new TplWRFactoryRegisterer<SFalContainerWindow>());
    // Engine-facing windows.
    d_registry.push_back(new TplWRFactoryRegisterer<SFalAnimWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalAnimate>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalBlendWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalTooltip>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalTooltipPage>());
    d_registry.push_back(new TplWRFactoryRegisterer<SFalTree>());

    // Standard widgets whose standard faces draw nothing get the game's, under the same names.
    SFalReplaceStandardFaces(d_registry);
}

}  // namespace ZGUI
