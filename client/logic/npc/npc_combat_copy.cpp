// The fighting copy of a character for a turn fight.
#include "client/logic/npc/npc.h"

#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"

void SNpc::CombatCpyFrom(const SNpc* src)
{
    // A self copy has to stop here, because the code below zeroes the attributes and clears the
    // skill list before it reads the source.
    if (!src || src == this)
        return;
    for (int32_t a = 0; a <= 10; ++a)
        for (int32_t c = 0; c < COMPOUND_NUM; ++c)
            SetCompoundAttr(a, c, 0);
    static const int32_t kCopied[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 8};
    // The source's value, read without naming a compound, goes into the base compound alone; the
    // other compounds stay at the zero set above.
    for (int32_t a : kCopied)
        SetCompoundAttr(a, COMPOUND_BASE, src->GetCompoundAttrVal(a));
    for (int32_t kind = 0; kind < 4; ++kind)
        ChgFigure(kind, src->GetFigurePart(kind));
    SNpcSkillList& own = GetSkillList();
    const SNpcSkillList& theirs = src->GetSkillList();
    own.Clear();
    for (int32_t g = 0; g < SNpcSkillList::GROUPS; ++g)
        for (int32_t k = 0; k < SNpcSkillList::SLOTS; ++k) {
            const int32_t id = theirs.GetUsingSkillId(g, k);
            const SSkill* skill = id > 0 ? theirs.FindSkill(id) : nullptr;
            if (!skill)
                continue;
            // The same skill can sit in several slots; it is added once, at the source's total
            // level, and then put in each of them.
            if (!own.FindSkill(id))
                own.AddSkill(id, 2, skill->GetTotalLevel());
            own.DoChgUsingSkill(g, k, id, -1);
        }
    const SNpcRepresent& look = src->GetRepresent();
    for (int32_t pos = 0; pos < 5; ++pos)
        for (int32_t slot = 0; slot < 8; ++slot) {
            const int32_t ef = look.GetBodyEF(pos, slot);
            if (ef > 0)
                GetRepresent().AddBodyEF(ef, 1, 1);
        }
    SetName(src->GetName());
}
