// The script face of the standard widgets: the headers their member packages read.
#pragma once

#include "zgui/elements/ZGUIButtonBase.h"
#include "zgui/elements/ZGUICheckbox.h"
#include "zgui/elements/ZGUIEditbox.h"
#include "zgui/elements/ZGUIProgressBar.h"
#include "zgui/elements/ZGUIScrollbar.h"
