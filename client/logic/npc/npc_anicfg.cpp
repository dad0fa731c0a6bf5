/*
 * Reads two tables from one root folder and answers lookups between action ids and names, and from
 * group names to numbers. The creator only builds the object; lookups have nothing to offer until
 * Load has filled it. Its lifetime is reference counted, starting at one.
 */
#include "client/logic/npc/npc_anicfg.h"

#include <new>

#include "client/core/client_cfg_data.h"
#include "file/tab_file.h"

ILogicCfg* SNpcAniCfgCreator::CreateCfg() { return new (std::nothrow) SNpcAniCfgSet(m_Root); }

int SNpcAniCfgSet::Release()
{
    // The count is kept in a local because the object may be gone by the return.
    const int left = --m_Ref;
    if (left == 0)
        delete this;
    return left;
}

bool SNpcAniCfgSet::Load(ILogicCfg* /*earlier*/)
{
    STabRFile names;
    if (!names.Load((m_Root + "aniname.txt").c_str()))
        return false;
    STabRFile groups;
    if (!groups.Load((m_Root + "anigroup.txt").c_str()))
        return false;
    m_NameIds.clear();
    m_Groups.clear();
    for (int32_t i = 0; i < NPC_ACTION_NUM; ++i) {
        const char* text = nullptr;
        // Two header rows; rows missing from the file give the empty name.
        if (names.GetCell(i + 3, 1, text) && text)
            m_Names[i] = text;
        else
            m_Names[i].clear();
        // When a name repeats, emplace keeps the lowest id.
        if (!m_Names[i].empty())
            m_NameIds.emplace(m_Names[i], i);
    }
    // Without this column there are no groups, yet Load still succeeds.
    const int col = groups.FindCol("action_group_name");
    for (int row = 3; col > 0 && row <= groups.GetHeight(); ++row) {
        const char* text = nullptr;
        // Numbers follow first appearance, and repeats use none up: a, b, a, c give 0, 1, 2.
        if (groups.GetCell(row, col, text) && text && *text)
            m_Groups.emplace(text, static_cast<int32_t>(m_Groups.size()));
    }
    return true;
}

const char* SNpcAniCfgSet::GetActionName(int32_t actionId) const
{
    return actionId >= 0 && actionId < NPC_ACTION_NUM ? m_Names[actionId].c_str() : "";
}

bool SNpcAniCfgSet::GetActionId(const char* name, int32_t& actionId) const
{
    if (!name)
        return false;
    const auto it = m_NameIds.find(name);
    if (it == m_NameIds.end())
        return false;
    actionId = it->second;
    return true;
}

int32_t SNpcAniCfgSet::GetActionGroup(const char* name) const
{
    if (!name || !*name)
        return -1;
    const auto it = m_Groups.find(name);
    return it == m_Groups.end() ? -1 : it->second;
}

const SNpcAniCfgSet* SGetNpcAniCfgTable()
{
    if (const auto* t = dynamic_cast<const SNpcAniCfgSet*>(SGetNpcAniCfgSet()))
        return t;
    return SGetCfgAs<SNpcAniCfgSet>("Anicfgs");
}
