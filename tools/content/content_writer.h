// The one place outside the engine that writes engine files: textures, static meshes, terrains,
// maps with their light maps and navigation, skeletal characters, effects and Ogg sounds, built
// in memory through the engine's own classes and saved by their own writers. The sample data maker
// writes the sample world with it; tests build their fixtures with the same pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/content_files.h"

class SMaterial;
class SSkeletalMeshCFG;
class SSky;
class SStaticMesh;
class STerrain;
class STerrainDetailLayer;

namespace znvcontent {

// ---- Static meshes ----

// A loaded mesh of one section with two texture-coordinate channels (channel 1 the light-map
// coordinates, all at the light map's centre). vertices 0: a closed box of 8 corners and 12
// triangles from (0, 0, 0) to (size, size, size); otherwise a strip of that many corners carrying
// one triangle. The mesh holds a reference on material.
SStaticMesh* MakeBoxMesh(SMaterial* material, uint32_t vertices = 0, float size = 10.0f);
// A loaded box from (0, 0, 0) to (size, size, size) with four corners of its own per face (24), for
// a light map baked per face: channel 0 spans each face, channel 1 puts face f (of -z, +z, -y, +y,
// -x, +x) at the centre of cell f of a 4 x 4 grid, row by row. The mesh holds a reference on
// material.
SStaticMesh* MakeFacedBoxMesh(SMaterial* material, float size);
// The outward normal of that box's face f.
SVector3 FacedBoxNormal(uint32_t face);

// ---- Terrains ----

// grid x grid vertices cut into tiles of tileSize vertices a side, cells of `cell` units, flat at
// height 0 (a stored height is a height in units), every tile at level 0 without layers.
STerrain* MakeTerrain(uint32_t grid, uint32_t tileSize, float cell = 100.0f);
// Positions, normals, the tiles' boxes (one unit thicker than their vertices) and the node's box.
void FinishTerrain(STerrain* t);
// Heights from f(column, row), in units.
void ShapeTerrain(STerrain* t, const std::function<int16_t(uint32_t, uint32_t)>& f);
// Appends a detail layer drawing `detail` (a reference taken; may be null) with the coverage
// `alpha` ((N-1)^2 bytes; empty for none) as its embedded alpha map.
STerrainDetailLayer* AddDetailLayer(STerrain* t, STexture* detail, const std::vector<uint8_t>& alpha = {});
// Every tile paints the layers `ids`.
void PaintTiles(STerrain* t, const std::vector<uint32_t>& ids);

// ---- Sounds ----

// A mono Ogg Vorbis file of `seconds` of the tones (Hz) mixed, with a soft attack and release and
// a little seeded noise; deterministic for one seed. Empty on failure.
std::string OggTone(const std::vector<float>& tones, float seconds, uint32_t seed);

// ---- The sample world ----

// Names the sample world's files and tables use.
struct SampleWorld {
    static constexpr const char* kLogo = "n_znv_logo";          // Texture/<name>.STexture
    static constexpr const char* kMap = "meadow";               // Map/<name>.SMap and .Nav
    static constexpr const char* kCharacter = "hero";           // Animation/<name>.* (mesh, configuration)
    static constexpr const char* kAnimations = "hero_anims";    // Animation/<name>.SSkelAnimation
    static constexpr const char* kEffect = "sparkle";           // Effect/<name>.SEffect
    // The sparkle's embers, drawn as point sprites: Texture/<name>.STexture.
    static constexpr const char* kEmberTexture = "ember_dot";
    // The fight's camera track, in "map/track/<map>.Matinee".
    static constexpr const char* kFightTrack = "fight_view";
    // The audio system looks sounds up by their lower-cased paths.
    static constexpr const char* kMusic = "meadow.ogg";         // music/<name>
    static constexpr const char* kAmbient = "audio/brook.ogg";  // played by the map's sound emitter
    static constexpr const char* kSwing = "audio/swing.ogg";    // the attack's blow (a trigger)
    static constexpr const char* kStep = "audio/step.ogg";      // the run's footsteps (triggers)
    // The footsteps on the meadow's ground: its grass layer (which lies under the path too) names
    // its own sound, which the run's step triggers take in place of kStep.
    static constexpr const char* kStepGrass = "audio/step_grass.ogg";
    static constexpr const char* kPebble = "audio/pebble.ogg";  // a stone beam pebble meets the stone
    // The striking arm: where the attack's key frame shows its hit and its two hits start.
    static constexpr const char* kHitBone = "Bip01 R UpperArm";
    // The attack's two hits (Effect/<name>): the flash landing on the foe, which shakes the camera
    // and takes the light around it, and the bolt thrown from the arm, flying kBoltSpeed metres
    // (100 units each) a second to the foe.
    static constexpr const char* kBolt = "hit_bolt";
    static constexpr float kBoltSpeed = 15.0f;
    static constexpr const char* kFlash = "hit_flash";
    // The blade of light the attack's ribbon draws (Texture/<name>, of kBladeColour, RGB), the
    // swing of the striking arm that sweeps it across the view (radians each way), and how long
    // each afterimage the run leaves lasts.
    static constexpr const char* kBladeTexture = "blade_band";
    static constexpr uint32_t kBladeColour = 0xE040FFu;
    static constexpr float kBladeSwing = 1.0f;
    static constexpr float kPhantomSeconds = 0.5f;
    // The camera's follow data the run carries (its three values in the trigger's order A, B, C).
    static constexpr float kRunTrail[3] = {0.25f, 0.5f, 0.75f};
    // The blow shakes the view as the arm swings out (a camera trigger at frame kBlowShakeFrame of
    // the attack, wherever the camera stands): a short shake of kBlowShakeSeconds, over before the
    // blow lands and its flash's dust shakes the view again.
    static constexpr float kBlowShakeFrame = 2.0f;
    static constexpr float kBlowShakeSeconds = 0.2f;
    // The band of light the blow stretches between the hero's two upper arms, above his shoulders
    // (Effect/<name>, of kArmSpanColour, RGB), from frame 2 of the attack to frame 18.
    static constexpr const char* kArmSpan = "arm_span";
    static constexpr const char* kArmSpanFrom = "Bip01 L UpperArm";
    static constexpr uint32_t kArmSpanColour = 0x2060FFu;
    // The torch beside the path, left of the start (engine x and z from the centre): a post
    // (Mesh/<kTorch>, kTorchHeight units tall) with its fire over the top (Effect/<kTorchFire>): a
    // ribbon of flame (of kTorchFlameColour, RGB) swirling round the post's head and sparks (of
    // kTorchSparkColour) thrown up from it, falling back in arcs.
    static constexpr const char* kTorch = "meadow_torch";
    static constexpr const char* kTorchFire = "torch_fire";
    static constexpr float kTorchAt[2] = {-520.0f, -60.0f};
    static constexpr float kTorchHeight = 120.0f;
    static constexpr uint32_t kTorchFlameColour = 0xFF8C00u;
    // The flame's band rises kTorchFlameHeight units from its circle.
    static constexpr float kTorchFlameHeight = 56.0f;
    // The flame flickers: its texture a flip-book (Texture/torch_flame) of these shades of
    // kTorchFlameColour, kTorchFlameRate frames a second.
    static constexpr uint32_t kTorchFlameShades[3] = {0xFF8C00u, 0xFF9C14u, 0xF07C00u};
    static constexpr float kTorchFlameRate = 8.0f;
    static constexpr uint32_t kTorchSparkColour = 0xFFFF20u;
    // The heat haze over the flame: puffs kTorchHazeSize units across that bend the frame behind
    // them by the grain of their bump texture (Texture/<kTorchHaze>), drawn by the post-render
    // chain's distortion pass at the levels that have one.
    static constexpr const char* kTorchHaze = "torch_haze";
    static constexpr float kTorchHazeSize = 48.0f;
    // The circle where the Guide appears (engine x and z from the centre: logic 3400, 3200), an
    // effect on the ground (Effect/<name>): a glow ring (of kGuideRingColour, RGB) kGuideRingRadius
    // units round, and a rune (of kGuideRuneColour) projected down onto the ground inside it.
    static constexpr const char* kGuideCircle = "guide_circle";
    static constexpr float kGuideCircleAt[2] = {200.0f, 0.0f};
    static constexpr float kGuideRingRadius = 80.0f;
    static constexpr uint32_t kGuideRingColour = 0x20FF60u;
    static constexpr uint32_t kGuideRuneColour = 0x00A0FFu;
    // Over the meadow right of the path, behind the fight's camera (engine x and z from the
    // centre), an effect of effects
    // (Effect/<kFlock>): wisps hovering low, each a small effect of its own (Effect/<kWisp>, dots of
    // kWispColour, RGB); birds (Animation/<kBird>, a skeletal mesh of kBirdColour flapping its
    // wings) crossing high up; and leaves (Mesh/<kLeaf>, of kLeafColour) drifting down.
    static constexpr const char* kFlock = "meadow_flock";
    static constexpr float kFlockAt[2] = {450.0f, 900.0f};
    static constexpr const char* kWisp = "wisp";
    static constexpr uint32_t kWispColour = 0xFF40A0u;
    static constexpr const char* kBird = "bird";
    static constexpr uint32_t kBirdColour = 0x603018u;
    // A purse a character throws down on the ground (Animation/<kPurse>, a skeletal mesh of
    // kPurseColour): it turns over as it flies ("revive") and lies still ("stand").
    static constexpr const char* kPurse = "purse";
    static constexpr uint32_t kPurseColour = 0xC89020u;
    // Its "fly" at 30 frames a second: the wide beat of setting out up to kBirdGlideFrame, the light
    // beats after it repeated by a control point at the last frame.
    static constexpr uint32_t kBirdFlyFrames = 24;
    static constexpr float kBirdGlideFrame = 12.0f;
    static constexpr const char* kLeaf = "leaf";
    static constexpr uint32_t kLeafColour = 0xC06020u;
    // The meadow's sky, left of the view's middle above the hills: a band of cloud (a strip of
    // kCloudColour, RGB, round the camera), a sun drawn as a cold corona (kSunColour) and glints
    // twinkling in the sky (Effect/<kSkyGlints>, of kGlintColour).
    static constexpr uint32_t kCloudColour = 0xF8F8F8u;
    static constexpr uint32_t kSunColour = 0xFFF0A0u;
    static constexpr const char* kSkyGlints = "sky_glints";
    static constexpr uint32_t kGlintColour = 0xD0A0FFu;
    // The pond's surface (Texture/<kPondWater>): its water texture flowing, a panning filter
    // moving it kPondFlowSpeed of its width a second along U, over an oscillating filter swaying
    // it kPondSwayAmplitude of its height to and fro along V kPondSwayFrequency times a second.
    static constexpr const char* kPondWater = "meadow_water_flow";
    static constexpr float kPondFlowSpeed = 0.1f;
    static constexpr float kPondSwayAmplitude = 0.05f, kPondSwayFrequency = 0.5f;
    // A still pool behind the torch (its node's name; engine x and z of its centre from the map's,
    // kPoolSide units a side), drawn in the water's environment mode: ripples (Texture/
    // <kPondRipples>, a bump texture) stir its reflection, and the pond's water texture is laid
    // over it twice as bright, kPoolColour (RGB).
    static constexpr const char* kPool = "meadow_pool";
    static constexpr float kPoolAt[2] = {-800.0f, 600.0f};
    static constexpr float kPoolSide = 400.0f;
    static constexpr const char* kPondRipples = "meadow_pond_ripples";
    static constexpr uint32_t kPoolColour = 0x50B8FFu;
    // The glade's lantern on the gate back (Effect/<kLantern>): a light emitter's warm light in the
    // scene (of kLanternLight, RGB, kLanternRange units round) and a fog emitter's haze.
    static constexpr const char* kLantern = "glade_lantern";
    static constexpr uint32_t kLanternLight = 0x802808u;
    static constexpr float kLanternRange = 600.0f;
    // The lantern's glow: a light over it (named kLanternGlow) whose corona, a square of
    // kLanternGlowColour (RGB) kLanternGlowSize units round, fades in while the camera sees it.
    static constexpr const char* kLanternGlow = "glade_lantern_glow";
    static constexpr uint32_t kLanternGlowColour = 0xFF5000u;
    static constexpr float kLanternGlowSize = 40.0f;
    // Flowers on the meadow's terrain left of the path, near the camera (Texture/<kFlowers>, of
    // kFlowerColour, RGB): a vegetation layer of tufts, kFlowerHeight units tall, planted every
    // kFlowerStep units across the patch from kFlowersFrom to kFlowersTo (engine x and z from the
    // centre).
    static constexpr const char* kFlowers = "meadow_flowers";
    static constexpr uint32_t kFlowerColour = 0x8020C0u;
    static constexpr float kFlowerHeight = 24.0f;
    static constexpr float kFlowerStep = 25.0f;
    static constexpr float kFlowersFrom[2] = {-660.0f, -420.0f};
    static constexpr float kFlowersTo[2] = {-480.0f, -260.0f};
    // A tree left of the torch (engine x and z from the centre; Mesh/<kTree> and the instance's
    // name): a trunk kTreeTrunk units tall whose crown is a ball of kTreeLeaves leaf billboards
    // (Texture/<kTreeLeaf>) drawn in kTreeLeafColour (RGB), each kTreeLeafSize units a side, swaying.
    static constexpr const char* kTree = "meadow_tree";
    static constexpr float kTreeAt[2] = {-1000.0f, 250.0f};
    static constexpr float kTreeTrunk = 160.0f;
    static constexpr const char* kTreeLeaf = "meadow_tree_leaf";
    static constexpr uint32_t kTreeLeafColour = 0x20C070u;
    static constexpr uint32_t kTreeLeaves = 60;
    static constexpr float kTreeLeafSize = 40.0f;
    // Roses round the tree's foot: a rose set of the tree's instance, kRoses tufts
    // (Texture/<kRose>, drawn in kRoseColour, RGB) kRoseSize units tall on a ring kRoseRing units out.
    static constexpr const char* kRose = "meadow_rose";
    static constexpr uint32_t kRoseColour = 0xE02040u;
    static constexpr uint32_t kRoses = 20;
    static constexpr float kRoseSize = 40.0f;
    static constexpr float kRoseRing = 70.0f;
    // The mist's fog colour (ARGB).
    static constexpr uint32_t kFogColour = 0xFFC0CCD4u;
    // The map's size in units (x and z) and where the player stands in logic units (x, y, height).
    static constexpr float kSize = 6400.0f;
    static constexpr int32_t kStartX = 3200, kStartY = 3200, kStartHeight = 0;
    // Where the map's fights form (its spawn point "centre", logic x and y) and how far above it the
    // fight's focus is raised: the fight's camera track is laid out around that point and played
    // around wherever a fight's focus stands.
    static constexpr int32_t kFightX = 3200, kFightY = 3600, kFightFocusRise = 100;
    // The level of detail of the meadow's outer ring of terrain tiles (its inner four: 0).
    static constexpr uint32_t kFarTileLod = 1;
    // The first stone (engine x and z from the map's centre, 120 units a side from the ground):
    // it blocks line checks across it.
    static constexpr float kStone[2] = {-700.0f, 500.0f};
    // The stone right of the path, in the view from the start.
    static constexpr float kStoneRight[2] = {650.0f, 600.0f};
    // Its surface (Texture/<kStoneTint>): the stone's grain mixed with a tint (of kStoneTintColour,
    // RGB) by an animated colour's alpha, pulsing between kStoneTintLow and kStoneTintHigh (of 255)
    // over kStoneTintPeriod seconds.
    static constexpr const char* kStoneTint = "meadow_stone_tint";
    static constexpr uint32_t kStoneTintColour = 0x00C8C8u;
    static constexpr uint32_t kStoneTintLow = 0x90u, kStoneTintHigh = 0xF0u;
    static constexpr float kStoneTintPeriod = 2.0f;
    // Under the tint its grain spins about the face's middle, kStoneGrainSpin degrees a second.
    static constexpr float kStoneGrainSpin = 20.0f;
    // Two stones of the ring (its third and fourth, named so on the map) in a sheen of their own
    // (Texture/<name>, Mesh/<name>): the polished one's grain mapped by the view's reflection off
    // its faces, the rough one's grain read through a bump map that shifts it by up to
    // kStoneRoughBump of the texture.
    static constexpr const char* kStonePolished = "meadow_stone_polished";
    static constexpr const char* kStoneRough = "meadow_stone_rough";
    static constexpr float kStoneRoughBump = 0.1f;
    // The brazier: a low stone whose mesh carries the sparkle effect (engine x and z from the
    // centre), Mesh/<name> and the instance's name.
    static constexpr const char* kBrazier = "meadow_brazier";
    static constexpr float kBrazierAt[2] = {-350.0f, 150.0f};
    // The brazier mesh's second effect (Effect/<name>), set at the mesh's origin: green sparks
    // (of kBrazierSparkColour, RGB) born at the corners of the top of whichever mesh carries it.
    static constexpr const char* kBrazierSparks = "brazier_sparks";
    static constexpr uint32_t kBrazierSparkColour = 0x90FF40u;
    // The stone beam (Effect/<name>, and its node's name): aimed by the line check from kBeamBack
    // units before the first stone's centre (engine -z side) at kBeamHeight, kBeamLength long.
    static constexpr const char* kBeam = "stone_beam";
    static constexpr float kBeamBack = 300.0f, kBeamHeight = 50.0f, kBeamLength = 600.0f;
    // The second map, a small glade reached through the meadow's gate: Map/<name>.SMap and .Nav,
    // its size in units (x and z), where a traveller arrives and the gate back beyond him, right of
    // the camera's view of him (logic x and y).
    static constexpr const char* kGlade = "glade";
    static constexpr float kGladeSize = 1600.0f;
    static constexpr int32_t kGladeArriveX = 800, kGladeArriveY = 500;
    static constexpr int32_t kGladeGateX = 1250, kGladeGateY = 200;
    // The meadow's gate to the glade (logic x and y; behind the start, out of the views the local
    // runs probe), a pale block with the sparkle over it: Mesh/<name>, on both maps.
    static constexpr const char* kGate = "gate_stone";
    // Its surface (Texture/<kGateSurface>): the glade's pale stone through a colour filter that
    // multiplies it by kGateWarmth (RGB).
    static constexpr const char* kGateSurface = "gate_stone_warm";
    static constexpr uint32_t kGateWarmth = 0xFFE0C0u;
    static constexpr int32_t kGateX = 3800, kGateY = 4150;
    // The glade's grass (RGB), unlike the meadow's.
    static constexpr uint32_t kGladeGrass = 0xB09A3Cu;
    // The glade's weather: petals drifting down before the camera (Effect/<name>, of the colour),
    // and the wind its volume sounds as the map's music (streamed, as music is).
    // The glade's dusk: an ambience overlay over the finished scene (Texture/<kGladeDusk>0 to 3, one
    // per screen quarter) darkening the screen's left and right edges toward kGladeDuskColour (RGB),
    // up to kGladeDuskAlpha (of 255) at the very edge, from kGladeDuskFrom of the way out from the
    // centre.
    static constexpr const char* kGladeDusk = "glade_dusk";
    static constexpr uint32_t kGladeDuskColour = 0x281030u;
    static constexpr uint32_t kGladeDuskAlpha = 0x90u;
    static constexpr float kGladeDuskFrom = 0.85f;
    // The glade's glow on a traveller who arrives there (Effect/<kGladeGlow>): an animated cover of
    // kGladeGlowColour (RGB) over the character it hangs on, played as body effect kGladeGlowBodyEF
    // (the row of "settings/npc/res/bodyef.txt").
    static constexpr const char* kGladeGlow = "glade_glow";
    static constexpr uint32_t kGladeGlowColour = 0x60E080u;
    static constexpr int32_t kGladeGlowBodyEF = 1;
    static constexpr const char* kPetals = "glade_petals";
    static constexpr uint32_t kPetalColour = 0xFF60B0u;
    static constexpr const char* kWind = "music/glade_wind.ogg";
    // What the hero carries (Mesh/<kCarried>, a block of kCarriedColour, RGB, kCarriedSize units a
    // side): his configuration's attach group kCarriedGroup, the figure part kind "hand", holds it
    // under the same name, hung below his right upper arm (kHitBone) at kCarriedOffset from the
    // bone (skeleton frame, Z up, facing +Y), so it follows the arm as he moves.
    static constexpr const char* kCarried = "hero_lamp";
    static constexpr const char* kCarriedGroup = "hand";
    static constexpr uint32_t kCarriedColour = 0xFFC000u;
    static constexpr float kCarriedSize = 30.0f;
    static constexpr float kCarriedOffset[3] = {30.0f, 30.0f, -50.0f};
    // The item mall's hood as a figure to try on (Mesh/<kHood>, a block of kHoodColour, RGB,
    // kHoodSize units a side): his configuration's attach group kHoodGroup, the figure part kind
    // "body", holds it under the same name, over his head bone at kHoodOffset from it.
    static constexpr const char* kHood = "meadow_hood";
    static constexpr const char* kHoodGroup = "body";
    static constexpr uint32_t kHoodColour = 0x20C0A0u;
    static constexpr float kHoodSize = 44.0f;
    static constexpr float kHoodOffset[3] = {0.0f, 0.0f, 20.0f};
    // The blow puts the lamp's group out at the first of these frames of the attack and lights it
    // again at the second (a trigger of the attack switching the group).
    static constexpr float kLampOutFrames[2] = {4.0f, 20.0f};
    // His face (a facial track of his configuration) that the game keeps on him
    // ("CommonNormalFaceName").
    static constexpr const char* kFace = "face";
    // As the blow lands (frame kBlowBlurFrame of the attack) the view of the hero the camera
    // follows blurs briefly with his motion.
    static constexpr float kBlowBlurFrame = 12.0f;
    // And at the same frame the attack tells the game's interface by a script line ("OnBlowLanded").
    static constexpr float kBlowLandedFrame = 12.0f;
    // A kneeling prayer (action and sequence kPray, kPrayFrames at 30 a second): its control point
    // at kPrayLoopEnd goes back to kPrayLoopStart while a script keeps the action looping, and the
    // bow between them tells the interface at kPrayBeatFrame ("OnPrayerBeat"); past the control
    // point the one who prays rises, telling it at kPrayDoneFrame ("OnPrayerDone").
    static constexpr const char* kPray = "pray";
    static constexpr uint32_t kPrayFrames = 40;
    static constexpr float kPrayLoopStart = 12.0f;
    static constexpr float kPrayBeatFrame = 20.0f;
    static constexpr float kPrayLoopEnd = 28.0f;
    static constexpr float kPrayDoneFrame = 34.0f;
    // While he prays: from kPrayFaceFrame his face is kPrayFace (a facial track of his
    // configuration) in place of the one the game keeps on him, and from kPrayLoopStart to
    // kPrayDoneFrame the glade's light takes him from view (fading over kPrayFadeSeconds), until he
    // rises; both end with the prayer.
    static constexpr const char* kPrayFace = "pray_face";
    static constexpr float kPrayFaceFrame = 6.0f;
    static constexpr float kPrayFadeSeconds = 0.25f;
};

// The map's camera tracks ("map/track/<map>.Matinee", listed in "settings/graphic/mapcurve.txt"):
// the fight's camera.
bool WriteMapTracks(std::string* error);

// The per-GPU quality file the engine reads at its start.
constexpr const char* kGpuCardPath = "settings/graphic/gpucardinfo.cfg";
// The renderer text the engine's device gives on this machine (GL's renderer string and "_IOS"),
// or "default" when no GL context can be made.
std::string ProbeRendererName();
// The quality file with one section, that of `renderer`, switching the dynamic shadow on.
bool WriteGpuCard(const std::string& renderer, std::string* error);

// The character's configuration (its actions and their sound triggers), loaded and not saved; the
// caller owns it.
SSkeletalMeshCFG* SampleCharacterConfig();

// The torch's fire (Effect/<SampleWorld::kTorchFire>) with its textures; every file's name ends in
// `tag` (so do the next two's).
bool WriteTorchFire(std::string* error, const std::string& tag = std::string());

// The Guide's circle (Effect/<SampleWorld::kGuideCircle>) with its textures.
bool WriteGuideCircle(std::string* error, const std::string& tag = std::string());

// The flock (Effect/<SampleWorld::kFlock>) with the wisp, the bird and the leaf it shows.
bool WriteFlock(std::string* error, const std::string& tag = std::string());

// The purse (Animation/<SampleWorld::kPurse>) with its skin, motions and configuration.
bool WritePurse(std::string* error);

// Dresses the meadow's sky (see SampleWorld): saves the textures and the glints' effect, puts the
// cloud band, the sun and the glints into the sky.
bool DressMeadowSky(SSky* sky);

// The pond's flowing surface (Texture/<SampleWorld::kPondWater>) with its water texture, and its
// ripples (Texture/<SampleWorld::kPondRipples>).
bool WritePondWater(std::string* error);

// The glade's lantern (Effect/<SampleWorld::kLantern>).
bool WriteLantern(std::string* error);

// The glade's glow (Effect/<SampleWorld::kGladeGlow>).
bool WriteGladeGlow(std::string* error);

// The pulsing surface of the stone right of the path (Texture/<SampleWorld::kStoneTint>) over the
// stone's texture `stone` (saved by the caller) and a tint texture of its own.
bool WriteStoneTint(STexture* stone, std::string* error);

// The polished and the rough stones' surfaces (Texture/<SampleWorld::kStonePolished>,
// Texture/<SampleWorld::kStoneRough>) over the stone's texture `stone` (saved by the caller).
bool WriteStoneSheens(STexture* stone, std::string* error);

// Writes every engine file of the sample world below the current folder (resource paths are
// relative to it): the logo, the map with its terrain, sky, water, lit static meshes, effect and
// sound emitter, its light map and navigation, the character with its configuration and
// animations, the effect, the music and the sounds, and the quality file for this machine's GPU. False with a reason when a file cannot be
// written.
bool WriteSampleWorld(std::string* error);
// Writes the sample map again (the meadow with its textures, meshes, light map and navigation, and
// the glade) at `scale` times its content: its terrain cut into `scale` times the tiles, its stones
// repeated `scale` times, each further copy with textures and meshes of its own. The scale is a
// square (1, 4, 16, ...); 1 writes what WriteSampleWorld writes.
bool WriteSampleMap(uint32_t scale, std::string* error);

}  // namespace znvcontent
