// What the client core's start phases need of the bindings layer, for the logic world's links.
#pragma once

struct SClientUpperHooks;

// The binding packages' openers.
const SClientUpperHooks* SBindingUpperHooks();
