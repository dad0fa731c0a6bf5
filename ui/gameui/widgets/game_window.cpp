// Registration rows of the game window types.
#include "ui/gameui/widgets/game_window.h"

namespace ZGUI {

void SRegisterWindowFactoryRows(const SWindowFactoryRow* rows)
{
    WindowFactoryManager* mgr = WindowFactoryManager::getSingletonPtr();
    if (!mgr || !rows) return;
    for (const SWindowFactoryRow* row = rows; row->name; ++row) mgr->addFactory(row->factory);
}

}  // namespace ZGUI
