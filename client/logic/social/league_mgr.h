// The SLeagueMgr game logic module (category 122): the client's copy of the player's league,
// kept from the server's messages; every change raises an OnLeagueEnv event, and what concerns
// the player's own standing goes to the player's league part. League requests are named calls of
// the scripts: the module sends nothing itself.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"
#include "client/logic/social/player/league_obj.h"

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
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override;
    void OnExit() override;

    SLeagueObj& GetLeagueObj() { return m_Obj; }
    const SLeagueObj& GetLeagueObj() const { return m_Obj; }
    int32_t GetBaseInfo(int32_t i) const { return i >= 0 && i < LEAGUE_BASE_NUM ? m_Obj.BaseInfo[i] : 0; }
    // The upgrade limit of a skill; 0 when none is known.
    int32_t GetSkillUpLvLmt(uint32_t skill) const;

    // The last-online text of a member from its last-online time and now (both Unix seconds).
    static std::string LastOnlineText(uint32_t lastOnline, uint32_t now);

private:
    typedef void (SLeagueMgr::*Handler)(const uint8_t* msg, uint32_t len);

    void Refuse(uint8_t sub, uint32_t len) const;
    // Base index 8 came in as state; withEvent adds the OnRefBaseInfo that follows a change.
    void ApplyState(int32_t state, bool withEvent);

    void OnLeagueInfo(const uint8_t* msg, uint32_t len);
    void OnNames(const uint8_t* msg, uint32_t len);
    void OnBaseInfo(const uint8_t* msg, uint32_t len);
    void OnCompound(const uint8_t* msg, uint32_t len);
    void OnBulletin(const uint8_t* msg, uint32_t len);
    void OnDeclaration(const uint8_t* msg, uint32_t len);
    void OnLeagueName(const uint8_t* msg, uint32_t len);
    void OnPosNames(const uint8_t* msg, uint32_t len);
    void OnPosPower(const uint8_t* msg, uint32_t len);
    void OnSkillUpLmt(const uint8_t* msg, uint32_t len);
    void OnNothing(const uint8_t*, uint32_t) {}
    void OnApplyHandled(const uint8_t* msg, uint32_t len);
    void OnOwnEvent(const uint8_t* msg, uint32_t len);
    void OnTaskLs(const uint8_t* msg, uint32_t len);
    void OnTaskOrder(const uint8_t* msg, uint32_t len);
    void OnTaskValue(const uint8_t* msg, uint32_t len);
    void OnTaskState(const uint8_t* msg, uint32_t len);
    void OnOwnPosition(const uint8_t* msg, uint32_t len);
    void OnLeft(const uint8_t* msg, uint32_t len);
    void OnSearchLs(const uint8_t* msg, uint32_t len);
    void OnMemLs(const uint8_t* msg, uint32_t len);
    void OnCoreMemLs(const uint8_t* msg, uint32_t len);
    void OnQuitMemLs(const uint8_t* msg, uint32_t len);
    void OnStatisticLs(const uint8_t* msg, uint32_t len);
    void OnCourseLs(const uint8_t* msg, uint32_t len);
    void OnApplyInLs(const uint8_t* msg, uint32_t len);
    void OnApplyLandLs(const uint8_t* msg, uint32_t len);
    void OnLandAppPlyLs(const uint8_t* msg, uint32_t len);

    static const Handler s_Handlers[SUB_ID_COUNT];

    SLeagueObj m_Obj;
    // Created empty and never used.
    std::string m_Texts[5];
};
