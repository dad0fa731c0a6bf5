// Script functions of tasks, task descriptors, cut-scene roles, the scene manager and movie
// dialogues whose script name, arguments or body depart from a native member; each is named
// after its script name, which the "invalid 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/movie/movie_camera_role.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_effect_role.h"
#include "client/logic/movie/movie_entity_role.h"
#include "client/logic/movie/movie_image_role.h"
#include "client/logic/movie/movie_role.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/movie/movie_script_role.h"
#include "client/logic/movie/movie_simple_roles.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/npc/npc.h"
#include "client/logic/task/player_task.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_mgr.h"
#include "client/logic/task/task_time.h"

// --- SProcTaskQueryer ---
inline int GetParam(SProcTaskQueryer* self, int index)
{
    // The note can be null, so it is tested before its parameters are read.
    const SPlayerTaskNote* note = self->GetNote();
    // Valid indexes run from 0 to PARAMS - 1. A missing note or an index outside that range gives
    // 0, which the script can't tell from a stored 0.
    return note && index >= 0 && index < SPlayerTaskNote::PARAMS ? note->m_Params[index] : 0;
}
inline unsigned int GetID(SProcTaskQueryer* self) { return self->GetTaskId(); }
inline void UserCondProcess(SProcTaskQueryer* self, int) { self->UserCondProcess(); }
// Both numbers are dropped, so the answer depends on the queryer alone and not on what the script
// passes.
inline int UserCondChkLimit(SProcTaskQueryer* self, int, int) { return self->UserCondChkLimit() ? 1 : 0; }

// --- SPlayerTask ---
inline unsigned int ReloadTaskCfg(SPlayerTask* self)
{
    // The result is always 1: it says that the reload was called, not how it went.
    self->ReloadTaskCfg();
    return 1;
}
inline unsigned int GetMainTaskProgress(SPlayerTask* self) { return static_cast<uint32_t>(self->GetMainProgress()); }
// The id is dropped, so asking about different tasks makes the same native call.
inline int GetTaskProcess(SPlayerTask* self, unsigned int) { return self->GetTaskProcess(); }
// The native call takes a second argument, which scripts can't choose; it is fixed at 0 here.
inline void DelProcTask(SPlayerTask* self, unsigned int id) { self->DelProcTask(id, 0); }
inline unsigned int AddProcTask(SPlayerTask* self, unsigned int id) { return self->AddProcTask(id) ? 1 : 0; }
inline unsigned int GetSeledRTaskId(SPlayerTask* self, int) { return static_cast<uint32_t>(self->GetSeledRTaskId()); }
inline int CanGainTask(SPlayerTask* self)
{
    // The comparison is strict: one free place is enough for 1, and a count equal to
    // MAX_PROC_TASKS gives 0. Only the number of tasks is looked at, not the conditions of a
    // particular task.
    return self->GetProcTaskCount() < static_cast<size_t>(SPlayerTask::MAX_PROC_TASKS) ? 1 : 0;
}
inline unsigned int GetUTaskValByte(SPlayerTask* self, unsigned int id, int byte)
{
    return static_cast<uint32_t>(self->GetTaskValByte(static_cast<int32_t>(id), byte));
}
inline void EnableTask(SPlayerTask* self, unsigned int id, unsigned int enable)
{
    // The value isn't reduced to 0 or 1 first; the native setter gets whatever number the script
    // passed.
    self->SetActivityEnabled(id, static_cast<int32_t>(enable));
}
inline int IsCntAve(SPlayerTask* self, unsigned int) { return self->IsCntAve() ? 1 : 0; }
// Unlike IsCntAve above, this hands the native result on unchanged, and the id is dropped.
inline int IsViewLimitTask(SPlayerTask* self, unsigned int) { return self->IsViewLimitTask(); }
// The two further arguments of the native request are fixed at 0, here and in the team form below.
inline void ReqRcvTask(SPlayerTask* self, unsigned int id) { self->ReqRcvTask(id, 0, 0); }
inline void ReqRcvTByTeam(SPlayerTask* self, unsigned int id) { self->ReqRcvTByTeam(id, 0, 0); }
// Only the first choice is kept.
inline void UpdateSelRTasks(SPlayerTask* self, unsigned int first, unsigned int, unsigned int, unsigned int,
                            unsigned int)
{
    // The other four ids are accepted for the sake of the script call and then lost.
    self->UpdateSelRTasks(first);
}

// --- STaskMgr: the parsers need a text; nil reads as "" ---
inline const char* STaskText(const char* text) { return text ? text : ""; }
// Each parser wrapper in this group passes its text through STaskText, because a script's nil
// arrives as a null pointer. A new wrapper that takes a text needs the same step.
inline STaskKillNpcDesc* ObjDescToKillCount(STaskMgr* self, const char* text)
{
    return self->ObjDescToKillCount(STaskText(text));
}
inline STaskGainItemDesc* ObjDescToItemCount(STaskMgr* self, const char* text)
{
    return self->ObjDescToItemCount(STaskText(text));
}
inline SItem* ObjDescToItem(STaskMgr* self, const char* text) { return self->ObjDescToItem(STaskText(text)); }
inline STaskTimeDesc* ObjDescToTimer(STaskMgr* self, const char* text) { return self->ObjDescToTimer(STaskText(text)); }
inline SComplexCondDesc* ObjDescToComplex(STaskMgr* self, const char* text)
{
    return self->ObjDescToComplex(STaskText(text));
}
inline STaskDlgNpcDesc* SObjDescToDlgNpc(STaskMgr* self, const char* text)
{
    return self->SObjDescToDlgNpc(STaskText(text));
}
inline SAutoPathDesc* PathDescToDetail(STaskMgr* self, unsigned int id, int kind, const char* text)
{
    // Only the text is guarded; the id and the kind go on as they came.
    return self->PathDescToDetail(id, kind, STaskText(text));
}
inline int NeedProcessAutorun(STaskMgr* self, unsigned int id, int kind, const char* text)
{
    return self->NeedProcessAutorun(id, kind, STaskText(text)) ? 1 : 0;
}

// --- cut-scene roles ---
inline SLogicVector GetPos(SMovieEntityRole* self)
{
    // The native getter writes through these three variables. Starting them at 0 means that a
    // coordinate it leaves alone reads as 0 and not as leftover memory.
    int32_t x = 0, y = 0, z = 0;
    self->GetPos(x, y, z);
    return SLogicVector(x, y, z);
}
// The direction is wrapped in an angle object, so scripts get the type's own methods and not a
// bare number.
inline SLogicAngle GetDir(SMovieEntityRole* self) { return SLogicAngle(self->GetDir()); }
inline void Hit(SMovieScriptRole* self, int) { self->Hit(); }
// The second native argument is fixed at 1, here and in the overload for image roles. The two
// overloads differ only in the class of self.
inline void ForceVisible(SMovieEffectRole* self, unsigned int visible) { self->ForceVisible(static_cast<int32_t>(visible), 1); }
inline void ForceVisible(SImageRole* self, unsigned int visible) { self->ForceVisible(static_cast<int32_t>(visible), 1); }

// --- SMovieSceneMgr ---
// Name and template: an NPC made for the movie.
inline unsigned int CreateNpcRole(SMovieSceneMgr* self, const char* name, unsigned int templateId)
{
    // This overload and the next share one script name and are told apart by their arguments: two
    // make a new NPC, three refer to an existing character.
    return static_cast<uint32_t>(self->CreateNormalNpcRole(name, static_cast<int32_t>(templateId)));
}
// Name, character and flag: a role over an existing character.
inline unsigned int CreateNpcRole(SMovieSceneMgr* self, const char* name, int character, unsigned int flag)
{
    return static_cast<uint32_t>(self->CreateRefNpcRole(name, character, static_cast<int32_t>(flag)));
}
inline unsigned int CreateRefNpcRole(SMovieSceneMgr* self, const char* name, int character)
{
    // The same native call as the three-argument CreateNpcRole, with the flag fixed at 0.
    return static_cast<uint32_t>(self->CreateRefNpcRole(name, character, 0));
}
// The script's arguments 2 to 20 in order, named by what they set; the relative rotation travels
// as one value.
inline void LoadExt(SMovieSceneMgr* self, unsigned int id, unsigned int local, int x, int y, int z, int rx, int ry,
                    int rz, unsigned int choice002, unsigned int choice004, unsigned int unused,
                    unsigned int interruptAllowed, unsigned int choice008, unsigned int keepPreload,
                    unsigned int choice020, unsigned int fade, unsigned int noNpcRoles080, unsigned int noChoice100,
                    unsigned int sceneSwitch)
{
    // Shortens the casts below; x, y, z and the rotation are signed already and don't need it.
    auto i = [](unsigned int v) { return static_cast<int32_t>(v); };
    // Most of these arguments have the same type, so two exchanged ones would still compile. Check
    // the order against the native declaration when changing either side. The argument named
    // unused is passed on too, to keep the later ones in their places.
    self->LoadExt(i(id), i(local), x, y, z, SLogicVectorBase{rx, ry, rz}, i(choice002), i(choice004), i(unused),
                  i(interruptAllowed), i(choice008), i(keepPreload), i(choice020), i(fade), i(noNpcRoles080),
                  i(noChoice100), i(sceneSwitch));
}
inline unsigned int SelectRole(SMovieSceneMgr* self, const char* name)
{
    // The selection is attempted in every mode. The value returned tells whether the manager is in
    // editor mode, not whether a role of that name was found.
    self->SelectRole(name);
    return self->IsEditorMode() ? 1 : 0;
}
inline SNpc* FindNpcRole(SMovieSceneMgr* self, unsigned int templateId)
{
    return self->FindNpcRoleById(static_cast<int32_t>(templateId));
}
// The first native argument is fixed at 0, and the script's fade value goes second.
inline void PreBegin(SMovieSceneMgr* self, unsigned int fade) { self->PreBegin(0, static_cast<int32_t>(fade)); }
inline unsigned int ChgRoleByNpc(SMovieSceneMgr* self, const char* name, SNpc* npc)
{
    // Both conditions are checked before anything changes: without a character, or with a name
    // that no role has, the script gets 0 and the movie stays as it was. The null test comes first
    // and spares the lookup.
    if (!npc || !self->FindNpcRole(name))
        return 0;
    self->ChgRoleByNpc(name, npc);
    return 1;
}
// The name and the colour are dropped, so the call can't be aimed at one role.
inline void ChgRoleHairColor(SMovieSceneMgr* self, const char*, unsigned int) { self->ChgRoleHairColor(); }
inline unsigned int FilterMovies(SMovieSceneMgr* self, unsigned int) { return static_cast<uint32_t>(self->FilterMovies()); }
inline void OnNpcAtkMotionDone(SMovieSceneMgr* self, SNpc*) { self->OnNpcAtkMotionDone(); }
// The last frame: total frames - 1, wrapping for an empty movie.
inline unsigned int GetEndFrame(SMovieSceneMgr* self) { return self->GetEndFrame() - 1u; }
// The walk yields entity roles only.
inline SMovieEntityRole* NextIterEntityRole(SMovieSceneMgr* self)
{
    // The static_cast checks nothing at run time and is right only as long as the walk yields
    // entity roles. If the walk ever yields other roles, this line has to change with it. A null
    // at the end of the walk stays null.
    return static_cast<SMovieEntityRole*>(self->NextIterEntityRole());
}

// --- SMovieDialogMgr ---
inline int GetMovieDialogId(SMovieDialogMgr* self) { return self->GetCurMovieDialogId(); }
