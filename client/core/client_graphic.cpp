// The process-wide engine pointers of the client.
#include "client/core/client_graphic.h"

namespace {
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
