// The session's fight frame with its interface (the world, the bloom and the UI) against its own GL
// calls replayed raw (bench/support/frame_replay_bench.h): with the UI in the frame, the replay's
// passes give the UI's share too.
#include "bench/support/frame_replay_bench.h"
#include "tests/support/fight_frame_kit.h"

namespace {

// A whole gap of the engine's clock: every frame draws, and the UI ticks.
znvbench::ReplayedFrame& Fight()
{
    znvtest::FightFrameOnMesa& w = znvtest::SharedFightFrame();
    static znvbench::ReplayedFrame f([&w] { w.Frame(40); },
                                     w.ok ? "" : "the fight frame did not open: " + w.log.GetString() + w.uiLog.GetString());
    return f;
}

ZNV_FRAME_REPLAY_BENCHMARKS(Fight);

}  // namespace
