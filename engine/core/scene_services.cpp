/*
 * Keeps the process-wide pointer to the installed scene services, null until set.
 */
#include "engine/core/scene_services.h"

namespace {
ISceneServices* g_Services = nullptr;
}

ISceneServices* SGetSceneServices() { return g_Services; }
void SSetSceneServices(ISceneServices* services) { g_Services = services; }
