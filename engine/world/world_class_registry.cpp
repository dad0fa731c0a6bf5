// The world's class registration: the bodies of its listed classes, bound explicitly.
#include "engine/world/world_class_registry.h"

#include "engine/core/object.h"
#include "engine/graphic/material.h"

// The one list feeds both the declaration macro below and the binding macro in
// SRegisterWorldClasses, so a class added here reaches both. Every line but the last needs its
// trailing backslash.
#define ZNV_WORLD_CLASSES(X)     \
    X(SMap)                      \
    X(SLightMap)                 \
    X(SLightMapResource)         \
    X(SStaticMesh)               \
    X(SStaticMeshInstance)       \
    X(STerrain)                  \
    X(STerrainTile)              \
    X(STerrainDetailLayer)       \
    X(SRosebushLayer)            \
    X(SSky)                      \
    X(SSkyMeshOBject)            \
    X(SSkyEffect)                \
    X(SAmbience)                 \
    X(SFluid)                    \
    X(SFluidRenderTarget)        \
    X(SFluidEnvironmentMaterial) \
    X(SProject)                  \
    X(SShadowProject)            \
    X(SShadowProjectorMaterial)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_WORLD_CLASSES)

void SRegisterWorldClasses()
{
    // Material classes are bound first because the world's classes sit on top of them.
    SRegisterMaterialClasses();
    ZNV_BIND_CLASSES(ZNV_WORLD_CLASSES)
}
