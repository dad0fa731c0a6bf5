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
// book for a residue, a floor of type 1 without partitions, and a few audio packets.
struct TinyVorbis {
    TinyVorbis(int stage = 1, int lookup = 2, int classes = 1) : stageDim(stage), stageLookup(lookup), classDim(classes) {}
    int stageDim;      // dimensions of the residue's stage book
    int stageLookup;   // its lookup type
    int classDim;      // dimensions of the classification book
    // Codeword lengths of the books' entries (0: an unused entry); the entry counts follow.
    std::vector<int> classLengths{1, 1};
    std::vector<int> stageLengths{1, 1};
    // When not empty, a book no floor or residue uses, written before the other two.
    std::vector<int> spareLengths;
    int residueType = 0;
};

// The stream as Ogg bytes; every field but those above is fixed and valid.
std::string TinyVorbisOgg(const TinyVorbis& v);

// The image followed by a page of another codec whose body holds a whole Ogg image: read in
// order, the hidden pages are body bytes; a reader that scans for pages from inside that body
// (as vorbisfile's bisection does when it seeks) finds them as a link of their own.
std::string WithHiddenImage(const std::string& image, const std::string& hidden);

// Decodes a whole Ogg Vorbis image into 16-bit PCM (test side, through vorbisfile's memory reads).
std::vector<int16_t> DecodeOgg(const std::string& bytes, int* channels = nullptr, int* rate = nullptr);

// Root mean square of float samples.
double Rms(const std::vector<float>& samples, size_t from = 0, size_t count = SIZE_MAX);

}  // namespace znvtest
