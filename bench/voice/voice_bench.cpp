// Clip writing (chunking, the encoding thread, Ogg pages, file appends) against the natural floor:
// speex_encode_int over the same frames. 10 s of speech-band PCM per iteration.
#include <benchmark/benchmark.h>

#include <speex/speex.h>

#include <cmath>
#include <vector>

#include "tests/support/temp_dir.h"
#include "voice/encapsulator.h"

namespace {

// Sets both the length of the test signal and the amount of audio that the rate counters credit to
// each iteration.
constexpr int kSeconds = 10;

const std::vector<int16_t>& Pcm()
{
    // Built once, on the first call. Both benchmarks call this before their loops, so building it
    // is never timed.
    static std::vector<int16_t> pcm = [] {
        std::vector<int16_t> s(8000 * kSeconds);
        // Two tones, 440 Hz and 1230 Hz, at 8000 samples a second. Their peaks add up to at most
        // 12000, well inside the 16-bit range, so the cast cannot overflow.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * i / 8000.0) +
                                        3000 * std::sin(2 * M_PI * 1230 * i / 8000.0));
        return s;
    }();
    return pcm;
}

void BM_RawSpeexEncode(benchmark::State& state)
{
    const std::vector<int16_t>& pcm = Pcm();
    void* enc = speex_encoder_init(&speex_nb_mode);
    int quality = 4;
    speex_encoder_ctl(enc, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    char out[200];
    std::vector<int16_t> frame(160);
    for (auto _ : state) {
        // 80000 samples make exactly 500 frames of 160; the condition would leave out an
        // incomplete last frame.
        for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
            // The encoder takes a non-const buffer and may change it, so it gets a copy and the
            // shared signal stays intact.
            frame.assign(pcm.begin() + at, pcm.begin() + at + 160);
            // Without the reset, the bits of earlier frames would pile up in front of this one.
            speex_bits_reset(&bits);
            speex_encode_int(enc, frame.data(), &bits);
            benchmark::DoNotOptimize(speex_bits_write(&bits, out, 160));
        }
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(enc);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawSpeexEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encapsulate(benchmark::State& state)
{
    const std::vector<int16_t>& pcm = Pcm();
    // Declared before the encapsulator, so it is destroyed after it and the directory outlasts its
    // user.
    znvtest::TempDir dir;
    Encapsulator enc(dir / "clip");
    for (auto _ : state) {
        enc.ResetWithFileName(dir / "clip");
        enc.PrepareForEncapsulating();
        // The recorder's 0.5 s buffers.
        for (size_t at = 0; at < pcm.size(); at += 4000)
            enc.InputPCMData(pcm.data() + at, 8000);
        enc.StopEncapsulating(false);
        // Waiting inside the loop counts the encoding thread's work and lets one clip finish
        // before the next reset.
        enc.WaitFinished(60000);
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
// Real time is needed here, because the encoding thread's work does not show in the calling
// thread's CPU time.
BENCHMARK(BM_Encapsulate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
