// The installed skill link.
#include "client/logic/player/skill_link.h"

namespace {
ISkillNpcLink g_DefaultSkillLink;
ISkillNpcLink* g_SkillLink = nullptr;
}  // namespace

void SSetSkillNpcLink(ISkillNpcLink* link) { g_SkillLink = link; }
ISkillNpcLink& SGetSkillNpcLink() { return g_SkillLink ? *g_SkillLink : g_DefaultSkillLink; }
