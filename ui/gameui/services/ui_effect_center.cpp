// SUIEffectCenter: ids count up from 0 and are never reused; an entry leaves the table before
// its script callback runs, so a callback that stops or creates effects meets a whole table.
#include "ui/gameui/services/ui_effect_center.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ui/gameui/services/ui_logger.h"
#include "zgui/exceptions.h"
#include "zgui/system.h"

namespace {

// Toward zero; NaN gives 0 and values beyond the range stop at its ends.
int32_t TruncI32(float v)
{
    // Tested first because every comparison with NaN is false: it would pass both range checks and
    // reach the cast, whose result the language leaves undefined for NaN.
    if (std::isnan(v)) return 0;
    // As a float this constant rounds up to 2147483648, so the test catches exactly the values
    // that no longer fit. The next smaller float, 2147483520, still goes through the cast.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Turns a factor into whole percent, dropping the fraction: 1.5 gives 150 and 0 gives 0. A
// negative factor or NaN falls back to 100, and a product too large for 32 bits stops at
// UINT32_MAX, since casting it would be undefined.
uint32_t PercentOf(float scale)
{
    if (scale < 0.0f || std::isnan(scale)) return 100;
    const float percent = scale * 100.0f;
    return percent >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(percent);
}

}  // namespace

// Translates an entry into the engine's request. The kind decides which fields are filled; the
// others keep the zeros and defaults set at the top. On false the request is only partly filled
// and must not be played, which is why Start gives up then.
bool SFillUiEffectDesc(const SUIEffectCenter::SEffectInfo& info, SUiEffectDesc& d)
{
    memset(&d, 0, sizeof(d));
    // Stays -1 for the kinds placed at a screen point; only the fly kind names a scene node.
    d.nTargetNode = -1;
    d.nMoveOption = static_cast<int32_t>(info.nCount);
    d.nScale = 100;
    switch (info.eKind) {
    case SUIET_FlyFromNode:
        d.nMode = 1;
        d.nLoop = 1;
        d.nTargetNode = static_cast<int32_t>(info.nNodeId);
        d.nMove = 1;
        d.nDestX = TruncI32(info.fX2);
        d.nDestY = TruncI32(info.fY2);
        break;
    case SUIET_AtPoint:
    case SUIET_AtPointFlag:
    case SUIET_Window:
        // The three point kinds differ only in these two fields. Window gives mode 2 and passes
        // the entry's own engine flag on as the loop value; the other two give mode 0 with a fixed
        // loop value, 0 for AtPoint and 1 for AtPointFlag.
        d.nMode = info.eKind == SUIET_Window ? 2 : 0;
        d.nLoop = info.eKind == SUIET_AtPoint ? 0 : info.eKind == SUIET_AtPointFlag ? 1 : int32_t(info.nEngineFlag);
        d.nStartX = TruncI32(info.fX);
        d.nStartY = TruncI32(info.fY);
        break;
    default:
        return false;
    }
    // Copies at most kMaxName bytes and writes no terminator. The zeros behind a shorter name come
    // from the memset above, so that call has to stay before this one.
    memcpy(d.szName, info.Name.data(), std::min(info.Name.size(), SUIEffectCenter::kMaxName));
    return true;
}

// Only empties the tables and counters: running engine effects are not stopped and no script
// callback runs.
void SUIEffectCenter::ResetForTests()
{
    m_Effects.clear();
    m_pGraphic = nullptr;
    m_nNextId = 0;
    m_nDisabled = 0;
}

SUIEffectCenter* SUIEffectCenter::Instance()
{
    static SUIEffectCenter s_Center;
    return &s_Center;
}

// The pointer leads into the map and stays valid while other entries are added or removed, but not
// after this entry is erased.
SUIEffectCenter::SEffectInfo* SUIEffectCenter::Get(uint32_t id)
{
    auto it = m_Effects.find(id);
    return it == m_Effects.end() ? nullptr : &it->second;
}

const SUIEffectCenter::SEffectInfo* SUIEffectCenter::Find(uint32_t id) const
{
    auto it = m_Effects.find(id);
    return it == m_Effects.end() ? nullptr : &it->second;
}

// Plays an entry without touching the table. The callbackId comes back as the `id` of
// OnEngineNotify, so it must be the key under which the entry is or will be stored. An engine
// result of -1 becomes kNone through the cast, so callers have one failure value to test.
uint32_t SUIEffectCenter::Start(const SEffectInfo& info, uint32_t callbackId)
{
    if (m_nDisabled || !m_pGraphic) return kNone;
    SUiEffectDesc desc;
    if (!SFillUiEffectDesc(info, desc)) return kNone;
    return static_cast<uint32_t>(m_pGraphic->PlayUiEffect(desc, &SUIEffectCenter::OnEngineNotify, callbackId));
}

uint32_t SUIEffectCenter::CreateEffect(int32_t kind, const std::string& name, uint32_t nodeId, float x, float y,
                                       float x2, float y2, uint32_t stoppable, const std::string& callback,
                                       uint32_t count)
{
    SEffectInfo info;
    info.eKind = static_cast<SUIEffectType>(kind);
    info.nStoppable = stoppable;
    info.Name = name;
    info.ScriptCallback = callback;
    info.nNodeId = nodeId;
    info.fX = x;
    info.fY = y;
    info.fX2 = x2;
    info.fY2 = y2;
    info.nCount = count;
    // Started under the id the entry will get, before the counter moves. If the start fails,
    // nothing is stored and the next effect uses the same number.
    info.nEngineId = Start(info, m_nNextId);
    if (info.nEngineId == kNone) return kNone;
    const uint32_t id = m_nNextId++;
    m_Effects[id] = info;
    return id;
}

// Stores the entry without calling Start, so it also works while the centre is disabled or has no
// graphic. Its nEngineId stays kNone, which PlayEffect takes as the sign to start it.
uint32_t SUIEffectCenter::CreateWindowEffect(int32_t kind, const std::string& name, uint32_t engineFlag, float x,
                                             float y)
{
    SEffectInfo info;
    info.eKind = static_cast<SUIEffectType>(kind);
    info.nStoppable = 0;
    info.Name = name;
    info.fX = x;
    info.fY = y;
    info.nEngineFlag = engineFlag;
    const uint32_t id = m_nNextId++;
    m_Effects[id] = info;
    return id;
}

uint32_t SUIEffectCenter::PlayEffect(uint32_t id)
{
    SEffectInfo* info = Get(id);
    if (!info) return kNone;
    // A running effect keeps its engine id, so repeated calls do not start it twice. When the
    // start fails the id stays kNone and the next call tries again.
    if (info->nEngineId == kNone) info->nEngineId = Start(*info, id);
    return info->nEngineId;
}

uint32_t SUIEffectCenter::StopEffect(uint32_t id)
{
    auto it = m_Effects.find(id);
    if (it == m_Effects.end()) return 0;
    // A copy, because the erase below destroys the entry while its engine id and callback name are
    // still needed.
    const SEffectInfo info = it->second;
    m_Effects.erase(it);
    if (m_pGraphic) m_pGraphic->StopUiEffect(static_cast<int32_t>(info.nEngineId));
    ZGUI::System* system = ZGUI::System::getSingletonPtr();
    if (!info.ScriptCallback.empty() && system) {
        try {
            // The entry is already gone here, so a script that stops the same id again gets 0 and
            // the callback does not run a second time. A toolkit exception from the script is
            // logged and the stop still counts as done.
            system->executeScriptFunction(info.ScriptCallback.c_str(), {id});
        } catch (const ZGUI::Exception& e) {
            SUiLog(kLogUi, "%s", e.getMessage().c_str());
        }
    }
    return 1;
}

// Goes to the engine only. The entry keeps the position it was created with, and Start uses that
// one if the effect has to be started again.
void SUIEffectCenter::SetEffectPos(uint32_t id, float x, float y)
{
    const SEffectInfo* info = Get(id);
    if (info && m_pGraphic) m_pGraphic->SetUiEffectPos(static_cast<int32_t>(info->nEngineId), TruncI32(x), TruncI32(y));
}

void SUIEffectCenter::SetEffectStoppable(uint32_t id, uint32_t flag)
{
    if (SEffectInfo* info = Get(id)) info->nStoppable = flag;
}

void SUIEffectCenter::MoveEffect(uint32_t id, int32_t dx, int32_t dy, uint32_t timeMs, int32_t scale)
{
    const SEffectInfo* info = Get(id);
    // The engine's move takes no callback record: its two spare words stay 0.
    if (info && m_pGraphic)
        m_pGraphic->MoveUiEffect(static_cast<int32_t>(info->nEngineId), dx, dy, static_cast<int32_t>(timeMs), scale, 0, 0);
}

// Takes percent as it stands, unlike ScaleEffect, which takes a factor: 150 here equals 1.5 there.
void SUIEffectCenter::SetEffectScale(uint32_t id, uint32_t scale)
{
    const SEffectInfo* info = Get(id);
    if (info && m_pGraphic) m_pGraphic->SetUiEffectScale(static_cast<int32_t>(info->nEngineId), static_cast<int32_t>(scale));
}

void SUIEffectCenter::SetEffectScriptCallback(uint32_t id, const std::string& name)
{
    if (SEffectInfo* info = Get(id)) info->ScriptCallback = name;
}

void SUIEffectCenter::RotateEffect(uint32_t id, int32_t x, int32_t y, int32_t z, uint32_t timeMs)
{
    const SEffectInfo* info = Get(id);
    if (info && m_pGraphic)
        m_pGraphic->RotateSceneNode(static_cast<int32_t>(info->nEngineId), SLogicAngles{x, y, z},
                                    static_cast<int32_t>(timeMs));
}

void SUIEffectCenter::ShowEffect(uint32_t id, uint32_t shown)
{
    const SEffectInfo* info = Get(id);
    // The engine call takes a hide flag, so the value is turned round: shown 1 sends 0.
    if (info && m_pGraphic) m_pGraphic->SetHideUiEffect(static_cast<int32_t>(info->nEngineId), shown ? 0 : 1);
}

void SUIEffectCenter::ScaleEffect(uint32_t id, float scale)
{
    const SEffectInfo* info = Get(id);
    if (info && m_pGraphic)
        m_pGraphic->SetUiEffectScale(static_cast<int32_t>(info->nEngineId), static_cast<int32_t>(PercentOf(scale)));
}

// Static so that it can be handed to the engine as a plain function; it finds the centre through
// Instance(). The id is the callbackId given to Start. Codes other than 1 and 8 are ignored, and a
// late notice for an entry already stopped finds nothing and changes nothing.
void SUIEffectCenter::OnEngineNotify(int32_t code, uintptr_t id, const void* data, int32_t value)
{
    SUIEffectCenter* centre = Instance();
    const uint32_t key = static_cast<uint32_t>(id);
    if (code == 1) {
        centre->StopEffect(key);
    } else if (code == 8) {
        // The entry itself stays, so the handle its owner holds remains usable.
        if (SEffectInfo* info = centre->Get(key)) info->nEngineId = kNone;
    }
}
