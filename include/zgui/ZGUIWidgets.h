// Every standard window class.
#pragma once

#include "zgui/ZGUIGUISheet.h"
#include "zgui/elements/ZGUIStandardWidgets.h"
