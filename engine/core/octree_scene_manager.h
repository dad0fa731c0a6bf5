// SOctreeSceneManager: the scene of one open map: nodes by id, the octree for culling and segment
// queries, render groups, frame lights, fog and sky choice, and the character grid.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/stl_allocator.h"
#include "engine/core/math.h"
#include "engine/core/scene_corona.h"

class IRenderInterface;
class SCamera;
class SCameraAction;
class SFrustum;
class SLight;
class SSceneNode;
class SViewport;
class SVolume;
struct SSceneBatches;
struct SSkyHooks;

struct SOctreeCell {
    std::vector<SSceneNode*> nodes;
    std::unique_ptr<SOctreeCell[]> children;
    uint32_t count = 0;
    SOctreeCell* parent = nullptr;
    // Where the descent from the root finds the cell: its centre and half size, and per axis the
    // nearest ancestor centres a box must lie above (lower) and not above (upper) to come here;
    // infinite where no ancestor bounds it.
    SVector3 centre;
    float half = 0.0f;
    SVector3 lower, upper;
};

// One hit of a segment query.
struct SLineHit {
    SSceneNode* node = nullptr;
    SVector3 point;
    float distance = 0.0f;
};

struct SLineCheckResult {
    std::vector<SLineHit> hits;   // newest first
    int nearest = -1;             // index into hits
    const SLineHit* Nearest() const { return nearest >= 0 ? &hits[size_t(nearest)] : nullptr; }
};

// The dynamic shadow pass of the world: prepared with the frame's shadow casters right after the
// visibility pass, finished after the scene batches.
struct SSceneShadowHooks {
    void (*pfnPrepare)(const std::vector<SSceneNode*>& casters, IRenderInterface* ri, SViewport* viewport);
    void (*pfnFinish)(IRenderInterface* ri, SViewport* viewport);
};

// What a scene draws with beyond its nodes, handed to it when it is made: the facade passes its
// table's entries and the scene batches its table's creator filled. A scene made without them
// draws no coronas, dynamic shadow, sky or batches.
struct SSceneParts {
    SSceneCoronaCreator pfnCreateCorona = nullptr;
    const SSceneShadowHooks* pShadow = nullptr;
    const SSkyHooks* pSky = nullptr;
    const SSceneBatches* pBatches = nullptr;
};

class SOctreeSceneManager {
public:
    // Drawn right after render group 0: the static geometry of the map that owns the scene.
    typedef void (*SStaticGeometryFun)(void* user, IRenderInterface* ri, SViewport* viewport);

    enum {
        RENDER_GROUPS = 10,
        TERRAIN_GROUP = 1,  // STerrain's group: no other node draws in it
        MAX_FRAME_LIGHTS = 16,
        MAX_CORONAS = 64,
        GRID_CELLS = 512,
        GRID_CELL_SPHERES = 32,
        LINE_FIRST_HIT = 0x100,
        LINE_NEAREST_ONLY = 0x200,
        // What the facade's world line check picks besides the navigation: terrains. A node that
        // can be picked so counts in the collision epoch when it comes, goes or moves.
        WORLD_LINE_PICK = 0x1,
    };
    static constexpr float WORLD_HALF = 262144.0f;
    static constexpr float UPDATE_DISTANCE_SQ = 100000000.0f;
    static constexpr float SHADOW_DISTANCE_SQ = 16000000.0f;
    static constexpr float NEAR_LIGHT_DISTANCE = 6000.0f;

    SOctreeSceneManager();
    explicit SOctreeSceneManager(const SSceneParts& parts);
    ~SOctreeSceneManager();
    SOctreeSceneManager(const SOctreeSceneManager&) = delete;
    SOctreeSceneManager& operator=(const SOctreeSceneManager&) = delete;

    // Created by class name and held by the scene only; null when not a node or not added.
    SSceneNode* CreateSceneNode(const char* className);
    bool AddSceneNode(SSceneNode* node);
    void RemoveSceneNode(SSceneNode* node);
    void UpdateSceneNode(SSceneNode* node);
    SSceneNode* FindSceneNode(int32_t id) const;
    size_t GetNodeCount() const { return m_Nodes.size(); }
    // The nodes by id. A map's load adds them by the hundred and its close drops them: the
    // entries come from the size pools, not one heap call each.
    typedef std::map<int32_t, SSceneNode*, std::less<int32_t>, STLAllocator<std::pair<const int32_t, SSceneNode*>>>
        SNodeMap;
    const SNodeMap& GetNodes() const { return m_Nodes; }
    void Clear();

    // The camera's volume also chooses the camera's weather effect.
    void Update(float seconds, SCamera& camera);
    // After Update: whether the scene may look different from the last update's (a node moved,
    // came or went, or plays by itself; a fog blend, a sky or a map track runs).
    bool IsAnimating() const { return m_bAnimating; }
    // After Update: whether a node's next update may raise what the game hears of, or a node came
    // or went (a fog blend, the sky and motion seen only in the picture do not count).
    bool RaisesEvents() const { return m_bRaisingEvents; }
    // Collects what the camera sees into the render groups and selects the frame lights.
    void Collect(SCamera& camera);
    void Render(IRenderInterface* ri, SViewport* viewport);
    // Empties the render groups without drawing.
    void ClearRenderGroups();

    // Null when nothing was hit.
    std::unique_ptr<SLineCheckResult> LineCheck(const SVector3& start, const SVector3& end, uint32_t flags,
                                                SSceneNode* ignored);
    // True when the point lies beneath something that answers flags 769 (the ground).
    bool IsLineBlocked(const SVector3& point);
    // Ground probe for footsteps: the sound name of the terrain first hit within 500 units below
    // the point; empty when none.
    std::string GetGroundSound(const SVector3& point);

    int GetLights(SLight** out, int which, int capacity) const;
    // The same, without the point and spot lights whose reach ends more than radius from centre
    // (an infinite radius keeps every light).
    int GetLights(const SVector3& centre, float radius, SLight** out, int which, int capacity) const;
    // The light that casts the projected shadows at a point: among the frame's scene lights the
    // first directional one, else the nearest whose reach (and spot cone) takes in the point.
    SLight* GetShadowLight(const SVector3& point) const;
    bool GetVolumeAt(const SVector3& point, uint32_t* colour, int kind) const;
    SVolume* FindVolume(const SVector3& point) const;

    // Quality switches the scene reads (set by the facade from the device quality row).
    void SetShadowsEnabled(bool on) { m_bShadows = on; }
    void SetDynamicLighting(bool on) { m_bDynamicLighting = on; }
    void SetWeathEffect(const char* name) { m_strWeather = name ? name : ""; }
    const std::string& GetWeathEffect() const { return m_strWeather; }
    // Facade requests kept for the ambient-sound and weather steps: the ambient weather effect by
    // name, the map music (on or off with its fade in seconds) and the volume fog applied at once.
    void SetAmbientWeather(const char* name) { m_strAmbientWeather = name ? name : ""; }
    const std::string& GetAmbientWeather() const { return m_strAmbientWeather; }
    // The map music is the camera volume's sound: played again (rising over the volume's sound
    // time) or faded out; while stopped, entering another volume starts no sound.
    void PlayMapMusic(float fadeSeconds);
    void StopMapMusic(float fadeSeconds);
    int32_t GetMapMusic() const { return m_nMapMusic; }
    float GetMapMusicFade() const { return m_fMapMusicFade; }
    void UseVolumeFogImmediately() { m_bFogImmediately = true; }
    bool IsFogImmediate() const { return m_bFogImmediately; }
    // Null fn removes it.
    void SetStaticGeometry(SStaticGeometryFun fn, void* user)
    {
        m_pfnStaticGeometry = fn;
        m_pStaticGeometryUser = fn ? user : nullptr;
    }
    void* GetStaticGeometryUser() const { return m_pStaticGeometryUser; }
    // The camera track of the map that owns the scene: the map holds it (one reference) and runs
    // it first in each update. Installed by the map when its load completes; null removes it.
    struct SMapTrackLinks {
        void (*pfnStep)(void* map, float seconds);
        SCameraAction* (*pfnGet)(void* map);
        // Holds the new track and lets go of the old one.
        void (*pfnSet)(void* map, SCameraAction* track);
    };
    void SetMapTrackLinks(const SMapTrackLinks* links, void* map)
    {
        m_pMapTrack = links;
        m_pMapTrackUser = links ? map : nullptr;
    }
    bool HasMapTrack() const { return m_pMapTrack != nullptr; }
    void* GetMapTrackUser() const { return m_pMapTrackUser; }
    SCameraAction* GetMapTrack() const { return m_pMapTrack ? m_pMapTrack->pfnGet(m_pMapTrackUser) : nullptr; }
    void SetMapTrack(SCameraAction* track)
    {
        if (m_pMapTrack) m_pMapTrack->pfnSet(m_pMapTrackUser, track);
    }

    const std::vector<SSceneNode*>& GetRenderGroup(int i) const { return m_Groups[i]; }
    // A node the last collection found before its first showing (the groups empty as they are
    // drawn); null once it has shown, gone or there was none.
    SSceneNode* GetStartingNode() const;
    const std::vector<SSceneNode*>& GetShadowCasters() const { return m_ShadowCasters; }
    const std::vector<SSceneNode*>& GetCoronas() const { return m_Coronas; }
    // The scene's coronas over its lights; null without the effect part.
    ISceneCorona* GetCorona() const { return m_pCorona.get(); }
    // How its volumes' skies turn and draw; null without the world part.
    const SSkyHooks* GetSkyHooks() const { return m_Parts.pSky; }
    const std::vector<SVolume*>& GetVolumes() const { return m_Volumes; }
    SVolume* GetFogVolume() const { return m_pFogVolume; }
    // The fog the scene hands to the renderer while the viewport asks for scene fog: the chosen
    // volume's, reached over its transition time when it replaces another volume's.
    bool IsFogOn() const { return m_pFogSource != nullptr; }
    uint32_t GetFogColor() const;
    float GetFogStart() const { return m_FogBlends[FOG_START].Value(); }
    float GetFogEnd() const { return m_FogBlends[FOG_END].Value(); }
    SVolume* GetSkyVolume() const { return m_pSkyVolume; }
    const SOctreeCell* GetRoot() const { return m_pRoot.get(); }
    // Spheres of characters near the camera for vegetation bending; null outside or empty.
    const SSphere* GetGridCell(const SVector3& point, int* count) const;

private:
    enum { FOG_A, FOG_R, FOG_G, FOG_B, FOG_START, FOG_END, FOG_VALUES };
    struct SFogBlend {
        float from = 0, to = 0, elapsed = 0, duration = 0;
        float Value() const { return duration > 0 && elapsed < duration ? from + (to - from) * elapsed / duration : to; }
    };
    struct Segment;
    void AdvanceFog(float seconds);
    void UpdateAmbientSound(const SVector3& eye);
    void UpdateWeather(SCamera& camera);
    void ApplySceneFog(IRenderInterface* ri, SViewport* viewport);
    void Insert(SOctreeCell* cell, SSceneNode* node, const SVector3& centre, float half);
    // The cell below cell (centre, half) that Insert would store node in, with its centre and
    // half size.
    SOctreeCell* Descend(SOctreeCell* cell, SSceneNode* node, SVector3* centre, float* half);
    void Store(SOctreeCell* cell, SSceneNode* node, const SVector3& centre, float half);
    void CollectCell(const SOctreeCell* cell, const SVector3& centre, float half, SCamera& camera, bool inside);
    void AddVisibleNode(SSceneNode* node, SCamera& camera);
    void SelectLights();
    void Visit(const SOctreeCell* cell, const SVector3& centre, float half, Segment& seg);
    void EnterGrid(SSceneNode* node);
    bool IsSkyMoving() const;
    void ChooseFogAndSky(const SVector3& eye);

    SSceneParts m_Parts;
    SNodeMap m_Nodes;
    std::vector<SSceneNode*> m_Groups[RENDER_GROUPS];
    std::vector<SSceneNode*> m_Removal;
    std::vector<SVolume*> m_Volumes;
    std::unique_ptr<SOctreeCell> m_pRoot;
    SLight* m_SceneLights[MAX_FRAME_LIGHTS] = {};
    SLight* m_CharacterLights[MAX_FRAME_LIGHTS] = {};
    int m_nSceneLights = 0, m_nCharacterLights = 0;
    uint32_t m_nQueryCounter = 0;
    std::vector<SSceneNode*> m_Coronas;
    std::unique_ptr<ISceneCorona> m_pCorona;
    std::vector<SSceneNode*> m_ShadowCasters;
    SVolume* m_pFogVolume = nullptr;
    SVolume* m_pSkyVolume = nullptr;
    std::string m_strWeather;
    std::string m_strAmbientWeather;
    int32_t m_nMapMusic = 1;
    float m_fMapMusicFade = 0.0f;
    bool m_bFogImmediately = false;
    SVolume* m_pFogSource = nullptr;  // the volume the fog blends towards
    SVolume* m_pSoundVolume = nullptr;  // the volume whose ambient sound plays
    SFogBlend m_FogBlends[FOG_VALUES];
    bool m_bShadows = true;
    bool m_bDynamicLighting = true;
    SStaticGeometryFun m_pfnStaticGeometry = nullptr;
    void* m_pStaticGeometryUser = nullptr;
    const SMapTrackLinks* m_pMapTrack = nullptr;
    void* m_pMapTrackUser = nullptr;
    SVector3 m_CameraPos;
    int32_t m_nStartingNode = -1;
    // Nodes placed again in the tree (moved, resized, added or removed) since the scene was made.
    uint64_t m_nNodeChanges = 0;
    bool m_bAnimating = true;
    bool m_bRaisingEvents = true;
    // Character grid around the camera.
    SBox m_GridBox;
    // A cell holds up to GRID_CELL_SPHERES; its storage is made when a sphere first falls in it,
    // so that a new scene does not clear the room for all of them.
    struct GridCell {
        std::vector<SSphere> spheres;
    };
    std::unique_ptr<GridCell[]> m_Grid;
    // The cells that hold spheres: a frame empties those, not all GRID_CELLS.
    std::vector<uint16_t> m_GridFilled;
    // Bumped whenever m_Nodes gains or loses an entry: a frame's walk takes its nodes from its
    // snapshot while this stands still and looks each id up again only once it moved.
    uint64_t m_nNodeMapEdits = 0;
    std::vector<std::pair<int32_t, SSceneNode*>> m_UpdateWalk;
};
