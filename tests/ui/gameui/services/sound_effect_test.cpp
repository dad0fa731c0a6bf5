// The UI sound player, the UI effect centre and the toolkit's window-effect hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/zgui_fakes.h"
#include "tests/support/zgui_test_kit.h"
#include "tests/ui/gameui/services/services_fakes.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_effect_manager.h"
#include "zgui/window.h"

namespace {

using services_test::EffectGraphic;
using services_test::RecordingSounds;

// Drives the sound player, the effect centre and the window-effect hook against recording fakes,
// then checks both their return values and the calls that came out the other side. Effects carry
// two numbers: the centre's own id, from 0, and the engine's id, from 100 in the fake. The centre
// is reached through Instance(), so the literal ids 0 and 1 in these tests presume an empty table
// when a test starts. Stop callbacks pass through the toolkit's script module, so tests that use
// them create a System first.
TEST(UiSounds, RequestsReachTheAudioSystemOnlyWithANameAndASystem)
{
    ZGUI::SSoundPlayer player;
    // No audio system is set yet, so the request is refused; 1 means refused and 0 accepted.
    EXPECT_EQ(player.play("click.wav"), 1);
    RecordingSounds audio;
    player.SetAudioSystem(&audio);
    // The volume is kept by the player and travels with the next play, where the first recorded
    // row shows 0.5.
    EXPECT_EQ(player.setVolume(0.5f), 0);
    EXPECT_EQ(player.play("click.wav"), 0);
    EXPECT_EQ(player.stop("music.ogg"), 0);
    EXPECT_EQ(player.pause("music.ogg", true), 0);
    EXPECT_EQ(player.play(""), 1);
    EXPECT_EQ(player.stop(""), 1);
    EXPECT_EQ(player.pause("", false), 1);
    // Six requests were made with a system set, but the three empty names never reached it.
    ASSERT_EQ(audio.calls.size(), 3u);
    EXPECT_EQ(audio.calls[0].op, "play");
    EXPECT_EQ(audio.calls[0].name, "click.wav");
    EXPECT_FLOAT_EQ(audio.calls[0].volume, 0.5f);
    EXPECT_EQ(audio.calls[0].flag, 0);  // plays once
    EXPECT_EQ(audio.calls[0].key, -1);
    EXPECT_EQ(audio.calls[1].op, "stop");
    EXPECT_EQ(audio.calls[2].op, "pause");
    EXPECT_EQ(audio.calls[2].flag, 1);
}

class EffectCentre : public ::testing::Test {
protected:
    void SetUp() override { m_Centre->SetGraphic(&m_Graphic); }
    EffectGraphic m_Graphic;
    SUIEffectCenter* m_Centre = SUIEffectCenter::Instance();
};

// Of the seven requests, two succeed and get ids 0 and 1. Being disabled, a kind outside the
// accepted range (4 or -1), an engine refusal and a missing graphic each return kNone and use up
// no id.
TEST_F(EffectCentre, IdsCountFromZeroAndRefusalsTakeNone)
{
    EXPECT_EQ(m_Centre->CreateEffect(1, "fx", 0, 10, 20, 0, 0), 0u);
    m_Centre->SetEnable(0);
    EXPECT_EQ(m_Centre->CreateEffect(1, "fx", 0, 10, 20, 0, 0), SUIEffectCenter::kNone);
    m_Centre->SetEnable(1);
    EXPECT_EQ(m_Centre->CreateEffect(4, "fx", 0, 10, 20, 0, 0), SUIEffectCenter::kNone);
    EXPECT_EQ(m_Centre->CreateEffect(-1, "fx", 0, 10, 20, 0, 0), SUIEffectCenter::kNone);
    // The fake answers -1 to the empty name. The next success still gets 1, so the refused entry
    // leaves no gap.
    EXPECT_EQ(m_Centre->CreateEffect(1, "", 0, 10, 20, 0, 0), SUIEffectCenter::kNone);  // the engine refuses
    EXPECT_EQ(m_Centre->CreateEffect(1, "fx", 0, 10, 20, 0, 0), 1u);
    EXPECT_EQ(m_Centre->GetEffectCount(), 2u);
    m_Centre->SetGraphic(nullptr);
    EXPECT_EQ(m_Centre->CreateEffect(1, "fx", 0, 10, 20, 0, 0), SUIEffectCenter::kNone);
}

TEST_F(EffectCentre, TheRequestRecordFollowsTheKind)
{
    // Longer than the record's name field can take: of 70 characters the first 62 are expected to
    // arrive.
    const std::string longName(70, 'n');
    m_Centre->CreateEffect(0, longName, 77, 1.9f, 2.9f, -30.7f, 40.2f, 1, "", 3);
    m_Centre->CreateEffect(1, "p", 0, 5.5f, 6.5f, 9, 9);
    m_Centre->CreateEffect(2, "q", 0, -5.5f, 6, 9, 9);
    const uint32_t window = m_Centre->CreateWindowEffect(SUIET_Window, "w", 7, 100.9f, 200);
    // Three, not four: a window effect is only registered at creation and reaches the engine with
    // PlayEffect.
    EXPECT_EQ(m_Graphic.played.size(), 3u);
    m_Centre->PlayEffect(window);
    ASSERT_EQ(m_Graphic.played.size(), 4u);

    struct Row {
        int32_t mode, flag, node, sx, sy, move, dx, dy;
    };
    // One row per request, in play order. Kind 0 keeps its node and sends its second pair as a
    // move target, with -30.7, 40.2 cut toward zero to -30, 40 and the start left at 0, 0. Kinds 1
    // and 2 start at their first pair, drop the 9, 9 and send node -1; they differ in the loop
    // flag. The window effect has mode 2 and passes its 7 through as the flag.
    const Row rows[] = {
        {1, 1, 77, 0, 0, 1, -30, 40},
        {0, 0, -1, 5, 6, 0, 0, 0},
        {0, 1, -1, -5, 6, 0, 0, 0},
        {2, 7, -1, 100, 200, 0, 0, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        const SUiEffectDesc& d = m_Graphic.played[i];
        const Row& r = rows[i];
        EXPECT_EQ(d.nMode, r.mode) << i;
        EXPECT_EQ(d.nLoop, r.flag) << i;
        EXPECT_EQ(d.nTargetNode, r.node) << i;
        EXPECT_EQ(d.nStartX, r.sx) << i;
        EXPECT_EQ(d.nStartY, r.sy) << i;
        EXPECT_EQ(d.nMove, r.move) << i;
        EXPECT_EQ(d.nDestX, r.dx) << i;
        EXPECT_EQ(d.nDestY, r.dy) << i;
        EXPECT_EQ(d.nScale, 100) << i;
        EXPECT_EQ(d.nRotation, 0) << i;
        EXPECT_EQ(d.nPickFlags, 0u) << i;
    }
    EXPECT_EQ(m_Graphic.played[0].nMoveOption, 3);
    EXPECT_EQ(std::string(m_Graphic.played[0].szName), longName.substr(0, 62));
    // The centre's id goes out as the user value, which is how a later notification finds its
    // entry.
    EXPECT_EQ(m_Graphic.users[3], window);
}

class ScriptSystem : public EffectCentre {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it must be called here or the centre would have
        // no graphic from this fixture.
        EffectCentre::SetUp();
        ZGUI::System::create(nullptr, &m_Scripts);
    }
    // Ends the System while m_Scripts, which it was given by pointer, is still alive.
    void TearDown() override { ZGUI::System::destroy(); }
    zgui_test::RecordingScriptModule m_Scripts;
};

TEST_F(ScriptSystem, StoppingRunsTheEngineStopThenTheCallbackOnce)
{
    const uint32_t id = m_Centre->CreateEffect(1, "fx", 0, 0, 0, 0, 0, 1, "OnFxEnd");
    EXPECT_EQ(m_Centre->StopEffect(id), 1u);
    // The first stop removed the entry, so this one returns 0 and causes neither an engine stop
    // nor a second callback.
    EXPECT_EQ(m_Centre->StopEffect(id), 0u);
    ASSERT_EQ(m_Graphic.calls.size(), 1u);
    EXPECT_EQ(m_Graphic.calls[0].op, "stop");
    // The engine is told its own id, 100, while the script below receives the centre's id, 0.
    EXPECT_EQ(m_Graphic.calls[0].id, 100);
    EXPECT_EQ(m_Scripts.d_functions, (std::vector<std::string>{"OnFxEnd(0)"}));
    EXPECT_TRUE(m_Scripts.d_strings.empty()) << "the id goes as a value, not in source text";
}

// The engine's end notification stops the entry; a callback that stops another effect and makes a
// new one meets a table without the entry being stopped.
class ReentrantScripts : public zgui_test::RecordingScriptModule {
public:
    void executeScriptFunction(const char* path, const ZGUI::ScriptArg* args, size_t count) override
    {
        RecordingScriptModule::executeScriptFunction(path, args, count);
        SUIEffectCenter* c = SUIEffectCenter::Instance();
        // Tries to stop the very entry whose callback is running. The expected 0 shows that it
        // left the table before the script was called.
        stopped = c->StopEffect(0);
        created = c->CreateEffect(1, "again", 0, 0, 0, 0, 0);
    }
    // Start at 9, a value neither call should give, so an expected 0 or 1 proves that the callback
    // ran.
    uint32_t stopped = 9, created = 9;
};

TEST_F(EffectCentre, EngineEndNotificationsStopTheEntryOnce)
{
    ReentrantScripts scripts;
    ZGUI::System::create(nullptr, &scripts);
    const uint32_t id = m_Centre->CreateEffect(1, "fx", 0, 0, 0, 0, 0, 1, "OnEnd");
    m_Graphic.Notify(1, id);
    // A repeated notification finds no entry: the script runs once, and no third effect is made.
    m_Graphic.Notify(1, id);
    ZGUI::System::destroy();
    EXPECT_EQ(scripts.d_functions, (std::vector<std::string>{"OnEnd(0)"}));
    EXPECT_EQ(scripts.stopped, 0u);
    // The replacement gets id 1; the id 0 of the stopped effect is not handed out again.
    EXPECT_EQ(scripts.created, 1u);
    EXPECT_EQ(m_Centre->Find(id), nullptr);
    EXPECT_NE(m_Centre->Find(1), nullptr);
}

TEST_F(EffectCentre, AReleasedEffectStartsAgainOnTheNextPlay)
{
    const uint32_t id = m_Centre->CreateWindowEffect(SUIET_Window, "w", 0, 1, 2);
    EXPECT_EQ(m_Centre->Find(id)->nEngineId, SUIEffectCenter::kNone);
    EXPECT_EQ(m_Centre->PlayEffect(id), 100u);
    // Already running, so the same engine id comes back and nothing is started twice.
    EXPECT_EQ(m_Centre->PlayEffect(id), 100u);
    // Code 8 clears the engine id but keeps the entry, unlike code 1, which stops it. The next
    // play therefore starts afresh and gets 101.
    m_Graphic.Notify(8, id);
    EXPECT_EQ(m_Centre->Find(id)->nEngineId, SUIEffectCenter::kNone);
    EXPECT_EQ(m_Centre->PlayEffect(id), 101u);
    EXPECT_EQ(m_Centre->Find(id)->nEngineId, 101u);
    EXPECT_EQ(m_Centre->PlayEffect(id + 1), SUIEffectCenter::kNone);
    // Code 5 leaves the entry in place.
    m_Graphic.Notify(5, id);
    EXPECT_NE(m_Centre->Find(id), nullptr);
}

TEST_F(EffectCentre, ChangesGoToTheEngineEffect)
{
    const uint32_t id = m_Centre->CreateEffect(1, "fx", 0, 0, 0, 0, 0);
    m_Centre->ScaleEffect(id, 1.5f);
    // A negative factor falls back to 100, while 1.5 above becomes 150.
    m_Centre->ScaleEffect(id, -1.0f);
    // The flag is inverted on the way: show 0 reaches the engine as hide 1.
    m_Centre->ShowEffect(id, 0);
    m_Centre->ShowEffect(id, 1);
    m_Centre->SetEffectPos(id, 12.7f, -3.2f);
    m_Centre->MoveEffect(id, 4, 5, 300, 150);
    m_Centre->SetEffectScale(id, 80);
    m_Centre->RotateEffect(id, 1, 2, 3, 400);
    // An unknown id is ignored, which is why eight rows are expected from nine calls.
    m_Centre->ScaleEffect(id + 7, 2.0f);
    const std::vector<std::vector<int32_t>> expected = {{100, 150}, {100, 100}, {100, 1}, {100, 0},
                                                        {100, 12, -3}, {100, 4, 5, 150}, {100, 80},
                                                        {100, 1, 2, 400}};
    const char* const ops[] = {"scale", "scale", "hide", "hide", "pos", "move", "scale", "rotate"};
    ASSERT_EQ(m_Graphic.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const services_test::EffectCall& c = m_Graphic.calls[i];
        EXPECT_EQ(c.op, ops[i]) << i;
        const int32_t got[] = {c.id, c.a, c.b, c.c};
        // Compares just as many values as the expected row holds; trailing slots of shorter rows
        // go unchecked.
        for (size_t k = 0; k < expected[i].size(); ++k) EXPECT_EQ(got[k], expected[i][k]) << i << "," << k;
    }
}

// Window effects go through the toolkit's own path: a window with a UI effect draws it.
class WindowEffects : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        // Comes first because d_system is used below to install the hook.
        zgui_test::WidgetFixture::SetUp();
        SUIEffectCenter::Instance()->SetGraphic(&m_Graphic);
        m_Hook = new ZGUI::SUIEffectManager();
        d_system->setUIEffectManager(m_Hook);
    }
    void TearDown() override
    {
        // Detach the hook before deleting it, and do both before the base fixture tears down,
        // while d_system can still be used.
        d_system->setUIEffectManager(nullptr);
        delete m_Hook;
        zgui_test::WidgetFixture::TearDown();
    }
    EffectGraphic m_Graphic;
    ZGUI::SUIEffectManager* m_Hook = nullptr;
};

TEST_F(WindowEffects, AttachingStartsTheEffectAndAddsItToTheWindowBuffer)
{
    ZGUI::Window* root = wm().createWindow("DefaultWindow", "root");
    d_system->setGUISheet(root);
    ZGUI::Window* win = place("DefaultWindow", "w", root, 10, 20, 100, 50);
    const int handle = m_Hook->createEffect("spark", 1, nullptr);
    EXPECT_EQ(m_Hook->getInvalidHandle(), -1);
    m_Hook->attachEffect(handle, 15, 25, 1, win);
    // No effect has this handle. The window buffer still gets an entry, with id -1, but nothing is
    // played.
    m_Hook->attachEffect(handle + 5, 1, 2, 1, win);
    // An unchecked cast: it holds as long as the test kit supplies recording buffers for its
    // windows.
    auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(win->getGeometryBuffer());
    ASSERT_EQ(buffer->d_effects.size(), 2u);
    EXPECT_EQ(buffer->d_effects[0].id, 100);
    EXPECT_FLOAT_EQ(buffer->d_effects[0].x, 15);
    EXPECT_EQ(buffer->d_effects[1].id, -1);
    ASSERT_EQ(m_Graphic.played.size(), 1u);
    EXPECT_EQ(m_Graphic.played[0].nMode, 2);
    EXPECT_EQ(m_Graphic.played[0].nLoop, 1);

    m_Hook->setEffectScale(handle, -2.0f);
    m_Hook->setEffectVisible(handle, false);
    EXPECT_EQ(m_Hook->removeEffect(handle), 1);
    EXPECT_EQ(m_Hook->removeEffect(handle), 0);
    // Scale, hide and one stop. The second removal returned 0 and sent nothing; the scale of -2
    // arrived as 100.
    ASSERT_EQ(m_Graphic.calls.size(), 3u);
    EXPECT_EQ(m_Graphic.calls[0].a, 100);
    EXPECT_EQ(m_Graphic.calls[1].a, 1);
    EXPECT_EQ(m_Graphic.calls[2].op, "stop");
}

}  // namespace
