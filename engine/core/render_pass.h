// Where a frame's passes begin: "scene", "terrain", "post", "ui", "overlay", "present". The body
// does nothing; it is a call of its own (its own object file) so that a benchmark that records a
// frame's GL calls can cut the recording there by wrapping this one symbol at link time.
#pragma once

void SMarkRenderPass(const char* pass);
