// The skeletal part's entry of the graphics facade's parts table.
#pragma once

struct SGraphicParts;

// Fills the animated characters.
void SFillSkeletalGraphicParts(SGraphicParts& parts);
