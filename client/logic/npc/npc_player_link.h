// What the characters need of the local player. The player module sits above the characters in
// the layers, so it installs its implementation here; without one the defaults below answer.
#pragma once

#include <cstdint>

// Main thread only.
class INpcPlayerLink {
public:
    virtual ~INpcPlayerLink() = default;
    // The player of the player index reports its changed combat value to the scripts.
    virtual void OnCombatValChanged(int32_t /*playerIndex*/) {}
    // Pool index of the local player's last dialogue partner; -1 for none.
    virtual int32_t GetLastDlgerIndex() { return -1; }
    // The NPC template whose name the task module wants shown; 0 for none.
    virtual int32_t GetNameShowTemplate() { return 0; }
};

// Null uninstalls. The link must outlive its installation.
void SSetNpcPlayerLink(INpcPlayerLink* link);
// Never null: the default link while none is installed.
INpcPlayerLink& SGetNpcPlayerLink();
