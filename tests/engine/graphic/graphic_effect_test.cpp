// The facade's effects, UI effects, image units, character hooks, posted notifications, projector
// pool and environment operations, single-threaded and queued.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/support/facade_test_kit.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"

namespace {

using znvtest::STestEffect;

// A character body for these tests: the class the facade tests for.
class SFxCharacter : public SSceneNode {
public:
    // The facade recognises a character by this runtime class, not by the C++ type. Answering with
    // the class of SSkeletalInstance lets a bare scene node take attachments, actions and tilts
    // without a real skeleton behind it.
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SSkeletalInstance); }
};

// Records what the facade hands the skeletal part.
class SFxCharacters : public znvtest::SStandInCharacters {
public:
    // Hands back the id it was given, so the value the facade returned at play time can be
    // compared with the one that arrived here.
    int32_t AddAutoAttachedEffect(SSceneNode*, const char* name, int32_t loop, int32_t id) override
    {
        attached.push_back(id);
        lastName = name;
        return id;
    }
    // Erases the first match and returns at once, because the erase invalidates the iterator the
    // loop would go on with. An id that is not in the list changes nothing.
    void RemoveAttachedEffect(SSceneNode*, int32_t id) override
    {
        for (auto it = attached.begin(); it != attached.end(); ++it)
            if (*it == id) {
                attached.erase(it);
                return;
            }
    }
    // The block arrives untyped and is read as an SDamageDescription, so the caller must pass
    // exactly that type. Id and text are copied out, so the checks do not depend on the block
    // living on.
    void ShowDamage(SSceneNode* node, const void* desc) override
    {
        damageNode = node->GetID();
        damageText = static_cast<const SDamageDescription*>(desc)->szText1;
    }
    void PlayAction(SSceneNode*, const SSceneNodeActionDesc& d, const SQuaternion&) override { actions.push_back(d.szAction); }
    // Keeps the two angles as they come and packs the rest as option, bits and milliseconds. The
    // added half rounds instead of truncating: 0.2 seconds may come out a hair under 200 as a
    // float and still gives 200.
    void ChangeActionRotation(SSceneNode*, float y, float p, float seconds, int32_t option, int32_t bits) override
    {
        yaw = y;
        pitch = p;
        rotationWords = {option, bits, static_cast<int32_t>(seconds * 1000.0f + 0.5f)};
    }
    // Kind 8 carries four 32-bit words, hence a vector of four and a copy of 16 bytes; the
    // caller's block must be at least that long. Other kinds are dropped, so flash stays empty for
    // them.
    void SetProperty(SSceneNode*, int32_t kind, const void* block) override
    {
        if (kind != 8)
            return;
        flash.resize(4);
        memcpy(flash.data(), block, 16);
    }

    std::vector<int32_t> attached;
    std::string lastName;
    // Starts at -1 so that a test can tell "nothing has arrived yet" from a real node id.
    int32_t damageNode = -1;
    std::string damageText;
    std::vector<std::string> actions;
    float yaw = -1.0f, pitch = -1.0f;
    std::vector<int32_t> rotationWords, flash;
};

// Records the effect calls; the fade value is the test's.
class SFxEffects : public znvtest::SStandInEffects {
public:
    void SetEffectRes(SSceneNode*, const char* name) override { res = name; }
    void Place(SSceneNode*, const SEffectPlacement& p) override { placement = p; ++places; }
    void PlaceUi(SSceneNode*, const SUiEffectPlacement& p) override { uiPlacement = p; ++places; }
    void Stop(SSceneNode*) override { ++stops; }
    float GetFadeValue(SSceneNode*) override { return fade; }
    void SetLoop(SSceneNode* e, int32_t loop) override { loopWords[e] = loop; }
    // The count is checked before the subscript, since operator[] would otherwise insert an entry
    // for a node that was merely asked about. A stored zero counts as no loop, the same as no
    // entry.
    bool HasLoopWord(SSceneNode* e) override { return loopWords.count(e) && loopWords[e] != 0; }

    std::string res;
    std::map<SSceneNode*, int32_t> loopWords;
    SEffectPlacement placement;
    SUiEffectPlacement uiPlacement;
    int places = 0, stops = 0;
    // The test moves this to choose how a stop behaves: at 0.5 the effect is asked to stop and
    // stays registered, at 0.05 it is released outright.
    float fade = 0.5f;
};

// Keeps the calls the tests look at: creation, the two rotations and the updates. The remaining
// overrides are empty because the interface demands them.
class SFxImageUnits : public IImageUnits {
public:
    // Both lists grow together, so an index into one names the same unit in the other.
    void CreateImageUnit(int32_t id, const char* texture) override { created.push_back(id), textures.push_back(texture); }
    void DestoryImageUnit(int32_t) override {}
    void SetImageUnitPos(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ChangeImageUnitPos(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetImageUnitType(int32_t, int32_t) override {}
    void SetImageUnitRot(int32_t, float radians) override { rot = radians; }
    void ChangeImageUnitRot(int32_t, float radians, int32_t) override { changeRot = radians; }
    void SetImageUnitAlpha(int32_t, float) override {}
    void ChangeImageUnitAlpha(int32_t, float, int32_t) override {}
    void SetImageUnitScale(int32_t, float, float) override {}
    void ChangeImageUnitScale(int32_t, float, float, int32_t) override {}
    void SetImageUnitPivot(int32_t, int32_t) override {}
    void SeekImageUnitImage(int32_t, int32_t) override {}
    void PauseImageUnit(int32_t, int32_t) override {}
    void SetBaseCoordinate(int32_t, int32_t) override {}
    void Update(float) override { ++updates; }
    void Render(IRenderInterface*, SViewport*, int32_t) override {}
    bool IsAnimating() const override { return true; }

    std::vector<int32_t> created;
    std::vector<std::string> textures;
    float rot = 0.0f, changeRot = 0.0f;
    int updates = 0;
};
// The parts table takes a plain function with no user argument, so the factory leaves the object
// it made in a global for the tests to inspect. A later call overwrites the pointer, so it belongs
// to the rig built last.
SFxImageUnits* g_FxUnits = nullptr;
IImageUnits* FxMakeUnits() { return g_FxUnits = new SFxImageUnits; }

// A UI effect player of plain effect nodes on a 1024 by 768 screen.
class SFxUiPlayer : public IUiEffectPlayer {
public:
    // The map keeps the reference that came with new, and this gives it back. Pointers returned by
    // CreateEffect and FindEffect are therefore borrowed and end with the player.
    ~SFxUiPlayer() override
    {
        for (auto& e : effects) e.second->Release();
    }
    void SetScreenSize(uint32_t w, uint32_t h) override { width = w, height = h; }
    uint32_t GetScreenWidth() const override { return width; }
    uint32_t GetScreenHeight() const override { return height; }
    // The name "missing" is the agreed way to make creation fail, which drives the facade's error
    // path. Other names yield a node that is filed under its id for FindEffect.
    SSceneNode* CreateEffect(int32_t id, const char* name) override
    {
        if (std::string(name) == "missing") return nullptr;
        SSceneNode* e = new STestEffect;
        e->SetID(id);
        effects[id] = e;
        return e;
    }
    SSceneNode* FindEffect(int32_t id) override
    {
        auto it = effects.find(id);
        return it == effects.end() ? nullptr : it->second;
    }
    // Only notes the id. The node stays in the map, so a test may go on using its pointer after a
    // stop.
    int32_t StopEffect(int32_t id) override
    {
        stopped.push_back(id);
        return 1;
    }
    void ClearPlayOnce() override { ++clears; }
    void Update(float) override {}
    void RenderLayer(IRenderInterface*, int32_t) override {}
    void ClearDeferred() override {}
    bool IsAnimating() const override { return true; }
    int32_t CloneEffect(int32_t) override { return -1; }
    int RenderAt(IRenderInterface*, const SUiEffectItem*, int) override { return 0; }
    void RenderEffects(IRenderInterface*, const SUiEffectItem*, int) override {}
    SViewport* GetViewport() const override { return nullptr; }

    uint32_t width = 0, height = 0;
    std::map<int32_t, SSceneNode*> effects;
    std::vector<int32_t> stopped;
    int clears = 0;
};
SFxUiPlayer* g_FxPlayer = nullptr;
IUiEffectPlayer* FxMakePlayer() { return g_FxPlayer = new SFxUiPlayer; }

// Handed out by address, so a test can change a limit while the facade is running. It outlives a
// single test, which is why the rig resets it to its defaults before Init.
SEngineCapability g_FxCapability;
const SEngineCapability* FxCapability() { return &g_FxCapability; }

// The stand-in table with the rig's recording effect and character parts.
SGraphicParts FxParts(SFxCharacters& characters, SFxEffects& effects)
{
    SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    parts.pCharacters = &characters;
    parts.pEffects = &effects;
    parts.pfnCreateImageUnits = &FxMakeUnits;
    parts.pfnCreateUiEffectPlayer = &FxMakePlayer;
    parts.pfnCurrentCapability = &FxCapability;
    return parts;
}

// The member order matters. The recorders come before parts, which points at them, and parts
// before g, which is built from it; destruction runs the other way, so the facade goes while its
// recorders and log still exist.
struct FxRig {
    SStrOutput log;
    uint32_t now = 1000;
    SFxCharacters characters;
    SFxEffects effects;
    SGraphicParts parts = FxParts(characters, effects);
    SGraphic g{parts};

    // A nonzero multi selects the queued mode, where facade calls wait for ExecuteCommands. Log,
    // adapter, clock and capability are shared state and are set before Init, so it starts from
    // known values. The check is an EXPECT because a fatal gtest assertion cannot be used in a
    // constructor.
    explicit FxRig(int32_t multi)
    {
        SSetGraphicLog(&log);
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(now);
        g_FxCapability = SEngineCapability();
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        p.nMultiThread = multi;
        EXPECT_TRUE(g.Init(p));
        g.EnableRenderNow(0);
    }
    // This body runs before the members are destroyed, so the facade shuts down with the log
    // already unhooked and the test clock cleared.
    ~FxRig()
    {
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    bool Logged(const std::string& s) const { return log.GetString().find(s) != std::string::npos; }
    // The test clock stands still between calls, so time is moved on by 40 ms before the update:
    // the first frame of a rig runs at 1040.
    void Frame()
    {
        now += 40;
        SSetTestMilliSecondes(now);
        g.Update();
    }
    // Opening and switching are separate steps. In queued mode the commands must be executed
    // before the frame, so that the update sees the new map. A failed ASSERT leaves this helper
    // only, not the test that called it.
    void OpenMap(const char* name)
    {
        ASSERT_TRUE(g.OpenMap(name));
        g.SwitchMap(name);
        if (g.IsMultiThread()) g.ExecuteCommands();
        Frame();
    }
    // Registration takes its own reference, so after the Release the facade alone keeps the node
    // alive. That is what makes reading the id afterwards valid; releasing before registering
    // would free the node.
    int32_t Character()
    {
        SFxCharacter* c = new SFxCharacter;
        c->SetID(SObject::NewObjectID());
        g.RegisterSceneNode(c);
        c->Release();
        return c->GetID();
    }
};

// Starts from a zeroed block, so the fields a test does not set are zero. Copying one byte less
// than the array leaves its last byte zero, which keeps a long name terminated. Size is in
// hundredths: 200 becomes a scale of 2.
SPlayEffectDesc FxDesc(const char* name, int32_t kind)
{
    SPlayEffectDesc d;
    memset(&d, 0, sizeof(d));
    strncpy(d.szName, name, sizeof(d.szName) - 1);
    d.nPlaceKind = kind;
    d.nTargetNode = -1;
    d.nSize = 200;
    return d;
}

// Attach kind 4 on a character goes to the skeletal part and makes no effect node. The id comes
// from the name, so it is known before the queue runs, and the same name gives the same id again.
// Stopping must pass kind 4 too, to reach the same list.
TEST(FacadeEffects, CharacterAttachmentIsNamedByTheCrcOfItsName)
{
    FxRig r(1);
    r.OpenMap("town");
    const int32_t hero = r.Character();
    SPlayEffectDesc d = FxDesc("fx_aura", 1);
    d.nAttachNode = hero;
    d.nAttachKind = 4;
    const int32_t id = r.g.PlayEffect(d, nullptr, 0);
    EXPECT_EQ(int32_t(SToCrc32("fx_aura", 7)), id);
    r.g.ExecuteCommands();
    ASSERT_EQ(1u, r.characters.attached.size());
    EXPECT_EQ(id, r.characters.attached[0]);
    EXPECT_EQ("fx_aura", r.characters.lastName);
    r.g.StopAttachedEffect(hero, id, 4);
    r.g.ExecuteCommands();
    EXPECT_TRUE(r.characters.attached.empty());
}

TEST(FacadeEffects, RefusedBeyondTheLevelsBudgetOrWithoutAMap)
{
    FxRig r(0);
    SPlayEffectDesc d = FxDesc("fx_hit", 0);
    // DoPlayEffect reports the refusal itself, while PlayEffect further down returns an id even
    // though the effect is refused.
    EXPECT_EQ(-1, r.g.DoPlayEffect(SObject::NewObjectID(), d, nullptr, 0));  // no map yet
    r.OpenMap("town");
    g_FxCapability.m_MaxEffectCount = 2;
    // Three counted effects stand against a limit of two, so the next play is over the budget, and
    // the warning names the count of 3.
    for (int i = 0; i < 3; ++i) r.g.AddEffectCount();
    const int alive = STestEffect::Alive();
    const int32_t id = r.g.PlayEffect(d, nullptr, 0);
    EXPECT_NE(-1, id);  // the id is drawn at once; no effect stands behind it
    EXPECT_TRUE(r.Logged("Zenvor Graphic Warning Max Effect: 3\n"));
    EXPECT_EQ(nullptr, r.g.FindSceneNode(id));
    // An unchanged count of live effects shows that the refusal leaves no node behind, registered
    // or not.
    EXPECT_EQ(alive, STestEffect::Alive());
    EXPECT_EQ("", r.effects.res);
}

TEST(FacadeEffects, FreeEffectIsPlacedAndReported)
{
    FxRig r(0);
    std::vector<int32_t> created;
    r.OpenMap("town");
    SPlayEffectDesc d = FxDesc("fx_fire", 0);
    d.Pos = SLogicVectorBase{100, 200, 30};
    d.nMissile = 1;
    d.nOption = 7;
    const int32_t id = r.g.PlayEffect(d, nullptr, 0);
    SSceneNode* e = r.g.FindSceneNode(id);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(r.g.GetCurrentMapSlot().pScene, e->GetScene());
    EXPECT_EQ("fx_fire", r.effects.res);
    // Place kind 0 in the description arrives as placement type 1; the attached case below turns
    // kind 1 into type 2.
    EXPECT_EQ(1, r.effects.placement.nType);
    EXPECT_EQ(1, r.effects.placement.bMissile);
    EXPECT_EQ(7, r.effects.placement.nOption);
    EXPECT_FLOAT_EQ(2.0f, e->GetScale().x);
    EXPECT_NE(0, e->GetMoveFlags() & SSceneNode::MOVE_FLAG_NOTIFY);
    // Before the map loads the effect is registered outside any scene; the switch brings it in.
    znvtest::SetTestMapLoadsAtOnce(false);
    ASSERT_TRUE(r.g.OpenMap("cave"));
    r.g.SwitchMap("cave");
    const int32_t late = r.g.PlayEffect(d, nullptr, 0);
    SSceneNode* pending = r.g.FindSceneNode(late);
    ASSERT_NE(nullptr, pending);
    EXPECT_EQ(nullptr, pending->GetScene());
    // With loading held back, the test marks the map as loaded by hand. The scene is joined in the
    // next update, not in this call, hence the frame before the check.
    r.g.GetCurrentMapSlot().pMap->SetLoaded(true);
    r.Frame();
    EXPECT_EQ(r.g.GetCurrentMapSlot().pScene, pending->GetScene());
    // The setting is not part of the rig and would carry over to later tests, so it is put back.
    znvtest::SetTestMapLoadsAtOnce(true);
}

TEST(FacadeEffects, AMapSwitchReleasesTheLoopingEffectsOfTheMapItLeaves)
{
    // The same steps run in both modes. They differ by the ExecuteCommands call after the plays,
    // without which the queued effects would not exist yet when they are looked up.
    for (int32_t multi : {0, 1}) {
        SCOPED_TRACE(multi);
        FxRig r(multi);
        r.OpenMap("town");
        SPlayEffectDesc once = FxDesc("fx_spark", 0);
        SPlayEffectDesc looped = FxDesc("fx_glow", 0);
        looped.nLoop = 1;
        const int32_t sparkId = r.g.PlayEffect(once, nullptr, 0);
        const int32_t glowId = r.g.PlayEffect(looped, nullptr, 0);
        if (multi) r.g.ExecuteCommands();
        ASSERT_NE(nullptr, r.g.FindSceneNode(glowId));
        // Counted after both effects exist, so a drop of exactly one means that the looping effect
        // went and the single-shot one stayed. The latter must also have moved into the new map's
        // scene.
        const int alive = STestEffect::Alive();
        r.OpenMap("cave");
        EXPECT_EQ(nullptr, r.g.FindSceneNode(glowId)) << "the looping effect stayed registered";
        EXPECT_EQ(alive - 1, STestEffect::Alive()) << "the looping effect was not released";
        SSceneNode* spark = r.g.FindSceneNode(sparkId);
        ASSERT_NE(nullptr, spark);
        EXPECT_EQ(r.g.GetCurrentMapSlot().pScene, spark->GetScene());
    }
}

// Attach kind 3 makes a registered effect node of its own, unlike kind 4. Stopping it takes one of
// two ways, depending on the fade value the effects part reports.
TEST(FacadeEffects, AttachedEffectStoppedOrReleasedByItsFade)
{
    FxRig r(0);
    r.OpenMap("town");
    const int32_t hero = r.Character();
    SPlayEffectDesc d = FxDesc("fx_shield", 1);
    d.nAttachNode = hero;
    d.nAttachKind = 3;
    d.Pos = SLogicVectorBase{1, 2, 3};
    d.nSize = -1;
    d.nBone[0] = 5;
    const int32_t id = r.g.PlayEffect(d, nullptr, 0);
    ASSERT_NE(nullptr, r.g.FindSceneNode(id));
    EXPECT_EQ(2, r.effects.placement.nType);
    EXPECT_EQ(3, r.effects.placement.nFollowMode);
    // Bones are counted from one in the description and from zero in the placement, so 5 arrives
    // as 4.
    EXPECT_EQ(4, r.effects.placement.nBones[0]);
    // The offset changes axes on its way in: from the logic vector (1, 2, 3) the third value
    // becomes y, and the second, negated, becomes z.
    EXPECT_FLOAT_EQ(-2.0f, r.effects.placement.Offset.z);
    EXPECT_FLOAT_EQ(3.0f, r.effects.placement.Offset.y);
    r.g.StopAttachedEffect(hero, id, 0);
    EXPECT_EQ(1, r.effects.stops);
    EXPECT_NE(nullptr, r.g.FindSceneNode(id));
    const int alive = STestEffect::Alive();
    // Nearly faded out, the effect is released at once. The stop count stays at 1 because the
    // effects part is not asked again, and the node is both unregistered and freed.
    r.effects.fade = 0.05f;
    r.g.StopAttachedEffect(hero, id, 0);
    EXPECT_EQ(1, r.effects.stops);
    EXPECT_EQ(nullptr, r.g.FindSceneNode(id));
    EXPECT_EQ(alive - 1, STestEffect::Alive());
}

TEST(FacadeEffects, ImageUnitsGetTheirIdsAndRadians)
{
    FxRig r(1);
    ASSERT_NE(nullptr, g_FxUnits);
    EXPECT_EQ(-1, r.g.CreateImageUnit(nullptr));
    const int32_t id = r.g.CreateImageUnit("ui/arrow");
    // Angles come as 16-bit units with 65535 to the full turn. 16384 of them give about 1.5708
    // radians, a hair over a quarter turn, so the checks below allow one unit of error.
    r.g.SetImageUnitRot(id, 16384);
    r.g.ChangeImageUnitRot(id, 16384, 100);
    EXPECT_TRUE(g_FxUnits->created.empty());  // queued
    r.g.ExecuteCommands();
    ASSERT_EQ(1u, g_FxUnits->created.size());
    EXPECT_EQ(id, g_FxUnits->created[0]);
    EXPECT_EQ("ui/arrow", g_FxUnits->textures[0]);
    EXPECT_NEAR(SMath::HALF_PI, g_FxUnits->rot, SMath::TWO_PI / 65535.0f);
    EXPECT_NEAR(SMath::HALF_PI, g_FxUnits->changeRot, SMath::TWO_PI / 65535.0f);
    r.Frame();
    EXPECT_EQ(1, g_FxUnits->updates);
}

// Screen pixels, counted from the top left, become positions around the centre with y upward. On
// 1024 by 768 the start (100, 100) gives x = 100 - 512 = -412 and y = 384 - 100 = 284. The
// destination lies at the same height to the right, so the line to it runs along positive x.
TEST(FacadeEffects, UiEffectsArePlacedInThePlayersPlane)
{
    FxRig r(0);
    SUiEffectDesc d;
    memset(&d, 0, sizeof(d));
    strcpy(d.szName, "ui_star");
    d.nMode = 1;
    d.nTargetNode = -1;
    d.nStartX = 100;
    d.nStartY = 100;
    d.nDestX = 612;
    d.nDestY = 100;
    d.nScale = 150;
    const int32_t id = r.g.PlayUiEffect(d, nullptr, 0);
    SSceneNode* e = g_FxPlayer->FindEffect(id);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(7, r.effects.uiPlacement.nType);
    EXPECT_FLOAT_EQ(-412.0f, e->GetPosition().x);
    EXPECT_FLOAT_EQ(284.0f, e->GetPosition().y);
    EXPECT_FLOAT_EQ(1.5f, e->GetScale().x);
    EXPECT_FLOAT_EQ(1.5f, r.effects.uiPlacement.fSize);
    // The start direction leans at most a quarter turn off the line to the destination.
    EXPECT_GE(r.effects.uiPlacement.StartDirection.x, -1e-5f);
    EXPECT_NEAR(1.0f, r.effects.uiPlacement.StartDirection.Length(), 1e-4f);
    // The zero takes the drawn flag away: whatever the name suggests, zero is the value that
    // hides.
    r.g.SetHideUiEffect(id, 0);
    EXPECT_EQ(0, e->GetNodeFlags() & SSceneNode::NODE_FLAG_DRAWN);
    r.g.SetUiEffectScale(id, 50);
    EXPECT_FLOAT_EQ(0.5f, e->GetScale().z);
    r.g.StopUiEffect(id);
    EXPECT_EQ(1, r.effects.stops);
    // An id no effect answers to is tolerated. Over the two stop calls the player's own StopEffect
    // is reached once.
    r.g.StopUiEffect(12345);
    ASSERT_EQ(1u, g_FxPlayer->stopped.size());
    strcpy(d.szName, "missing");
    EXPECT_EQ(-1, r.g.DoPlayUiEffect(SObject::NewObjectID(), d, nullptr, 0));
    EXPECT_TRUE(r.Logged("Zenvor Graphic  Play UIEffect error: Create SceneNode failure Name: missing\n"));
    // An empty name is refused by PlayUiEffect itself, so the caller gets -1 instead of an id.
    d.szName[0] = 0;
    EXPECT_EQ(-1, r.g.PlayUiEffect(d, nullptr, 0));
}

// ---- Notifications ----

std::vector<std::string> g_FxCalls;
// Flattens the arguments into one string, so a single comparison checks both the values and the
// order in which the callbacks ran.
void FxGameNotify(int32_t code, uintptr_t user, const void* data, int32_t value)
{
    g_FxCalls.push_back("notify " + std::to_string(code) + " " + std::to_string(user) + " " + std::to_string(value));
}
// Writes the four numbers without separators, which stays readable because the test uses single
// digits: "client 3124" is element 3, user 1, extra 2 and counter 4. The extra pointer is only a
// number here and is not followed.
void FxClientNotify(int32_t element, uintptr_t user, const void* extra, int32_t counter)
{
    g_FxCalls.push_back("client " + std::to_string(element) + std::to_string(user) +
                        std::to_string(reinterpret_cast<uintptr_t>(extra)) + std::to_string(counter));
}
// Leaves no entry in g_FxCalls, which is why the damage test still counts a single call after both
// records have been processed.
int32_t FxDamage(int32_t code, uintptr_t, const void*, int32_t) { return code == 4 ? 1 : 0; }

// The records are posted in the reverse of the order they must run in, so the result cannot come
// from posting order. Posting calls nothing; the next frame runs the three lists and empties them.
TEST(FacadeNotifications, PostedListsRunTriggersThenEndsThenClientNotifies)
{
    FxRig r(0);
    g_FxCalls.clear();
    SClientNotifyCallback client{&FxClientNotify, 1, 2, 3, 4};
    r.g.PostClientNotifyCallback(client, "Triggered");
    SAnimEndCallback end;
    memset(&end, 0, sizeof(end));
    end.pfnCallback = &FxGameNotify;
    end.nUser = 7;
    end.nWord = 2;
    r.g.PostAnimEndCallback(end, "Stop");
    STriggerCallback trigger{1, 2, &FxGameNotify, 9, 3, 5};
    r.g.PostTriggerCallback(trigger, "Triggered");
    EXPECT_TRUE(g_FxCalls.empty());
    EXPECT_EQ(3u, r.g.GetPostedCallbackCount());
    r.Frame();
    ASSERT_EQ(3u, g_FxCalls.size());
    EXPECT_EQ("notify 1 9 5", g_FxCalls[0]);
    EXPECT_EQ("notify 2 7 1", g_FxCalls[1]);
    EXPECT_EQ("client 3124", g_FxCalls[2]);
    EXPECT_EQ(0u, r.g.GetPostedCallbackCount());
}

// In queued mode the records bypass the posted lists, so their count stays 0, and ProcessCallbacks
// runs them. Damage then makes a second trip: its callback is answered there, and the display is
// queued for ExecuteCommands.
TEST(FacadeNotifications, RecordsReachTheGameThreadAndDamageGoesBack)
{
    FxRig r(1);
    g_FxCalls.clear();
    const int32_t hero = r.Character();
    STriggerCallback trigger{1, 2, &FxGameNotify, 9, 3, 5};
    r.g.PostTriggerCallback(trigger, "Triggered");
    SDamageCallback damage;
    memset(static_cast<void*>(&damage), 0, sizeof(damage));
    strcpy(damage.Description.szText1, "-120");
    damage.pfnCallback = &FxDamage;
    damage.nNodeID = hero;
    r.g.PostDamageCallback(damage, "Triggered");
    EXPECT_EQ(0u, r.g.GetPostedCallbackCount());
    r.g.ProcessCallbacks();
    ASSERT_EQ(1u, g_FxCalls.size());
    EXPECT_EQ("notify 1 9 5", g_FxCalls[0]);
    EXPECT_EQ(-1, r.characters.damageNode);  // on the command ring now
    r.g.ExecuteCommands();
    EXPECT_EQ(hero, r.characters.damageNode);
    EXPECT_EQ("-120", r.characters.damageText);
}

// ---- Projectors, viewport, power, environment ----

TEST(FacadeServices, ProjectorPoolHoldsSixtyFourActive)
{
    FxRig r(0);
    EXPECT_EQ(64u, r.g.GetProjectCount());
    // An index has to be made active after it is allocated. Slots come out in ascending order from
    // 0, and when all 64 are active the next request gets -1.
    for (int i = 0; i < 64; ++i) {
        const int32_t index = r.g.AllocProject();
        ASSERT_EQ(i, index);
        r.g.AddActiveProject(index);
    }
    EXPECT_EQ(-1, r.g.AllocProject());
    r.g.RemoveActiveProject(10);
    r.g.AddActiveProject(70);  // outside the pool: nothing
    EXPECT_EQ(63u, r.g.GetActiveProjects().size());
    // The freed slot is handed out again but not yet made active. The active list therefore still
    // has 63 entries, and its position 10 holds index 11.
    EXPECT_EQ(10, r.g.AllocProject());
    EXPECT_EQ(11, r.g.GetActiveProjects()[10]);  // the others keep their order
}

uint32_t g_FxW = 0, g_FxH = 0;
void FxDisplaySize(uint32_t w, uint32_t h) { g_FxW = w, g_FxH = h; }

TEST(FacadeServices, ClientViewportAndPowerModeMakeTheirGlCallsOnTheRenderThread)
{
    FxRig r(1);
    r.g.SetUiDisplaySizeCallback(&FxDisplaySize);
    g_FxW = g_FxH = 0;
    // The request is larger than the 1024 by 768 the rig was set up with, and the size reported
    // back is the smaller one. The callback needs both calls below: ExecuteCommands to apply the
    // size, ProcessCallbacks to deliver it.
    r.g.UpdateClientViewport(2000, 2000);
    uint32_t w = 0, h = 0;
    r.g.GetViewportSize(&w, &h);
    EXPECT_EQ(1024u, w);  // nothing before the render thread runs it
    r.g.ExecuteCommands();
    r.g.ProcessCallbacks();
    EXPECT_EQ(1024u, g_FxW);
    EXPECT_EQ(768u, g_FxH);
    // This size fits and is taken as it is. Viewport, camera aspect and UI player must change
    // together, or the picture would be stretched and UI effects placed against the wrong centre.
    r.g.UpdateClientViewport(800, 600);
    r.g.ExecuteCommands();
    r.g.GetViewportSize(&w, &h);
    EXPECT_EQ(800u, w);
    EXPECT_EQ(600u, r.g.GetMainViewport()->m_nHeight);
    EXPECT_FLOAT_EQ(800.0f / 600.0f, r.g.GetMainCamera()->GetAspectRatio());
    EXPECT_EQ(800u, g_FxPlayer->width);

    // The count is compared with its value just before, since earlier calls may already have
    // raised it. The mode can be read back at once, while the finish call waits for the queue.
    const int finishes = TheFakeAdapter().finishes;
    r.g.SetPowerMode(1);
    EXPECT_EQ(1, r.g.GetPowerMode());
    EXPECT_EQ(finishes, TheFakeAdapter().finishes);
    r.g.ExecuteCommands();
    EXPECT_EQ(finishes + 1, TheFakeAdapter().finishes);
}

TEST(FacadeServices, EnvironmentReachesTheMapsScene)
{
    FxRig r(0);
    r.OpenMap("town");
    SOctreeSceneManager* scene = r.g.GetCurrentMapSlot().pScene;
    r.g.SetWeatherEffect("town", "rain");
    r.g.SetAmbientWeather("town", "mist");
    // A map name that is not open must leave the current scene alone, so "rain" is still expected
    // below.
    r.g.SetWeatherEffect("elsewhere", "snow");
    EXPECT_EQ("rain", scene->GetWeathEffect());
    EXPECT_EQ("mist", scene->GetAmbientWeather());
    // The fade is given in milliseconds and kept in seconds: 1500 becomes 1.5.
    r.g.PlayMapMusic(1500, 0);
    EXPECT_EQ(1, scene->GetMapMusic());
    EXPECT_FLOAT_EQ(1.5f, scene->GetMapMusicFade());
    r.g.StopMapMusic(0, 0);
    EXPECT_EQ(0, scene->GetMapMusic());
    r.g.UseVolumeFogImmediately();
    EXPECT_TRUE(scene->IsFogImmediate());
    // One flag bit is followed through both settings: switching off clears it in the facade's
    // render flags, switching on shows it in the main viewport's flags.
    r.g.EnableSceneFog(0);
    EXPECT_EQ(0u, r.g.GetRenderFlags() & 0x00010000u);
    r.g.EnableSceneFog(1);
    EXPECT_NE(0u, r.g.GetMainViewport()->m_nRenderFlags & 0x00010000u);
    r.g.StartFuzzy();
    EXPECT_EQ(1, r.g.IsFuzzyOn());
    r.g.StopFuzzy();
    EXPECT_EQ(0, r.g.IsFuzzyOn());
    r.g.ClearAllUiPlayOneceEffect();
    EXPECT_EQ(1, g_FxPlayer->clears);
}

TEST(FacadeServices, ForceLoadOfAPathWithoutClassIsInvalid)
{
    FxRig r(0);
    // A resource is named as path, dot, class. Without the dot there is no class to load by, and
    // the warning says Invalid; with a class that does not exist it says Failed.
    r.g.ForceLoadResource("Effect/fire");
    EXPECT_TRUE(r.Logged("Zenvor Graphic Warning: ForceLoad Res Effect/fire Invalid\n"));
    r.g.ForceLoadResource("");
    r.g.ForceLoadResource("nothing.SNoSuchClass");
    EXPECT_TRUE(r.Logged("Zenvor Graphic Warning: ForceLoad Res nothing.SNoSuchClass Failed!\n"));
}

TEST(FacadeServices, ActionsReachOnlyCharacters)
{
    FxRig r(0);
    const int32_t hero = r.Character();
    SSceneNodeActionDesc d;
    memset(&d, 0, sizeof(d));
    d.nNodeID = hero;
    strcpy(d.szAction, "run");
    r.g.PlaySceneNodeAction(d);
    // Of the three plays, this one is dropped for its empty action name and the next because a
    // plain scene node is no character, which leaves "run" as the one recorded action.
    d.szAction[0] = 0;
    r.g.PlaySceneNodeAction(d);
    SSceneNode* plain = new SSceneNode;
    plain->SetID(SObject::NewObjectID());
    r.g.RegisterSceneNode(plain);
    plain->Release();
    d.nNodeID = plain->GetID();
    strcpy(d.szAction, "walk");
    r.g.PlaySceneNodeAction(d);
    ASSERT_EQ(1u, r.characters.actions.size());
    EXPECT_EQ("run", r.characters.actions[0]);
    // A node that cannot play actions reports them as done, so code waiting for the end of one is
    // not held up.
    EXPECT_TRUE(r.g.IsSceneNodeActionDone(r.g.GetNodeHandle(plain->GetID()), "walk", 0));
}

// The body tilt (the first logic angle is the pitch, the second the yaw less its quarter turn),
// the hurt flash and the engine's movie mode reach the skeletal part as the game sends them.
TEST(FacadeServices, TiltFlashAndMovieModeReachTheCharacter)
{
    FxRig r(0);
    const int32_t hero = r.Character();
    // The pitch of 5461 units is about 0.5236 radians, a twelfth of a turn. The yaw of 16384 is a
    // quarter turn and gains another on the way, giving about 3.1416. The 200 milliseconds travel
    // as 0.2 seconds and are turned back by the recorder.
    r.g.ChangeSceneNodeActionRotation(hero, SLogicAngles{5461, 16384, 0}, 200, 2, 1);
    EXPECT_NEAR(5461.0f * 6.2831853f / 65535.0f, r.characters.pitch, 1e-4f);
    EXPECT_NEAR(3.1415927f, r.characters.yaw, 1e-3f) << "a quarter turn and its quarter";
    EXPECT_EQ((std::vector<int32_t>{2, 1, 200}), r.characters.rotationWords);
    // The colour word does not fit a signed 32-bit integer, and brace initialisation rejects a
    // narrowing constant, hence the cast. The bits are unchanged.
    const int32_t flash[4] = {static_cast<int32_t>(0xFFFF2020u), 600, 100, 100};
    r.g.SetSceneNodeProperty(hero, 8, flash);
    EXPECT_EQ((std::vector<int32_t>{flash[0], 600, 100, 100}), r.characters.flash);
    EXPECT_EQ(0, r.g.GetMovieMode());
    r.g.SetMovieMode(1);
    EXPECT_EQ(1, r.g.GetMovieMode());
    r.g.SetMovieMode(0);
    EXPECT_EQ(0, r.g.GetMovieMode());
}

}  // namespace

namespace {
// A node following another that notes, as it goes, whether the facade still finds its leader.
class SFxFollower : public SSceneNode {
public:
    SFxFollower(SGraphic& g, bool& leaderFound) : m_G(g), m_bLeaderFound(leaderFound) {}
    // Runs before the base part is destroyed, so the followed id can still be read. The facade
    // must still accept lookups at this point, even while it is shutting down itself.
    ~SFxFollower() override { m_bLeaderFound = m_G.FindSceneNode(GetFollowedNode()) != nullptr; }

private:
    SGraphic& m_G;
    // Refers to a variable outside the rig, because it is written while the rig is being destroyed
    // and read afterwards.
    bool& m_bLeaderFound;
};
}  // namespace

// At shutdown the leader goes first (its id is lower); its follower then asks for it by id, and
// must not be handed the body that was just freed.
TEST(FacadeEffects, AtShutdownAFollowerNoLongerFindsTheLeaderThatWent)
{
    // Starts as true, so the final check can pass only if the follower's destructor ran and failed
    // to find its leader.
    bool leaderFound = true;
    {
        FxRig r(0);
        r.OpenMap("town");
        const int32_t hero = r.Character();
        SFxFollower* follower = new SFxFollower(r.g, leaderFound);
        follower->SetID(SObject::NewObjectID());
        // The case depends on the leader going first, so the order of the ids is asserted before
        // anything is built on it.
        ASSERT_GT(follower->GetID(), hero);
        // The link is made on both sides: the follower stores the leader's id, and the leader
        // lists the follower.
        follower->SetFollowedNode(hero);
        r.g.FindSceneNode(hero)->AddFollowNode(follower->GetID());
        r.g.RegisterSceneNode(follower);
        // Leaves the facade's reference as the last one, so the follower dies during shutdown at
        // the end of this block and not here, where the leader would still be found.
        follower->Release();
    }
    EXPECT_FALSE(leaderFound);
}
