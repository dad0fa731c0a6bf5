// The constant modules of the "Client" package and its global mall result codes. The marked
// part is read by the binding generator as it stands (client_defs.pkg): one list for both sides.
// Values with a native counterpart are taken from it.
#pragma once

#include "client/logic/movie/movie_role.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/skill.h"

// tolua_begin
namespace Playerdef {
// The enum has no name, because scripts use the values as plain numbers under the module's name.
// These two are literals, so nothing ties them to native code: a change of meaning there has to be
// repeated here by hand.
enum {
    player_matrix_normal = 0,
    player_matrix_creature_battle = 1
};
}

namespace Npcdef {
// Each value comes from its native counterpart, so renumbering the native list carries over at the
// next build. The names on the left are what scripts spell out; renaming one breaks the scripts
// that use it.
enum {
    npc_ca_lifeuplimit = NPC_CA_LIFEUPLIMIT,
    npc_ca_attack_begin = NPC_CA_ATTACK_BEGIN,
    npc_ca_attack_end = NPC_CA_ATTACK_END,
    npc_ca_defense_begin = NPC_CA_DEFENSE_BEGIN,
    npc_ca_defense_end = NPC_CA_DEFENSE_END,
    npc_ca_explode = NPC_CA_EXPLODE,
    npc_ca_exploderesist = NPC_CA_EXPLODERESIST,
    npc_ca_ignore_resist = NPC_CA_IGNORE_RESIST,
    npc_ca_dec_dmg = NPC_CA_DEC_DMG,
    npc_ca_break = NPC_CA_BREAK,
    npc_ca_break_rst = NPC_CA_BREAK_RST,
    npc_ca_ministun = NPC_CA_MINISTUN,
    npc_ca_ministunresist = NPC_CA_MINISTUNRESIST,
    npc_ca_runspeed = NPC_CA_RUNSPEED,
    npc_ca_walkspeed = NPC_CA_WALKSPEED,
    npc_ca_attackspeed = NPC_CA_ATTACKSPEED
};
}

namespace Skilldef {
enum {
    // Keep the spelling as it stands, here and in the names below: scripts look these up by exact
    // name.
    skill_string_sucess = SKILL_CAST_SUCCESS,
    skill_string_commonfailed = SKILL_CAST_COMMONFAILED,
    skill_string_cooldowning = SKILL_CAST_COOLDOWNING,
    skill_string_unuseable = SKILL_CAST_UNUSEABLE,
    skill_string_costmanafailed = SKILL_CAST_COSTMANAFAILED,
    skill_string_costlifefailed = SKILL_CAST_COSTLIFEFAILED,
    skill_string_targetneeded = SKILL_CAST_TARGETNEEDED,
    skill_string_wrongtarget = SKILL_CAST_WRONGTARGET,
    skill_string_weaponneed = SKILL_CAST_WEAPONNEED,
    skill_string_targetobjstacle = SKILL_CAST_TARGETOBJSTACLE,
    skill_string_faraway = SKILL_CAST_FARAWAY,
    skill_string_invalid_place = SKILL_CAST_INVALID_PLACE,
    skill_string_costwpenergyfailed = SKILL_CAST_COSTWPENERGYFAILED,
    // Taken from the native count, so it follows when the native list grows.
    skill_string_num = SKILL_CAST_NUM
};
}

namespace Itemdef {
// Several separate lists share this enum, told apart by prefix, and their numbers overlap:
// quality_white, duar_style_normal and objtype_null are all 0. A value means something only within
// its own list. All are literals, to be kept in step by hand.
enum {
    quality_white = 0,
    quality_red = 5,
    duar_style_normal = 0,
    duar_style_posion = 1,
    duar_style_time = 2,
    equip_sub_type_null = 0,
    equip_sub_type_val = 1,
    equip_sub_type_dress = 2,
    tips_param_type_null = 0,
    tips_param_type_potency = 1,
    tips_param_type_usetimes = 2,
    objtype_null = 0,
    objtype_item = 1,
    objtype_money = 2,
    objtype_status = 3,
    // Some lists name only selected values: here 0 and 12, with the numbers between left unnamed.
    // A gap is therefore not a free number.
    rule_sub_type_equip = 0,
    rule_sub_type_stonepithy5 = 12,
    weapon_type_bow = 1,
    weapon_type_instance = 9,
    ui_lock_type_store = 0,
    ui_lock_type_throw = 5,
    pos_masktype_equip = 0,
    pos_masktype_itembox = 1,
    restore_error_none = 0,
    restore_error_no_such_item = 1,
    restore_error_no_more_room = 2,
    restore_error_no_more_gem_room = 3,
    // This list has no name for 0 and goes from 1 straight to 13, while the restore codes above
    // start with a named 0.
    inlay_error_no_item = 1,
    inlay_error_slot_is_empty = 13,
    inlay_error_gem_not_exist = 14,
    inlay_error_no_more_room = 15,
    item_model_dress = 0,
    item_model_ride = 1,
    item_model_need_pop = 2,
    compound_lv_noproduce = 0,
    compound_lv_produce_nogain = 1,
    compound_lv_produce_low = 2,
    compound_lv_produce_high = 3,
    item_string_useitem_wrongrule = 0,
    item_string_overdata_discard = 21,
    item_string_discard = 22,
    item_string_use_default = 29,
    item_string_use_gift = 30,
    item_string_use_treasure = 31,
    item_string_use_active = 32,
    item_string_material_default = 33,
    item_string_material_stone = 34,
    item_string_forge_cant_more = 47
};
}

namespace Chatdef {
}

namespace Frienddef {
}

namespace Maildef {
}

namespace Teamdef {
}

namespace Aucdef {
}

namespace Taskdef {
// Three lists again share the numbers: tt_main, task_complexcond_show_counter and
// task_autofind_pos are all 1. The autofind list has no name for 0.
enum {
    tt_none = 0,
    tt_main = 1,
    tt_branch = 2,
    tt_activity = 3,
    task_complexcond_show_def = 0,
    task_complexcond_show_counter = 1,
    task_complexcond_show_counter_only = 2,
    task_autofind_pos = 1,
    task_autofind_revpos = 2,
    task_autofind_npc = 3
};
}

namespace Mapdef {
}

namespace Ibdef {
}

namespace Leaguedef {
}

namespace Oflmsgdef {
}

namespace GMdef {
}

namespace Ctrldef {
}

namespace Moviedef {
enum {
    movie_role_camera = MOVIE_ROLE_CAMERA,
    // The script name differs from the native one here, as it does for sound, which is AUDIO
    // natively; search for the value, not the name.
    movie_role_npc = MOVIE_ROLE_ENTITY,
    movie_role_effect = MOVIE_ROLE_EFFECT,
    movie_role_script = MOVIE_ROLE_SCRIPT,
    movie_role_sound = MOVIE_ROLE_AUDIO,
    movie_role_subtitle = MOVIE_ROLE_SUBTITLE,
    movie_role_director = MOVIE_ROLE_DIRECTOR,
    movie_role_image = MOVIE_ROLE_IMAGE,
    // A literal, unlike the eight roles above it, so it has to be raised by hand when a role is
    // added.
    movie_role_num = 8,
    entity_script_action = 0,
    entity_script_common = 1,
    // Begin and end mark a block from 2 to 10, and the next kind starts at 11.
    entity_script_figure_begin = 2,
    entity_script_figure_end = 10,
    entity_script_headinfo = 11,
    entity_script_actrate = 12,
    entity_script_scale = 13,
    entity_script_ai = 14,
    entity_script_sound_scale = 15,
    entity_script_sound_alpha = 16,
    // One past the last kind, 16. A new kind would take 17 and push this to 18; the other typenum
    // values follow the same pattern.
    entity_script_typenum = 17,
    // Negative, so it lies outside the numbers from 0 up to runtime_npc_num and cannot serve as an
    // index.
    runtime_npc_normal = -1,
    runtime_npc_player = 0,
    runtime_npc_num = 5,
    movie_trans_null = 0,
    movie_trans_normal = 1,
    movie_trans_walk = 2,
    movie_trans_curve = 3,
    movie_trans_accmove = 4,
    movie_trans_keep = 5,
    common_script_fog_ctrl = 0,
    common_script_scene_ef_ctrl = 1,
    common_script_def = 2,
    common_script_play_only = 3,
    common_script_load = 4,
    common_script_scene_switch = 5,
    common_script_camera_focus = 6,
    common_script_typenum = 7,
    image_script_alpha = 0,
    image_script_fullscreen = 1,
    image_script_typenum = 2,
    movie_camera_main = 0,
    movie_camera_edit = 1
};
}

namespace Rankdef {
enum {
    rkls_showtype_null = 0,
    rkls_showtype_divider_ten = 1,
    // An enumerator, not a macro, despite the capitals: C++ code has to write Rankdef:: before it,
    // and #if cannot test it.
    ZNV_RANKING_SEARCH_RET_MAXRECNUM = 10,
    ZNV_INSTANCE_RKLS_GROUP_ID = 1000
};
}

// Mall operation results; the codes between these are the mall's own.
enum {
    // This enum sits outside any namespace, so its names are global on both sides and only the
    // ib_op_ prefix keeps them from clashing.
    ib_op_result_sucess = 0,
    ib_op_result_sysbusy = 1,
    ib_op_result_costfailed = 2,
    ib_op_result_commonfailed = 3,
    ib_op_result_num = 23
};
// tolua_end
