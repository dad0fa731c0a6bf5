// Game thread and render thread: commands in order, notifications back, the render switch.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/output.h"
#include "engine/graphic/graphic.h"
#include "engine/core/graphic_log.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/recording_audio.h"

namespace {

struct SeqCommand {
    SCommandHeader h;
    int32_t nSeq;
    char pad[40];
};
static_assert(std::is_trivially_copyable<SeqCommand>::value, "commands are flat copies");

std::vector<int32_t> g_Executed;
std::thread::id g_ExecThread;
std::atomic<int32_t> g_ExecCount{0};

void ExecSeq(void*, const void* data)
{
    SeqCommand c = SLoadRecord<SeqCommand>(data);
    g_Executed.push_back(c.nSeq);
    g_ExecThread = std::this_thread::get_id();
    g_ExecCount.fetch_add(1, std::memory_order_release);
}

std::string g_Script;
int g_ScriptCalls = 0;
void RecordScript(const char* text)
{
    g_Script = text;
    ++g_ScriptCalls;
}

uint32_t g_ThreadsDisplayW = 0, g_ThreadsDisplayH = 0;
void RecordThreadsDisplaySize(uint32_t w, uint32_t h)
{
    g_ThreadsDisplayW = w;
    g_ThreadsDisplayH = h;
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetGraphicLog(&m_Log);
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(1000);
        g_Executed.clear();
        g_ExecCount = 0;
        g_Script.clear();
        g_ScriptCalls = 0;
        g_ThreadsDisplayW = g_ThreadsDisplayH = 0;
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        p.nMultiThread = 1;
        p.pfnScript = &RecordScript;
        m_Graphic.SetUiDisplaySizeCallback(&RecordThreadsDisplaySize);
        ASSERT_TRUE(m_Graphic.Init(p));
    }
    void TearDown() override
    {
        StopRenderThread();
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    // The render thread loops the engine frame, moving the test clock one frame gap each time.
    void StartRenderThread()
    {
        m_Run = true;
        m_Render = std::thread([this] {
            m_RenderID = std::this_thread::get_id();
            while (m_Run.load(std::memory_order_acquire)) {
                SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
                m_Graphic.Update();
                SSleep();
            }
        });
    }
    void StopRenderThread()
    {
        m_Run = false;
        if (m_Render.joinable()) m_Render.join();
    }
    bool Logged(const std::string& s) const { return m_Log.GetString().find(s) != std::string::npos; }

    SStrOutput m_Log;  // written by both threads only through SStrOutput's own calls
    const SGraphicParts m_Parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    SGraphic m_Graphic{m_Parts};
    std::atomic<bool> m_Run{false};
    std::thread m_Render;
    std::thread::id m_RenderID;
};

TEST_F(ThreadsTest, InitLogsTheRingsAndPostsTheDisplaySize)
{
    EXPECT_TRUE(Logged("Zenvor Graphic Thread Data Init : 4718592 Bytes  = 4608 KB = 4MB\n"));
    EXPECT_EQ(0u, g_ThreadsDisplayW);
    m_Graphic.ProcessCallbacks();
    EXPECT_EQ(1024u, g_ThreadsDisplayW);
    EXPECT_EQ(768u, g_ThreadsDisplayH);
}

TEST_F(ThreadsTest, TenThousandCommandsRunInOrderOnTheRenderThread)
{
    StartRenderThread();
    const int32_t n = 10000;
    for (int32_t i = 0; i < n; ++i) {
        SeqCommand c{};
        c.h.pfnExec = &ExecSeq;
        c.nSeq = i;
        ASSERT_EQ(1, m_Graphic.QueueCommand(c, "Seq"));
        if (i % 1000 == 0) m_Graphic.ProcessCallbacks();
    }
    for (int spins = 0; g_ExecCount.load(std::memory_order_acquire) < n && spins < 5000; ++spins) {
        m_Graphic.ProcessCallbacks();
        SSleep();
    }
    StopRenderThread();
    ASSERT_EQ(static_cast<size_t>(n), g_Executed.size());
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(i, g_Executed[i]);
    EXPECT_EQ(m_RenderID, g_ExecThread);
}

TEST_F(ThreadsTest, ScriptLineArrivesCutTo511Characters)
{
    std::string line(600, 'a');
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    std::thread render([&] { m_Graphic.ExecScript(line.c_str()); });
    render.join();
    EXPECT_EQ(0, g_ScriptCalls);
    m_Graphic.ProcessCallbacks();
    EXPECT_EQ(1, g_ScriptCalls);
    EXPECT_EQ(line.substr(0, 511), g_Script);
}

TEST_F(ThreadsTest, QueuedOperationsTakeEffectOnTheRenderThread)
{
    m_Graphic.SetTimeDeltaDilation(0.5f);
    m_Graphic.EnableSavePowerRender(1);
    EXPECT_FLOAT_EQ(1.0f, m_Graphic.GetBaseTimeScale());
    EXPECT_EQ(0, m_Graphic.GetPowerMode());
    m_Graphic.ExecuteCommands();
    EXPECT_FLOAT_EQ(0.5f, m_Graphic.GetBaseTimeScale());
    EXPECT_EQ(1, m_Graphic.GetPowerMode());
}

TEST_F(ThreadsTest, RenderOffWaitsForTheRenderThread)
{
    StartRenderThread();
    m_Graphic.EnableRender(0);
    EXPECT_TRUE(m_Graphic.IsRenderingOff());
    EXPECT_EQ(1, TheFakeAdapter().suspends.load());
    m_Graphic.EnableRender(1);
    StopRenderThread();
    m_Graphic.ExecuteCommands();
    EXPECT_FALSE(m_Graphic.IsRenderingOff());
    EXPECT_FALSE(Logged("Wait Time Out"));
}

TEST_F(ThreadsTest, DrainAfterOverflowReInitsOnce)
{
    // A command the ring refuses, then a drain: the drain that finds the ring empty resets it once.
    SThreadParamData& ring = m_Graphic.GetCommandRing();
    std::vector<char> big(SGraphic::COMMAND_RECORD_MAX, 0);
    ring.Write(big.data(), static_cast<int>(big.size()), 0, "Big");  // too large: refused
    EXPECT_EQ(1, ring.GetOverflowFlag());
    m_Graphic.ExecuteCommands();
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: RingBuffer ReInit!\n"));
    EXPECT_EQ(0, ring.GetOverflowFlag());
}

TEST_F(ThreadsTest, DiscardCommandsExecutesNothing)
{
    SeqCommand c{};
    c.h.pfnExec = &ExecSeq;
    m_Graphic.QueueCommand(c, "Seq");
    m_Graphic.QueueCommand(c, "Seq");
    m_Graphic.DiscardCommands();
    m_Graphic.ExecuteCommands();
    EXPECT_EQ(0, g_ExecCount.load());
}

// What the game asked until a mark is carried out once its commands ran and a frame that began
// after them ended: the render thread's frame runs the commands queued meanwhile at its end, so
// the next frame is the first to show them. This test's thread plays the render thread's part.
TEST_F(ThreadsTest, TheEngineCaughtUpWithAMarkOnceAFrameAfterItsCommandsEnded)
{
    auto frame = [this] {
        SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
        m_Graphic.Update();
    };
    const SGraphic::SLoadMark beforeAnyFrame = m_Graphic.GetLoadMark();
    EXPECT_FALSE(m_Graphic.HasCaughtUp(beforeAnyFrame));
    frame();
    frame();
    const SGraphic::SLoadMark idle = m_Graphic.GetLoadMark();
    EXPECT_TRUE(m_Graphic.HasCaughtUp(idle));
    SeqCommand c{};
    c.h.pfnExec = &ExecSeq;
    ASSERT_EQ(1, m_Graphic.QueueCommand(c, "Seq"));
    const SGraphic::SLoadMark asked = m_Graphic.GetLoadMark();
    EXPECT_TRUE(m_Graphic.HasCaughtUp(idle));
    EXPECT_FALSE(m_Graphic.HasCaughtUp(asked));
    frame();
    EXPECT_EQ(1, g_ExecCount.load());
    EXPECT_FALSE(m_Graphic.HasCaughtUp(asked));
    frame();
    EXPECT_TRUE(m_Graphic.HasCaughtUp(asked));
}

}  // namespace

// A render thread of the kit looping the engine frame as the program's does; it counts its turns.
class FrameLoopThread : public SThread {
public:
    explicit FrameLoopThread(SGraphic& graphic) : m_Graphic(graphic) {}
    ~FrameLoopThread() override { WaitForEnd(); }
    int ThreadProc() override
    {
        while (!IsStopRequested()) {
            m_Graphic.Update();
            m_nTurns.fetch_add(1, std::memory_order_acq_rel);
        }
        return 0;
    }
    std::atomic<uint64_t> m_nTurns{0};

private:
    SGraphic& m_Graphic;
};

// Spins (bounded) until done() holds.
template <class F>
bool Await(F done)
{
    for (int spins = 0; spins < 20000; ++spins) {
        if (done()) return true;
        SSleep();
    }
    return done();
}

TEST_F(ThreadsTest, AStillFrameRestsTheRenderThreadUntilACommandOrTheRestGap)
{
    FrameLoopThread render(m_Graphic);
    ASSERT_TRUE(render.Start());
    // Frames a gap apart until one changed nothing.
    const auto untilResting = [&] {
        for (int i = 0; i < 20 && !m_Graphic.IsRestingFrame(); ++i) {
            const uint64_t turns = render.m_nTurns.load();
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            if (!Await([&] { return render.m_nTurns.load() > turns + 1; })) return false;
        }
        return m_Graphic.IsRestingFrame();
    };
    ASSERT_TRUE(untilResting());
    const uint64_t still = m_Graphic.GetUnchangedFrames();

    // A frame gap later, woken for nothing: no frame.
    SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
    const uint64_t turns = render.m_nTurns.load();
    render.Wake();
    ASSERT_TRUE(Await([&] { return render.m_nTurns.load() > turns; }));
    EXPECT_EQ(m_Graphic.GetUnchangedFrames(), still);
    EXPECT_TRUE(m_Graphic.IsRestingFrame());

    // A command wakes it at once, with no more time passed.
    SeqCommand c{};
    c.h.pfnExec = &ExecSeq;
    ASSERT_EQ(1, m_Graphic.QueueCommand(c, "Seq"));
    ASSERT_TRUE(Await([] { return g_ExecCount.load(std::memory_order_acquire) == 1; }));

    // Still again, it runs the next frame once the rest gap has passed (the wake stands for the
    // end of its wait).
    ASSERT_TRUE(untilResting());
    const uint64_t before = m_Graphic.GetUnchangedFrames();
    SAdvanceTestMilliSecondes(SGraphic::REST_FRAME_GAP_MS);
    render.Wake();
    EXPECT_TRUE(Await([&] { return m_Graphic.GetUnchangedFrames() > before; }));

    render.RequestStop();
    ASSERT_TRUE(render.Join());
}

namespace {

// A node that plays by itself only in the picture (water, an idle loop with no key frame).
class PictureOnlyNode : public SSceneNode {
public:
    bool IsAnimating() const override { return true; }
    bool RaisesEvents() const override { return false; }
};

// The render thread of a facade whose scene holds a node playing only in the picture, driven
// frame gap by frame gap; whether it came to rest.
bool RestsWithAPictureOnlyScene(bool noPicture)
{
    SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    parts.bNoPicture = noPicture;
    SGraphic graphic(parts);
    SGraphicInitParam p;
    p.nWidth = 1024;
    p.nHeight = 768;
    p.nMultiThread = 1;
    if (!graphic.Init(p)) return false;
    SMapSlot& slot = graphic.GetCurrentMapSlot();
    slot.pScene = new SOctreeSceneManager;
    PictureOnlyNode* node = new PictureOnlyNode;
    node->LocalBoxExpand(SVector3(5, 5, 5));
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_ANY_DISTANCE);
    slot.pScene->AddSceneNode(node);
    node->Release();
    FrameLoopThread render(graphic);
    if (!render.Start()) return false;
    for (int i = 0; i < 20 && !graphic.IsRestingFrame(); ++i) {
        const uint64_t turns = render.m_nTurns.load();
        SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
        if (!Await([&] { return render.m_nTurns.load() > turns + 1; })) break;
    }
    const bool resting = graphic.IsRestingFrame();
    render.RequestStop();
    render.Join();
    return resting;
}

}  // namespace

TEST_F(ThreadsTest, WithoutAPictureMotionSeenOnlyInThePictureLetsTheRenderThreadRest)
{
    EXPECT_FALSE(RestsWithAPictureOnlyScene(false));
    EXPECT_TRUE(RestsWithAPictureOnlyScene(true));
}

namespace {

std::atomic<uint32_t> g_AudioDue{SAudioEngineHooks::kNoDue};
uint32_t AudioDueIn() { return g_AudioDue.load(); }

}  // namespace

// The sound goes on while the picture rests: a still frame's render thread runs its next frame when
// a music block has played out (before the rest gap), and a fade keeps the frames going.
TEST_F(ThreadsTest, ARestingRenderThreadRunsItsNextFrameWhenTheSoundHasWorkDue)
{
    static const SAudioEngineHooks hooks{nullptr, nullptr, &AudioDueIn};
    SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    parts.pAudioHooks = &hooks;
    parts.pfnCreateAudioSystem = &znvtest::RecordingAudio::Create;
    SGraphic graphic(parts);
    SGraphicInitParam p;
    p.nWidth = 1024;
    p.nHeight = 768;
    p.nMultiThread = 1;
    ASSERT_TRUE(graphic.Init(p));
    IAudioSystem* audio = graphic.GetAudioSystem();
    ASSERT_NE(nullptr, audio);
    FrameLoopThread render(graphic);
    ASSERT_TRUE(render.Start());
    const auto untilResting = [&] {
        for (int i = 0; i < 20 && !graphic.IsRestingFrame(); ++i) {
            const uint64_t turns = render.m_nTurns.load();
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            if (!Await([&] { return render.m_nTurns.load() > turns + 1; })) return false;
        }
        return graphic.IsRestingFrame();
    };

    // A block of music plays for 300 ms: the rest lasts no longer.
    const uint32_t kBlockMs = 300;
    g_AudioDue = kBlockMs;
    ASSERT_TRUE(untilResting());
    const uint64_t before = graphic.GetUnchangedFrames();
    SAdvanceTestMilliSecondes(kBlockMs);
    render.Wake();
    EXPECT_TRUE(Await([&] { return graphic.GetUnchangedFrames() > before; }));

    // A fade starts: it steps at every frame, so the resting thread runs one now and does not rest
    // again while the fade runs.
    g_AudioDue = 0;
    render.Wake();
    EXPECT_TRUE(Await([&] { return !graphic.IsRestingFrame(); }));
    EXPECT_FALSE(untilResting());
    g_AudioDue = SAudioEngineHooks::kNoDue;
    EXPECT_TRUE(untilResting());

    render.RequestStop();
    ASSERT_TRUE(render.Join());
    audio->Release();
}

namespace {

// A game change landing at a point of the render thread's rest cycle. The sound's due query is
// asked at two of them: as a still frame decides to rest (after its commands ran, before the rest
// begins) and as a resting frame looks for work (before it waits). Armed, the query queues a
// command there, as the game thread does when a tap opens a window at that moment.
std::atomic<SGraphic*> g_RestCycleGraphic{nullptr};
std::atomic<FrameLoopThread*> g_RestCycleThread{nullptr};
std::atomic<bool> g_RestCycleArmed{false};
std::atomic<uint64_t> g_RestCycleQueuedTurn{0};
std::atomic<uint64_t> g_RestCycleRanTurn{0};
std::atomic<bool> g_RestCycleRan{false};

void ExecRestCycleChange(void*, const void*)
{
    g_RestCycleRanTurn.store(g_RestCycleThread.load()->m_nTurns.load());
    g_RestCycleRan.store(true, std::memory_order_release);
}

uint32_t RestCycleDueIn()
{
    if (g_RestCycleArmed.exchange(false)) {
        g_RestCycleQueuedTurn.store(g_RestCycleThread.load()->m_nTurns.load());
        SeqCommand c{};
        c.h.pfnExec = &ExecRestCycleChange;
        g_RestCycleGraphic.load()->QueueCommand(c, "RestCycleChange");
    }
    return SAudioEngineHooks::kNoDue;
}

}  // namespace

// A change the game makes at any point of the rest cycle runs in the render thread's next turn at
// the latest: no point lets the rest swallow its wake, so the picture never waits for the rest gap
// (a second) after a tap.
TEST_F(ThreadsTest, AChangeAtEachPointOfTheRestCycleRunsByTheNextTurn)
{
    static const SAudioEngineHooks hooks{nullptr, nullptr, &RestCycleDueIn};
    struct Case {
        const char* name;
        bool armedAtRest;  // else armed while frames run, so the first query is the decision to rest
    };
    const Case cases[] = {
        {"as a still frame decides to rest", false},
        {"as a resting frame looks for work", true},
    };
    for (const Case& c : cases) {
        SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
        parts.pAudioHooks = &hooks;
        parts.pfnCreateAudioSystem = &znvtest::RecordingAudio::Create;
        SGraphic graphic(parts);
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        p.nMultiThread = 1;
        ASSERT_TRUE(graphic.Init(p)) << c.name;
        IAudioSystem* audio = graphic.GetAudioSystem();
        ASSERT_NE(nullptr, audio) << c.name;
        FrameLoopThread render(graphic);
        g_RestCycleGraphic = &graphic;
        g_RestCycleThread = &render;
        g_RestCycleRan = false;
        g_RestCycleArmed = !c.armedAtRest;
        ASSERT_TRUE(render.Start()) << c.name;
        // Frames a gap apart until one changed nothing (or the armed change ran).
        for (int i = 0; i < 20 && !graphic.IsRestingFrame() && !g_RestCycleRan.load(); ++i) {
            const uint64_t turns = render.m_nTurns.load();
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            ASSERT_TRUE(Await([&] { return render.m_nTurns.load() > turns + 1 || g_RestCycleRan.load(); })) << c.name;
        }
        if (c.armedAtRest) {
            ASSERT_TRUE(graphic.IsRestingFrame()) << c.name;
            g_RestCycleArmed = true;
            render.Wake();
        }
        // The clock stands still: only the wake can end the rest.
        EXPECT_TRUE(Await([] { return g_RestCycleRan.load(std::memory_order_acquire); })) << c.name;
        EXPECT_LE(g_RestCycleRanTurn.load(), g_RestCycleQueuedTurn.load() + 1) << c.name;
        EXPECT_FALSE(g_RestCycleArmed.load()) << c.name;
        render.RequestStop();
        ASSERT_TRUE(render.Join()) << c.name;
        g_RestCycleArmed = false;
        g_RestCycleThread = nullptr;
        g_RestCycleGraphic = nullptr;
        audio->Release();
    }
}
