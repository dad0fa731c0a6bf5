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

// Terrains, their heights, detail layers and painted tiles come from the shared writer library.
using znvcontent::AddDetailLayer;
using znvcontent::FinishTerrain;
using znvcontent::MakeTerrain;
using znvcontent::PaintTiles;
using znvcontent::ShapeTerrain;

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
