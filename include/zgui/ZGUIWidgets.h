// Every standard window class.
#pragma once

#include "zgui/elements/ZGUIButtonBase.h"
#include "zgui/elements/ZGUICheckbox.h"
#include "zgui/elements/ZGUIEditbox.h"
#include "zgui/elements/ZGUIFrameWindow.h"
#include "zgui/elements/ZGUIGUISheet.h"
#include "zgui/elements/ZGUIItemListBase.h"
#include "zgui/elements/ZGUIMenu.h"
#include "zgui/elements/ZGUIProgressBar.h"
#include "zgui/elements/ZGUIScrollbar.h"
#include "zgui/elements/ZGUISlider.h"
#include "zgui/elements/ZGUISpinner.h"
#include "zgui/elements/ZGUIStandardWidgets.h"
#include "zgui/elements/ZGUITabControl.h"
#include "zgui/elements/ZGUIThumb.h"
#include "zgui/elements/ZGUITooltip.h"
