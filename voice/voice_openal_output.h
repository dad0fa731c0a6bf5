// The program's voice output: an OpenAL streaming source in the audio system's context.
#pragma once

// Makes new voice output queues play through OpenAL while a context is current (the audio
// system's); without one they fall back to the recording queue. Any thread.
void SVoiceUseOpenALOutput();
