// Reading a voice clip back: its Ogg pages taken apart and its Speex packets decoded to PCM.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Where decoded 16-bit PCM goes, frame by frame (decoder thread).
using SVoicePcmSink = std::function<void(const int16_t* samples, size_t count)>;

struct SVoiceDecodeResult {
    // False when decoding gave up on an Ogg error (what was decoded before stays delivered).
    bool complete = true;
    uint32_t pcmBytes = 0;
    std::string error;
};

// Decodes the clip bytes, handing the data to libogg in pieces of at most 4096 bytes. Pages
// before the first 80-byte header page are skipped, the page after it (the comment) too. One
// decoder serves the whole clip. Stops early when keepGoing turns false.
SVoiceDecodeResult SDecodeVoiceClip(const std::string& clip, const SVoicePcmSink& sink,
                                    const std::atomic<bool>* keepGoing = nullptr);
