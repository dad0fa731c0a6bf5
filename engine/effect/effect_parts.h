// The effect part's entries of the graphics facade's parts table.
#pragma once

struct SGraphicParts;

// Fills the effects, the UI effect player, the image units and the coronas.
void SFillEffectGraphicParts(SGraphicParts& parts);
