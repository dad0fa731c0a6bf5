// Row accessor of the NPC template table ("NpcTemplate", npctemplate.txt) by template id.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

enum { NPCTA_RES = 11 };  // figure id column, the model of login-scene roles

// Short-lived: bound while the table it read from stays loaded. Template ids are 1-based.
// Main thread only.
class SNpcTemplateQueryer : public STabConfigQueryer {
public:
    explicit SNpcTemplateQueryer(int32_t templateId);
    int32_t GetModel() const { return GetInt(NPCTA_RES); }
};
