// Conversions the facade's parts share between the logic's units and the scene's.
#pragma once

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/igraphic.h"

namespace SGraphicUnits {

// One full logic turn.
constexpr float LOGIC_TURN = 65535.0f;
constexpr float DEG_TO_RAD = 0.017453292f;

// An angle in [0, 2π).
inline float Reduce(float a)
{
    a = std::fmod(a, SMath::TWO_PI);
    return a < 0.0f ? a + SMath::TWO_PI : a;
}

inline SVector3 ToVector(const SLogicVectorBase& v) { return SVector3(float(v.x), float(v.y), float(v.z)); }

inline bool IsEffect(const SSceneNode* node) { return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)); }
inline bool IsCharacter(const SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance));
}

// Nodes attached to a character take their place from it.
inline bool AttachedToCharacter(const SSceneNode* node) { return node && IsCharacter(node->GetAttachedTo()); }

}  // namespace SGraphicUnits
