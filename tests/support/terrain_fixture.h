// Terrain fixtures: terrains built in memory (grid, tiles with their boxes, detail layers and
// vegetation), for the terrain tests with a recording renderer and the ones drawn on Mesa.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/graphic/texture.h"
#include "engine/world/terrain.h"
#include "tests/support/world_fixture.h"

namespace znvtest {

// A terrain of grid x grid vertices cut into tiles of tileSize vertices a side, cells of `cell`
// units, flat at height 0 (heightScale 256: a stored height is a height in units), every tile at
// level 0 without layers. Positions, normals and boxes are built: call FinishTerrain again after
// changing heights, flags or levels.
inline STerrain* MakeTerrain(uint32_t grid, uint32_t tileSize, float cell = 100.0f)
{
    STerrain* t = new STerrain;
    t->SetName("ground");
    t->m_GridSize = grid;
    t->m_TileSize = tileSize;
    t->m_CellSizeX = t->m_CellSizeZ = cell;
    t->m_HeightScale = 256.0f;
    t->m_Heights.assign(size_t(grid) * grid, 0);
    t->m_QuadFlags.assign(grid > 1 ? size_t(grid - 1) * (grid - 1) : 0, 0);
    const uint32_t side = tileSize > 1 ? (grid - 1) / (tileSize - 1) : 0;
    t->m_TilesPerSide = side;
    for (uint32_t i = 0; i < side; ++i)
        for (uint32_t j = 0; j < side; ++j) {
            STerrainTile* tile = new STerrainTile;
            tile->m_X = j * (tileSize - 1);
            tile->m_Z = i * (tileSize - 1);
            tile->m_Size = tileSize;
            t->m_Tiles.push_back(tile);
        }
    return t;
}

// Positions, normals, the tiles' boxes (one unit thicker than their vertices) and the node's box.
inline void FinishTerrain(STerrain* t)
{
    t->BuildPositions();
    t->BuildNormals();
    SBox all;
    for (STerrainTile* tile : t->m_Tiles) {
        if (!tile) continue;
        SBox box;
        for (uint32_t z = tile->m_Z; z < tile->m_Z + tile->m_Size; ++z)
            for (uint32_t x = tile->m_X; x < tile->m_X + tile->m_Size; ++x) box.Merge(t->GetVertexPosition(x, z));
        box.min.y -= 1.0f;
        box.max.y += 1.0f;
        tile->m_Box = box;
        all.Merge(box);
    }
    t->SetLocalBox(all);
}

// Heights from f(column, row), in units.
inline void ShapeTerrain(STerrain* t, const std::function<int16_t(uint32_t, uint32_t)>& f)
{
    for (uint32_t i = 0; i < t->m_GridSize; ++i)
        for (uint32_t j = 0; j < t->m_GridSize; ++j) t->m_Heights[size_t(i) * t->m_GridSize + j] = f(j, i);
    FinishTerrain(t);
}

// Appends a detail layer drawing `detail` (a reference taken; may be null) with the coverage
// `alpha` ((N-1)^2 bytes; empty for none) as its embedded alpha map.
inline STerrainDetailLayer* AddDetailLayer(STerrain* t, STexture* detail, const std::vector<uint8_t>& alpha = {})
{
    STerrainDetailLayer* layer = new STerrainDetailLayer;
    if (detail) detail->AddRef();
    layer->m_DetailTexture = detail;
    layer->m_TilingU = layer->m_TilingV = 1.0f;
    if (!alpha.empty()) {
        STexture* a = new STexture;
        a->SetName("alpha");
        a->m_nWidth = a->m_nHeight = t->m_GridSize - 1;
        a->m_nPixelFormat = 9;
        a->m_nMipCount = 1;
        STextureData level;
        level.bytes = alpha;
        level.width = level.height = t->m_GridSize - 1;
        a->m_Mips.push_back(level);
        layer->m_AlphaMap = a;
    }
    t->m_DetailLayers.push_back(layer);
    return layer;
}

// Every tile paints the layers `ids`.
inline void PaintTiles(STerrain* t, const std::vector<uint32_t>& ids)
{
    for (STerrainTile* tile : t->m_Tiles)
        if (tile) tile->m_LayerIds = ids;
}

// A vegetation layer of material (a reference taken) with `perTile` instances on every tile, each
// at the tile's first vertex plus (10 k, 0, 0).
inline SRosebushLayer* AddVegetation(STerrain* t, STexture* material, uint32_t perTile, uint32_t key = 0)
{
    SRosebushLayer* layer = new SRosebushLayer;
    if (material) material->AddRef();
    layer->m_Material = material;
    layer->m_BatchKey = key;
    t->m_RosebushLayers.push_back(layer);
    STerrainRosebushLayerData data;
    for (STerrainTile* tile : t->m_Tiles) {
        STileRosebush list;
        for (uint32_t k = 0; k < perTile; ++k) {
            SRosebush r;
            r.Init();
            r.m_Position = t->GetVertexPosition(tile->m_X, tile->m_Z) + SVector3(10.0f * float(k), 0, 0);
            r.m_Scale = SVector3(1, 1, 1);
            r.m_Colour = 0xFF204060u;
            list.m_Records.push_back(r);
        }
        data.m_Tiles.push_back(list);
    }
    t->m_RosebushData.push_back(data);
    return layer;
}

}  // namespace znvtest
