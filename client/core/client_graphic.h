// The process-wide engine pointers the client calls through: graphics facade and audio system.
#pragma once

class IGraphic;
class IAudioSystem;
class IScriptEnv;

// The graphics facade the client interface received at initialisation; null until it is set.
// While it is null every client call through it does nothing. Main thread only.
IGraphic* SGetClientGraphic();
void SSetClientGraphic(IGraphic* graphic);

// The audio system handed to the client at its logic start; may stay null (no sound).
// Main thread only.
IAudioSystem* SGetClientAudioSystem();
void SSetClientAudioSystem(IAudioSystem* audio);

// The client's script environment ("Client") for the script events raised by the scene layer;
// null until the client core sets it. Main thread only.
IScriptEnv* SGetClientScriptEnv();
void SSetClientScriptEnv(IScriptEnv* env);
