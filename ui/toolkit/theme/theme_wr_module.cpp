// The standard renderers' module.
#include "zgui/theme/theme_wr_module.h"

#include "zgui/theme/theme_button.h"
#include "zgui/theme/theme_editbox.h"
#include "zgui/theme/theme_frame_window.h"
#include "zgui/theme/theme_lists.h"
#include "zgui/theme/theme_menu.h"
#include "zgui/theme/theme_multi_line_editbox.h"
#include "zgui/theme/theme_progress_bar.h"
#include "zgui/theme/theme_scrolling.h"
#include "zgui/theme/theme_static.h"
#include "zgui/theme/theme_static_text.h"
#include "zgui/theme/theme_tab_control.h"

namespace ZGUI {

// Fills d_registry with one heap-allocated registerer for each renderer type listed below. The
// vector holds raw pointers, so the module owns these objects until its destructor frees them. A
// further renderer needs its header above and one more push_back here; the destructor walks the
// whole vector and needs no change.
ThemeWRModule::ThemeWRModule() {
    // Alphabetical, but for the item list box and the tree, which came last.
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeButton>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeDefault>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeEditbox>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeFrameWindow>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeItemEntry>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeListbox>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeMenubar>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeMenuItem>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeMultiLineEditbox>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemePopupMenu>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeProgressBar>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeScrollablePane>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeScrollbar>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeSlider>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeStatic>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeStaticImage>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeStaticText>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeSystemButton>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeTabButton>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeTabControl>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeTitlebar>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeToggleButton>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeTooltip>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeItemListbox>());
    d_registry.push_back(new TplWRFactoryRegisterer<ThemeTree>());
}

// Frees what the constructor allocated. Code that took a registerer pointer out of d_registry must
// be done with it before the module goes away.
ThemeWRModule::~ThemeWRModule() {
    // The loop variable is a reference to the pointer, so the assignment below changes the
    // vector's own slot and not a copy.
    for (WRFactoryRegisterer*& r : d_registry) {
        // The deletion goes through the base type, which relies on WRFactoryRegisterer having a
        // virtual destructor.
        delete r;
        // Leaves no dangling address in the vector, which itself lives on until this body has
        // ended.
        r = nullptr;
    }
}

}  // namespace ZGUI
