// The meadow frame (the client's scene, the hero followed by the camera) against its own GL calls
// replayed raw (bench/support/frame_replay_bench.h).
#include "bench/support/frame_replay_bench.h"
#include "tests/support/sample_world_kit.h"

namespace {

// A whole gap of the engine's clock: every frame draws.
znvbench::ReplayedFrame& Meadow()
{
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    static znvbench::ReplayedFrame f([&w] { w.Frame(40); }, w.Error());
    return f;
}

ZNV_FRAME_REPLAY_BENCHMARKS(Meadow);

}  // namespace
