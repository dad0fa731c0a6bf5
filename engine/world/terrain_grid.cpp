// A terrain's vertex positions (worked out at every load), its normals (a block at a time, when
// first drawn), its weight maps' arithmetic and its quad counts. The loops run over rows held a
// component an array, without branches, so that the compiler can vectorise them (this file is
// built with the vectoriser on); each value comes from the same operations in the same order as
// one vertex at a time would give, to the bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/collision_epoch.h"
#include "engine/world/terrain.h"

// Where the processor has AVX2 the grid's row loops run eight floats at a time instead of four:
// the same IEEE operations in the same order, so the same bits (AVX2 brings no fused multiply-add
// that could merge a product into a sum). A function of several versions is never inlined.
// The version is picked by a resolver that runs before ThreadSanitizer's runtime starts, where
// its instrumented code crashes: the sanitizer builds keep one version.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZNV_GRID_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZNV_GRID_SANITIZED 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZNV_GRID_SANITIZED)
#define ZNV_GRID_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#define ZNV_GRID_AVX2_ROWS 1
#include <immintrin.h>
#else
#define ZNV_GRID_ROW_LOOP __attribute__((noinline))
#endif

namespace {

// The two unit triangle normals of each quad of a row (first and second, x, y and z an array
// each) and its cut (1 for a quad cut from its top-left to its bottom-right corner, else 0). Every
// array has a zero slot on either side of the row's quads (index j + 1 is quad j), so that the
// border vertices sum the same eight terms as the inner ones: a zero term adds nothing, as a sum
// that starts at +0 is never -0.
struct STerrainQuadRow {
    float* first[3];
    float* second[3];
    float* flipped;
    // Some quad of the row is cut from its top-left corner (most rows of a map have none).
    bool anyFlipped;
};

// len < 1e-8: (0, 0, 0); else v * (1 / len), as the vector's own normalisation gives it. Worked
// out whatever the length and then chosen, so that the loops calling it have no branch.
inline void TerrainUnit(float x, float y, float z, float* ox, float* oy, float* oz)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    const bool some = !(len < 1e-8f);
    const float inv = 1.0f / (some ? len : 1.0f);
    const float ux = x * inv, uy = y * inv, uz = z * inv;
    *ox = some ? ux : 0.0f;
    *oy = some ? uy : 0.0f;
    *oz = some ? uz : 0.0f;
}

// The normals of the quads between vertex rows t and b (a component an array) into slots 1 to
// `quads` of n1 and n2; f holds the quads' cuts. Restricted pointers: the rows never overlap, and
// without the promise the vectoriser gives up on checking so many arrays. Inlined, the promise
// is lost, so it stays a call (one a row).
ZNV_GRID_ROW_LOOP void TerrainQuadNormals(const float* __restrict tx, const float* __restrict ty,
                                          const float* __restrict tz, const float* __restrict bx,
                                          const float* __restrict by, const float* __restrict bz,
                                          const float* __restrict f, uint32_t quads, float* __restrict n1x,
                                          float* __restrict n1y, float* __restrict n1z, float* __restrict n2x,
                                          float* __restrict n2y, float* __restrict n2z)
{
    for (uint32_t j = 0; j < quads; ++j) {
        const bool flip = f[j + 1] != 0.0f;
        // From the top-left corner: to the top-right, the bottom-right and the bottom-left.
        const float rx = tx[j + 1] - tx[j], ry = ty[j + 1] - ty[j], rz = tz[j + 1] - tz[j];
        const float dx = bx[j + 1] - tx[j], dy = by[j + 1] - ty[j], dz = bz[j + 1] - tz[j];
        const float lx = bx[j] - tx[j], ly = by[j] - ty[j], lz = bz[j] - tz[j];
        // A flipped quad: (TL, TR, BR) and (TL, BR, BL); a plain one (TL, TR, BL) and (BL, TR, BR).
        // Both cuts' edges are worked out and the quad's chosen.
        const float ux = tx[j + 1] - bx[j], uy = ty[j + 1] - by[j], uz = tz[j + 1] - bz[j];
        const float vx = bx[j + 1] - bx[j], vy = by[j + 1] - by[j], vz = bz[j + 1] - bz[j];
        const float ex = flip ? dx : lx, ey = flip ? dy : ly, ez = flip ? dz : lz;
        const float ax = flip ? dx : ux, ay = flip ? dy : uy, az = flip ? dz : uz;
        const float cx = flip ? lx : vx, cy = flip ? ly : vy, cz = flip ? lz : vz;
        TerrainUnit(ry * ez - rz * ey, rz * ex - rx * ez, rx * ey - ry * ex, &n1x[j + 1], &n1y[j + 1], &n1z[j + 1]);
        TerrainUnit(ay * cz - az * cy, az * cx - ax * cz, ax * cy - ay * cx, &n2x[j + 1], &n2y[j + 1], &n2z[j + 1]);
    }
}

// TerrainQuadNormals for a row without a flipped quad: the plain cut's edges and normals alone,
// the same operations on the same values, without working out the other cut's and choosing.
ZNV_GRID_ROW_LOOP void TerrainPlainQuadNormals(const float* __restrict tx, const float* __restrict ty,
                                               const float* __restrict tz, const float* __restrict bx,
                                               const float* __restrict by, const float* __restrict bz, uint32_t quads,
                                               float* __restrict n1x, float* __restrict n1y, float* __restrict n1z,
                                               float* __restrict n2x, float* __restrict n2y, float* __restrict n2z)
{
    for (uint32_t j = 0; j < quads; ++j) {
        const float rx = tx[j + 1] - tx[j], ry = ty[j + 1] - ty[j], rz = tz[j + 1] - tz[j];
        const float lx = bx[j] - tx[j], ly = by[j] - ty[j], lz = bz[j] - tz[j];
        const float ux = tx[j + 1] - bx[j], uy = ty[j + 1] - by[j], uz = tz[j + 1] - bz[j];
        const float vx = bx[j + 1] - bx[j], vy = by[j + 1] - by[j], vz = bz[j + 1] - bz[j];
        TerrainUnit(ry * lz - rz * ly, rz * lx - rx * lz, rx * ly - ry * lx, &n1x[j + 1], &n1y[j + 1], &n1z[j + 1]);
        TerrainUnit(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, &n2x[j + 1], &n2y[j + 1], &n2z[j + 1]);
    }
}

// One component of a row of vertex sums, in the order the corners are met: the vertex is the
// top-left corner of quad j below it (slot j + 1 of the row below), the top-right of quad j - 1
// below, the bottom-left of quad j above and the bottom-right of quad j - 1 above. A corner on a
// quad's cut lies in both its triangles, one off it in one.
ZNV_GRID_ROW_LOOP void TerrainVertexSums(const float* __restrict a1, const float* __restrict a2,
                                         const float* __restrict af, const float* __restrict b1,
                                         const float* __restrict b2, const float* __restrict bf, uint32_t count,
                                         float* __restrict sum)
{
    for (uint32_t j = 0; j < count; ++j) {
        // Every term is read, then the cut chooses it or zero: no branch in the loop.
        const float br2 = b2[j + 1], bl2 = b2[j], ar1 = a1[j + 1], al1 = a1[j];
        const float t1 = bf[j + 1] != 0.0f ? br2 : 0.0f;
        const float t2 = bf[j] != 0.0f ? 0.0f : bl2;
        const float t3 = af[j + 1] != 0.0f ? 0.0f : ar1;
        const float t4 = af[j] != 0.0f ? al1 : 0.0f;
        sum[j] = 0.0f + b1[j + 1] + t1 + b1[j] + t2 + t3 + a2[j + 1] + t4 + a2[j];
    }
}

// TerrainVertexSums between two rows without a flipped quad: the terms the cuts leave zero are
// not added. Adding +0 changes no sum: one that starts at +0 is never -0.
ZNV_GRID_ROW_LOOP void TerrainPlainVertexSums(const float* __restrict a1, const float* __restrict a2,
                                              const float* __restrict b1, const float* __restrict b2, uint32_t count,
                                              float* __restrict sum)
{
    for (uint32_t j = 0; j < count; ++j) sum[j] = 0.0f + b1[j + 1] + b1[j] + b2[j] + a1[j + 1] + a2[j + 1] + a2[j];
}

// A row of vertex sums, a component an array, made unit vectors into the grid's normals. Here
// and below, a row read or written in the grid's own layout (a vector a vertex) in a loop of its
// own: the vectoriser interleaves the components, which the caller's loops did one at a time.
ZNV_GRID_ROW_LOOP void TerrainUnitRow(const float* __restrict x, const float* __restrict y,
                                      const float* __restrict z, uint32_t count, SVector3* __restrict out)
{
    for (uint32_t j = 0; j < count; ++j) {
        float ux, uy, uz;
        TerrainUnit(x[j], y[j], z[j], &ux, &uy, &uz);
        out[j].x = ux;
        out[j].y = uy;
        out[j].z = uz;
    }
}

// A row of quad cuts as floats: 1 for a quad cut from its top-left to its bottom-right corner.
ZNV_GRID_ROW_LOOP void TerrainCutRow(const uint8_t* __restrict flags, uint32_t count, float* __restrict out)
{
    for (uint32_t j = 0; j < count; ++j) out[j] = float(flags[j] & 1);
}

// A row of the grid's positions, a component an array.
ZNV_GRID_ROW_LOOP void TerrainSplitRow(const SVector3* __restrict p, uint32_t count, float* __restrict x,
                                       float* __restrict y, float* __restrict z)
{
    for (uint32_t j = 0; j < count; ++j) {
        x[j] = p[j].x;
        y[j] = p[j].y;
        z[j] = p[j].z;
    }
}

// A row of the grid's positions from its heights: each x from xs, the same z. Four vertices at a
// time are worked out a component a register and woven into the row's twelve floats, so that
// they are stored three registers at once instead of a float at a time.
ZNV_GRID_ROW_LOOP void TerrainPlaceRow(const float* __restrict xs, const int16_t* __restrict h, float heightScale,
                                       float z, uint32_t count, SVector3* __restrict out)
{
    uint32_t j = 0;
#if defined(__SSE2__)
    static_assert(sizeof(SVector3) == 3 * sizeof(float), "a vertex is three floats");
    const __m128 scale = _mm_set1_ps(heightScale), cut = _mm_set1_ps(256.0f), zs = _mm_set1_ps(z);
    float* o = &out[0].x;
    for (; j + 4 <= count; j += 4, o += 12) {
        const __m128 x = _mm_loadu_ps(xs + j);
        __m128i hv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h + j));
        hv = _mm_srai_epi32(_mm_unpacklo_epi16(hv, hv), 16);  // the four heights, sign-extended
        const __m128 y = _mm_div_ps(_mm_mul_ps(scale, _mm_cvtepi32_ps(hv)), cut);
        const __m128 a = _mm_unpacklo_ps(x, y);                     // x0 y0 x1 y1
        const __m128 b = _mm_unpackhi_ps(x, y);                     // x2 y2 x3 y3
        const __m128 c = _mm_shuffle_ps(zs, a, _MM_SHUFFLE(3, 2, 0, 0));  // z z x1 y1
        const __m128 d = _mm_shuffle_ps(a, zs, _MM_SHUFFLE(0, 0, 3, 3));  // y1 y1 z z
        const __m128 e = _mm_shuffle_ps(zs, b, _MM_SHUFFLE(3, 2, 0, 0));  // z z x3 y3
        const __m128 f = _mm_shuffle_ps(b, zs, _MM_SHUFFLE(0, 0, 3, 3));  // y3 y3 z z
        _mm_storeu_ps(o, _mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 1, 1, 0)));      // x0 y0 z0 x1
        _mm_storeu_ps(o + 4, _mm_shuffle_ps(d, b, _MM_SHUFFLE(1, 0, 2, 0)));  // y1 z1 x2 y2
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(e, f, _MM_SHUFFLE(2, 1, 2, 1)));  // z2 x3 y3 z3
    }
#endif
    for (; j < count; ++j) {
        out[j].x = xs[j];
        out[j].y = heightScale * float(h[j]) / 256.0f;
        out[j].z = z;
    }
}

#if defined(ZNV_GRID_AVX2_ROWS)
// TerrainPlaceRow eight vertices a step, each half of a register woven as the four-vertex step
// weaves them, the halves put in order and stored as three 32-byte registers; the rest as there.
__attribute__((target("avx2"), noinline)) void TerrainPlaceRowAvx2(const float* __restrict xs,
                                                                    const int16_t* __restrict h, float heightScale,
                                                                    float z, uint32_t count, SVector3* __restrict out)
{
    uint32_t j = 0;
    const __m256 scale = _mm256_set1_ps(heightScale), cut = _mm256_set1_ps(256.0f), zs = _mm256_set1_ps(z);
    float* o = &out[0].x;
    for (; j + 8 <= count; j += 8, o += 24) {
        const __m256 x = _mm256_loadu_ps(xs + j);
        const __m256i hv = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + j)));
        const __m256 y = _mm256_div_ps(_mm256_mul_ps(scale, _mm256_cvtepi32_ps(hv)), cut);
        const __m256 a = _mm256_unpacklo_ps(x, y);
        const __m256 b = _mm256_unpackhi_ps(x, y);
        const __m256 c = _mm256_shuffle_ps(zs, a, _MM_SHUFFLE(3, 2, 0, 0));
        const __m256 d = _mm256_shuffle_ps(a, zs, _MM_SHUFFLE(0, 0, 3, 3));
        const __m256 e = _mm256_shuffle_ps(zs, b, _MM_SHUFFLE(3, 2, 0, 0));
        const __m256 f = _mm256_shuffle_ps(b, zs, _MM_SHUFFLE(0, 0, 3, 3));
        const __m256 v0 = _mm256_shuffle_ps(a, c, _MM_SHUFFLE(2, 1, 1, 0));  // vertices 0-1 | 4-5
        const __m256 v1 = _mm256_shuffle_ps(d, b, _MM_SHUFFLE(1, 0, 2, 0));  // 1-2 | 5-6
        const __m256 v2 = _mm256_shuffle_ps(e, f, _MM_SHUFFLE(2, 1, 2, 1));  // 2-3 | 6-7
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(v0, v1, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(v2, v0, 0x30));
        _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(v1, v2, 0x31));
    }
    if (j < count) TerrainPlaceRow(xs + j, h + j, heightScale, z, count - j, out + j);
}
#endif

#if defined(ZNV_GRID_AVX2_ROWS)
// TerrainSplitRow eight vertices a step: each half of the three registers read is the four
// vertices it takes apart with four-wide shuffles.
__attribute__((target("avx2"), noinline)) void TerrainSplitRowAvx2(const SVector3* __restrict p, uint32_t count,
                                                                    float* __restrict x, float* __restrict y,
                                                                    float* __restrict z)
{
    uint32_t j = 0;
    const float* in = &p[0].x;
    for (; j + 8 <= count; j += 8, in += 24) {
        const __m256 l0 = _mm256_loadu_ps(in), l1 = _mm256_loadu_ps(in + 8), l2 = _mm256_loadu_ps(in + 16);
        const __m256 a = _mm256_permute2f128_ps(l0, l1, 0x30);  // x0 y0 z0 x1 | x4 y4 z4 x5
        const __m256 b = _mm256_permute2f128_ps(l0, l2, 0x21);  // y1 z1 x2 y2 | y5 z5 x6 y6
        const __m256 c = _mm256_permute2f128_ps(l1, l2, 0x30);  // z2 x3 y3 z3 | z6 x7 y7 z7
        const __m256 t1 = _mm256_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
        const __m256 t2 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
        _mm256_storeu_ps(x + j, _mm256_shuffle_ps(a, t1, _MM_SHUFFLE(2, 0, 3, 0)));
        _mm256_storeu_ps(y + j, _mm256_shuffle_ps(t2, t1, _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_ps(z + j, _mm256_shuffle_ps(t2, c, _MM_SHUFFLE(3, 0, 3, 1)));
    }
    if (j < count) TerrainSplitRow(p + j, count - j, x + j, y + j, z + j);
}

// TerrainUnitRow eight vertices a step: TerrainUnit's operations in its order, then the three
// components woven into the row's vertices (the inverse of the split above).
__attribute__((target("avx2"), noinline)) void TerrainUnitRowAvx2(const float* __restrict x,
                                                                   const float* __restrict y,
                                                                   const float* __restrict z, uint32_t count,
                                                                   SVector3* __restrict out)
{
    uint32_t j = 0;
    const __m256 one = _mm256_set1_ps(1.0f), shortest = _mm256_set1_ps(1e-8f);
    float* o = &out[0].x;
    for (; j + 8 <= count; j += 8, o += 24) {
        const __m256 vx = _mm256_loadu_ps(x + j), vy = _mm256_loadu_ps(y + j), vz = _mm256_loadu_ps(z + j);
        const __m256 len = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vx, vx), _mm256_mul_ps(vy, vy)), _mm256_mul_ps(vz, vz)));
        // Too short (a NaN is not): zero, and a divisor of 1 that keeps the unused quotient finite.
        const __m256 none = _mm256_cmp_ps(len, shortest, _CMP_LT_OQ);
        const __m256 inv = _mm256_div_ps(one, _mm256_blendv_ps(len, one, none));
        const __m256 ux = _mm256_andnot_ps(none, _mm256_mul_ps(vx, inv));
        const __m256 uy = _mm256_andnot_ps(none, _mm256_mul_ps(vy, inv));
        const __m256 uz = _mm256_andnot_ps(none, _mm256_mul_ps(vz, inv));
        const __m256 t0 = _mm256_shuffle_ps(ux, uy, _MM_SHUFFLE(2, 0, 2, 0));  // x0 x2 y0 y2
        const __m256 t1 = _mm256_shuffle_ps(uy, uz, _MM_SHUFFLE(3, 1, 3, 1));  // y1 y3 z1 z3
        const __m256 t2 = _mm256_shuffle_ps(uz, ux, _MM_SHUFFLE(3, 1, 2, 0));  // z0 z2 x1 x3
        const __m256 a = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(2, 0, 2, 0));   // x0 y0 z0 x1
        const __m256 b = _mm256_shuffle_ps(t1, t0, _MM_SHUFFLE(3, 1, 2, 0));   // y1 z1 x2 y2
        const __m256 c = _mm256_shuffle_ps(t2, t1, _MM_SHUFFLE(3, 1, 3, 1));   // z2 x3 y3 z3
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(a, b, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(c, a, 0x30));
        _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(b, c, 0x31));
    }
    if (j < count) TerrainUnitRow(x + j, y + j, z + j, count - j, out + j);
}
#endif

#if defined(ZNV_GRID_AVX2_ROWS)
// The row loops written out eight vertices a step, where this processor has AVX2.
bool TerrainHasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

// The row placer for this processor.
void (*TerrainRowPlacer())(const float*, const int16_t*, float, float, uint32_t, SVector3*)
{
#if defined(ZNV_GRID_AVX2_ROWS)
    if (TerrainHasAvx2()) return &TerrainPlaceRowAvx2;
#endif
    return &TerrainPlaceRow;
}

// The row splitter and the unit-row writer for this processor.
void (*TerrainRowSplitter())(const SVector3*, uint32_t, float*, float*, float*)
{
#if defined(ZNV_GRID_AVX2_ROWS)
    if (TerrainHasAvx2()) return &TerrainSplitRowAvx2;
#endif
    return &TerrainSplitRow;
}

void (*TerrainUnitRowWriter())(const float*, const float*, const float*, uint32_t, SVector3*)
{
#if defined(ZNV_GRID_AVX2_ROWS)
    if (TerrainHasAvx2()) return &TerrainUnitRowAvx2;
#endif
    return &TerrainUnitRow;
}

}  // namespace

namespace {

enum : size_t { WEIGHT_RUN = 16, WEIGHT_SPAN = 4 * WEIGHT_RUN };

inline uint8_t TerrainWeightLeft(uint8_t weight, uint8_t cover)
{
    return uint8_t(float(weight) * (1.0f - float(cover) / 255.0f));
}

// No coverage in the n (at most a run's) texels at c.
inline bool TerrainBare(const uint8_t* c, size_t n)
{
    if (n == WEIGHT_RUN) {
        uint64_t words[2];
        std::memcpy(words, c, WEIGHT_RUN);
        return (words[0] | words[1]) == 0;
    }
    uint8_t any = 0;
    for (size_t t = 0; t < n; ++t) any = uint8_t(any | c[t]);
    return any == 0;
}

inline void TerrainWeighRun(uint8_t* __restrict weights, const uint8_t* __restrict cover, size_t n)
{
    for (size_t t = 0; t < n; ++t) weights[t] = TerrainWeightLeft(weights[t], cover[t]);
}

#if defined(__SSE2__)
// Four weights and their coverages widened to floats, cut as TerrainWeightLeft cuts them.
inline __m128i TerrainWeightsLeft4(__m128i weights, __m128i cover)
{
    const __m128 one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f);
    const __m128 factor = _mm_sub_ps(one, _mm_div_ps(_mm_cvtepi32_ps(cover), full));
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(weights), factor));
}
#endif

// A run of weights under their coverage, in registers: the same operations as TerrainWeighRun.
inline void TerrainWeighFullRun(uint8_t* weights, const uint8_t* cover)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover));
    const __m128i wl = _mm_unpacklo_epi8(w, zero), wh = _mm_unpackhi_epi8(w, zero);
    const __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
    const __m128i r0 = TerrainWeightsLeft4(_mm_unpacklo_epi16(wl, zero), _mm_unpacklo_epi16(cl, zero));
    const __m128i r1 = TerrainWeightsLeft4(_mm_unpackhi_epi16(wl, zero), _mm_unpackhi_epi16(cl, zero));
    const __m128i r2 = TerrainWeightsLeft4(_mm_unpacklo_epi16(wh, zero), _mm_unpacklo_epi16(ch, zero));
    const __m128i r3 = TerrainWeightsLeft4(_mm_unpackhi_epi16(wh, zero), _mm_unpackhi_epi16(ch, zero));
    // Every weight left is in [0, 255]: the packs saturate nothing.
    const __m128i left = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(weights), left);
#else
    TerrainWeighRun(weights, cover, WEIGHT_RUN);
#endif
}

// The texels from `at` that some layer covers, a run of them or `run` (the map's last texels): a
// texel's weights are cut as each layer's pass over the whole map cut them (a covering layer's own
// weights are still its coverage when it cuts those before it), then the base layer takes what
// they leave short of full: 255 - min(S, 255).
void TerrainWeighCovered(const std::vector<uint8_t*>& layers, const std::vector<size_t>& covering,
                         const std::vector<const uint8_t*>& present, bool topUp, size_t at, size_t run)
{
    for (size_t k : covering)
        for (size_t m = 0; m < k; ++m) {
            if (!layers[m]) continue;
            if (run == WEIGHT_RUN)
                TerrainWeighFullRun(layers[m] + at, layers[k] + at);
            else
                TerrainWeighRun(layers[m] + at, layers[k] + at, run);
        }
    if (!topUp) return;
    uint8_t* b = layers[0] + at;
#if defined(__SSE2__)
    if (run == WEIGHT_RUN) {
        // min(S, 255) is the weights' sum saturated at a byte; the base's own weight is in S, so
        // adding 255 - min(S, 255) to it stays within a byte.
        __m128i sum = _mm_setzero_si128();
        for (const uint8_t* w : present)
            sum = _mm_adds_epu8(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + at)));
        const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm_add_epi8(base, _mm_sub_epi8(_mm_set1_epi8(-1), sum)));
        return;
    }
#endif
    uint32_t sums[WEIGHT_RUN] = {};
    for (const uint8_t* w : present)
        for (size_t t = 0; t < run; ++t) sums[t] += w[at + t];
    for (size_t t = 0; t < run; ++t) b[t] = uint8_t(b[t] + (255 - std::min<uint32_t>(sums[t], 255)));
}

}  // namespace

void STerrain::WeighLayers(const std::vector<uint8_t*>& layers, const std::vector<size_t>& covering, size_t texels)
{
    if (layers.empty()) return;
    std::vector<const uint8_t*> present;
    for (const uint8_t* w : layers)
        if (w) present.push_back(w);
    const bool topUp = layers[0] && layers.size() > 1;
    for (size_t at = 0; at < texels; at += WEIGHT_SPAN) {
        const size_t span = std::min<size_t>(WEIGHT_SPAN, texels - at);
        if (span == WEIGHT_SPAN) {
            // The coverage of every covering layer over a span of runs, in one look: a run none
            // covers keeps its weights (the base layer's full, the others none), and a layer
            // painted here and there leaves most spans bare.
            uint64_t any[WEIGHT_SPAN / 8] = {};
            for (size_t k : covering) {
                uint64_t words[WEIGHT_SPAN / 8];
                std::memcpy(words, layers[k] + at, WEIGHT_SPAN);
                for (size_t i = 0; i < WEIGHT_SPAN / 8; ++i) any[i] |= words[i];
            }
            for (size_t r = 0; r < WEIGHT_SPAN / WEIGHT_RUN; ++r)
                if ((any[2 * r] | any[2 * r + 1]) != 0)
                    TerrainWeighCovered(layers, covering, present, topUp, at + r * WEIGHT_RUN, WEIGHT_RUN);
            continue;
        }
        // The map's last texels, a run at a time.
        for (size_t t = at; t < at + span; t += WEIGHT_RUN) {
            const size_t run = std::min<size_t>(WEIGHT_RUN, texels - t);
            bool bare = true;
            for (size_t i = 0; bare && i < covering.size(); ++i) bare = TerrainBare(layers[covering[i]] + t, run);
            if (!bare) TerrainWeighCovered(layers, covering, present, topUp, t, run);
        }
    }
}

void STerrain::WeighUnder(uint8_t* weights, const uint8_t* cover, size_t texels)
{
    // A weight w and a factor f in [0, 1] give w * f in [0, 255]: no clamp to make. Under no
    // coverage (f = 1) the weight stays as it is, so a run of texels a layer leaves bare (a layer
    // is painted here and there) is passed over.
    for (size_t t = 0; t < texels; t += WEIGHT_RUN) {
        const size_t run = std::min<size_t>(WEIGHT_RUN, texels - t);
        if (TerrainBare(cover + t, run)) continue;
        if (run == WEIGHT_RUN)
            TerrainWeighFullRun(weights + t, cover + t);
        else
            TerrainWeighRun(weights + t, cover + t, run);
    }
}

namespace {

// The bytes of the n at `flags` that share no bit with mask, eight at a time: a byte of
// (word & mask) that is not zero gets its top bit set (its low seven bits plus 0x7F carry into
// it, or it was set), then the top bits are counted.
inline uint32_t TerrainCountClear(const uint8_t* flags, uint32_t n, uint8_t mask)
{
    const uint64_t ones = 0x0101010101010101ull, masks = ones * mask, low = ones * 0x7F;
    uint32_t set = 0;
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t word;
        std::memcpy(&word, flags + x, 8);
        const uint64_t m = word & masks;
        if (m == 0) continue;  // none of the eight has a flag asked for
        const uint64_t tops = (((m & low) + low) | m) & ~low;
        set += uint32_t(((tops >> 7) * ones) >> 56);
    }
    for (; x < n; ++x) set += (flags[x] & mask) != 0 ? 1 : 0;
    return n - set;
}

// No byte of the rectangle of `columns` by `rows` at `flags` (rows `pitch` apart) shares a bit with mask.
bool TerrainNoFlagOf(const uint8_t* flags, size_t pitch, uint32_t columns, uint32_t rows, uint8_t mask)
{
    uint64_t seen = 0;
    for (uint32_t z = 0; z < rows; ++z, flags += pitch) {
        uint32_t x = 0;
        for (; x + 8 <= columns; x += 8) {
            uint64_t word;
            std::memcpy(&word, flags + x, 8);
            seen |= word;
        }
        for (; x < columns; ++x) seen |= flags[x];
    }
    return (seen & (0x0101010101010101ull * mask)) == 0;
}

}  // namespace

uint32_t STerrain::CountQuadsWithout(uint8_t mask, uint32_t column, uint32_t row, uint32_t columns, uint32_t rows) const
{
    const uint32_t side = m_GridSize > 1 ? m_GridSize - 1 : 0;
    const bool inside = uint64_t(column) + columns <= side && uint64_t(row) + rows <= side &&
                        m_QuadFlags.size() == size_t(side) * side;
    uint32_t count = 0;
    // Most rectangles (a tile, the whole grid) have no quad the mask names: the bits of all their
    // flags together answer for every one at once.
    if (inside && TerrainNoFlagOf(m_QuadFlags.data() + size_t(row) * side + column, side, columns, rows, mask))
        return columns * rows;
    for (uint32_t z = row; z < row + rows; ++z) {
        if (!inside) {
            for (uint32_t x = column; x < column + columns; ++x) count += (QuadFlags(x, z) & mask) == 0 ? 1 : 0;
            continue;
        }
        count += TerrainCountClear(&m_QuadFlags[size_t(z) * side + column], columns, mask);
    }
    return count;
}

void STerrain::BuildPositions()
{
    const uint32_t n = m_GridSize;
    // Sized without a fill: the loop below places every vertex.
    m_Positions.clear();
    m_Positions.resize(size_t(n) * n);
    // A line check reads these positions.
    SBumpCollisionEpoch();
    if (n == 0) return;
    std::vector<float> xs(n);
    for (uint32_t j = 0; j < n; ++j) xs[j] = m_OriginX + m_CellSizeX * float(j);
    const size_t heights = m_Heights.size();
    // Written through a pointer: a push per vertex costs more than the vertex.
    SVector3* out = m_Positions.data();
    const auto placeRow = TerrainRowPlacer();
    for (uint32_t i = 0; i < n; ++i, out += n) {
        const float z = m_OriginZ - float(i) * m_CellSizeZ;
        const size_t first = size_t(i) * n;
        if (first + n <= heights) {
            placeRow(xs.data(), &m_Heights[first], m_HeightScale, z, n, out);
        } else {
            for (uint32_t j = 0; j < n; ++j) {
                const float h = first + j < heights ? float(m_Heights[first + j]) : 0.0f;
                new (out + j) SVector3(xs[j], m_HeightScale * h / 256.0f, z);
            }
        }
    }
}

namespace {

enum : uint32_t { NORMAL_BLOCK = 128 };

uint32_t NormalBlocksASide(uint32_t n) { return n < 2 ? 1 : (n - 2) / NORMAL_BLOCK + 1; }

// The blocks whose vertices include those from v0 to v1 (a block's border vertex is its
// neighbour's too, and made with either).
void NormalBlockRange(uint32_t v0, uint32_t v1, uint32_t blocks, uint32_t* first, uint32_t* last)
{
    *first = std::min(v0 == 0 ? 0 : (v0 - 1) / NORMAL_BLOCK, blocks - 1);
    *last = std::max(*first, std::min(v1 == 0 ? 0 : (v1 - 1) / NORMAL_BLOCK, blocks - 1));
}

}  // namespace

void STerrain::BuildNormals()
{
    m_Normals.clear();
    m_NormalBlocks.clear();
    const uint32_t n = m_GridSize;
    if (n > 0) EnsureNormals(0, 0, n - 1, n - 1);
}

void STerrain::EnsureNormals(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) const
{
    const uint32_t n = m_GridSize;
    if (n == 0) return;
    const size_t vertices = size_t(n) * n;
    const uint32_t blocks = NormalBlocksASide(n);
    // Positions that do not fill the grid leave every normal zero.
    const bool placed = n >= 2 && m_Positions.size() == vertices;
    uint32_t bx0 = 0, bx1 = 0, bz0 = 0, bz1 = 0;
    NormalBlockRange(std::min(c0, n - 1), std::min(c1, n - 1), blocks, &bx0, &bx1);
    NormalBlockRange(std::min(r0, n - 1), std::min(r1, n - 1), blocks, &bz0, &bz1);
    if (m_Normals.size() != vertices || m_NormalBlocks.size() != size_t(blocks) * blocks) {
        m_NormalBlocks.assign(size_t(blocks) * blocks, 0);
        m_Normals.clear();
        m_Normals.resize(vertices);
        // A call that makes every block (a small grid's one, a first draw that sees the whole
        // ground) writes every vertex below: zeroes first would only be written over. Otherwise
        // the blocks not made yet read as zero.
        const bool whole = placed && bx0 == 0 && bz0 == 0 && bx1 + 1 == blocks && bz1 + 1 == blocks;
        if (!whole) std::fill(m_Normals.begin(), m_Normals.end(), SVector3(0, 0, 0));
    }
    if (!placed) return;
    for (uint32_t bz = bz0; bz <= bz1; ++bz)
        for (uint32_t bx = bx0; bx <= bx1; ++bx) {
            uint8_t& made = m_NormalBlocks[size_t(bz) * blocks + bx];
            if (made) continue;
            made = 1;
            MakeNormals(bx * NORMAL_BLOCK, bz * NORMAL_BLOCK, std::min((bx + 1) * NORMAL_BLOCK, n - 1),
                        std::min((bz + 1) * NORMAL_BLOCK, n - 1));
        }
}

void STerrain::MakeNormals(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) const
{
    const uint32_t n = m_GridSize, side = n - 1;
    // A row of vertices from column c0 to c1, m of them, touches the quads from column c0 - 1 to
    // c1, those of them the grid has (qa to qb). Slot k of a quad row holds quad column c0 - 2 + k:
    // a zero slot on either side of the quads, as the sums want, and one more in front so that the
    // quad normals' writes (at j + 1 for quad j) never start before the array.
    const uint32_t m = c1 - c0 + 1, slots = m + 2;
    const uint32_t qa = std::max(c0, 1u) - 1, qb = std::min(c1, side - 1), quads = qb - qa + 1;
    const uint32_t at = qa + 1 - c0;  // the slot before quad qa's
    // Two rows of quads (above and below the row of vertices being summed) and a row of zeros for
    // the grid's edges, seven arrays a row; two rows of positions and the sums of a row, a
    // component an array.
    enum { ROWS = 3, NONE = 2, ARRAYS = 7 };
    std::vector<float> quadRows(size_t(ROWS) * ARRAYS * slots, 0.0f);
    STerrainQuadRow rows[ROWS];
    for (int r = 0; r < ROWS; ++r) {
        float* a = &quadRows[size_t(r) * ARRAYS * slots];
        for (int c = 0; c < 3; ++c) {
            rows[r].first[c] = a + size_t(c) * slots;
            rows[r].second[c] = a + size_t(3 + c) * slots;
        }
        rows[r].flipped = a + size_t(6) * slots;
        rows[r].anyFlipped = false;
    }
    // Each row of these is written before it is read.
    std::vector<float, SUnfilledAllocator<float>> vertexRows(9 * size_t(slots));
    float* positions[2][3];
    float* sums[3];
    for (int c = 0; c < 3; ++c) {
        positions[0][c] = &vertexRows[size_t(c) * slots];
        positions[1][c] = &vertexRows[size_t(3 + c) * slots];
        sums[c] = &vertexRows[size_t(6 + c) * slots];
    }
    // Grid row r's positions from column qa to qb + 1, in the slot of its parity.
    uint32_t loaded[2] = {~0u, ~0u};
    const auto splitRow = TerrainRowSplitter();
    const auto unitRow = TerrainUnitRowWriter();
    auto positionRow = [&](uint32_t r) -> float* const* {
        float* const* dst = positions[r % 2];
        if (loaded[r % 2] != r) {
            splitRow(&m_Positions[size_t(r) * n + qa], quads + 1, dst[0], dst[1], dst[2]);
            loaded[r % 2] = r;
        }
        return dst;
    };
    // The normals and cuts of quad row q (which has one).
    auto quadRow = [&](uint32_t q) -> const STerrainQuadRow* {
        STerrainQuadRow& row = rows[q % 2];
        const size_t k = size_t(q) * side + qa;
        const uint32_t count = quads;
        const uint32_t known = k < m_QuadFlags.size() ? uint32_t(std::min<size_t>(count, m_QuadFlags.size() - k)) : 0;
        const uint8_t* flags = m_QuadFlags.data() + (known ? k : 0);
        float* f = row.flipped + at;
        TerrainCutRow(flags, known, f + 1);
        for (uint32_t j = known; j < count; ++j) f[j + 1] = 0.0f;
        row.anyFlipped = known > 0 && !TerrainNoFlagOf(flags, 0, known, 1, 1);
        float* const* t = positionRow(q);
        float* const* b = positionRow(q + 1);
        if (row.anyFlipped)
            TerrainQuadNormals(t[0], t[1], t[2], b[0], b[1], b[2], f, quads, row.first[0] + at, row.first[1] + at,
                               row.first[2] + at, row.second[0] + at, row.second[1] + at, row.second[2] + at);
        else
            TerrainPlainQuadNormals(t[0], t[1], t[2], b[0], b[1], b[2], quads, row.first[0] + at, row.first[1] + at,
                                    row.first[2] + at, row.second[0] + at, row.second[1] + at, row.second[2] + at);
        return &row;
    };
    const STerrainQuadRow* above = r0 > 0 ? quadRow(r0 - 1) : &rows[NONE];
    for (uint32_t i = r0; i <= r1; ++i) {
        const STerrainQuadRow* below = i < side ? quadRow(i) : &rows[NONE];
        const bool plain = !above->anyFlipped && !below->anyFlipped;
        for (int c = 0; c < 3; ++c)
            if (plain)
                TerrainPlainVertexSums(above->first[c] + 1, above->second[c] + 1, below->first[c] + 1,
                                       below->second[c] + 1, m, sums[c]);
            else
                TerrainVertexSums(above->first[c] + 1, above->second[c] + 1, above->flipped + 1, below->first[c] + 1,
                                  below->second[c] + 1, below->flipped + 1, m, sums[c]);
        unitRow(sums[0], sums[1], sums[2], m, &m_Normals[size_t(i) * n + c0]);
        above = below;
    }
}
