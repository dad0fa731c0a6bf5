// The UI benchmarks' floor: the toolkit's vertices packed into the engine's 24-byte records, the
// least any drawing of them must do.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/graphic/iui_renderer.h"
#include "zgui/renderer.h"

// n vertices over a 640-wide screen, white, their packed colours already worked out.
inline std::vector<ZGUI::Vertex> SBenchUiVertices(size_t n)
{
    std::vector<ZGUI::Vertex> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i].position = ZGUI::Vector3(float(i % 640), float(i / 640), 0);
        v[i].tex_coords = ZGUI::Vector2(float(i % 7) / 7, float(i % 5) / 5);
        v[i].colour_val = ZGUI::colour(1, 1, 1, 1);
        v[i].colour_val.getARGB();
    }
    return v;
}

// Packs in into out, which holds as many records.
inline void SBenchPackUiVertices(const std::vector<ZGUI::Vertex>& in, std::vector<_SUiVertex>& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const ZGUI::Vertex& from = in[i];
        _SUiVertex& o = out[i];
        o.x = from.position.d_x;
        o.y = from.position.d_y;
        o.z = from.position.d_z;
        o.color = from.colour_val.getARGB();
        o.u = from.tex_coords.d_x;
        o.v = from.tex_coords.d_y;
    }
}
