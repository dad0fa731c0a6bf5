// SRegisterMaterialClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/graphic/material.h"
#include "tests/support/class_registry_check.h"

namespace {

// Classes are checked by name, each with a flag that the shared helper interprets. A class added
// to the library should get a line here with the flag that fits it.
TEST(MaterialClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterMaterialClasses();
    // The second call is the test of repeated binding: the expectations below must hold after it
    // just as they would after one call.
    SRegisterMaterialClasses();
    // The names are compared as text, so odd spellings such as SNoiseParticelMaterial and
    // SMeshEdgeMateiral have to match the registered ones exactly. Resource images also refer to
    // classes by name, so a corrected spelling would no longer match the old one. The last two
    // entries, SGraphicObject and SSceneNode, are not materials but are expected after the same
    // call.
    znvtest::ExpectClassesRegistered({
        {"SMaterial", false},
        {"SFilter", false},
        {"SBitmapMaterial", false},
        {"STexture", true},
        {"SAniTexture", true},
        {"SCubeMapTexture", true},
        {"SRenderTargetTexture", true},
        {"SUiSceneNodeTexture", true},
        {"STexCoordFilter", false},
        {"SPannerFilter", true},
        {"SScalerFilter", true},
        {"SRotatorFilter", true},
        {"SOscillatorFilter", true},
        {"SCoordsFilter", true},
        {"SColorArgument", false},
        {"SConstColor", true},
        {"SAniColor", true},
        {"SVertexColor", true},
        {"SColorFilter", true},
        {"SBlendOperator", true},
        {"SBumpOperator", true},
        {"SUserMaterial", false},
        {"SFinalMaterial", true},
        {"SParticleMaterial", true},
        {"SNoiseParticelMaterial", true},
        {"STerrainMaterial", true},
        {"SFluidMaterial", true},
        {"SProjectMaterial", true},
        {"SGrayMaterial", true},
        {"SColorCoverMaterial", true},
        {"SPointSpriteMaterial", true},
        {"SEdgeMaterial", true},
        {"SZPassMaterial", true},
        {"SShadowMaterial", true},
        {"SNormalMapMaterial", true},
        {"SMotionBlurMaterial", true},
        {"SDistortMaterial", true},
        {"SBloomPreMaterial", true},
        {"SGaussBlurMaterial", true},
        {"SBloomPostRenderMaterial", true},
        {"SFadeMaterial", true},
        {"SDepthOfFieldMaterial", true},
        {"SBloomMaterial", true},
        {"SFuzzyTargetTexture", true},
        {"SExchangeFilter", true},
        {"SMeshEdgeMateiral", true},
        {"SGraphicObject", false},
        {"SSceneNode", true},
    });
}

}  // namespace
