// Client scene state: scene loading, map switching, music order and picking.
#include "client/core/client_scene.h"

#include <gtest/gtest.h>

#include "client/core/mesh_unit.h"
#include "script/script_env.h"
#include "tests/client/core/recording_graphic.h"

using namespace unittest;

namespace {

// Drives a scene object against a recording graphic facade and compares the calls it sent, in
// order. LoadScene opens a map under the scene's name, but only SwitchMap makes it the current
// map, so the tests of curves, weather and picking switch first. Map music, a scene track and
// background music replace one another, and the lists show which one is stopped, faded or started
// at each change. Most steps clear m_Log beforehand so that the next list holds that step's calls
// alone.
class SceneTest : public EngineLayerTest {
protected:
    SClientScene m_Scene;
};

TEST_F(SceneTest, LoadingTheCurrentSceneSendsNothing)
{
    EXPECT_TRUE(m_Scene.LoadScene("town"));
    EXPECT_EQ(m_Log, (CallLog{"OpenMap(town)"}));
    EXPECT_EQ(m_Scene.IsMapMusicOn(), 1);
    EXPECT_EQ(m_Scene.Camera().GetControlModel(), SClientCamera::kModelFree);

    m_Log.clear();
    EXPECT_TRUE(m_Scene.LoadScene("town"));
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(SceneTest, LoadSceneRefusesBadNames)
{
    EXPECT_FALSE(m_Scene.LoadScene(nullptr));
    EXPECT_FALSE(m_Scene.LoadScene(""));
    // The limit is 63 characters: 64 are refused before anything is sent, while the 63 tried last
    // are accepted.
    EXPECT_FALSE(m_Scene.LoadScene(std::string(64, 'm').c_str()));
    EXPECT_TRUE(m_Log.empty());
    EXPECT_TRUE(m_Scene.LoadScene(std::string(63, 'm').c_str()));
}

TEST_F(SceneTest, MapThatCannotOpenKeepsSceneNameButNotTheMap)
{
    m_Graphic.m_bOpenMapResult = false;
    EXPECT_FALSE(m_Scene.LoadScene("cave"));
    // The name is kept although the load returned false, so a matching scene name does not prove
    // that the map is open; IsMapOpened has to be asked.
    EXPECT_EQ(m_Scene.GetSceneName(), "cave");
    EXPECT_FALSE(m_Scene.IsMapOpened("cave"));
}

TEST_F(SceneTest, NewSceneUnloadsTheOldOne)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    // An empty name stands for the scene's own map, here "town". It gives the scene a current map
    // name, so that the empty name expected after the next load shows a real reset.
    m_Scene.SwitchMap("");
    // Background music turns the map music flag off, which lets the last check of this test show
    // that a new scene turns it on again.
    m_Scene.SetBgMusic("bg.ogg", 1, false);
    m_Log.clear();

    ASSERT_TRUE(m_Scene.LoadScene("field"));
    // The old track fades and the old map closes before the new one opens. The map music flag
    // returns to 1 without a PlayMapMusic call in this list.
    EXPECT_EQ(m_Log, (CallLog{"IncreaseSound(bg.ogg,0,1500,1,-1)", "CloseMap(town)", "OpenMap(field)"}));
    EXPECT_EQ(m_Scene.GetMapName(), "");
    EXPECT_FALSE(m_Scene.IsMapOpened("town"));
    EXPECT_TRUE(m_Scene.IsMapOpened("field"));
    EXPECT_EQ(m_Scene.IsMapMusicOn(), 1);
}

TEST_F(SceneTest, SwitchMapClosesTheOthersOnce)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Scene.PreloadMap("field");
    // The map is already open, so the second preload sends nothing and the list below holds one
    // OpenMap(field).
    m_Scene.PreloadMap("field");
    EXPECT_EQ(m_Log, (CallLog{"OpenMap(town)", "OpenMap(field)"}));

    // A unit that exists before the switch has its position sent again, after SwitchMap and before
    // the other maps close.
    SMeshUnit unit;
    ASSERT_TRUE(unit.Create(0, nullptr, 1));
    unit.SetPos(1, 2, 3);
    m_Log.clear();

    m_Scene.SwitchMap("town");
    EXPECT_EQ(m_Log, (CallLog{"SwitchMap(town)", Call("SetSceneNodePos", unit.GetNode(), 1, 2, 3), "CloseMap(field)"}));
    EXPECT_EQ(m_Scene.GetOpenedMaps().size(), 1u);

    // The current map again: nothing, and preloaded maps stay open.
    m_Scene.PreloadMap("cave");
    m_Log.clear();
    // Empty resolves to "town", which is already current. The call therefore ends before the step
    // that closes the other maps, and "cave" survives.
    m_Scene.SwitchMap("");
    EXPECT_TRUE(m_Log.empty());
    EXPECT_TRUE(m_Scene.IsMapOpened("cave"));
}

TEST_F(SceneTest, MapMusicOnWithSceneTrackStopsPlaysAndRaises)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Log.clear();

    // Setting the track turns map music off and on again, which plays the track in its place.
    m_Scene.SetSceneTrack("theme.ogg");
    EXPECT_EQ(m_Log, (CallLog{"StopMapMusic(2000,3)", "PlaySound(theme.ogg,0.1,1,1,0,-1,0)",
                              "IncreaseSound(theme.ogg,1,1500,1,-1)", "DisableAmbientSound(0)"}));
    EXPECT_EQ(m_Scene.IsMapMusicOn(), 1);

    m_Log.clear();
    // Map music is already on, so asking again must not restart the track.
    m_Scene.EnableMapMusic(1);
    EXPECT_TRUE(m_Log.empty());

    // Turning map music off also takes the scene track down: IncreaseSound gets 0 as its target
    // instead of 1, and DisableAmbientSound gets 1 instead of 0.
    m_Scene.EnableMapMusic(0);
    EXPECT_EQ(m_Log, (CallLog{"StopMapMusic(2000,3)", "IncreaseSound(theme.ogg,0,1500,1,-1)", "DisableAmbientSound(1)"}));

    m_Log.clear();
    m_Scene.EnableMapMusic(1);
    EXPECT_EQ(m_Log, (CallLog{"StopMapMusic(2000,3)", "PlaySound(theme.ogg,0.1,1,1,0,-1,0)",
                              "IncreaseSound(theme.ogg,1,1500,1,-1)", "DisableAmbientSound(0)"}));
}

TEST_F(SceneTest, MapMusicWithoutTrack)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    // Loading leaves map music on, and switching it on twice sends nothing, so it has to go off
    // first for the next call to have an effect.
    m_Scene.EnableMapMusic(0);
    m_Log.clear();
    m_Scene.EnableMapMusic(1);
    EXPECT_EQ(m_Log, (CallLog{"PlayMapMusic(3000,3)", "DisableAmbientSound(0)"}));
}

TEST_F(SceneTest, BackgroundMusic)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Log.clear();

    // Empty name while map music plays: nothing.
    m_Scene.SetBgMusic("", 1, false);
    EXPECT_TRUE(m_Log.empty());

    // Map music is switched off completely before the new track starts, so the two do not begin on
    // top of each other.
    m_Scene.SetBgMusic("a.ogg", 0, false);
    EXPECT_EQ(m_Log, (CallLog{"StopMapMusic(2000,3)", "DisableAmbientSound(1)", "PlaySound(a.ogg,0.1,1,0,0,-1,0)",
                              "IncreaseSound(a.ogg,1,1500,1,-1)"}));
    EXPECT_EQ(m_Scene.IsMapMusicOn(), 0);

    // The same track without force: nothing; with force: played again.
    m_Log.clear();
    m_Scene.SetBgMusic("a.ogg", 0, false);
    EXPECT_TRUE(m_Log.empty());
    m_Scene.SetBgMusic("a.ogg", 0, true);
    // Map music is off by now, so the forced restart takes two calls where the first start took
    // four.
    EXPECT_EQ(m_Log.size(), 2u);

    // Another track fades the old one out first.
    m_Log.clear();
    m_Scene.SetBgMusic("b.ogg", 1, false);
    EXPECT_EQ(m_Log.front(), "IncreaseSound(a.ogg,0,1500,1,-1)");

    // Back to the map music.
    m_Log.clear();
    // A null name ends background music. The map music is started first and b.ogg is faded
    // afterwards, and the stored track name becomes empty.
    m_Scene.SetBgMusic(nullptr, 1, false);
    EXPECT_EQ(m_Log, (CallLog{"PlayMapMusic(3000,3)", "DisableAmbientSound(0)", "IncreaseSound(b.ogg,0,1500,1,-1)"}));
    EXPECT_EQ(m_Scene.GetBgMusic(), "");
}

TEST_F(SceneTest, TracksAtANodeStartThere)
{
    // Of these three calls the first gives one facade call, the second gives two because its true
    // flag adds the IncreaseSound, and the empty name gives none.
    SClientScene::PlayTrack("step.ogg", 0, false, 42, 9);
    SClientScene::PlayTrack("step.ogg", 0, true, 42, 9);
    SClientScene::PlayTrack("", 0, true, -1, 0);
    EXPECT_EQ(m_Log, (CallLog{"PlayNodeSound(step.ogg,1,0,42,1,9)", "PlayNodeSound(step.ogg,1,0,42,1,9)",
                              "IncreaseSound(step.ogg,1,1500,1,-1)"}));
}

TEST_F(SceneTest, NoAudioSystemSilencesTracksOnly)
{
    // Without the audio system the PlaySound and IncreaseSound calls disappear, while the map
    // music and ambient calls still reach the graphic facade.
    SSetClientAudioSystem(nullptr);
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Log.clear();
    m_Scene.SetSceneTrack("theme.ogg");
    m_Scene.EnableMapMusic(0);
    EXPECT_EQ(m_Log, (CallLog{"StopMapMusic(2000,3)", "DisableAmbientSound(0)", "StopMapMusic(2000,3)",
                              "DisableAmbientSound(1)"}));
}

TEST_F(SceneTest, CurvesAndWeatherUseTheMapName)
{
    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Scene.SwitchMap(nullptr);
    m_Log.clear();
    // A curve named like the current map is skipped; "intro" is sent with the map name in front of
    // it.
    m_Scene.LoadMapCurve("town");
    m_Scene.LoadMapCurve("intro");
    m_Scene.SetAmbientWeather("rain");
    EXPECT_EQ(m_Log, (CallLog{"LoadMapCurve(town,intro)", "SetAmbientWeather(town,rain)"}));
}

TEST_F(SceneTest, PickingCollectsHandlesOfMatchingUnits)
{
    // The 3 is a marker. A pick refused for lack of a map leaves it alone, whereas one that
    // reaches the facade resets it to 0.
    SPickResult hit{3, {9, 9, 9}, 9};
    EXPECT_FALSE(m_Scene.PickSceneUnits(1, 10, 20, &hit, 1, 0, nullptr));  // no map yet
    EXPECT_EQ(hit.nKind, 3);

    ASSERT_TRUE(m_Scene.LoadScene("town"));
    m_Scene.SwitchMap("town");
    SMeshUnit a, b, c;
    ASSERT_TRUE(a.Create(1, nullptr, 1));
    ASSERT_TRUE(b.Create(2, nullptr, 1));
    ASSERT_TRUE(c.Create(3, nullptr, 1));
    const SNodeNotifyInfo ia{a.GetNode(), 501}, ib{b.GetNode(), 502}, ic{c.GetNode(), 503};
    // The notification ties a node to a handle. Picking reports these handles, 501 to 503, and not
    // the nodes themselves.
    SRepresentUnitNotify(0, &ia);
    SRepresentUnitNotify(0, &ib);
    SRepresentUnitNotify(0, &ic);
    m_Log.clear();

    // The mask is compared bit by bit with the first argument of Create: 1 & 2 is 0, while 2 & 2
    // and 3 & 2 are 2, so b and c become candidates. The two switches after the result are packed
    // into one number: 0 and 1 give 2 here, 1 and 1 give 3 in the next pick.
    EXPECT_TRUE(m_Scene.PickSceneUnits(2, 10, 20, &hit, 0, 1, nullptr));
    EXPECT_EQ(m_Log, (CallLog{"PickScene(town,10,20,2,2,2)"}));
    EXPECT_EQ(m_Graphic.m_LastPickHandles, (std::vector<SNodeHandle>{502, 503}));
    EXPECT_EQ(hit.nKind, 0);  // cleared before the pick

    // Mask 0 still asks the facade, without candidates.
    m_Log.clear();
    EXPECT_TRUE(m_Scene.PickSceneUnits(0, 1, 2, &hit, 1, 1, nullptr));
    EXPECT_EQ(m_Log, (CallLog{"PickScene(town,1,2,0,3,0)"}));
}

TEST_F(SceneTest, NullFacadeSendsNothing)
{
    SSetClientGraphic(nullptr);
    EXPECT_TRUE(m_Scene.LoadScene("town"));  // remembered, nothing to open
    m_Scene.SwitchMap("town");
    m_Scene.PreloadMap("field");
    m_Scene.EnableMapMusic(0);
    m_Scene.SetAmbientWeather("rain");
    m_Scene.LoadMapCurve("c");
    SEnableSceneFog(1);
    SEnableScreenBlur(true);
    SPickResult hit{};
    EXPECT_FALSE(m_Scene.PickSceneUnits(1, 0, 0, &hit, 0, 0, nullptr));
    EXPECT_TRUE(m_Log.empty());
    // SwitchMap stored nothing, so without a facade the scene has a name but no current map.
    EXPECT_EQ(m_Scene.GetMapName(), "");
}

}  // namespace

namespace {

// The handlers join a tag and their argument in one global, so 'in5' proves both which handler ran
// and what it received.
TEST(SceneFadeEventTest, CallsThePlayerEventTable)
{
    IScriptEnv* env = SCreateScriptEnv("Client");
    ASSERT_NE(env, nullptr);
    ASSERT_TRUE(env->DoString("OnPlayerEvent = { SceneStartFadeIn = function(v) got = 'in' .. v end,"
                              " SceneStartFadeOut = function(v) got = 'out' .. v end }"));
    SFireSceneFadeEvent(true, 5);  // no environment yet: nothing
    SSetClientScriptEnv(env);
    SFireSceneFadeEvent(true, 5);
    EXPECT_TRUE(env->DoString("assert(got == 'in5')"));
    SFireSceneFadeEvent(false, -2);
    EXPECT_TRUE(env->DoString("assert(got == 'out-2')"));
    // A failed Lua assert must make DoString return false; this shows that the EXPECT_TRUE checks
    // above can fail at all.
    EXPECT_FALSE(env->DoString("assert(got == 'in5')"));
    // The shared pointer is cleared before the environment is released, so nothing can reach it
    // afterwards.
    SSetClientScriptEnv(nullptr);
    env->Release();
}

}  // namespace
