// Kept look imagery: recording what a look draws and sending it again.
#include "kept_imagery.h"

#include <algorithm>
#include <cstring>

namespace ZGUI {

uint32_t KeptImagery::s_resources = 1;

namespace {

// A NaN must neither keep imagery for ever nor drop it at every frame.
inline bool same(float a, float b) { return a == b || (a != a && b != b); }

inline bool same(const Rect& a, const Rect& b) {
    return same(a.d_left, b.d_left) && same(a.d_top, b.d_top) && same(a.d_right, b.d_right) &&
           same(a.d_bottom, b.d_bottom);
}

}  // namespace

bool KeptImagery::Key::operator==(const Key& o) const {
    return renderer == o.renderer && looks == o.looks && resources == o.resources && disabled == o.disabled &&
           same(outer, o.outer) && same(clip, o.clip) && same(alpha, o.alpha) && same(scale, o.scale);
}

bool KeptImagery::matchesOtherwise(const Key& now) const {
    // Another look, renderer or resource set (an imageset or font change) draws anew.
    if (key.renderer != now.renderer || key.looks != now.looks || key.resources != now.resources) return false;
    // A display-size change usually moves only the clip: the values need comparing only when
    // the bytes differ elsewhere too.
    if (!key.sameBytesButClip(now)) {
        if (key == now) return true;
        Key sameClip = now;
        sameClip.clip = key.clip;
        if (!(key == sameClip)) return false;
    }
    if (cut) return false;
    // Nothing was cut by the old clip, and the new one cuts nothing either.
    return !reached || contains(now.clip, reach);
}

bool KeptImagery::matchesMoved(const Key& now, const Size& pixelSize) const {
    // Asked after matches() failed: a resource change, the usual cause, is told before the copy.
    if (cut || key.resources != now.resources || !(size == pixelSize)) return false;
    Key unmoved = now;
    unmoved.outer = key.outer;
    unmoved.clip = key.clip;
    if (!key.sameBytes(unmoved) && !(key == unmoved)) return false;
    return staysWholeMovedTo(now.outer, now.clip);
}

namespace {

inline bool bitsEqual(float a, float b) { return KeptImagery::bitsOf(a) == KeptImagery::bitsOf(b); }

inline bool bitsEqual(const Vector2& a, const Vector2& b) { return bitsEqual(a.d_x, b.d_x) && bitsEqual(a.d_y, b.d_y); }

inline bool sameVertex(const Vertex& a, const Vertex& b) {
    // The colour's packed form is a cache beside its terms: the terms are what was drawn.
    const colour& p = a.colour_val;
    const colour& q = b.colour_val;
    return bitsEqual(a.position.d_x, b.position.d_x) && bitsEqual(a.position.d_y, b.position.d_y) &&
           bitsEqual(a.position.d_z, b.position.d_z) && bitsEqual(a.tex_coords, b.tex_coords) &&
           bitsEqual(p.getAlpha(), q.getAlpha()) && bitsEqual(p.getRed(), q.getRed()) &&
           bitsEqual(p.getGreen(), q.getGreen()) && bitsEqual(p.getBlue(), q.getBlue());
}

inline bool sameCall(const DrawCall& a, const DrawCall& b) {
    return a.kind == b.kind && a.flag == b.flag && a.first == b.first && a.count == b.count && a.object == b.object &&
           bitsEqual(a.x, b.x) && bitsEqual(a.y, b.y);
}

}  // namespace

bool KeptImagery::drawsAsKept(const KeptImagery& o) const {
    if (!bitsEqual(size.d_width, o.size.d_width) || !bitsEqual(size.d_height, o.size.d_height) ||
        !bitsEqual(key.scale, o.key.scale) || !bitsEqual(key.alpha, o.key.alpha) || key.disabled != o.key.disabled ||
        (packer != nullptr) != (o.packer != nullptr) || reached != o.reached || negativeZero != o.negativeZero ||
        cut != o.cut || (reached && !sameBits(localReach, o.localReach)))
        return false;
    const KeptImagery& a = drawn();
    const KeptImagery& b = o.drawn();
    if (a.ops.size() != b.ops.size() || a.vertices.size() != b.vertices.size() || a.packed.size() != b.packed.size())
        return false;
    for (size_t i = 0; i < a.ops.size(); ++i)
        if (!sameCall(a.ops[i], b.ops[i])) return false;
    for (size_t i = 0; i < a.vertices.size(); ++i)
        if (!sameVertex(a.vertices.data()[i], b.vertices.data()[i])) return false;
    return a.packed.empty() ||
           std::memcmp(a.packed.data(), b.packed.data(), a.packed.size() * sizeof(PackedVertex)) == 0;
}

void packVertices(const Vertex* in, size_t count, PackedVertex* out) {
    for (const Vertex* const end = in + count; in != end; ++in, ++out) {
        out->x = in->position.d_x;
        out->y = in->position.d_y;
        out->z = in->position.d_z;
        out->argb = in->colour_val.getARGB();
        out->u = in->tex_coords.d_x;
        out->v = in->tex_coords.d_y;
    }
}

void GeometryBuffer::appendPackedGeometry(const PackedVertex* vbuff, uint vertex_count, int renderFlag) {
    std::vector<Vertex> plain(vbuff ? vertex_count : 0);
    for (size_t i = 0; i < plain.size(); ++i) {
        const PackedVertex& p = vbuff[i];
        plain[i].position = Vector3(p.x, p.y, p.z);
        plain[i].tex_coords = Vector2(p.u, p.v);
        plain[i].colour_val = colour(p.argb);
    }
    appendGeometry(plain.data(), uint(plain.size()), renderFlag);
}

void GeometryBuffer::appendCalls(const DrawCall* calls, size_t count, const Vertex* vertices,
                                 const PackedVertex* packed) {
    makeDrawCalls(*this, calls, count, vertices, packed);
}

void GeometryBuffer::resetAndAppendCalls(const DrawCall* calls, size_t count, const Vertex* vertices,
                                         const PackedVertex* packed, bool thenUpdateTransform) {
    reset();
    appendCalls(calls, count, vertices, packed);
    if (thenUpdateTransform) updateTransform();
}

void KeptImageryRecorder::push(DrawCall::Kind kind, int flag, uint32_t first, uint32_t count,
                               const void* object, float x, float y) {
    // Filled in place: a call built beside and copied in would be read back before its stores land.
    d_kept.ops.emplace_back();
    DrawCall& call = d_kept.ops.back();
    call.kind = kind;
    call.flag = flag;
    call.first = first;
    call.count = count;
    call.object = object;
    call.x = x;
    call.y = y;
}

void KeptImageryRecorder::setClippingRegion(const Rect& region) {
    // A look that moves the clip while it draws is drawn anew every time.
    d_keepable = false;
    d_target.setClippingRegion(region);
}

void KeptImageryRecorder::appendGeometry(const Vertex* vbuff, uint vertex_count, int renderFlag) {
    if (d_packs && vertex_count && vbuff) {
        // Packed once, where it is kept; the buffer copies from there.
        const uint32_t first = uint32_t(d_kept.packed.size());
        PackedVertex* const out = d_kept.packed.grow(vertex_count);
        packVertices(vbuff, vertex_count, out);
        d_target.appendPackedGeometry(out, vertex_count, renderFlag);
        push(DrawCall::Packed, renderFlag, first, vertex_count, nullptr);
        return;
    }
    d_target.appendGeometry(vbuff, vertex_count, renderFlag);
    if (vertex_count == 0 || !vbuff) return;
    push(DrawCall::Geometry, renderFlag, uint32_t(d_kept.vertices.size()), vertex_count, nullptr);
    d_kept.vertices.append(vbuff, vertex_count);
}

void KeptImageryRecorder::appendPackedGeometry(const PackedVertex* vbuff, uint vertex_count, int renderFlag) {
    if (!d_packs) return GeometryBuffer::appendPackedGeometry(vbuff, vertex_count, renderFlag);
    if (vertex_count == 0 || !vbuff) return d_target.appendPackedGeometry(vbuff, vertex_count, renderFlag);
    const uint32_t first = uint32_t(d_kept.packed.size());
    // A quad, most of what is drawn, in one fixed copy where it fits without moving the store.
    if (vertex_count == 6 && d_kept.packed.hasRoom(6))
        std::memcpy(d_kept.packed.grow(6), vbuff, 6 * sizeof(PackedVertex));
    else
        d_kept.packed.append(vbuff, vertex_count);
    d_target.appendPackedGeometry(d_kept.packed.data() + first, vertex_count, renderFlag);
    push(DrawCall::Packed, renderFlag, first, vertex_count, nullptr);
}

void KeptImageryRecorder::appendLine(const Vertex& v1, const Vertex& v2) {
    d_target.appendLine(v1, v2);
    push(DrawCall::Line, 0, uint32_t(d_kept.vertices.size()), 2, nullptr);
    d_kept.vertices.append(&v1, 1);
    d_kept.vertices.append(&v2, 1);
}

void KeptImageryRecorder::setActiveTexture(Texture* texture, int flag) {
    d_target.setActiveTexture(texture, flag);
    push(DrawCall::Texture, flag, 0, 0, texture);
}

void KeptImageryRecorder::reset() {
    d_keepable = false;
    d_target.reset();
}

void KeptImageryRecorder::clearUIEffects() {
    d_keepable = false;
    d_target.clearUIEffects();
}

int KeptImageryRecorder::addUIEffect(int effect, float x, float y) {
    push(DrawCall::Effect, effect, 0, 0, nullptr, x, y);
    return d_target.addUIEffect(effect, x, y);
}

void KeptImageryRecorder::addImage(const Image* image) {
    d_target.addImage(image);
    push(DrawCall::Image, 0, 0, 0, image);
}

namespace {
inline void widen(Rect& r, const Rect& area) {
    r.d_left = std::min(r.d_left, area.d_left);
    r.d_top = std::min(r.d_top, area.d_top);
    r.d_right = std::max(r.d_right, area.d_right);
    r.d_bottom = std::max(r.d_bottom, area.d_bottom);
}
}  // namespace

void KeptImageryRecorder::clipTested(const Rect& area, const Rect& local) {
    d_target.clipTested(area, local);
    d_kept.negativeZero = d_kept.negativeZero || KeptImagery::isNegativeZero(local.d_left) ||
                          KeptImagery::isNegativeZero(local.d_top) || KeptImagery::isNegativeZero(local.d_right) ||
                          KeptImagery::isNegativeZero(local.d_bottom);
    if (!d_kept.reached) {
        d_kept.reach = area;
        d_kept.localReach = local;
        d_kept.reached = true;
        return;
    }
    widen(d_kept.reach, area);
    widen(d_kept.localReach, local);
}

void KeptImageryRecorder::drawnFromProgram(const StateImagery* state, uint32_t stamp) {
    d_target.drawnFromProgram(state, stamp);
    // Told once for a look that drew nothing else; a second program, or none, leaves it unsure.
    const bool first = !d_kept.program && d_kept.programStamp == 0;
    d_kept.program = first && stamp ? state : nullptr;
    d_kept.programStamp = first && stamp ? stamp : ~0u;
}

void KeptImageryRecorder::clipped() {
    d_kept.cut = true;
    d_target.clipped();
    push(DrawCall::Clipped, 0, 0, 0, nullptr);
}

}  // namespace ZGUI
