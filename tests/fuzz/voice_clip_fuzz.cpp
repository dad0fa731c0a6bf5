// Voice clips from other players: Ogg pages of Speex packets decoded to PCM.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "voice/decapsulator.h"
#include "voice/encapsulator.h"

namespace {

// A clip written by the recorder's encoder from a tone of the given length.
std::string Recorded(double seconds)
{
    const std::string path = znvfuzz::ScratchDir() + "/seed-clip";
    std::vector<int16_t> pcm(static_cast<size_t>(seconds * voiceclip::kRate));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * static_cast<double>(i) / voiceclip::kRate));
    Encapsulator enc(path);
    if (!enc.PrepareForEncapsulating())
        return std::string();
    enc.InputPCMData(pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
    enc.StopEncapsulating(false);
    if (!enc.WaitFinished(10000))
        return std::string();
    std::string clip;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            clip.append(buffer, n);
        fclose(f);
    }
    return clip;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({Recorded(0.1), Recorded(0.5)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string clip(reinterpret_cast<const char*>(data), size);
    uint64_t sum = 0;
    SDecodeVoiceClip(clip, [&](const int16_t* samples, size_t count) {
        // Every sample handed over is read, so a short buffer shows.
        for (size_t i = 0; i < count; ++i)
            sum += static_cast<uint16_t>(samples[i]);
    });
    volatile uint64_t keep = sum;
    (void)keep;
    return 0;
}
