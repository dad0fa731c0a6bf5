// Attribute previews for item and dress tooltips, computed on the NPC module's scratch
// characters, and the identity checksum of a character's combat state.
#include <cstdint>
#include <string>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "base/output.h"

namespace {

// Attribute changed by pair n (1-based) of an SNpcAttrParam; -1 for the pair that is not applied.
constexpr int32_t kPairAttr[SNpcAttrParam::PAIRS] = {
    NPC_CA_RUNSPEED,     NPC_CA_ATTACKSPEED, NPC_CA_LIFEUPLIMIT,  -1,
    NPC_CA_EXPLODERESIST, NPC_CA_EXPLODE,    NPC_CA_MINISTUN,     NPC_CA_MINISTUN,
    NPC_CA_ATTACK_BEGIN, NPC_CA_ATTACK_BEGIN, NPC_CA_DEFENSE_BEGIN, NPC_CA_ATTACK_END,
    NPC_CA_ATTACK_END,   NPC_CA_DEFENSE_END,
};

// Adds one component of attribute a through the operation the attribute is edited with.
void ModPairAttr(SNpc& npc, int32_t a, int32_t component, int32_t delta)
{
    switch (a) {
    case NPC_CA_LIFEUPLIMIT: npc.ModLifeUpLimit(component, delta); break;
    case NPC_CA_EXPLODE: npc.ModExplode(component, delta); break;
    // The offset from the first attribute of the range becomes the index ModDotDamage takes, so
    // the BEGIN attribute is index 0.
    case NPC_CA_ATTACK_BEGIN: case NPC_CA_ATTACK_END: npc.ModDotDamage(a - NPC_CA_ATTACK_BEGIN, component, delta); break;
    case NPC_CA_DEFENSE_BEGIN: case NPC_CA_DEFENSE_END: npc.ModDotDefense(a - NPC_CA_DEFENSE_BEGIN, component, delta); break;
    default: npc.ModCompoundAttr(a, component, delta); break;
    }
}

void ApplyParam(SNpc& npc, const SNpcAttrParam& param)
{
    for (int32_t p = 0; p < SNpcAttrParam::PAIRS; ++p) {
        // The skipped pair still takes up its two values, 6 and 7, so the pairs after it keep
        // their positions.
        if (kPairAttr[p] < 0)
            continue;
        // Each pair is a percentage followed by a flat amount: the fifth pair (p = 4) reads values
        // 8 and 9. Attributes listed twice in kPairAttr, such as the ministun, receive both pairs.
        ModPairAttr(npc, kPairAttr[p], COMPOUND_PERCENT, param.m_Values[2 * p]);
        ModPairAttr(npc, kPairAttr[p], COMPOUND_APPEND, param.m_Values[2 * p + 1]);
    }
}

// The attributes a comparison shows, besides the run speed.
constexpr int32_t kCompared[] = {NPC_CA_ATTACKSPEED, NPC_CA_LIFEUPLIMIT,  NPC_CA_EXPLODERESIST, NPC_CA_EXPLODE,
                                 NPC_CA_MINISTUN,    NPC_CA_ATTACK_BEGIN, NPC_CA_DEFENSE_BEGIN, NPC_CA_ATTACK_END,
                                 NPC_CA_DEFENSE_END};
// The attributes an item swap shows.
constexpr int32_t kItemCompared[] = {NPC_CA_LIFEUPLIMIT,   NPC_CA_EXPLODERESIST, NPC_CA_EXPLODE,
                                     NPC_CA_ATTACK_BEGIN,  NPC_CA_DEFENSE_BEGIN, NPC_CA_ATTACK_END,
                                     NPC_CA_DEFENSE_END,   NPC_CA_BREAK,         NPC_CA_BREAK_RST,
                                     NPC_CA_IGNORE_RESIST, NPC_CA_DEC_DMG};

// target's results become (minuend - subtrahend) in the compared attributes, every other value 0.
void StoreDifferences(SNpc& target, const SNpc& minuend, const SNpc& subtrahend)
{
    // The differences are collected here before target is touched, because the callers pass the
    // same character as target and as one of the operands. Zeroing it first would destroy that
    // operand.
    int32_t diff[NPC_CA_NUM] = {};
    // Run speed is compared as CalcRunSpeed works it out, not by the attribute's current value,
    // yet the difference is stored in that attribute for the reader.
    diff[NPC_CA_RUNSPEED] = minuend.CalcRunSpeed(1, 0) - subtrahend.CalcRunSpeed(1, 0);
    for (int32_t a : kCompared)
        diff[a] = minuend.GetCompoundAttr(a, COMPOUND_CURRENT) - subtrahend.GetCompoundAttr(a, COMPOUND_CURRENT);
    target.ZeroCombatState();
    target.GetCompoundAttr(NPC_CA_RUNSPEED)->Set(COMPOUND_CURRENT, diff[NPC_CA_RUNSPEED]);
    for (int32_t a : kCompared)
        target.GetCompoundAttr(a)->Set(COMPOUND_CURRENT, diff[a]);
}

SNpc* PreviewNpc()
{
    SNpcSet* set = SNpcSet::Instance();
    return set ? set->GetPreviewNpc() : nullptr;
}

SNpc* DescNpc(int32_t templateId)
{
    SNpcSet* set = SNpcSet::Instance();
    return set ? set->GetDescNpc(templateId) : nullptr;
}

}  // namespace

// Copies the numerics and both sets of compound attributes with all their components, so further
// percentages and flat amounts can be applied to the copy. Identity, position and skills are not
// copied.
void SNpc::CopyCombatStateTo(SNpc& other) const
{
    if (&other == this)
        return;
    for (int32_t i = 0; i < NPC_NUM_COUNT; ++i)
        other.m_Numeric[i] = m_Numeric[i];
    for (int32_t a = 0; a < NPC_CA_NUM; ++a)
        other.m_Attr[a] = m_Attr[a];
    for (int32_t i = 0; i < EXTRA_COMPOUNDS; ++i)
        other.m_ExtraAttr[i] = m_ExtraAttr[i];
}

void SNpc::ZeroCombatState()
{
    for (int32_t& v : m_Numeric)
        v = 0;
    for (SCompoundVar& v : m_Attr)
        v = SCompoundVar();
    for (SCompoundVar& v : m_ExtraAttr)
        v = SCompoundVar();
}

void SNpc::PreModAttr(const SNpcAttrParam& param)
{
    SNpc* cmp = PreviewNpc();
    // On the preview character itself the parameters would change its own values for good, so
    // nothing is done.
    if (!cmp || cmp == this)
        return;
    // Copying afresh wipes whatever an earlier preview left. The result holds full values, not
    // differences as PreCompAttr leaves.
    CopyCombatStateTo(*cmp);
    ApplyParam(*cmp, param);
}

// The same scratch character serves every preview here, so the result has to be read before the
// next one is computed.
SNpc* SNpc::GetPreModResult() const { return PreviewNpc(); }

// Applies paramA to one copy of this character and paramB to another, and leaves B minus A on the
// preview character. If A takes an attack value from 100 to 130 and B takes it to 150, the result
// is 20. Read it through GetCompModResult.
void SNpc::PreCompAttr(const SNpcAttrParam& paramA, const SNpcAttrParam& paramB)
{
    SNpc* desc = DescNpc(m_TemplateId);
    SNpc* cmp = PreviewNpc();
    if (!desc || !cmp || desc == this || cmp == this)
        return;
    // Clamping is switched off on both scratch characters for the calculation and must be switched
    // on again at the end. The early return stands above, so no path leaves it off.
    desc->SetClampAttr(false);
    cmp->SetClampAttr(false);
    CopyCombatStateTo(*desc);
    ApplyParam(*desc, paramA);
    CopyCombatStateTo(*cmp);
    ApplyParam(*cmp, paramB);
    StoreDifferences(*cmp, *cmp, *desc);
    desc->SetClampAttr(true);
    cmp->SetClampAttr(true);
}

SNpc* SNpc::GetCompModResult() const { return PreviewNpc(); }

SNpc* SNpc::GetDressCompResult()
{
    SNpc* cmp = PreviewNpc();
    if (m_Type != NPC_TYPE_PLAYER || !cmp || cmp == this)
        return nullptr;
    cmp->SetClampAttr(false);
    CopyCombatStateTo(*cmp);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    // Without the hook nothing is added, and the copy keeps this character's attributes.
    if (hooks.AddDressAttrs)
        hooks.AddDressAttrs(cmp);
    // The copy is subtracted from this character, the opposite order to PreCompAttr: where the
    // dress attributes raise 100 to 120, the result shows -20.
    StoreDifferences(*cmp, *this, *cmp);
    cmp->SetClampAttr(true);
    return cmp;
}

// Both scratch characters start as copies of this one, the swap is made on one of them, and the
// description character is then subtracted from the preview character. Either item may be null,
// for a swap that only adds or only removes.
void SNpc::CompareItemSwap(const SItem* removed, const SItem* added, bool onDesc)
{
    SNpc* desc = DescNpc(m_TemplateId);
    SNpc* cmp = PreviewNpc();
    if (!desc || !cmp || desc == this || cmp == this)
        return;
    desc->SetClampAttr(false);
    cmp->SetClampAttr(false);
    CopyCombatStateTo(*desc);
    CopyCombatStateTo(*cmp);
    // This choice sets the sign. If the removed item gave 10 attack and the added one gives 25, a
    // swap on the preview character yields 15, and on the description character -15. Attributes
    // outside kItemCompared keep their full copied values, since nothing is zeroed here.
    SNpc& swapped = onDesc ? *desc : *cmp;
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (hooks.ItemAttrs) {
        if (removed)
            hooks.ItemAttrs(removed, &swapped, false);
        if (added)
            hooks.ItemAttrs(added, &swapped, true);
    }
    // The compare character keeps the change the swap makes (or its opposite when the swap went
    // onto the description character).
    for (int32_t a : kItemCompared)
        cmp->m_Attr[a].Set(COMPOUND_CURRENT,
                           cmp->m_Attr[a].Get(COMPOUND_CURRENT) - desc->m_Attr[a].Get(COMPOUND_CURRENT));
    desc->SetClampAttr(true);
    cmp->SetClampAttr(true);
}

void SNpc::PreCompItemAttr(const SItem* oldItem, const SItem* newItem) { CompareItemSwap(oldItem, newItem, false); }

// The parameters come in the opposite order to PreCompItemAttr, but the old item is still the one
// removed. The result is old minus new.
void SNpc::PostCompItemAttr(const SItem* newItem, const SItem* oldItem) { CompareItemSwap(oldItem, newItem, true); }

uint32_t SNpc::CalcIdentify() const
{
    // The first seven attributes are given by raw number, so reordering the attribute enum changes
    // the checksum.
    static const int32_t kAttrs[] = {0, 1, 2, 3, 4, 5, 6, NPC_CA_BREAK, NPC_CA_BREAK_RST};
    // Unsigned arithmetic lets the sum wrap on overflow, and negative values add their 32-bit
    // pattern. Being a plain sum it ignores order: the same skills in other slots give the same
    // result.
    uint32_t sum = static_cast<uint32_t>(m_TemplateId);
    for (int32_t a : kAttrs)
        sum += static_cast<uint32_t>(m_Attr[a].Get(COMPOUND_CURRENT));
    m_SkillList.ForEachSkill([&sum](const SSkill& skill) { sum += static_cast<uint32_t>(skill.GetId()); });
    for (int32_t g = 0; g < SNpcSkillList::GROUPS; ++g)
        for (int32_t i = 0; i < SNpcSkillList::SLOTS; ++i)
            sum += static_cast<uint32_t>(m_SkillList.GetUsingSkillId(g, i));
    return sum;
}

void SNpc::DebugDump(SOutput& out) const
{
    // Tested before the line is built, so a disabled dump costs no string work.
    if (!SIsNpcDebugOut())
        return;
    static const struct {
        const char* tag;
        int32_t attr;
    } kTags[] = {{"HP:", NPC_CA_LIFEUPLIMIT}, {"PA:", NPC_CA_ATTACK_BEGIN}, {"MA:", NPC_CA_ATTACK_END},
                 {"PD:", NPC_CA_DEFENSE_BEGIN}, {"MD:", NPC_CA_DEFENSE_END}, {"Ep:", NPC_CA_EXPLODE},
                 {"EpR:", NPC_CA_EXPLODERESIST}, {"Bk:", NPC_CA_BREAK}, {"BR:", NPC_CA_BREAK_RST},
                 {"Ig:", NPC_CA_IGNORE_RESIST}, {"Dm:", NPC_CA_DEC_DMG}};
    std::string line = "[" + std::to_string(m_TemplateId) + "] " + m_Name;
    for (const auto& t : kTags)
        line += t.tag + std::to_string(m_Attr[t.attr].Get(COMPOUND_CURRENT));
    line += "S:UsingSkill:";
    for (int32_t g = 0; g < SNpcSkillList::GROUPS; ++g) {
        for (int32_t i = 0; i < SNpcSkillList::SLOTS; ++i) {
            const int32_t id = m_SkillList.GetUsingSkillId(g, i);
            // An id of 0 marks an empty slot and is left out, so the printed list does not show
            // which slot or group a skill sits in.
            if (id != 0)
                line += std::to_string(id) + ",";
        }
    }
    line += "C:" + std::to_string(m_SkillList.GetSkillCount()) + ", N:" + std::to_string(m_SkillList.GetResetCount()) +
            "]\n";
    out.Out(line);
}

// The character is looked up anew on each call, and the previews above do nothing when the answer
// is null.
SNpc* SNpcSet::GetPreviewNpc() const { return SGetLiveNpc(m_PreviewNpc); }
