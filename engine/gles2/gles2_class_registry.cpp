// The renderer's class registration: the bodies of its listed classes, bound explicitly.
#include "engine/gles2/gles2_class_registry.h"

#include "engine/core/object.h"
#include "engine/graphic/material.h"

#define ZNV_GLES2_CLASSES(X)     \
    X(SSceneNodeHeadInfoTexture) \
    X(SUiAttackInfoMaterial)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_GLES2_CLASSES)

void SRegisterGles2Classes()
{
    SRegisterMaterialClasses();
    ZNV_BIND_CLASSES(ZNV_GLES2_CLASSES)
}
