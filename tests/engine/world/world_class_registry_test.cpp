// SRegisterWorldClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/world/world_class_registry.h"
#include "tests/support/class_registry_check.h"

namespace {

// Runs the registration twice in a row, then hands the helper one list of class names, so the
// check sees the state left by the repeat.
TEST(WorldClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterWorldClasses();
    SRegisterWorldClasses();
    // The names are plain strings the compiler cannot check, so each must match the registered
    // spelling, odd capitals included, as in SSkyMeshOBject.
    znvtest::ExpectClassesRegistered({
        {"SMap", true},
        {"SLightMap", true},
        {"SLightMapResource", true},
        {"SStaticMesh", true},
        {"SStaticMeshInstance", true},
        {"STerrain", true},
        {"STerrainTile", true},
        {"STerrainDetailLayer", true},
        {"SRosebushLayer", true},
        {"SSky", true},
        {"SSkyMeshOBject", true},
        {"SSkyEffect", true},
        {"SAmbience", true},
        {"SFluid", true},
        {"SFluidRenderTarget", true},
        {"SFluidEnvironmentMaterial", true},
        {"SProject", true},
        {"SShadowProject", true},
        {"SShadowProjectorMaterial", true},
        {"STexture", true},
        {"SSceneNode", true},
    });
}

}  // namespace
