// Kept out of line on purpose: see the header.
#include "engine/core/render_pass.h"

void SMarkRenderPass(const char*) {}
