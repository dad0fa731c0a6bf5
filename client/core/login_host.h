// What the login manager and the login scene need of the client core and of the logic modules
// above the core (movie, NPC, player control, chat): one host object that the layer above installs.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

class IClient;
class IScriptEnv;
class SClientCommunication;

// One character model of a login-scene display slot (the NPC module's representation of a role).
// Main thread only.
class ILoginRoleModel {
public:
    virtual ~ILoginRoleModel() = default;
    // Builds the model from a model id; the slot number goes onto its representation unit.
    virtual bool Create(int32_t modelId, int32_t slot) = 0;
    virtual void Remove() = 0;
    virtual bool IsCreated() const = 0;
    virtual void MoveTo(const SLogicVectorBase& pos) = 0;  // placed at once
    virtual void TurnTo(int32_t direction) = 0;            // at once
    virtual void SetFigurePart(int32_t part, int32_t number) = 0;
    virtual void AddBodyEF(int32_t effect) = 0;
    virtual void RmvBodyEF(int32_t effect) = 0;
    virtual void SetVisible(int32_t a, int32_t b, int32_t c) = 0;
    // Plays the animation once at speed 1.0.
    virtual void PlayAni(int32_t ani) = 0;
    // When the current action ends, the model plays `ani` (ResetActDoneTriggerProp).
    virtual void PlayAfterAction(int32_t ani) = 0;
    virtual void ResetPickFlag(int32_t flag) = 0;
    // Scene node id of the model; -1 without one.
    virtual int32_t GetNodeId() const = 0;
};

// What the login manager asks of the modules above the core. The logic layer derives its host from
// it, the "login host" of the logic world's table; tests put a recording one in theirs. Main thread
// only, unless marked.
class SLoginHost {
public:
    virtual ~SLoginHost() = default;

    // --- client core ---
    // The transport the connect worker opens links on. Read by the worker while it runs: the
    // object must outlive every road (the process-wide transport does).
    virtual IClient* GetTransport() = 0;
    virtual IScriptEnv* GetScriptEnv() = 0;
    // The core's time triggers (SRegTimeTrigger); false when the scheduler refused it. Without a
    // scheduler there is nothing to register with: true, and the trigger never runs.
    virtual bool RegTimeTrigger(uint32_t rate, void (*fn)(void*), void* user) = 0;
    // SExit (asks the server to log out) and SExcExit (leaves the game world at once).
    virtual void Exit(int32_t mode) = 0;
    virtual void ExcExit(int32_t disconnectEvent) = 0;

    // --- movie module ---
    // Current movie id, 0 when the module holds none.
    virtual int32_t GetCurMovieId() = 0;
    virtual bool HasMovie() = 0;
    // story false: the start-screen settings; true: the story settings.
    virtual void LoadMovie(int32_t movieId, bool story) = 0;
    virtual void PlayMovie() = 0;
    virtual void GotoFrame(int32_t frame, int32_t flag) = 0;
    virtual void MovieTick() = 0;
    // Show operation of the movie role of that name (flags 0, 0 hide it); nothing without it.
    virtual void ShowMovieRole(const char* name, int32_t visible, int32_t second) = 0;
    // The movie NPC role of that name: its position and direction value; false without it.
    virtual bool FindMovieNpcRole(const char* name, SLogicVector* pos, int32_t* direction) = 0;
    // Slot number and pick flag on the representation unit of that movie NPC role.
    virtual void SetMovieNpcRoleSlot(const char* name, int32_t slot, int32_t pickFlag) = 0;

    // --- NPC module ---
    // A new, empty slot model; null when the module cannot make one.
    virtual ILoginRoleModel* CreateRoleModel() = 0;
    // Column 11 (model id) of the NPC template; -1 when the template does not exist.
    virtual int32_t GetNpcTemplateModel(int32_t templateId) = 0;
    virtual bool HasLocalPlayer() = 0;

    // --- scene and camera ---
    virtual void SetCameraControlModel(int32_t model) = 0;
    virtual void RestoreCameraControlModel() = 0;
    // Slot number (0 to 2) of the unit picked at the screen point with the mask; -1 for none.
    virtual int32_t PickSlot(uint32_t mask, int32_t x, int32_t y) = 0;
    virtual void SetViewDistanceFactor(float factor) = 0;

    // --- player, player control and chat modules ---
    // Entry of the player module's small value table.
    virtual int32_t GetPlayerValue(int32_t index) = 0;
    virtual void StartLoading(uint32_t flags) = 0;
    virtual void EndLoading(uint32_t flags) = 0;
    virtual void ShowPlayer() = 0;
    virtual void WaitWithTick(uint32_t ms) = 0;
    virtual void ErrorMessage(const char* text, int32_t a, int32_t b) = 0;
};

// The "not there" answers: nothing happens, queries answer 0, -1, false or null. The host while
// there is no world; a test's host takes what it does not record from it.
class SNoLoginHost : public SLoginHost {
public:
    IClient* GetTransport() override { return nullptr; }
    IScriptEnv* GetScriptEnv() override { return nullptr; }
    bool RegTimeTrigger(uint32_t rate, void (*fn)(void*), void* user) override { return true; }
    void Exit(int32_t mode) override {}
    void ExcExit(int32_t disconnectEvent) override {}
    int32_t GetCurMovieId() override { return 0; }
    bool HasMovie() override { return false; }
    void LoadMovie(int32_t movieId, bool story) override {}
    void PlayMovie() override {}
    void GotoFrame(int32_t frame, int32_t flag) override {}
    void MovieTick() override {}
    void ShowMovieRole(const char* name, int32_t visible, int32_t second) override {}
    bool FindMovieNpcRole(const char* name, SLogicVector* pos, int32_t* direction) override { return false; }
    void SetMovieNpcRoleSlot(const char* name, int32_t slot, int32_t pickFlag) override {}
    ILoginRoleModel* CreateRoleModel() override { return nullptr; }
    int32_t GetNpcTemplateModel(int32_t templateId) override { return -1; }
    bool HasLocalPlayer() override { return false; }
    void SetCameraControlModel(int32_t model) override {}
    void RestoreCameraControlModel() override {}
    int32_t PickSlot(uint32_t mask, int32_t x, int32_t y) override { return -1; }
    void SetViewDistanceFactor(float factor) override {}
    int32_t GetPlayerValue(int32_t index) override { return 0; }
    void StartLoading(uint32_t flags) override {}
    void EndLoading(uint32_t flags) override {}
    void ShowPlayer() override {}
    void WaitWithTick(uint32_t ms) override {}
    void ErrorMessage(const char* text, int32_t a, int32_t b) override {}
};

// The current logic world's; the not-there host while there is no world or its table has none.
// Main thread only.
SLoginHost& SGetLoginHost();
