// The item viewer's host: the logic world's cache of viewed players.
#include "client/logic/social/item_view_host.h"

#include "client/core/logic_world.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/social/view_utility_mgr.h"

namespace {

// Passes the item viewer's requests on to the world's view module, which is fetched anew for every
// call, so a world that is missing or has no such module yields zero, false or null.
SClientViewUtilityMgr* ViewUtility()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientViewUtilityMgr : nullptr;
}

class SWorldItemViewHost : public IItemViewHost {
public:
    uint32_t StoreViewInfo(const uint8_t* msg, uint32_t length) override
    {
        SClientViewUtilityMgr* v = ViewUtility();
        return v ? v->StoreViewInfo(msg, length) : 0;
    }
    bool IsViewFresh(const char* name, uint32_t* wanted) override
    {
        SClientViewUtilityMgr* v = ViewUtility();
        // Without the module nothing counts as fresh, and wanted is left unwritten.
        return v && v->IsViewFresh(name, wanted);
    }
    SNpc* ShowViewModel(const char* name, int32_t slot) override
    {
        SClientViewUtilityMgr* v = ViewUtility();
        return v ? v->ShowViewModel(name, slot) : nullptr;
    }
};

}  // namespace

IItemViewHost* SLogicItemViewHost()
{
    // One host serves all callers; it has no fields, so sharing it carries no state between
    // worlds.
    static SWorldItemViewHost s_Host;
    return &s_Host;
}
