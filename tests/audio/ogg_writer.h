// Ogg Vorbis fixtures made by the tests themselves with vorbisenc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace znvtest {

// The sample of channel c at frame i, in -1..1.
using SampleFn = std::function<float(int64_t frame, int channel)>;

// An Ogg Vorbis file of the given frames, as bytes.
std::string EncodeOgg(int channels, int rate, int64_t frames, const SampleFn& sample);
// A sine of hz at amplitude on every channel.
SampleFn Sine(double hz, int rate, float amplitude = 0.5f);

// The few choices of a hand-made mono Vorbis stream: one scalar classification book, one stage
// book for a type-0 residue, a floor of type 1 without partitions, and a few audio packets.
struct TinyVorbis {
    int stageDim = 1;      // dimensions of the residue's stage book
    int stageLookup = 2;   // its lookup type
    int classDim = 1;      // dimensions of the classification book
};

// The stream as Ogg bytes; every field but those above is fixed and valid.
std::string TinyVorbisOgg(const TinyVorbis& v);

// Decodes a whole Ogg Vorbis image into 16-bit PCM (test side, through vorbisfile's memory reads).
std::vector<int16_t> DecodeOgg(const std::string& bytes, int* channels = nullptr, int* rate = nullptr);

// Root mean square of float samples.
double Rms(const std::vector<float>& samples, size_t from = 0, size_t count = SIZE_MAX);

}  // namespace znvtest
