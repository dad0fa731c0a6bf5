// The process-wide engine pointers the client calls through: graphics facade and audio system.
#pragma once

#include <cstdint>

class IGraphic;
class IAudioSystem;
class IScriptEnv;

// The graphics facade the client interface received at initialisation; null until it is set.
// While it is null every client call through it does nothing. Main thread only.
IGraphic* SGetClientGraphic();
void SSetClientGraphic(IGraphic* graphic);

// Plays the UI effect `name` at the centre of the screen at full size, turned by `rotation`
// degrees; the effect's id.
int32_t SPlayCentredUiEffect(IGraphic& g, const char* name, int32_t rotation = 0);

// The audio system handed to the client at its logic start; may stay null (no sound).
// Main thread only.
IAudioSystem* SGetClientAudioSystem();
void SSetClientAudioSystem(IAudioSystem* audio);

// The client's script environment ("Client") for the script events raised by the scene layer;
// null until the client core sets it. Main thread only.
IScriptEnv* SGetClientScriptEnv();
void SSetClientScriptEnv(IScriptEnv* env);
