// The login host of the real client: answers the login manager and the login scene from the
// client core and the logic modules.
#pragma once

#include "client/core/login_host.h"
#include "client/logic/npc/npc_represent.h"

// A login-scene slot model over the NPC module's character representation.
class SLoginRoleModel final : public ILoginRoleModel {
public:
    // Slot models are pickable by the role-screen mask.
    enum { PICK_FLAG = 2 };

    bool Create(int32_t modelId, int32_t slot) override;
    void Remove() override;
    bool IsCreated() const override;
    void MoveTo(const SLogicVectorBase& pos) override;
    void TurnTo(int32_t direction) override;
    void SetFigurePart(int32_t part, int32_t number) override;
    void AddBodyEF(int32_t effect) override;
    void RmvBodyEF(int32_t effect) override;
    void SetVisible(int32_t a, int32_t b, int32_t c) override;
    void PlayAni(int32_t ani) override;
    void PlayAfterAction(int32_t ani) override;
    void ResetPickFlag(int32_t flag) override;
    int32_t GetNodeId() const override;

    SNpcRepresent& GetRepresent() { return m_Represent; }
    int32_t GetPendingAni() const { return m_AfterAni; }

private:
    static void ActionDone(int32_t code, uintptr_t user, const void* data, int32_t value);

    SNpcRepresent m_Represent;
    int32_t m_AfterAni = -1;
};

// Main thread only. It keeps nothing of its own and reaches the modules through the current world:
// one serves as the "login host" of every world's table.
class SClientLoginHost final : public SLoginHost {
public:
    IClient* GetTransport() override;
    IScriptEnv* GetScriptEnv() override;
    bool RegTimeTrigger(uint32_t rate, void (*fn)(void*), void* user) override;
    void Exit(int32_t mode) override;
    void ExcExit(int32_t disconnectEvent) override;

    int32_t GetCurMovieId() override;
    bool HasMovie() override;
    void LoadMovie(int32_t movieId, bool story) override;
    void PlayMovie() override;
    void GotoFrame(int32_t frame, int32_t flag) override;
    void MovieTick() override;
    void ShowMovieRole(const char* name, int32_t visible, int32_t second) override;
    bool FindMovieNpcRole(const char* name, SLogicVector* pos, int32_t* direction) override;
    void SetMovieNpcRoleSlot(const char* name, int32_t slot, int32_t pickFlag) override;

    void SetCameraControlModel(int32_t model) override;
    void RestoreCameraControlModel() override;
    int32_t PickSlot(uint32_t mask, int32_t x, int32_t y) override;
    void SetViewDistanceFactor(float factor) override;

    ILoginRoleModel* CreateRoleModel() override;
    int32_t GetNpcTemplateModel(int32_t templateId) override;
    bool HasLocalPlayer() override;

    int32_t GetPlayerValue(int32_t index) override;
    void StartLoading(uint32_t flags) override;
    void EndLoading(uint32_t flags) override;
    void ShowPlayer() override;
    void WaitWithTick(uint32_t ms) override;
    void ErrorMessage(const char* text, int32_t a, int32_t b) override;
};
