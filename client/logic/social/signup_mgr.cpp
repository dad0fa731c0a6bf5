// The sign-in module.
#include "client/logic/social/signup_mgr.h"

#include "client/logic/player_local/player.h"

uint32_t SSignupMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SSignupMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

namespace {

// The month's sign-in record after the category and sub-id bytes: the sign-in times run to the
// record's end in whole entries.
using namespace SRecordFields;
constexpr SRecordField kTimeFields[] = {U32("time")};
constexpr SRecordLayout kTime = SRecordLayoutOf(0, kTimeFields);
constexpr SRecordField kMonth[] = {U32("month"), U8("list"), U8("success"),
                                   List("times", kTime, SRecordListCount::Whole)};
constexpr SRecordLayout kSignupLayouts[] = {SRecordLayoutOf(0, kMonth)};
constexpr SRecordSchema kSignupSchema = SRecordSchemaOf("Sign-in", true, kSignupLayouts);

}  // namespace

const SRecordSchema* SSignupMgr::GetRecordSchema() const { return &kSignupSchema; }

void SSignupMgr::ProcessRecord(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->GetDailySignup().OnMonthData(v);
}
