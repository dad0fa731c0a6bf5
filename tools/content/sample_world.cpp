// The sample world: a small meadow map with its terrain, sky, water, lit stones, effect and sound
// emitter, one skinned character, the music and the sounds, deterministic (fixed seeds); and the
// quality file for the GPU of the machine that writes it.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_node.h"
#include "base/crc32.h"
#include "engine/core/camera_action.h"
#include "engine/core/light.h"
#include "engine/core/scene_services.h"
#include "engine/core/volume.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_trigger.h"
#include "engine/effect/emitters/anim_cover_emitter.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/emitters/effect_emitter.h"
#include "engine/effect/emitters/fog_emitter.h"
#include "engine/effect/emitters/light_emitter.h"
#include "engine/effect/emitters/mesh_emitter.h"
#include "engine/effect/emitters/project_emitter.h"
#include "engine/effect/emitters/ring_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/skeletalmesh_emitter.h"
#include "engine/effect/emitters/spark_emitter.h"
#include "engine/effect/emitters/sprite_emitter.h"
#include "engine/effect/emitters/trace_ribbon_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/pre_shader_config.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/tex_coord_filter.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/camera_triggers.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "engine/skeletal/triggers/skill_key_frames.h"
#include "engine/skeletal/triggers/sound_effect_triggers.h"
#include "engine/world/fluid.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/sky.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/static_mesh_rose.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/terrain.h"
#include "engine/world/terrain_rose.h"
#include "engine/world/terrain_tile.h"
#include "file/archive.h"
#include "file/ini_file.h"
#include "platform/eagl.h"
#include "tools/content/content_writer.h"

namespace znvcontent {

namespace {

uint32_t Crc(const char* s) { return SToCrc32(s, static_cast<int>(std::strlen(s))); }

// A small deterministic generator for texture grain and terrain relief.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // -1 .. 1
    float Signed() { return float(Next() & 0xFFFF) / 32767.5f - 1.0f; }
};

uint32_t Rgba(int r, int g, int b, int a = 255)
{
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return c(r) << 24 | c(g) << 16 | c(b) << 8 | c(a);
}

// A texture of one base colour with seeded grain.
STexture* GrainTexture(const char* name, int r, int g, int b, int grain, uint32_t seed)
{
    Lcg rng{seed};
    return MakePaintedTexture(name, 64, [&](uint32_t, uint32_t) {
        const int d = int(rng.Signed() * float(grain));
        return Rgba(r + d, g + d, b + d / 2);
    });
}

bool Fail(std::string* error, const std::string& what)
{
    if (error) *error = "cannot write " + what;
    return false;
}

// ---- The map ----

// Where the pond and the sparkle lie from the map's centre (engine x and z).
const float kPond[2] = {500.0f, -150.0f};
const float kSparkle[2] = {250.0f, 350.0f};

// Terrain of 65 x 65 vertices (100 units a cell) from (0, 0, 0) to (6400, 0, 6400), gentle hills
// away from the centre, grass everywhere and a sandy path painted over it. `side` times as many
// tiles a side cut the same ground into finer cells.
STerrain* MeadowTerrain(STexture* grass, STexture* sand, uint32_t side)
{
    const uint32_t grid = 64 * side + 1;
    STerrain* t = MakeTerrain(grid, 17, SampleWorld::kSize / float(grid - 1));
    ShapeTerrain(t, [grid](uint32_t j, uint32_t i) {
        const float x = float(j) / float(grid - 1) - 0.5f, z = float(i) / float(grid - 1) - 0.5f;
        const float r = std::sqrt(x * x + z * z);
        const float hills = std::max(0.0f, r - 0.18f) * 900.0f * (1.0f + 0.5f * std::sin(9.0f * x) * std::cos(7.0f * z));
        return int16_t(hills);
    });
    // The terrain grows along +x and -z from its position.
    t->SetPosition(SVector3(0, 0, SampleWorld::kSize));
    // The four tiles around the start, where the camera stays, at full detail; the ring of tiles
    // toward the hills at the horizon samples every second vertex.
    for (STerrainTile* tile : t->m_Tiles) {
        const uint32_t side = t->m_TilesPerSide, i = tile->m_Z / (tile->m_Size - 1), j = tile->m_X / (tile->m_Size - 1);
        const bool inner = i > 0 && j > 0 && i + 1 < side && j + 1 < side;
        tile->m_Lod = inner ? 0 : SampleWorld::kFarTileLod;
    }
    std::vector<uint8_t> path(size_t(grid - 1) * (grid - 1), 0);
    for (uint32_t i = 0; i + 1 < grid; ++i)
        for (uint32_t j = 0; j + 1 < grid; ++j) {
            const float centre = 32.0f + 6.0f * std::sin(float(i) / float(side) * 0.15f);
            const float d = std::fabs(float(j) / float(side) - centre);
            path[size_t(i) * (grid - 1) + j] = uint8_t(d < 2.0f ? 255 : d < 3.5f ? 128 : 0);
        }
    AddDetailLayer(t, grass)->m_TilingU = 16.0f;
    t->m_DetailLayers.back()->m_TilingV = 16.0f;
    AddDetailLayer(t, sand, path)->m_TilingU = 16.0f;
    t->m_DetailLayers.back()->m_TilingV = 16.0f;
    PaintTiles(t, {0, 1});
    // The terrain is the volume around the player: its camera looks down 15 degrees, so the sky
    // shows above the meadow.
    t->m_fSettingF2 = 15.0f;
    return t;
}

// The roses round the tree's foot (`at`): one rose set of the instance, its tufts on a ring.
bool PlantRoses(SStaticMeshInstance* tree, const SVector3& at, const std::string& tag)
{
    const uint32_t colour = SampleWorld::kRoseColour;
    STexture* rose = MakeSolidTexture((SampleWorld::kRose + tag).c_str(), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    const bool saved = SaveResource(rose);
    SRoseSet set;
    set.m_Material = rose;  // the set's reference
    set.m_AngleMin = 2.0f, set.m_AngleMax = 5.0f;
    set.m_SpeedMin = 1.0f, set.m_SpeedMax = 2.0f;
    // The tuft's size is its texture's times its scale.
    const float scale = SampleWorld::kRoseSize / float(rose->GetWidth());
    for (uint32_t i = 0; i < SampleWorld::kRoses; ++i) {
        const float a = 6.2831853f * float(i) / float(SampleWorld::kRoses);
        SRoseBill b;
        b.m_LocalPosition = at + SVector3(SampleWorld::kRoseRing * std::cos(a), 0, SampleWorld::kRoseRing * std::sin(a)) -
                            tree->GetPosition();
        b.m_Scale = SVector3(scale, scale, scale);
        b.m_Reseed = 1;
        set.m_Bills.push_back(b);
    }
    tree->m_RoseSets.push_back(set);
    return saved;
}

// The tree left of the torch, its foot at `at`: its trunk, a stretched block of bark, carries the
// leaves' material; the instance its crown of leaf billboards, spread over a ball by a golden-angle
// spiral. Its files' names end in `tag`.
bool PlantTree(SMap* map, const SVector3& at, const std::string& tag = std::string())
{
    const float block = 16.0f, crown = 90.0f;
    STexture* bark = GrainTexture(("meadow_tree_bark" + tag).c_str(), 0x60, 0x40, 0x28, 12, 21);
    // The engine doubles the leaves' lit colour: white bills show twice their texture's.
    const uint32_t colour = SampleWorld::kTreeLeafColour;
    STexture* leaf = MakeSolidTexture((SampleWorld::kTreeLeaf + tag).c_str(), uint8_t(colour >> 17), uint8_t((colour >> 9) & 0x7F),
                                      uint8_t((colour & 0xFF) >> 1));
    bool ok = SaveResource(bark) && SaveResource(leaf);
    SStaticMesh* trunk = MakeFacedBoxMesh(bark, block);
    trunk->SetName((SampleWorld::kTree + tag).c_str());
    trunk->m_BillMaterial = leaf;  // the mesh's reference
    ok = ok && SaveResource(trunk);
    SStaticMeshInstance* tree = new SStaticMeshInstance;
    tree->SetName((SampleWorld::kTree + tag).c_str());
    tree->SetMesh(trunk);
    tree->m_UseLocalMatrix = 1;
    tree->m_LocalMatrix.MakeScale(SVector3(1.5f, SampleWorld::kTreeTrunk / block, 1.5f));
    tree->SetPosition(at - SVector3(block * 0.75f, 10.0f, block * 0.75f));
    const SVector3 centre = at + SVector3(0, SampleWorld::kTreeTrunk + crown * 0.5f, 0);
    const uint32_t n = SampleWorld::kTreeLeaves;
    for (uint32_t i = 0; i < n; ++i) {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(n), r = std::sqrt(1.0f - y * y);
        const float a = 2.39996323f * float(i);
        SMeshInsBill b;
        b.x = centre.x + crown * r * std::cos(a);
        b.y = centre.y + crown * y;
        b.z = centre.z + crown * r * std::sin(a);
        b.width = b.height = SampleWorld::kTreeLeafSize;
        b.reseed = 1;
        tree->m_InsBills.push_back(b);
    }
    // Unshaded white bills: the whole crown in one colour; the leaves sway a few degrees.
    tree->m_BillUseShading = 0;
    tree->m_BillCrownCenter = centre;
    tree->m_BillCrownRadius = crown;
    tree->m_BillSwayFreqMin = 1.0f, tree->m_BillSwayFreqMax = 2.0f;
    tree->m_BillSwayAmpMin = 0.05f, tree->m_BillSwayAmpMax = 0.1f;
    ok = PlantRoses(tree, at, tag) && ok;
    map->m_Nodes.push_back(tree);
    trunk->Release();
    bark->Release();
    return ok;
}

// The height of the terrain's nearest vertex to engine x and z.
float GroundAt(const STerrain* t, float x, float z)
{
    const SVector3 origin = t->GetPosition();
    const SVector3 first = t->GetVertexPosition(0, 0);
    const SVector3 far = t->GetVertexPosition(t->m_GridSize - 1, t->m_GridSize - 1);
    const float last = float(t->m_GridSize - 1);
    const float column = std::round((x - origin.x - first.x) / (far.x - first.x) * last);
    const float row = std::round((z - origin.z - first.z) / (far.z - first.z) * last);
    return (t->GetVertexPosition(uint32_t(std::clamp(column, 0.0f, last)), uint32_t(std::clamp(row, 0.0f, last))) + origin).y;
}

// The flowers' vegetation layer on the meadow's terrain: one tuft every kFlowerStep units across
// the patch, each on the tile whose cells it stands in; a larger meadow (`side` times as wide) has
// the patch again wherever its furnishings repeat.
bool PlantFlowers(STerrain* t, uint32_t side)
{
    STexture* flower = MakeSolidTexture(SampleWorld::kFlowers, uint8_t(SampleWorld::kFlowerColour >> 16),
                                        uint8_t(SampleWorld::kFlowerColour >> 8), uint8_t(SampleWorld::kFlowerColour));
    const bool saved = SaveResource(flower);
    SRosebushLayer* layer = new SRosebushLayer;
    layer->m_Material = flower;  // the layer's reference
    t->m_RosebushLayers.push_back(layer);
    STerrainRosebushLayerData data;
    data.m_Tiles.resize(t->m_Tiles.size());
    const float c = SampleWorld::kSize * 0.5f;
    const SVector3 origin = t->GetPosition();
    // The tuft's size is its texture's times its scale.
    const float scale = SampleWorld::kFlowerHeight / float(flower->GetWidth());
    const float step = SampleWorld::kSize / float(side);
    for (size_t k = 0; k < t->m_Tiles.size(); ++k) {
        const STerrainTile* tile = t->m_Tiles[k];
        const SVector3 a = t->GetVertexPosition(tile->m_X, tile->m_Z) + origin;
        const SVector3 b = t->GetVertexPosition(tile->m_X + tile->m_Size - 1, tile->m_Z + tile->m_Size - 1) + origin;
        for (uint32_t copy = 0; copy < side * side; ++copy)
            for (float x = SampleWorld::kFlowersFrom[0]; x <= SampleWorld::kFlowersTo[0]; x += SampleWorld::kFlowerStep)
                for (float z = SampleWorld::kFlowersFrom[1]; z <= SampleWorld::kFlowersTo[1]; z += SampleWorld::kFlowerStep) {
                    const float wx = std::fmod(c + x + step * float(copy % side), SampleWorld::kSize);
                    const float wz = std::fmod(c + z + step * float(copy / side), SampleWorld::kSize);
                    if (wx < a.x || wx >= b.x || wz > a.z || wz <= b.z) continue;
                    SRosebush r;
                    r.Init();
                    r.m_Position = SVector3(wx, GroundAt(t, wx, wz), wz) - origin;
                    r.m_Scale = SVector3(scale, scale, scale);
                    r.m_Colour = 0xFFFFFFFFu;
                    data.m_Tiles[k].m_Records.push_back(r);
                }
    }
    t->m_RosebushData.push_back(data);
    return saved;
}

// A round dot of one colour, full at the centre and fading out to the rim. A particle material
// adds its texture's colour to the frame (its default blend ignores alpha), so the colour fades
// with the alpha: black around the dot, else every dot would show as its square.
STexture* DotTexture(const char* name, int r, int g, int b)
{
    return MakePaintedTexture(name, 16, [=](uint32_t x, uint32_t y) {
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        const float d = std::sqrt(dx * dx + dy * dy) / 8.0f;
        const float a = d >= 1.0f ? 0.0f : 1.0f - d * d;
        return Rgba(int(float(r) * a), int(float(g) * a), int(float(b) * a), int(255.0f * a));
    });
}

// The sparkle effect: golden motes rising from a box (simple emitter) and a few sparks flying up
// in arcs that drag trails behind them (trail emitter), looping for ever. Each particle respawns
// as it dies, so once filled the sparkle burns steadily instead of emptying before each replay.
SParticleMaterial* SparkleMaterial(STexture* dot)
{
    SParticleMaterial* m = new SParticleMaterial;
    m->SetName("sparkle_mat");
    m->SetTexture(dot);
    return m;
}

// ---- Embers: sprites for sparks ----
// Red embers rising from the sparkle, drawn as point sprites: a texture of their own, blended by
// its alpha, shrinking with the distance from the camera (size 40 units).
bool AddEmbers(SEffect* effect, const std::string& tag)
{
    STexture* ember = MakePaintedTexture((SampleWorld::kEmberTexture + tag).c_str(), 16, [](uint32_t x, uint32_t y) {
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 8.0f;
        return Rgba(0xFF, 0x50, 0x20, r >= 1.0f ? 0 : r < 0.5f ? 255 : int(255.0f * 2.0f * (1.0f - r)));
    });
    const bool saved = SaveResource(ember);
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("ember_mat");
    material->SetTexture(ember);
    material->m_nBlendMode = 2;
    ember->Release();

    SSpriteEmitter* embers = new SSpriteEmitter;
    embers->SetName("embers");
    embers->m_MaxParticles = 16;
    embers->m_Rate = 5.0f;
    embers->m_Life = SValuePair(3.0f, 3.0f);
    embers->m_BoxRange = SRangeVector(SValuePair(-30, 30), SValuePair(0, 20), SValuePair(-30, 30));
    embers->m_VelocityRange = SRangeVector(SValuePair(-15, 15), SValuePair(30, 60), SValuePair(-15, 15));
    embers->m_SizeRange = SRangeVector(40.0f);
    embers->m_PointFlag = 1;
    embers->m_Respawn = 1;
    const float points[6] = {1.0f, 4.0f, 24.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; ++i) embers->m_PointParams[i] = points[i];
    embers->SetMaterial(material);
    material->Release();
    effect->AddEmitter(embers);
    embers->Release();
    return saved;
}

// ---- The stone beam: a beam aimed by the world's line check ----
// A pale blue beam from beside the first stone straight at it: aimed by the line check, it stops at
// the stone's near face instead of running its whole length through it; pebbles thrown the same
// way bounce off that face.
bool WriteStoneBeam(std::string* error, const std::string& tag = std::string())
{
    STexture* light = MakeSolidTexture(("stone_beam_light" + tag).c_str(), 0xA0, 0xD0, 0xFF);
    if (!SaveResource(light)) {
        light->Release();
        return Fail(error, "Texture/stone_beam_light" + tag);
    }
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("stone_beam_mat");
    material->SetTexture(light);
    light->Release();
    SEffect* effect = new SEffect;
    effect->SetName((SampleWorld::kBeam + tag).c_str());
    effect->m_bLoop = 1;
    SBeamEmitter* beam = new SBeamEmitter;
    beam->SetName("beam");
    beam->m_MaxParticles = 1;
    beam->m_Life = SValuePair(1000.0f, 1000.0f);
    beam->m_TargetMode = 8;
    beam->m_LengthMin = beam->m_LengthMax = SampleWorld::kBeamLength;
    beam->m_NoiseRange = SRangeVector(0.0f);
    beam->m_JitterRange = SRangeVector(0.0f);
    beam->m_DriftRange = SRangeVector(0.0f);
    beam->m_SizeRange = SRangeVector(12.0f);
    beam->SetMaterial(material);
    effect->AddEmitter(beam);
    beam->Release();
    // Pebbles thrown along the beam collide with the stone and bounce back off its face.
    SSimpleEmitter* pebbles = new SSimpleEmitter;
    pebbles->SetName("pebbles");
    pebbles->m_MaxParticles = 6;
    pebbles->m_Rate = 2.0f;
    pebbles->m_Life = SValuePair(4.0f, 4.0f);
    pebbles->m_VelocityRange = SRangeVector(SValuePair(0, 0), SValuePair(0, 0), SValuePair(150, 150));
    pebbles->m_SizeRange = SRangeVector(10.0f);
    pebbles->m_Collide = 1;
    pebbles->m_Restitution = SRangeVector(0.8f);
    pebbles->SetMaterial(material);
    material->Release();
    effect->AddEmitter(pebbles);
    pebbles->Release();
    // Each frame a pebble meets the stone the effect clicks where it stands.
    SEffectTrigger* click = new SEffectTrigger;
    click->m_EventType = SEffectTrigger::EVENT_PARTICLE_HIT;
    click->m_Action = SEffectTrigger::ACTION_SOUND;
    SParticleSound* sound = new SParticleSound;
    sound->m_SoundPath = SampleWorld::kPebble;
    click->SetSound(sound);
    sound->Release();
    effect->m_Triggers.push_back(click);
    const bool ok = SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kBeam + tag);
}

// The stone beam's node: it looks along +z (no rotation) from kBeamBack units before the stone
// whose centre stands at engine x and z.
void PlaceStoneBeam(SMap* map, float x, float z, const std::string& tag = std::string())
{
    SEffect* beam = new SEffect;
    beam->SetName((SampleWorld::kBeam + tag).c_str());
    beam->m_bLoop = 1;
    beam->SetPosition(SVector3(x, SampleWorld::kBeamHeight, z - SampleWorld::kBeamBack));
    map->m_Nodes.push_back(beam);
}

// The brazier's sparks: dots born at the vertices of the mesh of the instance that carries the
// effect, those whose normal faces up (the top's corners), rising. Drawn in their own colour.
bool WriteBrazierSparks(std::string* error, const std::string& tag = std::string())
{
    const uint32_t colour = SampleWorld::kBrazierSparkColour;
    STexture* dot = DotTexture(("brazier_spark_dot" + tag).c_str(), int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
    const bool saved = SaveResource(dot);
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("brazier_spark_mat");
    material->SetTexture(dot);
    material->m_nBlendMode = 2;
    dot->Release();
    SSimpleEmitter* sparks = new SSimpleEmitter;
    sparks->SetName("corner_sparks");
    // Five of every six vertices face elsewhere and give no spark. The pool takes over two seconds
    // to fill and its sparks live as long, slowly rising: a round is over four seconds, so the one
    // frame between two rounds, when the last spark has gone, is rare even where frames are slow.
    sparks->m_MaxParticles = 144;
    sparks->m_Rate = 60.0f;
    sparks->m_Life = SValuePair(2.4f, 2.4f);
    sparks->m_VelocityRange = SRangeVector(SValuePair(0, 0), SValuePair(15, 25), SValuePair(0, 0));
    sparks->m_SizeRange = SRangeVector(12.0f);
    sparks->m_MeshSpawn = 2;
    sparks->m_UseTargetMesh = 1;
    sparks->m_FacingTest = 1;
    sparks->m_FacingDirection = SVector3(0, 1, 0);
    sparks->m_FacingSpread = SValuePair(0, 0);
    sparks->SetMaterial(material);
    material->Release();
    SEffect* effect = new SEffect;
    effect->SetName((SampleWorld::kBrazierSparks + tag).c_str());
    effect->m_bLoop = 1;
    effect->AddEmitter(sparks);
    sparks->Release();
    const bool ok = saved && SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kBrazierSparks + tag);
}

// A particle material drawing a solid texture of one colour (RGB) by its alpha, so that it shows in
// its own colour over the bright meadow; the texture is saved as Texture/<name>.
SParticleMaterial* SolidParticleMaterial(const char* name, uint32_t rgb, bool* saved)
{
    STexture* t = MakeSolidTexture(name, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    *saved = SaveResource(t) && *saved;
    SParticleMaterial* m = new SParticleMaterial;
    m->SetName((std::string(name) + "_mat").c_str());
    m->SetTexture(t);
    m->m_nBlendMode = 2;
    t->Release();
    return m;
}

}  // namespace

bool WriteTorchFire(std::string* error, const std::string& tag)
{
    bool saved = true;
    SEffect* effect = new SEffect;
    effect->SetName((SampleWorld::kTorchFire + tag).c_str());
    effect->m_bLoop = 1;
    // The flame: one particle circling the post's head for ever, 24 units out, a turn a second;
    // the ribbon it leaves stands upright on its path and lasts 0.6 s, so a band of flame two
    // fifths of a turn long chases round the head.
    STraceRibbonEmitter* flame = new STraceRibbonEmitter;
    flame->SetName("flame");
    flame->m_LocalSpace = 1;
    flame->m_Life = SValuePair(100000.0f, 100000.0f);
    flame->m_BoxRange = SRangeVector(SValuePair(24, 24), SValuePair(0, 0), SValuePair(0, 0));
    flame->m_VelocityRange = SRangeVector(0.0f);
    flame->m_UseRevolution = 1;
    flame->m_RevolutionSpeed = SRangeVector(SValuePair(0, 0), SValuePair(6.2831853f, 6.2831853f), SValuePair(0, 0));
    flame->m_AxisMode = 1;
    flame->m_Pivot = 0.0f;
    flame->m_Width = SampleWorld::kTorchFlameHeight;
    flame->m_MaxAge = 0.6f;
    flame->m_StepTime = 0.03f;
    // It flickers: its texture a flip-book of shades of the flame's colour.
    SAniTexture* flicker = new SAniTexture;
    flicker->SetName(("torch_flame" + tag).c_str());
    flicker->m_fFrameRate = SampleWorld::kTorchFlameRate;
    for (uint32_t shade : SampleWorld::kTorchFlameShades)
        flicker->AddFrame(MakeSolidTexture(("torch_flame_frame" + tag).c_str(), uint8_t(shade >> 16), uint8_t(shade >> 8), uint8_t(shade)));
    saved = SaveResource(flicker) && saved;
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("torch_flame_mat");
    material->SetTexture(flicker);
    material->m_nBlendMode = 2;
    flicker->Release();
    flame->SetMaterial(material);
    material->Release();
    effect->AddEmitter(flame);
    flame->Release();
    // The sparks: thrown up out of the flame, each a streak along its arc as gravity bends it.
    SSparkEmitter* sparks = new SSparkEmitter;
    sparks->SetName("sparks");
    sparks->m_MaxParticles = 24;
    sparks->m_Rate = 24.0f;
    sparks->m_Life = SValuePair(1.2f, 1.2f);
    sparks->m_BoxRange = SRangeVector(SValuePair(-10, 10), SValuePair(10, 30), SValuePair(-10, 10));
    sparks->m_VelocityRange = SRangeVector(SValuePair(-70, 70), SValuePair(140, 200), SValuePair(-70, 70));
    sparks->m_Acceleration = SVector3(0, -150.0f, 0);
    sparks->m_SegmentsMin = sparks->m_SegmentsMax = 4.0f;
    sparks->m_StepMin = sparks->m_StepMax = 0.03f;
    // Each spark is born a little way into its flight: one just thrown would be a streak of no
    // length, and the torch's first frames would show none.
    sparks->m_StartAge = SValuePair(0.15f, 0.4f);
    // A spark that dies is thrown again at once: the torch never pauses between rounds.
    sparks->m_Respawn = 1;
    material = SolidParticleMaterial(("torch_spark" + tag).c_str(), SampleWorld::kTorchSparkColour, &saved);
    sparks->SetMaterial(material);
    material->Release();
    effect->AddEmitter(sparks);
    sparks->Release();
    // The heat over the flame: slow puffs that draw nothing of their own but bend the frame behind
    // them through their material's bump texture, a grain of normals swirling as time goes on.
    // They are born clear above the band and only rise: a puff over the band scatters the flame
    // into the grain of the frame round it, and the band, thin where it stands side on, is lost.
    SSimpleEmitter* haze = new SSimpleEmitter;
    haze->SetName("haze");
    haze->m_MaxParticles = 6;
    haze->m_Rate = 4.0f;
    haze->m_Life = SValuePair(1.5f, 1.5f);
    const float hazeBase = SampleWorld::kTorchFlameHeight + SampleWorld::kTorchHazeSize * 0.5f;
    haze->m_BoxRange = SRangeVector(SValuePair(-8, 8), SValuePair(hazeBase, hazeBase + 10.0f), SValuePair(-8, 8));
    haze->m_VelocityRange = SRangeVector(SValuePair(-5, 5), SValuePair(40, 60), SValuePair(-5, 5));
    haze->m_SizeRange = SRangeVector(SampleWorld::kTorchHazeSize);
    haze->m_Distortion = 1;
    // A puff that dies rises again at once: the flame and the sparks never end, so the torch never
    // starts a new round that would bring the haze back.
    haze->m_Respawn = 1;
    STexture* bend = GrainTexture((SampleWorld::kTorchHaze + tag).c_str(), 0x80, 0x80, 0xFF, 90, 16);
    saved = SaveResource(bend) && saved;
    material = new SParticleMaterial;
    material->SetName("torch_haze_mat");
    material->SetBumpTexture(bend);
    material->m_Bump.m_nAnimated = 1;
    material->m_Bump.m_fAmount = 0.02f;
    bend->Release();
    haze->SetMaterial(material);
    material->Release();
    effect->AddEmitter(haze);
    haze->Release();
    const bool ok = saved && SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kTorchFire + tag);
}

bool WriteGuideCircle(std::string* error, const std::string& tag)
{
    bool saved = true;
    SEffect* effect = new SEffect;
    effect->SetName((SampleWorld::kGuideCircle + tag).c_str());
    effect->m_bLoop = 1;
    // The ring: one lasting particle, a flat ring a little above the grass with a low band of
    // light standing on it.
    SRingEmitter* ring = new SRingEmitter;
    ring->SetName("ring");
    ring->m_MaxParticles = 1;
    ring->m_Life = SValuePair(100000.0f, 100000.0f);
    ring->m_BoxRange = SRangeVector(SValuePair(0, 0), SValuePair(6, 6), SValuePair(0, 0));
    ring->m_SizeRange = SRangeVector(SampleWorld::kGuideRingRadius);
    ring->m_RingShape = 1;
    ring->m_RingWidth = 12.0f;
    ring->m_Segments = 32;
    SParticleMaterial* material = SolidParticleMaterial(("guide_ring" + tag).c_str(), SampleWorld::kGuideRingColour, &saved);
    ring->SetMaterial(material);
    material->Release();
    effect->AddEmitter(ring);
    ring->Release();
    // The rune: a projector over the ring's centre throws it down onto the ground, a square of
    // 2.5 times the texture's size (its 64 texels: 160 units).
    constexpr uint32_t colour = SampleWorld::kGuideRuneColour;
    STexture* rune = MakePaintedTexture(("guide_rune" + tag).c_str(), 64, [](uint32_t x, uint32_t y) {
        const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // A circle, a cross and a diamond between them.
        const bool line = std::fabs(r - 26.0f) < 2.5f || (r < 26.0f && (std::fabs(dx) < 2.0f || std::fabs(dy) < 2.0f)) ||
                          std::fabs(std::fabs(dx) + std::fabs(dy) - 18.0f) < 2.0f;
        return line ? Rgba(int(colour >> 16), int(colour >> 8 & 0xFF), int(colour & 0xFF)) : Rgba(0, 0, 0, 0);
    });
    // One level only: the pass covers whole ground tiles, and far from the rune, where its
    // coordinates run fast, a smaller level's average of it would tint them all.
    rune->m_Mips.resize(1);
    rune->m_nMipCount = 1;
    // Clamped: beyond the projected square its clear edge, not the rune again.
    rune->m_nAddressU = rune->m_nAddressV = rune->m_nAddressW = 3;
    saved = SaveResource(rune) && saved;
    SProjectEmitter* projector = new SProjectEmitter;
    projector->SetName("rune");
    projector->m_MaxParticles = 1;
    projector->m_Life = SValuePair(100000.0f, 100000.0f);
    projector->m_SizeRange = SRangeVector(1.0f);
    projector->m_ProjectSize = 2.5f;
    projector->SetTexture(rune);
    rune->Release();
    effect->AddEmitter(projector);
    projector->Release();
    const bool ok = saved && SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kGuideCircle + tag);
}

namespace {

// The bird: a body and two wings, each skinned wholly to its bone, standing along Z as the hero does
// (turned to the engine's Y up when loaded); "fly" beats the wings up and down: one wide beat as
// it sets out, then two light ones, which its control point repeats for as long as it flies.
const char* const kBirdBones[] = {"Bird", "Bird L Wing", "Bird R Wing"};
void AddSkinnedBox(SHWSkinningVertexStream* s, std::vector<uint16_t>& idx, const SVector3& lo, const SVector3& hi,
                   uint8_t bone, float u);

// A mesh of boxes skinned to its own skeleton (a palette of its first three bones) in one material:
// the caller adds its boxes to `stream`, then ends it with its bounds and animation set.
struct SSkinnedBoxes {
    SSkeletalMesh* mesh = nullptr;
    SHWSkinningVertexStream* stream = nullptr;
    std::vector<uint16_t> idx;
};

SSkinnedBoxes BeginSkinnedBoxes(SSkeletalMesh* mesh, const char* const* bones, const SVector3* bonePos,
                                const int32_t* parents, uint32_t count, STexture* skin)
{
    for (uint32_t i = 0; i < count; ++i) {
        SMeshBoneInfo b;
        std::strncpy(b.m_Name, bones[i], sizeof(b.m_Name) - 1);
        b.m_BindPose.m_Position = bonePos[i];
        b.m_BindPose.m_Rotation = SQuaternion(0, 0, 0, 1);
        b.m_ParentIndex = parents[i];
        b.m_NameCRC = Crc(bones[i]);
        mesh->m_Bones.push_back(b);
    }
    SSkelMeshMaterial slot;
    skin->AddRef();
    slot.m_Material = skin;
    mesh->m_Materials.push_back(slot);
    SSkinnedBoxes m;
    m.mesh = mesh;
    m.stream = new SHWSkinningVertexStream;
    m.stream->m_BonePalette = {0, 1, 2};
    return m;
}

void EndSkinnedBoxes(SSkinnedBoxes& m, SSkelAnimation* set, const SBox& bounds, float radius, const SVector3& centre)
{
    m.stream->m_IndexStream.SetIndices(m.idx.data(), uint32_t(m.idx.size()));
    SSkeletalMeshLODModel* lod = new SSkeletalMeshLODModel;
    lod->m_HWSections.resize(1);
    lod->m_HWSections[0].m_Streams.push_back(m.stream);
    m.mesh->m_LODModels.push_back(lod);
    m.mesh->m_BoundingBox = bounds;
    m.mesh->m_BoundingRadius = radius;
    m.mesh->m_BoundingCenter = centre;
    set->AddRef();
    m.mesh->m_AnimationSet = set;
    m.mesh->PostSerialize();
    m.mesh->SGraphicObject::FileOverlapAsynComplete(nullptr, 1);
}

bool WriteBird(const std::string& tag)
{
    STexture* skin = MakeSolidTexture(("bird_skin" + tag).c_str(), uint8_t(SampleWorld::kBirdColour >> 16),
                                      uint8_t(SampleWorld::kBirdColour >> 8), uint8_t(SampleWorld::kBirdColour));
    bool ok = SaveResource(skin);
    const SVector3 bonePos[] = {SVector3(0, 0, 0), SVector3(-6, 0, 0), SVector3(6, 0, 0)};
    SSkelAnimation* set = new SSkelAnimation;
    set->SetName(("bird_anims" + tag).c_str());
    for (const char* bone : kBirdBones) {
        SAnimBone b;
        b.m_Name = bone;
        b.m_NameCRC = Crc(bone);
        set->m_Bones.push_back(b);
    }
    SAnimSequence* fly = new SAnimSequence;
    fly->SetName("fly");
    fly->m_FrameCount = SampleWorld::kBirdFlyFrames;
    fly->m_Chunk.m_Duration = float(SampleWorld::kBirdFlyFrames) / 30.0f;
    const uint32_t keys = SampleWorld::kBirdFlyFrames / 2 + 1;
    for (uint32_t b = 0; b < 3; ++b) {
        SKeyFrameTrack t;
        t.m_Bone = b;
        for (uint32_t k = 0; k < keys; ++k) {
            const float frame = float(2 * k);
            // The wide beat up to the glide's first frame, then two light beats of half its length.
            const float glide = SampleWorld::kBirdGlideFrame;
            const float beat = frame <= glide ? 0.9f * std::sin(frame / glide * 6.2831853f)
                                              : 0.35f * std::sin((frame - glide) / (glide * 0.5f) * 6.2831853f);
            // The wings turn about the body's length, opposite ways.
            const float turn = b == 0 ? 0.0f : (b == 1 ? beat : -beat);
            t.m_Rotations.push_back(SQuaternion(0, std::sin(turn * 0.5f), 0, std::cos(turn * 0.5f)));
            t.m_Positions.push_back(bonePos[b]);
            t.m_Times.push_back(frame / 30.0f);
        }
        fly->m_Chunk.m_Tracks.push_back(t);
    }
    set->m_Sequences[Crc("fly")] = fly;
    set->FileOverlapAsynComplete(nullptr, 1);
    ok = SaveResource(set) && ok;

    SSkeletalMesh* mesh = new SSkeletalMesh;
    mesh->SetName((SampleWorld::kBird + tag).c_str());
    mesh->m_EulerRotation = SVector3(-90.0f, 0, 0);
    const int32_t parents[] = {-1, 0, 0};
    SSkinnedBoxes boxes = BeginSkinnedBoxes(mesh, kBirdBones, bonePos, parents, 3, skin);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-6, -16, -5), SVector3(6, 16, 5), 0, 0.5f);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-40, -8, -1), SVector3(-6, 8, 1), 1, 0.5f);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(6, -8, -1), SVector3(40, 8, 1), 2, 0.5f);
    EndSkinnedBoxes(boxes, set, SBox(SVector3(-40, -16, -5), SVector3(40, 16, 5)), 45.0f, SVector3(0, 0, 0));

    SSkeletalMeshCFG* cfg = new SSkeletalMeshCFG;
    cfg->SetName((SampleWorld::kBird + tag).c_str());
    SSequenceGroupDesc actions;
    actions.m_Name = "default";
    actions.m_Sequences[Crc("fly")] = SSequenceInfo{"fly", "1", 0};
    cfg->m_SequenceGroups[Crc("default")] = actions;
    cfg->m_DefaultGroupName = "default";
    // At the end of the light beats the flight goes back to their first frame, never to the
    // setting out's wide beat.
    SMeshAnimTriggersDesc flight;
    flight.m_SequenceName = "fly";
    SActionControlTrigger* glide = new SActionControlTrigger;
    glide->m_Name = "glide";
    glide->m_AutoWake = 1;
    glide->m_TriggerFrame = float(SampleWorld::kBirdFlyFrames);
    glide->m_Active = 1;
    glide->m_LoopOn = 1;
    glide->m_LoopStart = SampleWorld::kBirdGlideFrame;
    flight.m_Triggers.push_back(glide);
    cfg->m_TriggerDescs[Crc("fly")] = flight;
    cfg->FileOverlapAsynComplete(nullptr, 1);
    // The mesh saves the configuration it carries; without one it would take (and save) a blank
    // one from a running engine's cache, which a game in the same process would then play with.
    mesh->m_Config = cfg;
    cfg->AddRef();
    ok = SaveResource(mesh) && ok;
    cfg->Release();
    mesh->Release();
    set->Release();
    skin->Release();
    return ok;
}

}  // namespace

bool WritePurse(std::string* error)
{
    STexture* skin = MakeSolidTexture("purse_skin", uint8_t(SampleWorld::kPurseColour >> 16),
                                      uint8_t(SampleWorld::kPurseColour >> 8), uint8_t(SampleWorld::kPurseColour));
    bool ok = SaveResource(skin);
    const char* const bones[] = {"Purse", "Purse Knot", "Purse Strap"};
    const SVector3 bonePos[] = {SVector3(0, 0, 0), SVector3(0, 0, 32), SVector3(0, 0, 32)};
    SSkelAnimation* set = new SSkelAnimation;
    set->SetName("purse_anims");
    for (const char* bone : bones) {
        SAnimBone b;
        b.m_Name = bone;
        b.m_NameCRC = Crc(bone);
        set->m_Bones.push_back(b);
    }
    // "stand" holds still; "tumble" turns the purse over once about its width.
    for (const char* name : {"stand", "tumble"}) {
        const bool turns = std::strcmp(name, "tumble") == 0;
        SAnimSequence* seq = new SAnimSequence;
        seq->SetName(name);
        seq->m_FrameCount = 12;
        seq->m_Chunk.m_Duration = 12.0f / 30.0f;
        for (uint32_t b = 0; b < 3; ++b) {
            SKeyFrameTrack t;
            t.m_Bone = b;
            for (uint32_t k = 0; k <= 4; ++k) {
                const float turn = b == 0 && turns ? float(k) / 4.0f * 6.2831853f : 0.0f;
                t.m_Rotations.push_back(SQuaternion(std::sin(turn * 0.5f), 0, 0, std::cos(turn * 0.5f)));
                t.m_Positions.push_back(bonePos[b]);
                t.m_Times.push_back(float(3 * k) / 30.0f);
            }
            seq->m_Chunk.m_Tracks.push_back(t);
        }
        set->m_Sequences[Crc(name)] = seq;
    }
    set->FileOverlapAsynComplete(nullptr, 1);
    ok = SaveResource(set) && ok;

    SSkeletalMesh* mesh = new SSkeletalMesh;
    mesh->SetName(SampleWorld::kPurse);
    mesh->m_EulerRotation = SVector3(-90.0f, 0, 0);
    const int32_t parents[] = {-1, 0, 0};
    SSkinnedBoxes boxes = BeginSkinnedBoxes(mesh, bones, bonePos, parents, 3, skin);
    // Large enough to show through the glow around it.
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-24, -18, 0), SVector3(24, 18, 32), 0, 0.5f);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-8, -8, 32), SVector3(8, 8, 44), 1, 0.5f);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-16, -2, 44), SVector3(16, 2, 48), 2, 0.5f);
    EndSkinnedBoxes(boxes, set, SBox(SVector3(-24, -18, 0), SVector3(24, 18, 48)), 40.0f, SVector3(0, 0, 24));

    SSkeletalMeshCFG* cfg = new SSkeletalMeshCFG;
    cfg->SetName(SampleWorld::kPurse);
    SSequenceGroupDesc actions;
    actions.m_Name = "default";
    // The ground object's actions: lying, thrown, picked up, and gone.
    actions.m_Sequences[Crc("stand")] = SSequenceInfo{"stand", "1", 0};
    actions.m_Sequences[Crc("revive")] = SSequenceInfo{"tumble", "1", 0};
    actions.m_Sequences[Crc("deathex")] = SSequenceInfo{"tumble", "1", 0};
    cfg->m_SequenceGroups[Crc("default")] = actions;
    cfg->m_DefaultGroupName = "default";
    cfg->FileOverlapAsynComplete(nullptr, 1);
    mesh->m_Config = cfg;
    cfg->AddRef();
    ok = SaveResource(mesh) && ok;
    cfg->Release();
    mesh->Release();
    set->Release();
    skin->Release();
    return ok || Fail(error, std::string("Animation/") + SampleWorld::kPurse);
}

bool WriteFlock(std::string* error, const std::string& tag)
{
    // The wisp: pink dots rising a little from one point, for ever.
    STexture* dot = DotTexture(("wisp_dot" + tag).c_str(), int(SampleWorld::kWispColour >> 16), int(SampleWorld::kWispColour >> 8 & 0xFF),
                               int(SampleWorld::kWispColour & 0xFF));
    bool ok = SaveResource(dot);
    SEffect* wisp = new SEffect;
    wisp->SetName((SampleWorld::kWisp + tag).c_str());
    wisp->m_bLoop = 1;
    SSimpleEmitter* glow = new SSimpleEmitter;
    glow->SetName("glow");
    glow->m_MaxParticles = 8;
    glow->m_Rate = 8.0f;
    glow->m_Life = SValuePair(1.0f, 1.0f);
    glow->m_VelocityRange = SRangeVector(SValuePair(-10, 10), SValuePair(10, 30), SValuePair(-10, 10));
    glow->m_SizeRange = SRangeVector(26.0f);
    SParticleMaterial* material = SparkleMaterial(dot);
    material->SetName("wisp_mat");
    material->m_nBlendMode = 2;
    glow->SetMaterial(material);
    material->Release();
    wisp->AddEmitter(glow);
    glow->Release();
    dot->Release();
    ok = SaveResource(wisp) && ok;
    wisp->Release();
    ok = WriteBird(tag) && ok;
    STexture* leafTexture = MakeSolidTexture(("leaf_brown" + tag).c_str(), uint8_t(SampleWorld::kLeafColour >> 16),
                                             uint8_t(SampleWorld::kLeafColour >> 8), uint8_t(SampleWorld::kLeafColour));
    ok = SaveResource(leafTexture) && ok;
    SStaticMesh* leaf = MakeFacedBoxMesh(leafTexture, 20.0f);
    leaf->SetName((SampleWorld::kLeaf + tag).c_str());
    leafTexture->Release();
    ok = SaveResource(leaf) && ok;

    SEffect* flock = new SEffect;
    flock->SetName((SampleWorld::kFlock + tag).c_str());
    flock->m_bLoop = 1;
    // Four wisps wandering slowly in a low box, each carrying its own wisp effect.
    SEffectEmitter* wisps = new SEffectEmitter;
    wisps->SetName("wisps");
    wisps->m_MaxParticles = 4;
    wisps->m_Rate = 4.0f;
    wisps->m_Life = SValuePair(6.0f, 6.0f);
    wisps->m_BoxRange = SRangeVector(SValuePair(-200, 200), SValuePair(80, 160), SValuePair(-100, 100));
    wisps->m_VelocityRange = SRangeVector(SValuePair(-30, 30), SValuePair(-5, 5), SValuePair(-30, 30));
    wisps->m_EffectName = SampleWorld::kWisp + tag + ".SEffect";
    // Each of the flock's parts takes up a member that ends at once, never waiting for a round.
    wisps->m_Respawn = 1;
    flock->AddEmitter(wisps);
    wisps->Release();
    // A flock of birds flying away over the meadow, beating their wings; each sets out again as it
    // goes.
    SSkeletalmeshEmitter* birds = new SSkeletalmeshEmitter;
    birds->SetName("birds");
    birds->m_MaxParticles = 4;
    birds->m_Rate = 8.0f;
    birds->m_Life = SValuePair(8.0f, 8.0f);
    birds->m_BoxRange = SRangeVector(SValuePair(-100, 100), SValuePair(550, 650), SValuePair(-300, -100));
    birds->m_VelocityRange = SRangeVector(SValuePair(10, 30), SValuePair(-5, 5), SValuePair(140, 170));
    birds->m_SizeRange = SRangeVector(1.0f);
    birds->m_ActionName = "fly";
    birds->m_Respawn = 1;
    SSkeletalMesh* bird = new SSkeletalMesh;
    bird->SetName((SampleWorld::kBird + tag).c_str());
    birds->m_SkeletalMesh = bird;  // the emitter's reference
    flock->AddEmitter(birds);
    birds->Release();
    // Leaves: flat copies of the leaf mesh drifting down through a tall box, turning as they fall.
    SMeshEmitter* leaves = new SMeshEmitter;
    leaves->SetName("leaves");
    leaves->m_MaxParticles = 16;
    leaves->m_Rate = 4.0f;
    leaves->m_Life = SValuePair(4.0f, 4.0f);
    leaves->m_BoxRange = SRangeVector(SValuePair(-200, 200), SValuePair(250, 350), SValuePair(-150, 150));
    leaves->m_VelocityRange = SRangeVector(SValuePair(-20, 20), SValuePair(-70, -60), SValuePair(-20, 20));
    leaves->m_SizeRange = SRangeVector(SValuePair(1.5f, 1.5f), SValuePair(0.15f, 0.15f), SValuePair(1.0f, 1.0f));
    leaves->m_UseRotation = 1;
    leaves->m_Respawn = 1;
    leaves->m_SpinSpeed = SRangeVector(SValuePair(-2, 2), SValuePair(-2, 2), SValuePair(-2, 2));
    leaves->m_ParticleMesh = leaf;  // the emitter's reference
    // The copies are drawn with the emitter's own material, in the leaves' colour.
    material = SolidParticleMaterial(("leaf_colour" + tag).c_str(), SampleWorld::kLeafColour, &ok);
    leaves->SetMaterial(material);
    material->Release();
    flock->AddEmitter(leaves);
    leaves->Release();
    ok = SaveResource(flock) && ok;
    flock->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kFlock + tag);
}

namespace {

bool WriteEffect(std::string* error, const std::string& tag = std::string())
{
    STexture* dot = DotTexture(("sparkle_dot" + tag).c_str(), 0xFF, 0xE0, 0x60);
    if (!SaveResource(dot)) return Fail(error, "Texture/sparkle_dot" + tag);

    SEffect* effect = new SEffect;
    effect->SetName((SampleWorld::kEffect + tag).c_str());
    effect->m_bLoop = 1;

    SSimpleEmitter* motes = new SSimpleEmitter;
    motes->SetName("motes");
    motes->m_MaxParticles = 24;
    motes->m_Rate = 8.0f;
    motes->m_Life = SValuePair(3.0f, 3.0f);
    motes->m_BoxRange = SRangeVector(SValuePair(-60, 60), SValuePair(0, 40), SValuePair(-60, 60));
    motes->m_VelocityRange = SRangeVector(SValuePair(-10, 10), SValuePair(40, 80), SValuePair(-10, 10));
    motes->m_SizeRange = SRangeVector(16.0f);
    motes->m_Respawn = 1;
    SParticleMaterial* material = SparkleMaterial(dot);
    motes->SetMaterial(material);
    material->Release();
    effect->AddEmitter(motes);
    motes->Release();

    STrailEmitter* sparks = new STrailEmitter;
    sparks->SetName("sparks");
    sparks->m_MaxParticles = 3;
    sparks->m_Rate = 1.0f;
    sparks->m_Life = SValuePair(2.5f, 2.5f);
    sparks->m_VelocityRange = SRangeVector(SValuePair(-90, 90), SValuePair(160, 220), SValuePair(-90, 90));
    sparks->m_Acceleration = SVector3(0, -90.0f, 0);
    sparks->m_SizeRange = SRangeVector(6.0f);
    sparks->m_PointsPerTrail = 24;
    sparks->m_Spacing = 8.0f;
    sparks->m_PointLife = 0.6f;
    sparks->m_Respawn = 1;
    material = SparkleMaterial(dot);
    sparks->SetMaterial(material);
    material->Release();
    effect->AddEmitter(sparks);
    sparks->Release();
    const bool embers = AddEmbers(effect, tag);

    const bool ok = embers && SaveResource(effect);
    effect->Release();
    dot->Release();
    if (!embers) return Fail(error, std::string("Texture/") + SampleWorld::kEmberTexture + tag);
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kEffect + tag);
}

const float kGateSize = 80.0f;
// The torch's post before it is stretched: a block of this size.
const float kTorchBlock = 16.0f;
// The gate's lower corner at logic (x, y) of a map of `size` units.
SVector3 GateCorner(float size, int32_t x, int32_t y)
{
    return SVector3(float(x) - kGateSize * 0.5f, -10.0f, size - float(y) - kGateSize * 0.5f);
}

// A gate block (Mesh/<kGate>) whose mesh carries the sparkle on its top, on the ground at logic
// (x, y) of a map of `size` units.
SStaticMeshInstance* PlaceGate(SStaticMesh* gate, float size, int32_t x, int32_t y)
{
    SStaticMeshInstance* inst = new SStaticMeshInstance;
    inst->SetName(SampleWorld::kGate);
    inst->SetMesh(gate);
    inst->SetPosition(GateCorner(size, x, y));
    return inst;
}

SStaticMesh* GateMesh(SMaterial* stone)
{
    SStaticMesh* gate = MakeFacedBoxMesh(stone, kGateSize);
    gate->SetName(SampleWorld::kGate);
    SMeshEffectDesc glow;
    SEffect* sparkle = new SEffect;
    sparkle->SetName(SampleWorld::kEffect);
    glow.m_Effect = sparkle;  // the mesh's reference
    glow.m_Position = SVector3(kGateSize * 0.5f, kGateSize, kGateSize * 0.5f);
    gate->m_AttachedEffects.push_back(glow);
    return gate;
}

// A texture by reference (its file saved apart).
STexture* TextureRef(const char* name)
{
    STexture* t = new STexture;
    t->SetName(name);
    return t;
}

}  // namespace

bool WritePondWater(std::string* error)
{
    STexture* water = GrainTexture("meadow_water", 0x28, 0x5C, 0xA0, 10, 14);
    bool ok = SaveResource(water);
    // Below the flow the water sways a little across it and back, as a ripple runs over it.
    SOscillatorFilter* sway = new SOscillatorFilter;
    sway->SetInput(water);
    water->Release();
    sway->m_anMode[0] = sway->m_anMode[1] = SOscillatorFilter::MODE_WAVE;
    sway->m_afFrequency[1] = SampleWorld::kPondSwayFrequency;
    sway->m_afAmplitude[0] = 0.0f;
    sway->m_afAmplitude[1] = SampleWorld::kPondSwayAmplitude;
    SPannerFilter* flow = new SPannerFilter;
    flow->SetName(SampleWorld::kPondWater);
    flow->SetInput(sway);
    sway->Release();
    flow->m_fSpeed = SampleWorld::kPondFlowSpeed;
    flow->m_nDirectionU = 1;
    flow->m_nDirectionV = 0;
    ok = SaveResource(flow) && ok;
    flow->Release();
    if (!ok) return Fail(error, std::string("Texture/") + SampleWorld::kPondWater);
    // The ripples stirring the environment mode's reflection: a grain of normals about straight up.
    STexture* ripples = GrainTexture(SampleWorld::kPondRipples, 0x80, 0x80, 0xFF, 40, 15);
    ok = SaveResource(ripples);
    ripples->Release();
    return ok || Fail(error, std::string("Texture/") + SampleWorld::kPondRipples);
}

namespace {

// The emitter's particles keep the colour (RGB) all their life: two keys of it.
void HoldColour(SParticleEmitter* emitter, uint32_t rgb)
{
    emitter->m_UseColorCurve = 1;
    for (float time : {0.0f, 1.0f}) {
        SParticleColorScale key;
        key.r = float(rgb >> 16) / 255.0f;
        key.g = float(rgb >> 8 & 0xFF) / 255.0f;
        key.b = float(rgb & 0xFF) / 255.0f;
        key.time = time;
        emitter->m_ColorCurve.push_back(key);
    }
}

}  // namespace

bool WriteGladeGlow(std::string* error)
{
    SEffect* glow = new SEffect;
    glow->SetName(SampleWorld::kGladeGlow);
    glow->m_bLoop = 1;
    // One lasting particle whose colour the cover hands to the character.
    SAnimCoverEmitter* cover = new SAnimCoverEmitter;
    cover->SetName("cover");
    cover->m_Life = SValuePair(100000.0f, 100000.0f);
    HoldColour(cover, SampleWorld::kGladeGlowColour);
    glow->AddEmitter(cover);
    cover->Release();
    const bool ok = SaveResource(glow);
    glow->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kGladeGlow);
}

bool WriteStoneTint(STexture* stone, std::string* error)
{
    const uint32_t c = SampleWorld::kStoneTintColour;
    STexture* tint = MakeSolidTexture("meadow_stone_tint_colour", uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    bool ok = SaveResource(tint);
    // The mask's alpha is the tint's share: a sine between its two strengths.
    SAniColor* pulse = new SAniColor;
    pulse->m_ColorA = SColorI::FromARGB(SampleWorld::kStoneTintHigh << 24 | 0xFFFFFFu);
    pulse->m_ColorB = SColorI::FromARGB(SampleWorld::kStoneTintLow << 24 | 0xFFFFFFu);
    pulse->m_fPeriod = SampleWorld::kStoneTintPeriod;
    pulse->m_nSmooth = 1;
    // Under the tint the grain turns slowly about the face's middle.
    SRotatorFilter* turn = new SRotatorFilter;
    turn->SetInput(stone);
    turn->m_nMode = SRotatorFilter::MODE_SPIN;
    turn->m_afAngle[2] = SampleWorld::kStoneGrainSpin;
    turn->m_fOffsetU = float(stone->GetWidth()) * 0.5f;
    turn->m_fOffsetV = float(stone->GetHeight()) * 0.5f;
    SBlendOperator* mix = new SBlendOperator;
    mix->m_nOperation = 11;
    mix->m_nParameter = 2;  // the grain's alpha stays
    mix->SetOperatorInput(SBlendOperator::INPUT_A, turn);
    turn->Release();
    mix->SetOperatorInput(SBlendOperator::INPUT_B, tint);
    mix->SetOperatorInput(SBlendOperator::INPUT_MASK, pulse);
    pulse->Release();
    tint->Release();
    SFinalMaterial* surface = new SFinalMaterial;
    surface->SetName(SampleWorld::kStoneTint);
    surface->SetSlot(0, mix);
    mix->Release();
    ok = SaveResource(surface) && ok;
    surface->Release();
    return ok || Fail(error, std::string("Texture/") + SampleWorld::kStoneTint);
}

bool WriteStoneSheens(STexture* stone, std::string* error)
{
    // The polished stone: its grain mirrors the sky around it, sampled at coordinates made from
    // the view of its faces (an environment map).
    SCoordsFilter* mirror = new SCoordsFilter;
    mirror->SetName(SampleWorld::kStonePolished);
    mirror->SetInput(stone);
    bool ok = SaveAndRelease(mirror);
    // The rough stone: its grain seen through a bump map of coarser grain that shifts where each
    // texel of it is read.
    STexture* bumps = GrainTexture("meadow_stone_bumps", 0x80, 0x80, 0x80, 60, 17);
    ok = SaveResource(bumps) && ok;
    SBumpOperator* bump = new SBumpOperator;
    bump->SetOperatorInput(SBumpOperator::INPUT_BUMP, bumps);
    bump->SetOperatorInput(SBumpOperator::INPUT_C, stone);
    bump->m_afMatrix[0] = bump->m_afMatrix[3] = SampleWorld::kStoneRoughBump;
    bumps->Release();
    SFinalMaterial* rough = new SFinalMaterial;
    rough->SetName(SampleWorld::kStoneRough);
    rough->SetSlot(0, bump);
    bump->Release();
    ok = SaveAndRelease(rough) && ok;
    return ok || Fail(error, std::string("Texture/") + SampleWorld::kStoneRough);
}

bool WriteLantern(std::string* error)
{
    SEffect* lantern = new SEffect;
    lantern->SetName(SampleWorld::kLantern);
    lantern->m_bLoop = 1;
    // The light: one lasting particle whose colour and size are the light's.
    SLightEmitter* light = new SLightEmitter;
    light->SetName("light");
    light->m_MaxParticles = 1;
    light->m_Life = SValuePair(100000.0f, 100000.0f);
    light->m_SizeRange = SRangeVector(SampleWorld::kLanternRange);
    HoldColour(light, SampleWorld::kLanternLight);
    lantern->AddEmitter(light);
    light->Release();
    // The haze round it: a fog emitter of its one large particle.
    SFogEmitter* haze = new SFogEmitter;
    haze->SetName("haze");
    haze->m_Life = SValuePair(100000.0f, 100000.0f);
    lantern->AddEmitter(haze);
    haze->Release();
    const bool ok = SaveResource(lantern);
    lantern->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kLantern);
}

bool DressMeadowSky(SSky* sky)
{
    bool ok = true;
    // The cloud band: soft at its top and bottom edges.
    constexpr uint32_t cloud = SampleWorld::kCloudColour;
    STexture* band = MakePaintedTexture("sky_cloud_band", 32, [](uint32_t, uint32_t y) {
        const float e = std::fabs(float(y) - 15.5f) / 16.0f;
        return Rgba(int(cloud >> 16), int(cloud >> 8 & 0xFF), int(cloud & 0xFF), e < 0.6f ? 255 : int(255.0f * (1.0f - e) / 0.4f));
    });
    band->m_nBlendMode = 2;
    ok = SaveAndRelease(band) && ok;
    SSkyMeshOBject* strip = new SSkyMeshOBject;
    strip->SetName("cloud_band");
    strip->m_Yaw = -20.0f;
    strip->m_ArcDegrees = 18.0f;
    strip->m_Height = 0.035f;        // about two degrees of the view, 20000 units away
    strip->m_HeightOffset = 1400.0f; // four degrees over the horizon
    strip->m_Rotate = 0;
    strip->m_Material = TextureRef("sky_cloud_band");
    sky->m_MeshObjects.push_back(strip);
    // The sun: a round glow drawn as a quad facing the camera (the cold corona).
    constexpr uint32_t sun = SampleWorld::kSunColour;
    STexture* disc = MakePaintedTexture("sky_sun", 32, [](uint32_t x, uint32_t y) {
        const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 16.0f;
        return Rgba(int(sun >> 16), int(sun >> 8 & 0xFF), int(sun & 0xFF), r >= 1.0f ? 0 : r < 0.7f ? 255 : int(255.0f * (1.0f - r) / 0.3f));
    });
    ok = SaveAndRelease(disc) && ok;
    sky->m_SunEnable = 1;
    sky->m_SunColdCorona = 1;
    sky->m_SunSize = 900.0f;
    sky->m_SunYaw = -6.0f;
    sky->m_SunPitch = -5.0f;
    SParticleMaterial* sunMaterial = new SParticleMaterial;
    sunMaterial->SetName("sky_sun_mat");
    sunMaterial->m_nBlendMode = 2;
    STexture* discRef = TextureRef("sky_sun");
    sunMaterial->SetTexture(discRef);
    discRef->Release();
    sky->m_SunMaterial = sunMaterial;
    // The glints: a few violet points blinking in a patch of the sky.
    const uint32_t glint = SampleWorld::kGlintColour;
    STexture* dot = DotTexture("sky_glint_dot", int(glint >> 16), int(glint >> 8 & 0xFF), int(glint & 0xFF));
    ok = SaveResource(dot) && ok;
    SEffect* glints = new SEffect;
    glints->SetName(SampleWorld::kSkyGlints);
    glints->m_bLoop = 1;
    SSimpleEmitter* points = new SSimpleEmitter;
    points->SetName("glints");
    points->m_MaxParticles = 8;
    points->m_Rate = 6.0f;
    points->m_Life = SValuePair(1.2f, 1.2f);
    points->m_BoxRange = SRangeVector(SValuePair(-10, 10), SValuePair(-5, 5), SValuePair(-10, 10));
    points->m_SizeRange = SRangeVector(6.0f);
    points->m_Respawn = 1;
    SParticleMaterial* material = SparkleMaterial(dot);
    material->SetName("sky_glint_mat");
    material->m_nBlendMode = 2;
    points->SetMaterial(material);
    material->Release();
    dot->Release();
    glints->AddEmitter(points);
    points->Release();
    ok = SaveResource(glints) && ok;
    glints->Release();
    SSkyEffect* placed = new SSkyEffect;
    placed->SetName("glints");
    placed->m_EffectName = SampleWorld::kSkyGlints;
    placed->m_Distance = 500.0f;
    placed->m_Elevation = 9.0f;
    placed->m_Azimuth = 104.0f;
    sky->m_Effects.push_back(placed);
    return ok;
}

namespace {

// The sky dome in a volume around a whole map of `size` units.
SVolume* SkyVolume(const char* name, STexture* sky, float size)
{
    SSky* dome = new SSky;
    dome->SetName((std::string(name) + "_dome").c_str());
    sky->AddRef();
    dome->m_DomeMaterials.push_back(sky);
    SVolume* air = new SVolume;
    air->SetName((std::string(name) + "_air").c_str());
    air->SetPosition(SVector3(size * 0.5f, 0, size * 0.5f));
    air->SetSky(dome);
    return air;
}

// ---- Light maps baked from the map's sun ----

// A box lit into the light map: its lower corner and size (engine units).
struct LitBox {
    SVector3 lo;
    float size;
};

// The light map atlas: 4 x 4 regions of 16 x 16 texels, one per box (in order); in a region each
// face of the box (MakeFacedBoxMesh's order) has a cell of 4 x 4 texels holding the sun's light on
// it: an ambient floor and the diffuse term toward the sun from the face's centre, at half
// strength, as the engine doubles the light map's colour.
STexture* BakeLightMap(const char* name, const std::vector<LitBox>& boxes, const SVector3& sun)
{
    return MakePaintedTexture(name, 64, [&](uint32_t x, uint32_t y) {
        const size_t region = size_t(y / 16) * 4 + x / 16;
        const uint32_t face = ((y % 16) / 4) * 4 + (x % 16) / 4;
        if (region >= boxes.size() || face >= 6) return Rgba(0x70, 0x70, 0x68);
        const LitBox& b = boxes[region];
        const SVector3 n = FacedBoxNormal(face);
        const SVector3 centre = b.lo + SVector3(b.size, b.size, b.size) * 0.5f + n * (b.size * 0.5f);
        SVector3 toSun = sun - centre;
        const float length = std::sqrt(toSun.x * toSun.x + toSun.y * toSun.y + toSun.z * toSun.z);
        const float diffuse = length > 0.0f ? std::max(0.0f, (n.x * toSun.x + n.y * toSun.y + n.z * toSun.z) / length) : 0.0f;
        const float v = 0.24f + 0.36f * diffuse;
        return Rgba(int(v * 255.0f), int(v * 255.0f), int(v * 236.0f));
    });
}

// Puts an instance's light map coordinates into region `region` of atlas `atlas`.
void UseLightMapRegion(SStaticMeshInstance* inst, size_t region, uint32_t atlas = 0)
{
    inst->SetLightMapIndex(atlas);
    inst->m_LightMapUVScale = 0.25f;
    inst->m_LightMapUVOffset[0] = float(region % 4) * 0.25f;
    inst->m_LightMapUVOffset[1] = float(region / 4) * 0.25f;
}

// The map's light map resource (Map/<map>/<name>) with its atlases (taken over).
bool SaveLightMap(SMap* map, const char* name, const std::vector<STexture*>& atlases)
{
    SLightMapResource* lights = new SLightMapResource;
    lights->SetName(name);
    lights->m_OwnerMap = map;
    for (STexture* atlas : atlases) {
        SLightMap* lm = new SLightMap;
        lm->m_Texture = atlas;
        lights->m_LightMaps.push_back(lm);
    }
    const bool ok = lights->Save();
    lights->m_OwnerMap = nullptr;
    map->m_LightMapResource = lights;
    return ok;
}

// The navigation of a flat map of `size` units: logic (x, y, height) = engine (x, height, size - y).
bool WriteFlatNav(const char* map, float size)
{
    NavFile nav;
    nav.boxMin = SVector3(0, 0, 0);
    nav.boxMax = SVector3(size, 2000.0f, size);
    nav.floorCentre = SVector3(size * 0.5f, 0, size * 0.5f);
    nav.floorHalfX = nav.floorHalfZ = size * 0.5f;
    return WriteFileBytes(std::string("Map/") + map + ".Nav", NavFileBytes(nav, 315));
}

// The glade's weather: pale pink petals drifting down and sideways through a wide box before the
// camera, looping for ever.
bool WritePetals(std::string* error)
{
    STexture* petal = MakePaintedTexture("glade_petal", 16, [](uint32_t x, uint32_t y) {
        const uint32_t c = SampleWorld::kPetalColour;
        const float dx = float(x) - 7.5f, dy = (float(y) - 7.5f) * 1.6f;
        const float r = std::sqrt(dx * dx + dy * dy) / 8.0f;
        return Rgba(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF), r >= 1.0f ? 0 : r < 0.6f ? 255 : int(255.0f * 2.5f * (1.0f - r)));
    });
    const bool saved = SaveResource(petal);
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName("glade_petal_mat");
    material->SetTexture(petal);
    // Blended by the petal's alpha, not added: pink on the sky and the grass alike.
    material->m_nBlendMode = 2;
    petal->Release();
    SEffect* effect = new SEffect;
    effect->SetName(SampleWorld::kPetals);
    effect->m_bLoop = 1;
    SSimpleEmitter* petals = new SSimpleEmitter;
    petals->SetName("petals");
    petals->m_MaxParticles = 60;
    petals->m_Rate = 12.0f;
    petals->m_Life = SValuePair(5.0f, 5.0f);
    petals->m_BoxRange = SRangeVector(SValuePair(-450, 450), SValuePair(0, 250), SValuePair(-250, 250));
    petals->m_VelocityRange = SRangeVector(SValuePair(-20, 40), SValuePair(-60, -30), SValuePair(-15, 15));
    petals->m_SizeRange = SRangeVector(12.0f);
    petals->SetMaterial(material);
    material->Release();
    effect->AddEmitter(petals);
    petals->Release();
    const bool ok = saved && SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kPetals);
}

// The glade's dusk over its sky: four post-scene overlays, each painted for its quarter of the
// screen so that together they darken the screen's left and right edges.
bool DressGladeSky(SSky* sky)
{
    bool ok = true;
    SAmbience* dusk = new SAmbience;
    dusk->SetName(SampleWorld::kGladeDusk);
    for (int q = 0; q < 4; ++q) {
        const float left = float(q % 2) - 1.0f;
        const std::string name = SampleWorld::kGladeDusk + std::to_string(q);
        STexture* quarter = MakePaintedTexture(name.c_str(), 32, [&](uint32_t x, uint32_t) {
            // How far out the texel lies on the whole screen, 0 at its middle to 1 at its sides.
            const float out = std::fabs(left + (float(x) + 0.5f) / 32.0f);
            const float from = SampleWorld::kGladeDuskFrom;
            const float a = out <= from ? 0.0f : (out - from) / (1.0f - from);
            constexpr uint32_t c = SampleWorld::kGladeDuskColour;
            return Rgba(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF), int(a * float(SampleWorld::kGladeDuskAlpha)));
        });
        quarter->m_nBlendMode = 2;
        // Over the whole screen, in front of everything: what is drawn after it must not meet its
        // depth.
        quarter->m_nDepthWrite = 0;
        quarter->m_nAddressU = quarter->m_nAddressV = 0;  // clamped: no edge bleeds into the next quarter
        ok = SaveResource(quarter) && ok;
        dusk->m_PostMaterials[q] = quarter;  // the ambience's reference
    }
    sky->m_Ambience = dusk;
    return ok;
}

// The lantern's glow: a light lighting nothing (its range is a unit) that carries the corona.
bool PlaceLanternGlow(SMap* map, const SVector3& at)
{
    bool saved = true;
    SParticleMaterial* material = SolidParticleMaterial("lantern_glow", SampleWorld::kLanternGlowColour, &saved);
    SLight* glow = new SLight;
    glow->SetName(SampleWorld::kLanternGlow);
    glow->SetPosition(at);
    glow->m_Range = 1.0f;
    glow->SetCoronaEnabled(true);
    glow->SetCoronaMaterial(material);
    material->Release();
    SSceneNode::SCoronaSettings corona = glow->GetCoronaSettings();
    corona.size = SampleWorld::kLanternGlowSize;
    corona.minSize = corona.maxSize = SampleWorld::kLanternGlowSize;
    glow->SetCoronaSettings(corona);
    map->m_Nodes.push_back(glow);
    return saved;
}

// The glade: a small flat clearing of golden grass with its sky, a sun, a stone and the gate back
// to the meadow.
bool WriteGlade(std::string* error)
{
    const uint32_t grass = SampleWorld::kGladeGrass;
    STexture* ground = GrainTexture("glade_grass", int(grass >> 16), int((grass >> 8) & 0xFF), int(grass & 0xFF), 14, 15);
    STexture* stone = GrainTexture("glade_stone", 0xA8, 0xB8, 0xD0, 16, 16);
    STexture* sky = MakeSolidTexture("glade_sky", 0x78, 0xB4, 0xE8);
    for (STexture* t : {ground, stone, sky})
        if (!SaveResource(t)) return Fail(error, std::string("Texture/") + t->GetName());
    const float size = SampleWorld::kGladeSize;
    SMap* map = new SMap;
    map->SetName(SampleWorld::kGlade);
    map->m_Bounds = SBox(SVector3(0, -1000, 0), SVector3(size, 3000, size));
    const SVector3 sunAt(size * 0.5f, 2000.0f, size * 0.5f);
    const SVector3 gateAt = GateCorner(size, SampleWorld::kGladeGateX, SampleWorld::kGladeGateY);
    bool ok = SaveResource(map) &&
              SaveLightMap(map, "glade_lm", {BakeLightMap("glade_lmtex", {LitBox{gateAt, kGateSize}}, sunAt)});
    // The air over the clearing: its camera looks down as the meadow's does, petals drift before
    // it and the wind sounds. It comes first, the innermost volume around the camera.
    SVolume* air = new SVolume;
    air->SetName("glade_breeze");
    air->SetPosition(SVector3(size * 0.5f, 0, size * 0.5f));
    // The camera stands well back from the traveller, beyond the clearing's edge: the air reaches
    // far around it.
    air->SetLocalBox(SBox(SVector3(-size * 2.0f, -1000, -size * 2.0f), SVector3(size * 2.0f, 2000, size * 2.0f)));
    air->m_fSettingF2 = 15.0f;
    air->m_strWeatherEffect = SampleWorld::kPetals;
    air->m_fWeather1 = 350.0f;  // ahead of the camera
    air->m_fWeather2 = -150.0f; // the box's foot below it
    air->m_strSoundName = SampleWorld::kWind;
    air->m_fSoundVolume = 0.5f;
    air->m_fSoundFadeTime = 2.0f;
    map->m_Nodes.push_back(air);
    STerrain* t = MakeTerrain(17, 17, size / 16.0f);
    ShapeTerrain(t, [](uint32_t, uint32_t) { return int16_t(0); });
    t->SetPosition(SVector3(0, 0, size));
    AddDetailLayer(t, ground)->m_TilingU = 8.0f;
    t->m_DetailLayers.back()->m_TilingV = 8.0f;
    PaintTiles(t, {0});
    t->m_fSettingF2 = 15.0f;
    map->m_Nodes.push_back(t);
    // The gate's pale stone warmed by a colour filter (Texture/<kGateSurface>), on both maps.
    SColorFilter* warm = new SColorFilter;
    warm->SetName(SampleWorld::kGateSurface);
    warm->SetInput(stone);
    warm->m_Color = SColorI::FromARGB(0xFF000000u | SampleWorld::kGateWarmth);
    ok = SaveResource(warm) && ok;
    SStaticMesh* gate = GateMesh(warm);
    warm->Release();
    SStaticMeshInstance* back = PlaceGate(gate, size, SampleWorld::kGladeGateX, SampleWorld::kGladeGateY);
    UseLightMapRegion(back, 0);
    map->m_Nodes.push_back(back);
    SLight* sun = new SLight;
    sun->SetName("sun");
    sun->SetPosition(sunAt);
    map->m_Nodes.push_back(sun);
    // The lantern over the gate back.
    SEffect* lantern = new SEffect;
    lantern->SetName(SampleWorld::kLantern);
    lantern->m_bLoop = 1;
    lantern->SetPosition(gateAt + SVector3(kGateSize * 0.5f, kGateSize + 20.0f, kGateSize * 0.5f));
    map->m_Nodes.push_back(lantern);
    ok = PlaceLanternGlow(map, lantern->GetPosition()) && ok;
    SVolume* dome = SkyVolume(SampleWorld::kGlade, sky, size);
    ok = DressGladeSky(static_cast<SSky*>(dome->GetSky())) && ok;
    map->m_Nodes.push_back(dome);
    ok = ok && SaveResource(gate) && SaveResource(map);
    map->Release();
    gate->Release();
    for (STexture* tex : {ground, stone, sky}) tex->Release();
    if (!ok) return Fail(error, std::string("Map/") + SampleWorld::kGlade + ".SMap");
    if (!WriteFlatNav(SampleWorld::kGlade, size)) return Fail(error, std::string("Map/") + SampleWorld::kGlade + ".Nav");
    return WritePetals(error) && WriteLantern(error) && WriteGladeGlow(error);
}

// ---- The fight's hits ----

// A hit effect of one simple emitter of dots.
SEffect* HitEffect(const char* name, STexture* dot, SSimpleEmitter* emitter)
{
    SEffect* effect = new SEffect;
    effect->SetName(name);
    SParticleMaterial* material = new SParticleMaterial;
    material->SetName((std::string(name) + "_mat").c_str());
    material->SetTexture(dot);
    emitter->SetMaterial(material);
    material->Release();
    effect->AddEmitter(emitter);
    emitter->Release();
    return effect;
}

// The bolt the hero's first hit throws at his foe: a flying effect trailing pale blue dots, fast
// enough to land within the blow. The flash where the second hit lands: a burst of warm dots lit
// by the lights around the foe, and the dust that shakes the camera.
bool WriteHitEffects(std::string* error)
{
    // The blow's blade of light, drawn by the attack's streamer.
    const uint32_t blade = SampleWorld::kBladeColour;
    if (!SaveAndRelease(MakeSolidTexture(SampleWorld::kBladeTexture, int(blade >> 16 & 0xFF), int(blade >> 8 & 0xFF),
                                         int(blade & 0xFF))))
        return Fail(error, std::string("Texture/") + SampleWorld::kBladeTexture);
    STexture* blue = DotTexture("hit_bolt_dot", 0x60, 0xD8, 0xFF);
    STexture* warm = DotTexture("hit_flash_dot", 0xFF, 0xD0, 0x90);
    if (!SaveResource(blue) || !SaveResource(warm)) {
        blue->Release();
        warm->Release();
        return Fail(error, "Texture/hit_bolt_dot");
    }
    SSimpleEmitter* trail = new SSimpleEmitter;
    trail->SetName("bolt");
    trail->m_MaxParticles = 40;
    trail->m_Rate = 80.0f;
    trail->m_Life = SValuePair(0.4f, 0.4f);
    trail->m_BoxRange = SRangeVector(SValuePair(-6, 6), SValuePair(-6, 6), SValuePair(-6, 6));
    trail->m_SizeRange = SRangeVector(24.0f);
    SEffect* bolt = HitEffect(SampleWorld::kBolt, blue, trail);
    bolt->m_fFlightSpeed = SampleWorld::kBoltSpeed;

    SSimpleEmitter* burst = new SSimpleEmitter;
    burst->SetName("flash");
    burst->m_MaxParticles = 12;
    burst->m_Rate = 200.0f;
    burst->m_Life = SValuePair(0.6f, 0.6f);
    burst->m_VelocityRange = SRangeVector(SValuePair(-80, 80), SValuePair(-40, 120), SValuePair(-80, 80));
    burst->m_SizeRange = SRangeVector(40.0f);
    burst->m_UseEffectColor = 1;
    SEffect* flash = HitEffect(SampleWorld::kFlash, warm, burst);
    flash->m_fLightInfluence = 1.0f;
    // The ground rumbles under the flash: dust rises from it for a second, and each mote shakes
    // the camera, wherever it looks from, a tenth of its life after its birth. A mote's shake
    // comes in the frame its age passes that mark, and a mote's age starts at its birth within
    // the frame it is born in: born a twelfth of a second apart, one is always born close enough
    // to its frame's end, however long the frames take (up to the second the pool lasts).
    SSimpleEmitter* dust = new SSimpleEmitter;
    dust->SetName("rumble");
    dust->m_MaxParticles = 12;
    dust->m_Rate = 12.0f;
    dust->m_Life = SValuePair(1.0f, 1.0f);
    dust->m_VelocityRange = SRangeVector(SValuePair(-30, 30), SValuePair(20, 60), SValuePair(-30, 30));
    dust->m_SizeRange = SRangeVector(16.0f);
    dust->m_UseShake = 1;
    dust->m_ShakeAt = 0.1f;
    dust->m_ShakeByDistance = 0;
    dust->m_ShakeTime = 0.4f;
    dust->m_ShakeB = SVector3(6.0f, 6.0f, 0.0f);
    dust->m_ShakeC = SVector3(0.5f, 0.5f, 0.0f);
    dust->m_ShakeD = SVector3(25.0f, 30.0f, 0.0f);
    SParticleMaterial* dustMaterial = new SParticleMaterial;
    dustMaterial->SetName("hit_flash_dust_mat");
    dustMaterial->SetTexture(warm);
    dust->SetMaterial(dustMaterial);
    dustMaterial->Release();
    flash->AddEmitter(dust);
    dust->Release();

    const bool ok = SaveResource(bolt) && SaveResource(flash);
    bolt->Release();
    flash->Release();
    blue->Release();
    warm->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kBolt);
}

// The blow's arm span: one quad of kArmSpanColour that runs from the hero's left upper arm to his
// right one, both points raised above the shoulders, turned to the camera (the bone-span facing).
// The attack's effect trigger names the two bones and hangs it on him.
bool WriteArmSpan(std::string* error)
{
    const uint32_t colour = SampleWorld::kArmSpanColour;
    STexture* light = MakeSolidTexture("arm_span_light", uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    const bool saved = SaveResource(light);
    SSimpleEmitter* span = new SSimpleEmitter;
    span->SetName("span");
    span->m_MaxParticles = 1;
    span->m_Rate = 30.0f;
    span->m_Life = SValuePair(1.0f, 1.0f);
    span->m_SizeRange = SRangeVector(10.0f);  // half the band's width
    span->m_FacingMode = 9;
    // Its band is there from the effect's first update: a blow held at its swing (or a slow frame
    // that carries it past) never gives it a frame of its own to be born in.
    span->m_PreWarm = 0.1f;
    SEffect* effect = HitEffect(SampleWorld::kArmSpan, light, span);
    light->Release();
    // Drawn over the world in its own colour, for as long as the blow holds it.
    span->m_Material->m_nBlendMode = 2;
    effect->m_bLoop = 1;
    const bool ok = saved && SaveResource(effect);
    effect->Release();
    return ok || Fail(error, std::string("Effect/") + SampleWorld::kArmSpan);
}

// A further copy of the meadow's furnishings, `dx` and `dz` units on from the first (wrapping round
// the map's edges), each with files of its own as a larger map's are: the sparkle, the brazier
// carrying it and its sparks, the torch and its fire, the tree and its roses, the Guide's circle,
// the flock (its wisp, bird and leaf) and the stone beam aimed at the copy's first stone.
bool PlaceCopy(SMap* map, const STerrain* ground, uint32_t copy, float dx, float dz, std::string* error)
{
    const std::string tag = "_" + std::to_string(copy);
    if (!WriteEffect(error, tag) || !WriteBrazierSparks(error, tag) || !WriteTorchFire(error, tag) ||
        !WriteGuideCircle(error, tag) || !WriteFlock(error, tag) || !WriteStoneBeam(error, tag))
        return false;
    const float c = SampleWorld::kSize * 0.5f;
    // Each stands as high above the ground as the first does above the flat ground at the start.
    auto at = [&](const float offset[2], float y) {
        const float x = std::fmod(c + offset[0] + dx, SampleWorld::kSize);
        const float z = std::fmod(c + offset[1] + dz, SampleWorld::kSize);
        return SVector3(x, y + GroundAt(ground, x, z), z);
    };
    auto place = [&](const char* name, const float offset[2], float y) {
        SEffect* e = new SEffect;
        e->SetName((name + tag).c_str());
        e->m_bLoop = 1;
        e->SetPosition(at(offset, y));
        map->m_Nodes.push_back(e);
    };
    place(SampleWorld::kEffect, kSparkle, 0.0f);
    place(SampleWorld::kGuideCircle, SampleWorld::kGuideCircleAt, 0.0f);
    place(SampleWorld::kFlock, SampleWorld::kFlockAt, 0.0f);
    place(SampleWorld::kTorchFire, SampleWorld::kTorchAt, SampleWorld::kTorchHeight - 10.0f);
    const SVector3 beamAt = at(SampleWorld::kStone, 0.0f);
    PlaceStoneBeam(map, beamAt.x, beamAt.z, tag);

    // The brazier and the torch's post are of a stone of the copy's own.
    STexture* stone = GrainTexture(("meadow_brazier_stone" + tag).c_str(), 0x90, 0x8C, 0x84, 20, 60 + copy);
    if (!SaveResource(stone)) {
        stone->Release();
        return Fail(error, "Texture/meadow_brazier_stone" + tag);
    }
    SStaticMesh* brazier = MakeFacedBoxMesh(stone, 50.0f);
    brazier->SetName((SampleWorld::kBrazier + tag).c_str());
    SMeshEffectDesc flame;
    SEffect* sparkleRef = new SEffect;
    sparkleRef->SetName((SampleWorld::kEffect + tag).c_str());
    flame.m_Effect = sparkleRef;  // the mesh's reference
    flame.m_Position = SVector3(25.0f, 50.0f, 25.0f);
    brazier->m_AttachedEffects.push_back(flame);
    SMeshEffectDesc sparks;
    SEffect* sparksRef = new SEffect;
    sparksRef->SetName((SampleWorld::kBrazierSparks + tag).c_str());
    sparks.m_Effect = sparksRef;  // the mesh's reference
    brazier->m_AttachedEffects.push_back(sparks);
    SStaticMesh* torch = MakeFacedBoxMesh(stone, kTorchBlock);
    torch->SetName((SampleWorld::kTorch + tag).c_str());
    stone->Release();
    bool ok = SaveResource(brazier) && SaveResource(torch);
    SStaticMeshInstance* burning = new SStaticMeshInstance;
    burning->SetName(brazier->GetName());
    burning->SetMesh(brazier);
    UseLightMapRegion(burning, 5, copy);
    burning->SetPosition(at(SampleWorld::kBrazierAt, -10.0f) - SVector3(25.0f, 0.0f, 25.0f));
    map->m_Nodes.push_back(burning);
    SStaticMeshInstance* post = new SStaticMeshInstance;
    post->SetName(torch->GetName());
    post->SetMesh(torch);
    UseLightMapRegion(post, 7, copy);
    post->m_UseLocalMatrix = 1;
    post->m_LocalMatrix.MakeScale(SVector3(1.0f, SampleWorld::kTorchHeight / kTorchBlock, 1.0f));
    post->SetPosition(at(SampleWorld::kTorchAt, -10.0f) - SVector3(kTorchBlock * 0.5f, 0.0f, kTorchBlock * 0.5f));
    map->m_Nodes.push_back(post);
    brazier->Release();
    torch->Release();
    ok = PlantTree(map, at(SampleWorld::kTreeAt, 0.0f), tag) && ok;
    return ok || Fail(error, "the copy " + tag + " of the meadow's furnishings");
}

// `scale` times the meadow's content: its terrain cut into that many times the tiles and its ring of
// stones and its furnishings repeated that many times across it (a square: 1, 4, 16, ...).
bool WriteMap(std::string* error, uint32_t scale)
{
    uint32_t side = 1;
    while (side * side < scale) ++side;
    if (scale == 0 || side * side != scale) {
        if (error) *error = "the map's content scale " + std::to_string(scale) + " is not a square";
        return false;
    }
    STexture* grass = GrainTexture("meadow_grass", 0x4C, 0x8C, 0x34, 18, 11);
    STexture* sand = GrainTexture("meadow_sand", 0xC8, 0xB0, 0x78, 14, 12);
    // What a foot on the meadow sounds like.
    grass->m_strText = SampleWorld::kStepGrass;
    STexture* stone = GrainTexture("meadow_stone", 0x90, 0x8C, 0x84, 20, 13);
    STexture* sky = MakeSolidTexture("meadow_sky", 0x78, 0xB4, 0xE8);
    if (!WritePondWater(error)) return false;
    for (STexture* t : {grass, sand, stone, sky})
        if (!SaveResource(t)) return Fail(error, std::string("Texture/") + t->GetName());
    SStaticMesh* box = MakeFacedBoxMesh(stone, 120.0f);
    box->SetName("meadow_stone");
    if (!SaveResource(box)) return Fail(error, "Mesh/meadow_stone");
    // The stone right of the path: the same box under its pulsing tint.
    if (!WriteStoneTint(stone, error)) return false;
    SFinalMaterial* tinted = new SFinalMaterial;
    tinted->SetName(SampleWorld::kStoneTint);  // by reference
    SStaticMesh* tintedBox = MakeFacedBoxMesh(tinted, 120.0f);
    tinted->Release();
    tintedBox->SetName("meadow_stone_tinted");
    if (!SaveResource(tintedBox)) return Fail(error, "Mesh/meadow_stone_tinted");
    // Two stones of the ring in a sheen of their own: the polished one mirrors, the rough one is
    // bumped (each surface by reference).
    if (!WriteStoneSheens(stone, error)) return false;
    const char* const sheenNames[2] = {SampleWorld::kStonePolished, SampleWorld::kStoneRough};
    SMaterial* sheens[2] = {new SCoordsFilter, new SFinalMaterial};
    SStaticMesh* sheenBoxes[2];
    for (int i = 0; i < 2; ++i) {
        sheens[i]->SetName(sheenNames[i]);
        sheenBoxes[i] = MakeFacedBoxMesh(sheens[i], 120.0f);
        sheens[i]->Release();
        sheenBoxes[i]->SetName(sheenNames[i]);
        if (!SaveResource(sheenBoxes[i])) return Fail(error, std::string("Mesh/") + sheenNames[i]);
    }
    // A low brazier stone whose mesh carries the sparkle on its top: every instance of it burns.
    SStaticMesh* brazier = MakeFacedBoxMesh(stone, 50.0f);
    brazier->SetName(SampleWorld::kBrazier);
    SMeshEffectDesc flame;
    SEffect* sparkleRef = new SEffect;
    sparkleRef->SetName(SampleWorld::kEffect);
    flame.m_Effect = sparkleRef;  // the mesh's reference
    flame.m_Position = SVector3(25.0f, 50.0f, 25.0f);
    brazier->m_AttachedEffects.push_back(flame);
    SMeshEffectDesc sparks;
    SEffect* sparksRef = new SEffect;
    sparksRef->SetName(SampleWorld::kBrazierSparks);
    sparks.m_Effect = sparksRef;  // the mesh's reference
    brazier->m_AttachedEffects.push_back(sparks);
    if (!SaveResource(brazier)) return Fail(error, std::string("Mesh/") + SampleWorld::kBrazier);
    // The torch's post, of the stone, stretched to its height where it stands.
    SStaticMesh* torch = MakeFacedBoxMesh(stone, kTorchBlock);
    torch->SetName(SampleWorld::kTorch);
    if (!SaveResource(torch)) return Fail(error, std::string("Mesh/") + SampleWorld::kTorch);

    SMap* map = new SMap;
    map->SetName(SampleWorld::kMap);
    map->m_Bounds = SBox(SVector3(0, -1000, 0), SVector3(SampleWorld::kSize, 3000, SampleWorld::kSize));
    bool ok = SaveResource(map);  // makes the map's folder for its light map
    // The stones, the brazier and the gate, lit by the sun over the start (regions in this order).
    const float c = SampleWorld::kSize * 0.5f;
    const float stones[][2] = {{SampleWorld::kStone[0], SampleWorld::kStone[1]},
                                {SampleWorld::kStoneRight[0], SampleWorld::kStoneRight[1]},
                                {-900, -300},
                                {850, -450},
                                {350, 1300}};
    const SVector3 sunAt(c, 2000.0f, c);
    std::vector<LitBox> lit;
    for (const auto& s : stones) lit.push_back(LitBox{SVector3(c + s[0] - 60.0f, -10.0f, c + s[1] - 60.0f), 120.0f});
    const SVector3 brazierAt(c + SampleWorld::kBrazierAt[0] - 25.0f, -10.0f, c + SampleWorld::kBrazierAt[1] - 25.0f);
    lit.push_back(LitBox{brazierAt, 50.0f});
    lit.push_back(LitBox{GateCorner(SampleWorld::kSize, SampleWorld::kGateX, SampleWorld::kGateY), kGateSize});
    const SVector3 torchAt(c + SampleWorld::kTorchAt[0] - kTorchBlock * 0.5f, -10.0f,
                           c + SampleWorld::kTorchAt[1] - kTorchBlock * 0.5f);
    lit.push_back(LitBox{torchAt, kTorchBlock});
    if (ok) {
        // A larger meadow has an atlas for each copy of its stones.
        std::vector<STexture*> atlases{BakeLightMap("meadow_lmtex", lit, sunAt)};
        for (uint32_t copy = 1; copy < scale; ++copy)
            atlases.push_back(BakeLightMap(("meadow_lmtex_" + std::to_string(copy)).c_str(), lit, sunAt));
        ok = SaveLightMap(map, "meadow_lm", atlases);
    }

    // Mist over the middle of the meadow, where the player starts: a pale fog that greys the far
    // hills and leaves the near ground clear. It comes first so that it is the innermost volume
    // around the camera; its camera looks down as the terrain's does.
    SVolume* mist = new SVolume;
    mist->SetName("meadow_mist");
    mist->SetPosition(SVector3(SampleWorld::kSize * 0.5f, 0, SampleWorld::kSize * 0.5f));
    mist->SetLocalBox(SBox(SVector3(-1600, -1000, -1600), SVector3(1600, 1500, 1600)));
    mist->m_bFogEnabled = 1;
    mist->m_nFogColor = SampleWorld::kFogColour;
    mist->m_fFogStart = 1500.0f;
    mist->m_fFogEnd = 7000.0f;
    mist->m_fFogTransitionTime = 1.0f;
    mist->m_fSettingF2 = 15.0f;
    map->m_Nodes.push_back(mist);
    STerrain* meadow = MeadowTerrain(grass, sand, side);
    ok = PlantFlowers(meadow, side) && ok;
    map->m_Nodes.push_back(meadow);
    // A ring of stones around the start, none in front of the camera's view of the character; a
    // larger meadow repeats it across the ground (wrapping round the map's edges), each copy lit as
    // the first.
    // Every further copy brings files of its own, as a larger map does: three textures (the
    // stone's, the grass's and the sand's worth) and four meshes, so that its textures and meshes
    // also weigh `scale` times the meadow's.
    const float step = SampleWorld::kSize / float(side);
    std::vector<SStaticMesh*> copyMeshes;
    for (uint32_t copy = 1; copy < scale && ok; ++copy) {
        const std::string tag = "meadow_stone_" + std::to_string(copy);
        STexture* looks[3] = {GrainTexture((tag + "_grey").c_str(), 0x90, 0x8C, 0x84, 20, 13 + copy * 3),
                              GrainTexture((tag + "_moss").c_str(), 0x5C, 0x80, 0x44, 18, 14 + copy * 3),
                              GrainTexture((tag + "_sand").c_str(), 0xB8, 0xA4, 0x7C, 14, 15 + copy * 3)};
        for (STexture* t : looks)
            if (!SaveResource(t)) ok = Fail(error, std::string("Texture/") + t->GetName());
        for (uint32_t m = 0; m < 4 && ok; ++m) {
            SStaticMesh* mesh = MakeFacedBoxMesh(looks[m % 3], 120.0f);
            mesh->SetName((tag + "_" + std::to_string(m)).c_str());
            if (!SaveResource(mesh)) ok = Fail(error, std::string("Mesh/") + mesh->GetName());
            copyMeshes.push_back(mesh);
        }
        for (STexture* t : looks) t->Release();
    }
    if (!ok) return false;
    for (uint32_t copy = 0; copy < scale; ++copy)
        for (const auto& s : stones) {
            const float x = std::fmod(c + s[0] + step * float(copy % side), SampleWorld::kSize);
            const float z = std::fmod(c + s[1] + step * float(copy / side), SampleWorld::kSize);
            SStaticMeshInstance* inst = new SStaticMeshInstance;
            const size_t at = size_t(&s - stones);
            SStaticMesh* first = at == 1 ? tintedBox : at == 2 ? sheenBoxes[0] : at == 3 ? sheenBoxes[1] : box;
            inst->SetMesh(copy == 0 ? first : copyMeshes[(copy - 1) * 4 + at % 4]);
            if (copy == 0 && (at == 2 || at == 3)) inst->SetName(sheenNames[at - 2]);
            UseLightMapRegion(inst, at, copy);
            inst->SetPosition(SVector3(x - 60.0f, -10.0f, z - 60.0f));
            // Each stone blocks walking and sight as the box it is drawn as.
            SCollisionData solid;
            solid.boxCentreX = x, solid.boxBaseY = -10.0f, solid.boxCentreZ = z;
            solid.boxWidth = solid.boxHeight = solid.boxDepth = 120.0f;
            inst->SetCollisionData(&solid);
            map->m_Nodes.push_back(inst);
        }
    SStaticMeshInstance* burning = new SStaticMeshInstance;
    burning->SetName(SampleWorld::kBrazier);
    burning->SetMesh(brazier);
    UseLightMapRegion(burning, 5);
    burning->SetPosition(brazierAt);
    map->m_Nodes.push_back(burning);
    SLight* sun = new SLight;
    sun->SetName("sun");
    sun->SetPosition(SVector3(c, 2000.0f, c));
    map->m_Nodes.push_back(sun);
    // The sky lives in a volume around the whole map.
    SVolume* air = SkyVolume("meadow", sky, SampleWorld::kSize);
    ok = DressMeadowSky(static_cast<SSky*>(air->GetSky())) && ok;
    map->m_Nodes.push_back(air);
    // The gate to the glade (its mesh is saved with the glade's, of the glade's pale stone).
    SStaticMesh* gate = GateMesh(stone);
    SStaticMeshInstance* way = PlaceGate(gate, SampleWorld::kSize, SampleWorld::kGateX, SampleWorld::kGateY);
    UseLightMapRegion(way, 6);
    map->m_Nodes.push_back(way);
    gate->Release();
    // A pond on the flat ground beside the path, a little above the grass.
    SFluid* pond = new SFluid;
    pond->SetName("meadow_pond");
    pond->m_GridWidth = pond->m_GridHeight = 6;
    pond->m_CellSize = 100.0f;
    pond->m_Depth = 100.0f;
    // Its surface, by reference: the flowing water.
    SPannerFilter* surface = new SPannerFilter;
    surface->SetName(SampleWorld::kPondWater);
    pond->m_SurfaceMaterial = surface;
    pond->SetPosition(SVector3(c + kPond[0], 4.0f, c + kPond[1]));
    map->m_Nodes.push_back(pond);
    // A still pool behind the torch, drawn in the water's environment mode: the ripples' bump
    // texture (by reference) stirs its reflection target, whose clear colour the surface's white
    // is added to, and the pond's water texture (by reference) is laid over that twice as bright.
    SFluid* pool = new SFluid;
    pool->SetName(SampleWorld::kPool);
    pool->m_GridWidth = pool->m_GridHeight = 4;
    pool->m_CellSize = SampleWorld::kPoolSide / 3.0f;
    pool->m_Depth = 100.0f;
    pool->m_EnvironmentMode = 1;
    pool->m_EnvMaterialA = TextureRef(SampleWorld::kPondRipples);
    pool->m_EnvMaterialB = TextureRef("meadow_water");
    pool->m_FluidParam4 = 1;  // the colour takes part
    pool->m_FluidParam5 = 2;  // added to the reflection
    pool->m_FluidParam7 = 7;  // the water times that, twice
    pool->SetPosition(SVector3(c + SampleWorld::kPoolAt[0], 4.0f, c + SampleWorld::kPoolAt[1]));
    map->m_Nodes.push_back(pool);
    // The sparkle effect, placed by name: the node loads "Effect/<name>" when it first updates.
    SEffect* sparkle = new SEffect;
    sparkle->SetName(SampleWorld::kEffect);
    sparkle->m_bLoop = 1;
    sparkle->SetPosition(SVector3(c + kSparkle[0], 0.0f, c + kSparkle[1]));
    map->m_Nodes.push_back(sparkle);
    // The brook's murmur, heard while the camera is near the pond.
    SAudio* brook = new SAudio;
    brook->SetName("meadow_brook");
    brook->SetSound(SampleWorld::kAmbient);
    brook->SetVolume(0.6f);
    brook->SetRange(300.0f, 3200.0f);
    brook->SetPosition(SVector3(c + kPond[0], 20.0f, c + kPond[1]));
    map->m_Nodes.push_back(brook);
    PlaceStoneBeam(map, c + SampleWorld::kStone[0], c + SampleWorld::kStone[1]);
    // The torch: its post, stretched up from a small block, and its fire over the post's head.
    SStaticMeshInstance* post = new SStaticMeshInstance;
    post->SetName(SampleWorld::kTorch);
    post->SetMesh(torch);
    UseLightMapRegion(post, 7);
    post->m_UseLocalMatrix = 1;
    post->m_LocalMatrix.MakeScale(SVector3(1.0f, SampleWorld::kTorchHeight / kTorchBlock, 1.0f));
    post->SetPosition(torchAt);
    map->m_Nodes.push_back(post);
    ok = PlantTree(map, SVector3(c + SampleWorld::kTreeAt[0], 0.0f, c + SampleWorld::kTreeAt[1])) && ok;
    SEffect* circle = new SEffect;
    circle->SetName(SampleWorld::kGuideCircle);
    circle->m_bLoop = 1;
    circle->SetPosition(SVector3(c + SampleWorld::kGuideCircleAt[0], 0.0f, c + SampleWorld::kGuideCircleAt[1]));
    map->m_Nodes.push_back(circle);
    SEffect* flock = new SEffect;
    flock->SetName(SampleWorld::kFlock);
    flock->m_bLoop = 1;
    flock->SetPosition(SVector3(c + SampleWorld::kFlockAt[0], 0.0f, c + SampleWorld::kFlockAt[1]));
    map->m_Nodes.push_back(flock);
    SEffect* fire = new SEffect;
    fire->SetName(SampleWorld::kTorchFire);
    fire->m_bLoop = 1;
    fire->SetPosition(SVector3(c + SampleWorld::kTorchAt[0], SampleWorld::kTorchHeight - 10.0f, c + SampleWorld::kTorchAt[1]));
    map->m_Nodes.push_back(fire);
    for (uint32_t copy = 1; copy < scale && ok; ++copy)
        ok = PlaceCopy(map, meadow, copy, step * float(copy % side), step * float(copy / side), error);

    ok = ok && SaveResource(map);
    map->Release();
    box->Release();
    tintedBox->Release();
    for (SStaticMesh* mesh : sheenBoxes) mesh->Release();
    for (SStaticMesh* mesh : copyMeshes) mesh->Release();
    brazier->Release();
    torch->Release();
    for (STexture* t : {grass, sand, stone, sky}) t->Release();
    if (!ok) return Fail(error, std::string("Map/") + SampleWorld::kMap + ".SMap");

    if (!WriteFlatNav(SampleWorld::kMap, SampleWorld::kSize))
        return Fail(error, std::string("Map/") + SampleWorld::kMap + ".Nav");
    return WriteGlade(error);
}

// ---- The character ----

// A skeleton of nine bones, as a person's: the limbs carry no skin of their own (the boxes hang on
// the root and the head), but the count makes the hero a full skeleton to the engine (plates,
// camera). Bind positions relative to the parent bone (Z up, facing +Y).
const char* const kBones[] = {"Bip01",        "Bip01 Spine",  "Bip01 Head",       "Bip01 L Thigh",   "Bip01 R Thigh",
                              "Bip01 L Calf", "Bip01 R Calf", "Bip01 L UpperArm", "Bip01 R UpperArm"};
const int32_t kBoneParent[] = {-1, 0, 1, 0, 0, 3, 4, 1, 1};
const SVector3 kBonePos[] = {SVector3(0, 0, 0),     SVector3(0, 0, 90),    SVector3(0, 0, 70),
                             SVector3(-12, 0, 40),  SVector3(12, 0, 40),   SVector3(0, 0, -22),
                             SVector3(0, 0, -22),   SVector3(-30, 0, 50),  SVector3(30, 0, 50)};
const uint32_t kBoneCount = sizeof(kBones) / sizeof(kBones[0]);

// One cycle at 30 frames a second: the root bobs by `bob`, the spine leans by `lean` (radians,
// forward and back) and the right arm swings out and across by `swing` (radians, about the
// facing axis, so the swing sweeps across the view of a camera behind or before the figure).
SAnimSequence* Sequence(const char* name, uint32_t frames, float bob, float lean, float swing = 0.0f)
{
    SAnimSequence* s = new SAnimSequence;
    s->SetName(name);
    s->m_FrameCount = frames;
    s->m_Chunk.m_Duration = float(frames) / 30.0f;
    for (uint32_t b = 0; b < kBoneCount; ++b) {
        SKeyFrameTrack t;
        t.m_Bone = b;
        const uint32_t keys = 5;
        for (uint32_t k = 0; k < keys; ++k) {
            const float phase = float(k) / float(keys - 1);
            const float wave = std::sin(phase * 6.2831853f);
            const float angle = b == 1 ? lean * wave : 0.0f;
            const float arm = std::strcmp(kBones[b], SampleWorld::kHitBone) == 0 ? swing * wave : 0.0f;
            t.m_Rotations.push_back(SQuaternion(std::sin(angle * 0.5f), 0, 0, std::cos(angle * 0.5f)) *
                                    SQuaternion(0, std::sin(arm * 0.5f), 0, std::cos(arm * 0.5f)));
            t.m_Positions.push_back(kBonePos[b] + SVector3(0, 0, b == 0 ? bob * wave : 0.0f));
            t.m_Times.push_back(phase * s->m_Chunk.m_Duration);
        }
        s->m_Chunk.m_Tracks.push_back(t);
    }
    return s;
}

// A box from lo to hi skinned wholly to palette entry `bone`, its faces sampling texel column u.
void AddSkinnedBox(SHWSkinningVertexStream* s, std::vector<uint16_t>& idx, const SVector3& lo, const SVector3& hi,
                   uint8_t bone, float u)
{
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const SVector3 normals[6] = {SVector3(0, 0, -1), SVector3(0, 0, 1), SVector3(0, -1, 0),
                                 SVector3(0, 1, 0),  SVector3(-1, 0, 0), SVector3(1, 0, 0)};
    for (int f = 0; f < 6; ++f) {
        const uint16_t base = uint16_t(s->GetArray().size());
        for (int k = 0; k < 4; ++k) {
            const int i = faces[f][k];
            SHWSkeletalVertex v{};
            v.m_Position = SVector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            v.m_Normal = normals[f];
            v.m_TexCoord[0] = u;
            v.m_TexCoord[1] = k < 2 ? 0.25f : 0.75f;
            v.m_Indices[0] = bone;
            v.m_Weights[0] = 1.0f;
            s->GetArray().push_back(v);
        }
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(base + k));
    }
}

}  // namespace

namespace {

// As the blow lands the ground under the hero takes a mark of its own: the sparkle, once, where
// the ground is found below him, left there as he moves on.
SAnimEffectTrigger* GroundMark(float frame)
{
    SAnimEffectTrigger* t = new SAnimEffectTrigger;
    t->m_Name = "ground_mark";
    t->m_TriggerFrame = frame;
    t->m_LaunchMode = 0;
    t->m_EffectName = SampleWorld::kEffect;
    t->m_AutoWake = 1;
    return t;
}

// As the arm swings out the view shakes, a little and briefly, however far the camera stands.
SCameraShakeTrigger* BlowShake(float frame)
{
    SCameraShakeTrigger* t = new SCameraShakeTrigger;
    t->m_Name = "blow_shake";
    t->m_TriggerFrame = frame;
    t->m_AutoWake = 1;
    t->m_Duration = SampleWorld::kBlowShakeSeconds;
    t->m_ShakeVector = SVector3(25.0f, 30.0f, 0.0f);  // frequencies
    t->m_Amplitude = SVector3(0.4f, 0.4f, 0.0f);      // turning
    t->m_Frequency = SVector3(4.0f, 4.0f, 0.0f);      // moving
    t->m_ByDistance = 0;
    return t;
}

// While the blow swings, the arm span hangs between the two upper arms, 60 units above each.
SAnimEffectTrigger* ArmSpan()
{
    SAnimEffectTrigger* t = new SAnimEffectTrigger;
    t->m_Name = "arm_span";
    t->m_TriggerFrame = 2.0f;
    t->m_HasEndFrame = 1;
    t->m_EndFrame = 18.0f;
    t->m_AutoWake = 1;
    t->m_EffectName = SampleWorld::kArmSpan;
    t->m_BoneName = SampleWorld::kArmSpanFrom;
    t->m_AttachParam = SampleWorld::kHitBone;
    t->m_PassTransform = 1;
    t->m_Offset = SVector3(0.0f, 0.0f, 60.0f);
    t->m_Offset2 = SVector3(0.0f, 0.0f, 60.0f);
    return t;
}

// As the blow lands the followed hero's view blurs with the motion for a moment and clears.
SAnimMoveFuzzyTrigger* BlowBlur()
{
    SAnimMoveFuzzyTrigger* t = new SAnimMoveFuzzyTrigger;
    t->m_Name = "blow_blur";
    t->m_TriggerFrame = SampleWorld::kBlowBlurFrame;
    t->m_AutoWake = 1;
    t->m_HoldTime = 0.1f;
    t->m_FadeOut = 1;
    t->m_FadeOutTime = 0.2f;
    t->m_Strength = 0.6f;
    return t;
}

// The prayer's control point, asleep until a script starts the action's looping at it, and its
// two lines to the interface.
SMeshAnimTriggersDesc PrayerTriggers()
{
    SMeshAnimTriggersDesc prayer;
    prayer.m_SequenceName = SampleWorld::kPray;
    SActionControlTrigger* kneel = new SActionControlTrigger;
    kneel->m_Name = "kneel";
    kneel->m_TriggerFrame = SampleWorld::kPrayLoopEnd;
    kneel->m_Active = 1;
    kneel->m_LoopOn = 1;
    kneel->m_LoopStart = SampleWorld::kPrayLoopStart;
    prayer.m_Triggers.push_back(kneel);
    auto tell = [](const char* name, float frame, const char* text) {
        SNotifyLogicTrigger* t = new SNotifyLogicTrigger;
        t->m_Name = name;
        t->m_AutoWake = 1;
        t->m_TriggerFrame = frame;
        t->m_Mode = SNotifyLogicTrigger::MODE_SCRIPT;
        t->m_Text = text;
        return t;
    };
    prayer.m_Triggers.push_back(tell("prayer_beat", SampleWorld::kPrayBeatFrame,
                                     "if MainUI and MainUI.OnPrayerBeat then MainUI.OnPrayerBeat() end"));
    prayer.m_Triggers.push_back(tell("prayer_done", SampleWorld::kPrayDoneFrame,
                                     "if MainUI and MainUI.OnPrayerDone then MainUI.OnPrayerDone() end"));
    // His praying face, with the game's own face off until the prayer ends.
    SFaceActionTrigger* face = new SFaceActionTrigger;
    face->m_Name = "pray_face";
    face->m_AutoWake = 1;
    face->m_TriggerFrame = SampleWorld::kPrayFaceFrame;
    face->m_FaceAction = SampleWorld::kPrayFace;
    face->m_FaceFlag = 0;
    prayer.m_Triggers.push_back(face);
    // Out of view from his kneeling into the bow until he rises.
    SVisibleControlTrigger* light = new SVisibleControlTrigger;
    light->m_Name = "pray_light";
    light->m_AutoWake = 1;
    light->m_RangeStart = SampleWorld::kPrayLoopStart;
    light->m_RangeEnd = SampleWorld::kPrayDoneFrame;
    light->m_Fade = 1;
    light->m_FadeTime = SampleWorld::kPrayFadeSeconds;
    prayer.m_Triggers.push_back(light);
    return prayer;
}

}  // namespace

SSkeletalMeshCFG* SampleCharacterConfig()
{
    // The actions the logic plays, by the mesh's own name.
    SSkeletalMeshCFG* cfg = new SSkeletalMeshCFG;
    cfg->SetName(SampleWorld::kCharacter);
    SSequenceGroupDesc actions;
    actions.m_Name = "default";
    actions.m_Sequences[Crc("stand")] = SSequenceInfo{"idle", "1", 0};
    actions.m_Sequences[Crc("idle")] = SSequenceInfo{"idle", "1", 0};
    actions.m_Sequences[Crc("run")] = SSequenceInfo{"run", "1", 0};
    actions.m_Sequences[Crc("attack")] = SSequenceInfo{"attack", "1", 0};
    actions.m_Sequences[Crc("cast")] = SSequenceInfo{"attack", "1", 0};
    // The charged cast swings the same blow, held at its wind-up while the cast gathers.
    actions.m_Sequences[Crc("charge")] = SSequenceInfo{"attack", "1", 0};
    actions.m_Sequences[Crc(SampleWorld::kPray)] = SSequenceInfo{SampleWorld::kPray, "1", 0};
    cfg->m_SequenceGroups[Crc("default")] = actions;
    cfg->m_DefaultGroupName = "default";
    // Sounds at the animations' frames: the blow's swing, and a footstep as each foot lands.
    auto sound = [](const char* name, const char* path, float frame) {
        SAnimSoundTrigger* t = new SAnimSoundTrigger;
        t->m_Name = name;
        t->m_SoundPath = path;
        t->m_TriggerFrame = frame;
        t->m_AutoWake = 1;
        return t;
    };
    SMeshAnimTriggersDesc attack;
    attack.m_SequenceName = "attack";
    attack.m_Triggers.push_back(sound("swing", SampleWorld::kSwing, 8.0f));
    // The blow lands at frame 12: the game, asked through the key-frame callback, lets the
    // flash burst at the striking arm (lit by the light around it, shaking the camera).
    SActionSkilKeyFrames* blow = new SActionSkilKeyFrames;
    blow->m_Name = "blow";
    SSkillRepresentFrame* landing = new SSkillRepresentFrame;
    landing->m_Time = 12.0f;
    landing->m_BoneName = SampleWorld::kHitBone;
    landing->m_EffectName = SampleWorld::kFlash;
    blow->AddKeyFrame(landing);
    landing->Release();
    blow->m_SkillEnd = 20.0f;
    attack.m_Triggers.push_back(blow);
    // The blow's two hits, each reporting the foes the game registered for it: the first lands a
    // flash on the foe from the right arm (its empty hit box never touches, so it lands at its
    // frame), the second throws a bolt from the same arm that reports its foe where it lands. They
    // come in the second half of the swing: the game knows its foes from the cast motion's hits,
    // which come earlier.
    SClientNotifyTrigger* hits = new SClientNotifyTrigger;
    hits->m_Name = "hits";
    SClientNotifyObject* landed = new SClientNotifyObject;
    landed->m_HitStart = 10.0f;
    landed->m_Frame = 12.0f;
    landed->m_HitBoneName = SampleWorld::kHitBone;
    landed->SetBeatenEffectName(SampleWorld::kFlash);
    hits->AddObject(landed);
    landed->Release();
    SClientNotifyObject* thrown = new SClientNotifyObject;
    thrown->m_HitStart = 14.0f;
    thrown->m_Frame = 18.0f;
    thrown->m_EffectNotify = 1;
    thrown->m_BoneName = SampleWorld::kHitBone;
    thrown->m_EffectScale = 1.0f;
    thrown->SetCallBackEffectName(SampleWorld::kBolt);
    hits->AddObject(thrown);
    thrown->Release();
    attack.m_Triggers.push_back(hits);
    // A blade of light from the right shoulder up past the arm: its band trails behind as the
    // blow swings, from the first frame to the twentieth.
    SStreamerTrigger* blade = new SStreamerTrigger;
    blade->m_Name = "blade";
    blade->m_AutoWake = 1;
    blade->m_TriggerFrame = 1.0f;
    blade->m_HasEndFrame = 1;
    blade->m_EndFrame = 20.0f;
    blade->m_BoneA = "Bip01 Spine";
    blade->m_BaseOffset = SVector3(30.0f, 0.0f, 60.0f);
    blade->m_BoneB = SampleWorld::kHitBone;
    blade->m_TipOffset = SVector3(40.0f, 0.0f, 70.0f);
    blade->m_MaxAge = 0.6f;
    blade->m_Life = 1.0f;
    SParticleMaterial* band = new SParticleMaterial;
    band->SetName("blade_band_mat");
    // Drawn over the world in its own colour: added to a bright meadow it would wash out to white.
    band->m_nBlendMode = 2;
    STexture* bandTexture = new STexture;
    bandTexture->SetName(SampleWorld::kBladeTexture);
    band->SetTexture(bandTexture);
    bandTexture->Release();
    blade->m_Material = band;
    attack.m_Triggers.push_back(blade);
    attack.m_Triggers.push_back(GroundMark(12.0f));
    attack.m_Triggers.push_back(BlowShake(SampleWorld::kBlowShakeFrame));
    attack.m_Triggers.push_back(ArmSpan());
    attack.m_Triggers.push_back(BlowBlur());
    // As the blow lands the animation tells the game's interface by a script line of the sample's
    // own, which stays quiet where no interface listens.
    SNotifyLogicTrigger* told = new SNotifyLogicTrigger;
    told->m_Name = "blow_landed";
    told->m_AutoWake = 1;
    told->m_TriggerFrame = SampleWorld::kBlowLandedFrame;
    told->m_Mode = SNotifyLogicTrigger::MODE_SCRIPT;
    told->m_Text = "if MainUI and MainUI.OnBlowLanded then MainUI.OnBlowLanded() end";
    attack.m_Triggers.push_back(told);
    // The lamp on his striking arm goes out for the swing and is lit again after it (and at once
    // when the blow is cut short).
    SAttachedEventTrigger* lampOut = new SAttachedEventTrigger;
    lampOut->m_AutoWake = 1;
    lampOut->m_Name = SampleWorld::kCarriedGroup;
    lampOut->m_SwitchOffFrame = SampleWorld::kLampOutFrames[0];
    lampOut->m_SwitchOnFrame = SampleWorld::kLampOutFrames[1];
    attack.m_Triggers.push_back(lampOut);
    // The camera would hold still over the blow's last frames: plain data to the camera.
    SCameraStopTrigger* hold = new SCameraStopTrigger;
    hold->m_Name = "blow_hold";
    hold->m_TriggerFrame = 20.0f;
    hold->m_AutoWake = 1;
    hold->m_StopA = 0.2f;
    attack.m_Triggers.push_back(hold);
    cfg->m_TriggerDescs[Crc("attack")] = attack;
    SMeshAnimTriggersDesc run;
    run.m_SequenceName = "run";
    // The steps sound as the ground under the runner asks; kStep where it names no sound.
    for (const auto& step : {std::make_pair("left_step", 5.0f), std::make_pair("right_step", 15.0f)}) {
        SAnimSoundTrigger* t = sound(step.first, SampleWorld::kStep, step.second);
        t->m_GroundSound = 1;
        run.m_Triggers.push_back(t);
    }
    // As each foot lands a fading copy of the runner stays behind for half a second.
    SPhontomTrigger* phantoms = new SPhontomTrigger;
    phantoms->m_Name = "phantoms";
    phantoms->m_AutoWake = 1;
    for (float frame : {5.0f, 15.0f}) {
        SPhontom p;
        p.m_Frame = frame;
        p.m_ParamA = SampleWorld::kPhantomSeconds;
        phantoms->m_Phantoms.push_back(p);
    }
    run.m_Triggers.push_back(phantoms);
    // How far the camera would trail the runner: plain data to the camera, which follows him by its
    // own settings.
    SCameraFollowControl* trail = new SCameraFollowControl;
    trail->m_Name = "run_trail";
    trail->m_AutoWake = 1;
    trail->m_FollowA = SampleWorld::kRunTrail[0];
    trail->m_FollowB = SampleWorld::kRunTrail[1];
    trail->m_FollowC = SampleWorld::kRunTrail[2];
    run.m_Triggers.push_back(trail);
    cfg->m_TriggerDescs[Crc("run")] = run;
    cfg->m_TriggerDescs[Crc(SampleWorld::kPray)] = PrayerTriggers();
    // The lamp he carries, hung from the right upper arm: the game asks for it by the figure
    // part's group and name ("SceneNodeAttach"). The block's corner is its origin: centred on the
    // offset.
    SMeshAttachedDesc hand;
    hand.m_Name = SampleWorld::kCarriedGroup;
    SSkelMeshAttachedInfo lamp;
    lamp.m_Name = SampleWorld::kCarried;
    lamp.m_ClassName = "SStaticMesh";
    lamp.m_ResourceName = SampleWorld::kCarried;
    lamp.m_BoneName = SampleWorld::kHitBone;
    const float half = SampleWorld::kCarriedSize * 0.5f;
    lamp.m_Offset = SVector3(SampleWorld::kCarriedOffset[0] - half, SampleWorld::kCarriedOffset[1] - half,
                             SampleWorld::kCarriedOffset[2] - half);
    hand.m_Infos[Crc(SampleWorld::kCarried)] = lamp;
    cfg->m_AttachedDescs[Crc(SampleWorld::kCarriedGroup)] = hand;
    // The mall's hood, for a figure that tries it on: over his head.
    SMeshAttachedDesc body;
    body.m_Name = SampleWorld::kHoodGroup;
    SSkelMeshAttachedInfo hood;
    hood.m_Name = SampleWorld::kHood;
    hood.m_ClassName = "SStaticMesh";
    hood.m_ResourceName = SampleWorld::kHood;
    hood.m_BoneName = "Bip01 Head";
    const float hoodHalf = SampleWorld::kHoodSize * 0.5f;
    hood.m_Offset = SVector3(SampleWorld::kHoodOffset[0] - hoodHalf, SampleWorld::kHoodOffset[1] - hoodHalf,
                             SampleWorld::kHoodOffset[2] - hoodHalf);
    body.m_Infos[Crc(SampleWorld::kHood)] = hood;
    cfg->m_AttachedDescs[Crc(SampleWorld::kHoodGroup)] = body;
    // Spine, head and arms are the upper body: while a whole-body action plays over a partial
    // one they take the whole-body pose (the spine keeps a little of the legs' action), and an
    // upper-body turn turns the spine most and the head and arms with it.
    cfg->m_BoneProperties.assign(kBoneCount, SBoneProperty());
    const struct {
        const char* bone;
        float value, yaw;
    } kUpper[] = {{"Bip01 Spine", 0.2f, 0.5f},
                  {"Bip01 Head", 0.0f, 0.25f},
                  {"Bip01 L UpperArm", 0.0f, 0.25f},
                  {"Bip01 R UpperArm", 0.0f, 0.25f}};
    for (const auto& u : kUpper)
        for (uint32_t b = 0; b < kBoneCount; ++b)
            if (std::strcmp(kBones[b], u.bone) == 0) cfg->m_BoneProperties[b] = SBoneProperty{1, u.value, u.yaw};
    // His calm face, kept on him by the game, and his praying one. The mesh carries no vertex
    // offsets, so the keys name none.
    for (const auto& face : {std::make_pair(SampleWorld::kFace, 1.0f), std::make_pair(SampleWorld::kPrayFace, 2.0f)}) {
        SVertexTrack track;
        track.m_Name = face.first;
        track.m_Duration = face.second;
        for (float at : {0.0f, face.second}) {
            SVertexPosKeyFrame key;
            key.m_Time = at;
            track.m_Keys.push_back(key);
        }
        cfg->m_VertexTracks[Crc(face.first)] = track;
    }
    cfg->FileOverlapAsynComplete(nullptr, 1);
    return cfg;
}

namespace {

// A block of one colour (RGB) the hero's figure wears: the lamp he carries (see
// SampleWorld::kCarried), the mall's hood (SampleWorld::kHood).
bool WriteWornBlock(const char* name, const char* textureName, uint32_t colour, float size)
{
    STexture* glass = MakeSolidTexture(textureName, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    bool ok = SaveResource(glass);
    SStaticMesh* block = MakeFacedBoxMesh(glass, size);
    block->SetName(name);
    glass->Release();
    ok = SaveResource(block) && ok;
    block->Release();
    return ok;
}

bool WriteCharacter(std::string* error)
{
    // Skin: red tunic, pale face, dark boots side by side in one texture.
    STexture* skin = MakePaintedTexture("hero_skin", 16, [](uint32_t x, uint32_t) {
        return x < 6 ? Rgba(0xC8, 0x28, 0x20) : x < 11 ? Rgba(0xF0, 0xC8, 0xA0) : Rgba(0x30, 0x24, 0x20);
    });
    if (!SaveResource(skin)) return Fail(error, "Texture/hero_skin");

    SSkelAnimation* set = new SSkelAnimation;
    set->SetName(SampleWorld::kAnimations);
    for (const char* bone : kBones) {
        SAnimBone b;
        b.m_Name = bone;
        b.m_NameCRC = Crc(bone);
        set->m_Bones.push_back(b);
    }
    set->m_Sequences[Crc("idle")] = Sequence("idle", 40, 2.0f, 0.03f);
    set->m_Sequences[Crc("run")] = Sequence("run", 20, 8.0f, 0.15f);
    set->m_Sequences[Crc("attack")] = Sequence("attack", 24, 0.0f, 0.5f, SampleWorld::kBladeSwing);
    set->m_Sequences[Crc(SampleWorld::kPray)] = Sequence(SampleWorld::kPray, SampleWorld::kPrayFrames, -6.0f, 0.4f);
    set->FileOverlapAsynComplete(nullptr, 1);
    bool ok = SaveResource(set);

    SSkeletalMesh* mesh = new SSkeletalMesh;
    mesh->SetName(SampleWorld::kCharacter);
    // The skeleton stands along Z: turned to the engine's Y up when loaded.
    mesh->m_EulerRotation = SVector3(-90.0f, 0, 0);
    SSkinnedBoxes boxes = BeginSkinnedBoxes(mesh, kBones, kBonePos, kBoneParent, kBoneCount, skin);
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-22, -14, 0), SVector3(22, 14, 40), 0, 0.9f);      // boots and legs
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-30, -18, 40), SVector3(30, 18, 150), 0, 0.2f);   // tunic
    AddSkinnedBox(boxes.stream, boxes.idx, SVector3(-18, -18, 150), SVector3(18, 18, 190), 2, 0.55f);  // head (bone at 160)
    // The head box follows the head bone: its vertices are in mesh space around the bind pose.
    EndSkinnedBoxes(boxes, set, SBox(SVector3(-30, -18, 0), SVector3(30, 18, 190)), 100.0f, SVector3(0, 0, 95));
    ok = ok && SaveResource(mesh);

    SSkeletalMeshCFG* cfg = SampleCharacterConfig();
    ok = ok && SaveResource(cfg);
    ok = ok && WriteWornBlock(SampleWorld::kCarried, "hero_lamp_glass", SampleWorld::kCarriedColour, SampleWorld::kCarriedSize);
    ok = ok && WriteWornBlock(SampleWorld::kHood, "meadow_hood_cloth", SampleWorld::kHoodColour, SampleWorld::kHoodSize);

    cfg->Release();
    mesh->Release();
    set->Release();
    skin->Release();
    return ok || Fail(error, std::string("Animation/") + SampleWorld::kCharacter);
}

bool WriteSounds(std::string* error)
{
    const struct {
        std::string path;
        std::vector<float> tones;
        float seconds;
        uint32_t seed;
    } kSounds[] = {
        {std::string("music/") + SampleWorld::kMusic, {220.0f, 277.2f, 329.6f}, 8.0f, 21},
        {SampleWorld::kAmbient, {95.0f, 143.0f}, 1.5f, 22},
        {SampleWorld::kStep, {180.0f}, 0.25f, 23},
        {SampleWorld::kStepGrass, {150.0f}, 0.2f, 29},
        {SampleWorld::kSwing, {660.0f, 990.0f}, 0.4f, 24},
        {SampleWorld::kPebble, {2200.0f}, 0.05f, 28},
        {"audio/tap.ogg", {1320.0f}, 0.08f, 25},
        {SampleWorld::kWind, {110.0f, 165.0f, 247.0f}, 8.0f, 26},
        {"audio/levelup.ogg", {523.3f, 659.3f, 784.0f}, 0.6f, 27},
        {"audio/bagopen.ogg", {392.0f, 587.3f}, 0.15f, 30},
        {"audio/bagclose.ogg", {293.7f}, 0.15f, 31},
        {"audio/task.ogg", {587.3f, 880.0f}, 0.3f, 32},
        {"audio/welcome.ogg", {440.0f, 554.4f, 659.3f}, 0.8f, 33},
        {"music/glade_hymn.ogg", {196.0f, 246.9f, 293.7f}, 6.0f, 34},
        {"audio/chant.ogg", {130.8f, 196.0f}, 1.2f, 35},
    };
    for (const auto& s : kSounds) {
        const std::string bytes = OggTone(s.tones, s.seconds, s.seed);
        if (bytes.empty() || !WriteFileBytes(s.path, bytes)) return Fail(error, s.path);
    }
    return true;
}

void PutStage(std::string& out, const SPixelStageProperty& p)
{
    for (int32_t w : {p.nAlphaArg0, p.nAlphaArg1, p.nAlphaArg2, p.nAlphaOp, p.nCubeMap, p.nLightMapStage,
                      p.nBumpStage, p.nColorArg0, p.nColorArg1, p.nColorArg2, p.nColorOp, p.nResultTarget,
                      p.nTexCoordSource, p.nHasTexture, p.nReserved, p.nHasTexMatrix, p.nHasAlphaTexture})
        out += Le32(static_cast<uint32_t>(w));
}

// The shader keys the renderer compiles at start: untextured, one texture, one texture with fog.
bool WritePreShaders(std::string* error)
{
    SPreShaderConfig keys[3];
    keys[1].nStageCount = 1;
    keys[1].Stages[0].nHasTexture = 1;
    keys[2] = keys[1];
    keys[2].nPixelFlags = PF_FOG;
    keys[2].nVertexFlags = VF_FOG;
    std::string out = Le32(5) + "ZNVN" + Le32(3);
    for (const SPreShaderConfig& c : keys) {
        for (uint32_t w : {static_cast<uint32_t>(c.nSpecular), c.nPixelFlags, static_cast<uint32_t>(c.nPixelType),
                           static_cast<uint32_t>(c.nStageCount), static_cast<uint32_t>(c.nAutoCoordMode),
                           c.nVertexFlags, static_cast<uint32_t>(c.nVertexKind), c.nAutoCoordTarget,
                           static_cast<uint32_t>(c.nProjectiveDivide), static_cast<uint32_t>(c.nDivideByW),
                           static_cast<uint32_t>(c.nCompilerWord0), static_cast<uint32_t>(c.nCompilerWord1)})
            out += Le32(w);
        for (const SPixelStageProperty& p : c.Stages) PutStage(out, p);
    }
    return WriteFileBytes("settings/graphic/preshadercfg.sh", out) || Fail(error, "settings/graphic/preshadercfg.sh");
}

}  // namespace

namespace {

// A key point at `at` looking at `target`, reached `seconds` after the one before it.
SCameraKeyPoint* CameraKey(const SVector3& at, const SVector3& target, float seconds)
{
    SCameraKeyPoint* k = new SCameraKeyPoint;
    k->SetPosition(at);
    const SVector3 d = target - at;
    k->SetRotation(SQuaternion::FromYawPitchRoll(std::atan2(d.x, d.z), -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)),
                                                 0.0f, true));
    k->m_nCurved = 0;
    k->m_fSegmentDuration = seconds;
    return k;
}

// What a track's writer asks of the scene while no map is shown: the logic place of a point on a
// flat map of `size` units, as WriteFlatNav lays out its navigation.
class FlatNavServices : public SNoSceneServices {
public:
    explicit FlatNavServices(float size) : m_fSize(size) {}
    SVector3 LogicToEnginePos(const SVector3& l) override { return SVector3(l.x, l.z, m_fSize - l.y); }
    SVector3 EngineToLogicPosOrZero(const SVector3& e) override { return SVector3(e.x, m_fSize - e.z, e.y); }

private:
    float m_fSize;
};

}  // namespace

bool WriteMapTracks(std::string* error)
{
    // The fight's camera: high beside and behind the fighting ground, looking at it. The combat
    // camera plays it around the focus of each fight, the track's first key point placed as it
    // stands here to the focus of a fight at the map's centre spawn; the track keeps that key's
    // logic place through the meadow's navigation.
    const SVector3 ground(float(SampleWorld::kFightX), 60.0f, SampleWorld::kSize - float(SampleWorld::kFightY));
    FlatNavServices nav(SampleWorld::kSize);
    SScopedSceneServices scoped(&nav);
    SCameraAction* fight = new SCameraAction;
    fight->SetName(SampleWorld::kFightTrack);
    for (float seconds : {0.0f, 20.0f}) fight->AddKeyPoint(CameraKey(ground + SVector3(500, 450, 1050), ground, seconds));
    const std::string path = std::string("map/track/") + SampleWorld::kMap + ".Matinee";
    SGFileArchive archive(true, SRESOURCE_VERSION);
    bool ok = archive.Open(path.c_str());
    if (ok) {
        // Magic and version, the two blocks the reader skips (the map's name, no notes), the tracks.
        archive << SRESOURCE_MAGIC << SRESOURCE_VERSION << std::string(SampleWorld::kMap) << std::string();
        archive << 1u;
        SWriteEmbeddedObject(archive, fight);
        ok = archive.Commit();
    }
    fight->Release();
    if (!ok) return Fail(error, path);
    const std::string list = "settings/graphic/mapcurve.txt";
    return WriteFileBytes(list, std::string(SampleWorld::kMap) + "\r\n") || Fail(error, list);
}

std::string ProbeRendererName()
{
    // The device's text as the renderer makes it: GL's renderer string and "_IOS".
    std::unique_ptr<plat::EaglContext> context = plat::EaglContext::Create(2);
    if (!context || !plat::EaglContext::SetCurrent(context.get())) return "default";
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* vendor = glGetString(GL_VENDOR);
    const std::string name =
        renderer && vendor ? std::string(reinterpret_cast<const char*>(renderer)) + "_IOS" : std::string("default");
    plat::EaglContext::SetCurrent(nullptr);
    return name;
}

bool WriteGpuCard(const std::string& renderer, std::string* error)
{
    char section[256];
    SGPUCardSection(renderer.c_str(), section, sizeof(section));
    SIniFile card;
    // Characters that cast throw their shadows at the two best levels.
    card.WriteVal(section, "UseDynamicShadow", 1);
    return card.Save(kGpuCardPath) || Fail(error, kGpuCardPath);
}

bool WriteSampleMap(uint32_t scale, std::string* error) { return WriteMap(error, scale); }

bool WriteSampleWorld(std::string* error)
{
    // The logo the start-up screen shows: the project's initials on a dark plate.
    STexture* logo = MakePaintedTexture(SampleWorld::kLogo, 64, [](uint32_t x, uint32_t y) {
        const bool bar = (y > 16 && y < 22) || (y > 42 && y < 48) || (x + y > 60 && x + y < 68 && y >= 22 && y <= 42);
        return bar && x > 12 && x < 52 ? Rgba(0xF0, 0xC0, 0x40) : Rgba(0x18, 0x20, 0x30);
    });
    if (!SaveAndRelease(logo)) return Fail(error, std::string("Texture/") + SampleWorld::kLogo);
    return WriteEffect(error) && WriteBrazierSparks(error) && WriteTorchFire(error) && WriteGuideCircle(error) && WriteFlock(error) && WritePurse(error) && WriteStoneBeam(error) && WriteHitEffects(error) && WriteArmSpan(error) && WriteMap(error, 1) && WriteCharacter(error) && WriteSounds(error) &&
           WritePreShaders(error) && WriteMapTracks(error) && WriteGpuCard(ProbeRendererName(), error);
}

}  // namespace znvcontent
