// Binds a template id to its row of the NPC template table.
#include "client/logic/npc/npc_template.h"

#include "client/core/client_cfg_data.h"

SNpcTemplateQueryer::SNpcTemplateQueryer(int32_t templateId)
{
    const auto* table = dynamic_cast<const STabConfigHelper*>(SGetNpcTemplateSet());
    if (!table)
        table = SGetCfgAsTab("NpcTemplate");
    if (table && templateId >= 1 && templateId <= table->GetRowNum())
        table->GetQueryer(templateId - 1, *this);
}
