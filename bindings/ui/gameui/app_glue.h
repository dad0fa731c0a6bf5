// What the application controller's package binds: the controller and its display-settings
// record, whose members the package calls directly.
#pragma once

#include <string>

#include "ui/gameui/services/app_controller.h"
