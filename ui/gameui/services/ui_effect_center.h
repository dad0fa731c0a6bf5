// SUIEffectCenter: the game UI's registry of engine UI effects (flying icons, flashes, window
// effects). Gives each effect a small id of its own, starts it through IGraphic, forwards changes
// and runs a script function when it ends. Main thread only (engine callbacks arrive there too).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/graphic/igraphic.h"

enum SUIEffectType : int32_t {
    SUIET_FlyFromNode = 0,  // from a scene node to a screen point
    SUIET_AtPoint = 1,
    SUIET_AtPointFlag = 2,  // at a screen point with the engine flag set
    SUIET_Window = 3,       // at a screen point on the screen layer: window effects
};

class SUIEffectCenter {
public:
    // No effect, no engine effect: all 32 bits set.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Characters of a name handed to the engine.
    static constexpr size_t kMaxName = 62;

    struct SEffectInfo {
        uint32_t nEngineId = kNone;
        SUIEffectType eKind = SUIET_AtPoint;
        uint32_t nStoppable = 1;
        std::string Name;
        std::string ScriptCallback;
        uint32_t nNodeId = 0;
        float fX = 0, fY = 0;
        float fX2 = 0, fY2 = 0;
        uint32_t nCount = 1;
        uint32_t nEngineFlag = 0;
    };

    static SUIEffectCenter* Instance();

    // Starts the effect at once; kNone when the centre is disabled, has no graphic, the kind is
    // unknown or the engine refuses it (the id counter then does not advance).
    uint32_t CreateEffect(int32_t kind, const std::string& name, uint32_t nodeId, float x, float y, float x2,
                          float y2, uint32_t stoppable = 1, const std::string& callback = std::string(),
                          uint32_t count = 1);
    // Stops the engine effect, then runs the script callback with the id; 1 when the id existed.
    uint32_t StopEffect(uint32_t id);
    void SetEnable(uint32_t flag) { m_nDisabled = flag == 0 ? 1 : 0; }
    void SetEffectPos(uint32_t id, float x, float y);
    void SetEffectStoppable(uint32_t id, uint32_t flag);
    void MoveEffect(uint32_t id, int32_t dx, int32_t dy, uint32_t timeMs, int32_t scale);
    void SetEffectScale(uint32_t id, uint32_t scale);
    void SetEffectScriptCallback(uint32_t id, const std::string& name);
    void RotateEffect(uint32_t id, int32_t x, int32_t y, int32_t z, uint32_t timeMs);

    // For the toolkit's window-effect hook: registered, started on the first PlayEffect.
    uint32_t CreateWindowEffect(int32_t kind, const std::string& name, uint32_t engineFlag, float x, float y);
    // The entry's engine id, starting it when it has none; kNone for an unknown id.
    uint32_t PlayEffect(uint32_t id);
    void ShowEffect(uint32_t id, uint32_t shown);
    // 1.0 is 100 %; a negative scale means 100 %.
    void ScaleEffect(uint32_t id, float scale);
    void SetGraphic(IGraphic* graphic) { m_pGraphic = graphic; }

    // The engine's notification: kind 1 (the effect ended) stops the entry; kind 8 (the engine
    // released it) forgets its engine id so the next PlayEffect starts it again.
    static void OnEngineNotify(int32_t code, uintptr_t id, const void* data, int32_t value);

    // Null for an unknown id.
    const SEffectInfo* Find(uint32_t id) const;
    size_t GetEffectCount() const { return m_Effects.size(); }

    // Forgets every effect and the graphic, and counts ids from 0 again, as at process start (tests).
    void ResetForTests();

    SUIEffectCenter(const SUIEffectCenter&) = delete;
    SUIEffectCenter& operator=(const SUIEffectCenter&) = delete;

private:
    SUIEffectCenter() = default;
    uint32_t Start(const SEffectInfo& info, uint32_t callbackId);
    SEffectInfo* Get(uint32_t id);

    std::map<uint32_t, SEffectInfo> m_Effects;
    IGraphic* m_pGraphic = nullptr;
    uint32_t m_nNextId = 0;
    uint32_t m_nDisabled = 0;
};

// Fills the engine's 124-byte request for an entry; false for a kind without a filling.
bool SFillUiEffectDesc(const SUIEffectCenter::SEffectInfo& info, SUiEffectDesc& desc);
