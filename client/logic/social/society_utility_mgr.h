// The SClientSocietyUtiliyMgr game logic module: the recent chat partners, newest first.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "client/core/logic_module.h"

struct SSocialInfo {
    std::string Name;
    std::string Feel;  // empty until reported
    uint32_t OnlineFlags = 0;  // bit 0: online
    int32_t Level = 0;
    int32_t VipLv = 0;
    int32_t Prof = 0;
    uint32_t Wanted = 0;  // a script asked for the partner's data; a report clears it
    uint32_t UpdateTime = 0;  // milliseconds of the last report
};

// Main thread only.
class SClientSocietyUtiliyMgr : public IClientLogicModule {
public:
    enum { MAX_PARTNERS = 20 };

    SClientSocietyUtiliyMgr();

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void OnExit() override;

    // Moves the partner to the front, or adds it there (dropping the oldest when full); a name
    // the friend list does not hold is asked for as a recent contact.
    void Touch(const char* name);
    // What the server reports about a partner in the list.
    void RpNotify(const char* name, const char* feel, int32_t level, int32_t vipLv, int32_t prof,
                  uint32_t onlineFlags);

    // 0 for an absent name; a name not in the list is touched first; the partner is marked wanted.
    uint32_t GetOnlineState(const char* name);
    int32_t GetLv(const char* name);
    int32_t GetProf(const char* name);
    const char* GetFeel(const char* name) const;
    void SetFeel(const char*) {}
    const char* SelfFeel() const { return ""; }

    // Script iteration over the list; null at the end or for an empty list.
    const char* BeginItrRecentTouch();
    const char* NextRecentTouch();

    const std::list<SSocialInfo>& GetPartners() const { return m_Partners; }

private:
    SSocialInfo* Find(const char* name);
    // The partner of that name, touched into the list when absent; null for an absent name.
    SSocialInfo* Want(const char* name);
    static void TimeTrigger1FPSInvoker(void* self);

    std::string m_SelfText;
    std::list<SSocialInfo> m_Partners;
    std::list<SSocialInfo>::iterator m_ReadPos;
};
