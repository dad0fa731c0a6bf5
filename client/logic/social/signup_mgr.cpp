// The sign-in module.
#include "client/logic/social/signup_mgr.h"

#include <sstream>

#include "client/logic/player_local/player.h"
#include "client/logic/social_player/player_social_parts.h"

// Describes the sign-in record through one static schema and passes the decoded values to the
// local player's daily sign-in part, keeping none of them itself.
uint32_t SSignupMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SSignupMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

namespace {

constexpr SRecordLayout kSignupLayouts[] = {SRecordLayoutOf(0, kSignupMonthFields)};
constexpr SRecordSchema kSignupSchema = SRecordSchemaOf("Sign-in", true, kSignupLayouts);

}  // namespace

const SRecordSchema* SSignupMgr::GetRecordSchema() const { return &kSignupSchema; }

void SSignupMgr::ProcessRecord(const SRecordValues& v)
{
    // A record that arrives while there is no local player is dropped.
    if (SPlayer* p = SGetLocalPlayer())
        p->GetDailySignup().OnMonthData(v);
}
