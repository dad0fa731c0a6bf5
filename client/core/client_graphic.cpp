// The process-wide engine pointers of the client.
#include "client/core/client_graphic.h"

#include <cstdio>

#include "engine/graphic/igraphic.h"

namespace {
// Plain pointers, read and set without a lock and without counting references: the setters neither
// AddRef the new object nor Release the old one.
IGraphic* s_pGraphic = nullptr;
IAudioSystem* s_pAudio = nullptr;
IScriptEnv* s_pScriptEnv = nullptr;
}  // namespace

IGraphic* SGetClientGraphic() { return s_pGraphic; }
void SSetClientGraphic(IGraphic* graphic) { s_pGraphic = graphic; }
IAudioSystem* SGetClientAudioSystem() { return s_pAudio; }
void SSetClientAudioSystem(IAudioSystem* audio) { s_pAudio = audio; }
IScriptEnv* SGetClientScriptEnv() { return s_pScriptEnv; }
void SSetClientScriptEnv(IScriptEnv* env) { s_pScriptEnv = env; }

int32_t SPlayCentredUiEffect(IGraphic& g, const char* name, int32_t rotation)
{
    uint32_t width = 0, height = 0;
    g.GetViewportSize(&width, &height);
    SUiEffectDesc desc{};
    // Cuts a name longer than the field and still terminates it; the "%s" keeps a percent sign in
    // the name literal.
    std::snprintf(desc.szName, sizeof desc.szName, "%s", name);
    desc.nTargetNode = -1;
    // Integer halves: a viewport 1365 wide starts the effect at 682.
    desc.nStartX = static_cast<int32_t>(width / 2);
    desc.nStartY = static_cast<int32_t>(height / 2);
    desc.nScale = 100;
    desc.nRotation = rotation;
    return g.PlayUiEffect(desc, nullptr, 0);
}
