// The crafting rule table ("./settings/item/compound.txt"): its 43 typed columns, the source and
// material descriptors and the result item parsed from its texts, loaded fresh and again over the
// earlier copy, every rule and material read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/derived_cfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Creates, preloads and loads one rule table, returning null after releasing a table that refuses
// its file. The caller owns the result and keeps its own reference to the earlier table, which is
// not released here.
SItemCompoundRule* Load(ILogicCfg* earlier)
{
    auto* cfg = static_cast<SItemCompoundRule*>(SGetCompoundRuleCreator().CreateCfg());
    cfg->Preload();
    if (!cfg->Load(earlier)) {
        cfg->Release();
        return nullptr;
    }
    return cfg;
}

void ReadRules(const SItemCompoundRule* rules)
{
    if (rules == nullptr)
        return;
    // Rows -1 and GetRowNum() lie just outside the table. The result of GetQueryer is not tested,
    // so a rule is built for those rows too and has to cope with having no record.
    for (int32_t row = -1; row <= rules->GetRowNum() && row < 256; ++row) {
        STabConfigQueryer q;
        rules->GetQueryer(row, q);
        const SCompoundRule rule(q, rules->GetRecord(row));
        int64_t sum = rule.GetResult().m_Genre;
        if (const SCompoundItemDesc* src = rule.GetSrc())
            sum += src->m_Num[0];
        // Goes one material past both ends, 0 to MAX_MATERIALS - 1 being the real slots; the
        // condition and config getters are asked there as well.
        for (int32_t k = -1; k <= SCompoundRuleRecord::MAX_MATERIALS; ++k) {
            if (const SCompoundItemDesc* m = rule.GetMaterial(k))
                sum += m->m_Num[SCompoundItemDesc::NUM_COUNT - 1];
            // Widening first makes the addition 64-bit, so a config value of 2147483647, as in the
            // second seed row, cannot overflow it.
            sum += int64_t{rule.GetConditionType(k)} + rule.GetConfigValue(k);
        }
        (void)sum;
    }
    // The lists hold row numbers counted from 1 while GetRecord counts from 0: a listed 1 is
    // looked up as record 0. A listed row without a record aborts.
    for (int32_t type = -1; type < 4; ++type)
        if (const std::vector<int32_t>* of = rules->GetRulesOfType(type))
            for (int32_t row : *of)
                if (rules->GetRecord(row - 1) == nullptr)
                    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string header = "item_compound_rule_id\titem_compound_rule_type\titem_compound_rule_src_item";
    // Each material adds three columns in the order item, config value, condition type; the seed
    // rows below follow that order.
    for (int i = 0; i < SCompoundRuleRecord::MAX_MATERIALS; ++i)
        header += "\titem_compound_rule_material_item_" + std::to_string(i) + "\titem_compound_rule_config_value_" +
                  std::to_string(i) + "\titem_compound_rule_condition_type_" + std::to_string(i);
    header += "\titem_compound_rule_result_item\titem_compound_rule_desc\r\n";
    znvfuzz::WriteSeeds({
        header + "1\t0\t1|1|0|1|1001\t1|1|0|1|5001\t3\t1\t2|2|0|1|5002|1|1|1|1\t-1\t0\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                 "\t\t\t\t\t1,1,0,1\tgem\r\n2\t1\t\t|||\t0\t0\tx\t2147483647\t-2147483648\t\t\t\t\t\t\t\t\t\t\t"
                 "\t\t\t\t\t\t\t\t\t9,9\t\r\n",
        "item_compound_rule_id\titem_compound_rule_type\r\n1\t5\r\n1\t5\r\n",
    });
    // Must come before the mkdir calls, whose paths are relative. Their results are not checked,
    // so folders that already exist do no harm.
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    mkdir("settings", 0755);
    mkdir("settings/item", 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    znvfuzz::WriteScratchFile("settings/item/compound.txt", data, size);
    SItemCompoundRule* first = Load(nullptr);
    ReadRules(first);
    SItemCompoundRule* second = Load(first);
    ReadRules(second);
    for (SItemCompoundRule* rules : {first, second})
        if (rules != nullptr)
            rules->Release();
    return 0;
}
