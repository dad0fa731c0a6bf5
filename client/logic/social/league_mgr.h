// The SLeagueMgr game logic module (category 122): the client's copy of the player's league,
// kept from the server's messages; every change raises an OnLeagueEnv event, and what concerns
// the player's own standing goes to the player's league part. League requests are named calls of
// the scripts: the module sends nothing itself.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/logic/social_player/league_obj.h"

// Main thread only.
class SLeagueMgr : public IClientLogicModule {
public:
    enum : int32_t {
        SUB_ID_COUNT = 32,
        INFO_FIXED_BYTES = 149,  // league information up to the skill limits
        SKILL_LMT_BYTES = 6,
        BULLETIN_MSG = 85,
        DECLARATION_MSG = 86,
        DATE_STRING = 2412,
        COURSE_TIME_STRING = 921,
        LAND_APPLY_STRING = 2439,
        LAND_APPLY_PAIR_STRING = 2440,
    };

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    SLeagueObj& GetLeagueObj() { return m_Obj; }
    const SLeagueObj& GetLeagueObj() const { return m_Obj; }
    int32_t GetBaseInfo(int32_t i) const { return i >= 0 && i < LEAGUE_BASE_NUM ? m_Obj.BaseInfo[i] : 0; }
    // The upgrade limit of a skill; 0 when none is known.
    int32_t GetSkillUpLvLmt(uint32_t skill) const;

    // The last-online text of a member from its last-online time and now (both Unix seconds).
    static std::string LastOnlineText(uint32_t lastOnline, uint32_t now);

private:
    typedef void (SLeagueMgr::*Handler)(const SRecordValues& v);

    // Base index 8 came in as state; withEvent adds the OnRefBaseInfo that follows a change.
    void ApplyState(int32_t state, bool withEvent);

    void OnLeagueInfo(const SRecordValues& v);
    void OnNames(const SRecordValues& v);
    void OnBaseInfo(const SRecordValues& v);
    void OnCompound(const SRecordValues& v);
    void OnBulletin(const SRecordValues& v);
    void OnDeclaration(const SRecordValues& v);
    void OnLeagueName(const SRecordValues& v);
    void OnPosNames(const SRecordValues& v);
    void OnPosPower(const SRecordValues& v);
    void OnSkillUpLmt(const SRecordValues& v);
    void OnApplyHandled(const SRecordValues& v);
    void OnOwnEvent(const SRecordValues& v);
    void OnTaskLs(const SRecordValues& v);
    void OnTaskOrder(const SRecordValues& v);
    void OnTaskValue(const SRecordValues& v);
    void OnTaskState(const SRecordValues& v);
    void OnOwnPosition(const SRecordValues& v);
    void OnLeft(const SRecordValues& v);
    void OnSearchLs(const SRecordValues& v);
    void OnMemLs(const SRecordValues& v);
    void OnCoreMemLs(const SRecordValues& v);
    void OnQuitMemLs(const SRecordValues& v);
    void OnStatisticLs(const SRecordValues& v);
    void OnCourseLs(const SRecordValues& v);
    void OnApplyInLs(const SRecordValues& v);
    void OnApplyLandLs(const SRecordValues& v);
    void OnLandAppPlyLs(const SRecordValues& v);

    // Sub-ids without a layout have no handler.
    static const Handler s_Handlers[SUB_ID_COUNT];

    SLeagueObj m_Obj;
    // Created empty and never used.
    std::string m_Texts[5];
};
