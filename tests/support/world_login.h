// A login manager in a given state for a world whose modules its test makes: the game connection
// and the client core read the login state from the current world's login manager.
#pragma once

#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"

namespace znvtest {

// Puts its manager into the world current at its making and takes it out again at its end.
// Main thread only.
class WorldLogin {
public:
    explicit WorldLogin(SLoginState state = kLoginStateInGame) : m_pWorld(SGetLogicWorld())
    {
        m_Mgr.SetLoginState(state);
        if (m_pWorld) {
            m_pBefore = m_pWorld->m_pClientLoginMgr;
            m_pWorld->m_pClientLoginMgr = &m_Mgr;
        }
    }
    ~WorldLogin()
    {
        if (m_pWorld && m_pWorld->m_pClientLoginMgr == &m_Mgr)
            m_pWorld->m_pClientLoginMgr = m_pBefore;
    }
    WorldLogin(const WorldLogin&) = delete;
    WorldLogin& operator=(const WorldLogin&) = delete;

    SClientLoginMgr& Mgr() { return m_Mgr; }

private:
    SClientLogicWorld* m_pWorld;
    SClientLoginMgr* m_pBefore = nullptr;
    SClientLoginMgr m_Mgr;
};

}  // namespace znvtest
