// The effect part's entries of the graphics facade's parts table.
#pragma once

class ISkelEffects;
struct SGraphicParts;

// Fills the effects, the UI effect player, the image units, the coronas and the answers to
// characters.
void SFillEffectGraphicParts(SGraphicParts& parts);
// The effect library's answers to the characters that carry its effects.
ISkelEffects* SEffectSkelEffects();
