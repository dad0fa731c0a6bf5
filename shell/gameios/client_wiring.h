// The tables that wire the client together, one per boundary. The program fills them in one
// function (shell/app/client_wiring.cpp), whose fillers of the facade's table and the logic
// world's links the tests' kit calls too (tests/support/client_wiring_kit.h); the application
// delegate takes them at creation and hands each to the part it belongs to.
#pragma once

#include "client/core/logic_links.h"
#include "engine/graphic/graphic_parts.h"
#include "ui/gameui/ui_script_links.h"

struct SClientWiring {
    // The graphics facade's parts, checked by the facade's Init.
    SGraphicParts graphic;
    // The logic world's links, checked by the world's Init.
    SLogicWorldLinks logic;
    // The UI manager's script links, checked by the manager's Init.
    SUIScriptLinks ui;
};
