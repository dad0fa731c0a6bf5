// The world part's entries of the graphics facade's parts table.
#pragma once

struct SGraphicParts;

// Fills the post-render processor, the shadows, the sky, the scene batches and the quality table.
void SFillWorldGraphicParts(SGraphicParts& parts);
