// The script face of the standard widgets: the headers their member packages read.
#pragma once

#include "zgui/elements/button_base.h"
#include "zgui/elements/checkbox.h"
#include "zgui/elements/editbox.h"
#include "zgui/elements/progress_bar.h"
#include "zgui/elements/scrollbar.h"
