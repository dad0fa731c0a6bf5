// Constants of the "Client" package that belong to no native header of their own.
#pragma once

#include "client/core/ini_config.h"

// NPCs one combat arranger holds.
#define ZNV_MAX_COMBAT_UNITS_PERSIDE 13
