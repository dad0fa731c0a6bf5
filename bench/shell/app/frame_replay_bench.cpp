// The meadow frame (the client's scene, the hero followed by the camera) against its own GL calls
// replayed raw (bench/support/frame_replay_bench.h).
#include "bench/support/frame_replay_bench.h"
#include "tests/support/sample_world_kit.h"

namespace {

znvbench::ReplayedFrame& Meadow()
{
    static znvbench::ReplayedFrame f;
    static bool made = false;
    if (!made) {
        made = true;
        znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
        // A whole gap of the engine's clock: every frame draws.
        f.frame = [&w] { w.Frame(40); };
        if (!w.Ok()) f.error = w.Error();
        f.Record();
    }
    return f;
}

ZNV_FRAME_REPLAY_BENCHMARKS(Meadow);

}  // namespace
