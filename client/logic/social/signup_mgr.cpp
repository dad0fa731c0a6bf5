// The sign-in module.
#include "client/logic/social/signup_mgr.h"

#include "client/logic/player/local/player.h"

uint32_t SSignupMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SSignupMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SSignupMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] != 0)
        return;
    if (SPlayer* p = SGetLocalPlayer())
        p->GetDailySignup().OnMonthData(data, length);
}
