// The animation names of the figures: "./settings/npc/res/aniname.txt" names the 140 action ids
// shared by every figure, "./settings/npc/res/anigroup.txt" numbers the action groups.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "client/core/logic_cfg.h"

enum { NPC_ACTION_NUM = 140 };

class SNpcAniCfgCreator : public ILogicCfgCreator {
public:
    // root: the folder holding aniname.txt and anigroup.txt, ending in '/'.
    explicit SNpcAniCfgCreator(const char* root = "./settings/npc/res/") : m_Root(root) {}
    ILogicCfg* CreateCfg() override;
    const std::string& GetRoot() const { return m_Root; }

private:
    std::string m_Root;
};

class SNpcAniCfgSet : public ILogicCfg {
public:
    explicit SNpcAniCfgSet(std::string root) : m_Root(std::move(root)) {}
    int AddRef() override { return ++m_Ref; }
    int Release() override;
    int GetRef() const override { return m_Ref; }
    // Fails when either file cannot be read.
    bool Load(ILogicCfg* earlier) override;
    size_t GetMemUsed() override { return 0; }

    // "" for ids outside 0..139.
    const char* GetActionName(int32_t actionId) const;
    // False for a null or unknown name.
    bool GetActionId(const char* name, int32_t& actionId) const;
    // -1 for a null, empty or unknown name.
    int32_t GetActionGroup(const char* name) const;
    int32_t GetGroupCount() const { return static_cast<int32_t>(m_Groups.size()); }

protected:
    ~SNpcAniCfgSet() override = default;

private:
    std::string m_Root;
    std::string m_Names[NPC_ACTION_NUM];
    std::map<std::string, int32_t> m_NameIds;
    std::map<std::string, int32_t> m_Groups;
    std::atomic<int32_t> m_Ref{1};
};

// The loaded animation names ("Anicfgs"), or null.
const SNpcAniCfgSet* SGetNpcAniCfgTable();
