// String resources and their id tables.
#include "client/core/string_res.h"

#include <vector>

#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// index first..last gives id, id + 1, ...
struct SRun {
    // Both ends are inclusive: {14, 16, 326} maps 14 to 326 and 16 to 328.
    uint32_t m_First, m_Last, m_Id;
};

// A dense lookup from a small code to a string id, filled once by the constructor and only read
// afterwards. Codes that no run covers hold 0, which IdToText turns into "".
class SIdTable {
public:
    // Runs must lie within lo..hi, since the fill does not check its index. Where runs overlap,
    // the later one wins.
    SIdTable(uint32_t lo, uint32_t hi, std::initializer_list<SRun> runs) : m_Lo(lo), m_Ids(hi - lo + 1, 0) {
        for (const SRun& r : runs)
            for (uint32_t i = r.m_First; i <= r.m_Last; ++i) m_Ids[i - lo] = r.m_Id + (i - r.m_First);
    }
    uint32_t operator()(uint32_t index) const {
        // The test against m_Lo must come first: the subtraction is unsigned and would wrap for a
        // smaller index.
        if (index < m_Lo || index - m_Lo >= m_Ids.size()) return 0;
        return m_Ids[index - m_Lo];
    }
    // True for a gap inside the range as well, so it tells "outside the table" apart from "no id".
    bool InRange(uint32_t index) const { return index >= m_Lo && index - m_Lo < m_Ids.size(); }

private:
    uint32_t m_Lo;
    std::vector<uint32_t> m_Ids;
};

// Codes 0 to 12 give 313 to 325 and 14 to 16 give 326 to 328; 13, 18 and 19 have no id and so no
// text.
const SIdTable kLoginCode(0, 24, {{0, 12, 313}, {14, 16, 326}, {17, 17, 85}, {20, 20, 123}, {21, 21, 638},
                                  {22, 22, 757}, {23, 23, 807}, {24, 24, 823}});
const SIdTable kProf(0, 3, {{0, 2, 1}});
const SIdTable kSex(0, 1, {{0, 1, 4}});
const SIdTable kDateUnit(0, 2, {{0, 2, 310}});
const SIdTable kTimeUnit(0, 3, {{0, 3, 329}});
const SIdTable kDayPeriod(0, 5, {{0, 5, 106}});
const SIdTable kChatRoom(1, 11, {{1, 7, 10}});
const SIdTable kItemRes(0, 50, {{0, 2, 17}, {6, 15, 20}, {17, 28, 30}, {29, 36, 400}, {37, 37, 363},
                                {38, 46, 408}, {47, 47, 116}, {48, 49, 142}, {50, 50, 270}});
const SIdTable kMoney(0, 2, {{0, 2, 304}});
const SIdTable kExpChange(0, 59, {{1, 43, 42}, {46, 56, 87}, {57, 57, 742}});
const SIdTable kCombat(0, 20, {{1, 1, 145}, {5, 13, 146}});
const SIdTable kSocial(0, 6, {{1, 6, 155}});
const SIdTable kSignup(0, 4, {{0, 4, 161}});
// The ids do not rise steadily with the codes: 147 to 149 give 706 to 708, while 150 to 152 give
// 703 to 705. Codes 119 to 124 have no id.
const SIdTable kMsg(0, 170, {{0, 19, 166}, {20, 72, 187}, {73, 74, 636}, {75, 75, 639}, {76, 76, 645},
                             {77, 77, 655}, {78, 78, 657}, {79, 108, 240}, {109, 109, 650}, {110, 110, 1010},
                             {111, 118, 271}, {125, 125, 279}, {126, 130, 505}, {131, 131, 511},
                             {132, 132, 521}, {133, 134, 536}, {135, 137, 570}, {138, 140, 589},
                             {141, 143, 611}, {144, 144, 629}, {145, 145, 640}, {146, 146, 716},
                             {147, 149, 706}, {150, 152, 703}, {153, 153, 714}, {154, 155, 717},
                             {156, 157, 752}, {158, 158, 808}, {159, 160, 812}, {161, 164, 817},
                             {165, 165, 827}, {166, 166, 824}, {167, 167, 826}, {168, 168, 830},
                             {169, 169, 842}, {170, 170, 987}});
const SIdTable kOpResult(0, 43, {{0, 15, 280}, {19, 19, 296}, {21, 24, 297}, {25, 25, 117}, {26, 28, 119},
                                 {29, 29, 698}, {30, 30, 139}, {31, 31, 301}, {32, 32, 122}, {33, 33, 132},
                                 {34, 34, 134}, {35, 36, 522}, {37, 37, 635}, {38, 38, 641}, {39, 39, 644},
                                 {40, 41, 302}});
const SIdTable kFriendGroup(1, 3, {{1, 3, 6}});
const SIdTable kIbResult(0, 22, {{0, 6, 352}, {8, 11, 359}, {15, 15, 363}, {17, 17, 365}});
const SIdTable kWeaponType(0, 8, {{2, 2, 333}, {5, 6, 334}});
const SIdTable kDamageType(0, 1, {{0, 1, 336}});
const SIdTable kDamageTypeNeg(0, 1, {{0, 1, 338}});
const SIdTable kItemPart(0, 8, {{0, 8, 340}});

}  // namespace

// An id is a row position, so a line inserted into the text file shifts the later ids against the
// tables above. The upper check uses the loaded row count, so a shorter file yields "" for the ids
// it lacks.
const char* SStringRes::IdToText(uint32_t id) const {
    if (id == 0 || id > static_cast<uint32_t>(GetRowNum())) return "";
    return GetStr(static_cast<int32_t>(id - 1), 0);
}

const char* SStringRes::LoginCode2Msg(uint32_t code) const { return IdToText(kLoginCode(code)); }
const char* SStringRes::ProfName(uint32_t prof) const { return IdToText(kProf(prof)); }
const char* SStringRes::SexName(uint32_t sex) const { return IdToText(kSex(sex)); }
const char* SStringRes::DateUnitName(uint32_t unit) const { return IdToText(kDateUnit(unit)); }
const char* SStringRes::TimeUnitName(uint32_t unit) const { return IdToText(kTimeUnit(unit)); }
const char* SStringRes::DayPeriodName(uint32_t period) const { return IdToText(kDayPeriod(period)); }
const char* SStringRes::ChatRoomName(uint32_t room) const { return IdToText(kChatRoom(room)); }
const char* SStringRes::ItemResSring(uint32_t res) const { return IdToText(kItemRes(res)); }
// Reads the same table as ItemResSring but hands out the id; 0 means that the code has no text.
uint32_t SStringRes::ItemResStringId(uint32_t res) const { return kItemRes(res); }
const char* SStringRes::MoneyName(uint32_t kind) const { return IdToText(kMoney(kind)); }
const char* SStringRes::ExpChangeText(uint32_t kind) const { return IdToText(kExpChange(kind)); }
uint32_t SStringRes::CombatStringId(uint32_t code) const { return kCombat(code); }
uint32_t SStringRes::SocialStringId(uint32_t code) const { return kSocial(code); }
uint32_t SStringRes::SignupStringId(uint32_t code) const { return kSignup(code); }
uint32_t SStringRes::MsgStringId(uint32_t code) const { return kMsg(code); }
uint32_t SStringRes::OpResultStringId(uint32_t code) const { return kOpResult(code); }
const char* SStringRes::DefFriendGroupName(uint32_t group) const { return IdToText(kFriendGroup(group)); }
uint32_t SStringRes::IbResultStringId(uint32_t code) const { return kIbResult(code); }

const char* SStringRes::WeaponTypeName(int32_t type) const {
    if (type < 0) return "";
    return IdToText(kWeaponType(static_cast<uint32_t>(type)));
}

// Two kinds of nothing: type 2 is outside the table and gives null, while type 1 gives id 337 and
// "" if the file has no such row.
const char* SStringRes::DamageTypeName(uint32_t type) const {
    return kDamageType.InRange(type) ? IdToText(kDamageType(type)) : nullptr;
}
const char* SStringRes::DamageTypeNegativeName(uint32_t type) const {
    return kDamageTypeNeg.InRange(type) ? IdToText(kDamageTypeNeg(type)) : nullptr;
}
const char* SStringRes::ItemPartName(uint32_t part) const {
    return kItemPart.InRange(part) ? IdToText(kItemPart(part)) : nullptr;
}

// The upper bounds are inclusive: hour 4 gives 0, 5 gives 1, 12 gives 2 and 13 gives 3. Hour 17
// gives 4, which DayPeriodName turns into id 110. Anything above 18 gives 5.
uint32_t SStringRes::DayPeriodOfHour(uint32_t hour) {
    if (hour <= 4) return 0;
    if (hour <= 10) return 1;
    if (hour <= 12) return 2;
    if (hour <= 16) return 3;
    if (hour <= 18) return 4;
    return 5;
}

// The result points into m_ResName, so it holds only until a later call stores another text; copy
// it to keep it. A failed push or call also returns the earlier text.
const char* SStringRes::ResName(uint32_t id, IScriptEnv* env) {
    if (!env) return "";
    SScriptCallHelper call(env, SScriptFuncPath("G_ResourceCfgCfg", "GetResName"), true);
    if (!call.IsFound()) return "";
    if (call.PushArg(id) && call.Call()) {
        std::string text;
        // The result goes through a local, so a failed read cannot disturb the kept name.
        if (call.GetResultCount() > 0 && call.GetResultByIdx(0, text)) m_ResName = text;
    }
    return m_ResName.c_str();
}

SStringResCreator::SStringResCreator()
    : STabConfigCreatorT<SStringRes>("./settings/stringres.txt", {STabStr("STRING", 256)}) {}
