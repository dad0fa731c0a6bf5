// String resources: the texts that native code shows, by 1-based id from
// "./settings/stringres.txt", with typed accessors from small codes to ids.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/tab_config.h"

class IScriptEnv;

// Main thread only.
class SStringRes : public STabConfigHelper {
public:
    explicit SStringRes(const STabConfigCreator& creator) : STabConfigHelper(creator) {}

    // The text of a string id; "" for 0 or an id the table does not hold.
    const char* IdToText(uint32_t id) const;

    const char* LoginCode2Msg(uint32_t code) const;
    const char* ProfName(uint32_t prof) const;
    const char* SexName(uint32_t sex) const;
    const char* DateUnitName(uint32_t unit) const;
    const char* TimeUnitName(uint32_t unit) const;
    const char* DayPeriodName(uint32_t period) const;
    const char* ChatRoomName(uint32_t room) const;
    const char* ItemResSring(uint32_t res) const;
    uint32_t ItemResStringId(uint32_t res) const;
    const char* MoneyName(uint32_t kind) const;
    const char* ExpChangeText(uint32_t kind) const;
    uint32_t CombatStringId(uint32_t code) const;
    uint32_t SocialStringId(uint32_t code) const;
    uint32_t SignupStringId(uint32_t code) const;
    uint32_t MsgStringId(uint32_t code) const;
    uint32_t OpResultStringId(uint32_t code) const;
    const char* DefFriendGroupName(uint32_t group) const;
    uint32_t IbResultStringId(uint32_t code) const;
    const char* WeaponTypeName(int32_t type) const;
    // Null (no text at all) outside their ranges.
    const char* DamageTypeName(uint32_t type) const;
    const char* DamageTypeNegativeName(uint32_t type) const;
    const char* ItemPartName(uint32_t part) const;
    const char* FixedText422() const { return IdToText(422); }
    const char* FixedText423() const { return IdToText(423); }

    // Id tables that hold no ids in this client: always "" or 0.
    const char* TeamText(uint32_t) const { return ""; }
    uint32_t TeamStringId(uint32_t) const { return 0; }
    const char* FrdAppellationName(uint32_t) const { return ""; }
    const char* MailText(uint32_t) const { return ""; }
    const char* NumberText(uint32_t) const { return ""; }
    const char* NumberUnitText(uint32_t) const { return ""; }
    const char* GetInstLvName(uint32_t) const { return ""; }
    const char* EquipMarkName(uint32_t) const { return ""; }
    const char* GetAppendAttrDesc(uint32_t) const { return ""; }
    const char* GetNpcElemAttrName(uint32_t) const { return ""; }
    uint32_t GetNpcElemAttrTipsId(uint32_t) const { return 0; }
    const char* GetNpcDebuffAttrName(uint32_t) const { return ""; }
    uint32_t GetNpcDebuffAttrTipsId(uint32_t) const { return 0; }
    const char* SkillFuncText(uint32_t) const { return ""; }
    const char* RankEnumText(uint32_t) const { return ""; }
    const char* RankTrendText(uint32_t) const { return ""; }

    // "G_ResourceCfgCfg":GetResName(id) in the environment; "" when the function does not
    // exist; a result that is not a text keeps the earlier one.
    const char* ResName(uint32_t id, IScriptEnv* env);

    // The day period of an hour 0..23 (DayPeriodName's index).
    static uint32_t DayPeriodOfHour(uint32_t hour);

private:
    std::string m_ResName;
};

class SStringResCreator : public STabConfigCreatorT<SStringRes> {
public:
    SStringResCreator();
};
