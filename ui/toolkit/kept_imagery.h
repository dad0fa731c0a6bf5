// What a window's look drew, kept so that a redraw with nothing changed sends the same geometry
// again instead of interpreting the look anew, and the buffer stand-in that records it. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zgui/rect.h"
#include "zgui/renderer.h"
#include "zgui/size.h"
#include "zgui/vector.h"

namespace ZGUI {

class WindowRenderer;
struct SharedLookOutput;

// A holder more, or one fewer, of what windows share: the last one frees it.
inline void holdShared(SharedLookOutput* shared);
inline void releaseShared(SharedLookOutput* shared);

// What a look appended, in runs of a few: copied in as bytes, which a vertex is, and kept at
// their capacity across redraws. `T` is a plain or a packed vertex.
template <class T>
class KeptArray {
public:
    KeptArray() = default;
    KeptArray(const KeptArray&) = delete;
    KeptArray& operator=(const KeptArray&) = delete;
    ~KeptArray() { delete[] d_data; }

    const T* data() const { return d_data; }
    size_t size() const { return d_size; }
    bool empty() const { return d_size == 0; }
    void clear() { d_size = 0; }
    void append(const T* v, size_t n) {
        if (n > d_capacity - d_size) return appendGrowing(v, n);
        if (n == 0) return;  // an empty array has no storage to copy from
        std::memcpy(static_cast<void*>(d_data + d_size), v, n * sizeof(T));
        d_size += n;
    }
    bool hasRoom(size_t n) const { return n <= d_capacity - d_size; }
    // Room for `n` more at the end, for the caller to fill before the next append.
    T* grow(size_t n) {
        if (n > d_capacity - d_size) reserveMore(n);
        T* at = d_data + d_size;
        d_size += n;
        return at;
    }

private:
    static_assert(std::is_trivially_copyable<T>::value, "kept as bytes");
    // `v` may lie in the old storage: it is copied before that goes.
    void appendGrowing(const T* v, size_t n) {
        T* const old = makeRoom(n);
        if (n) std::memcpy(static_cast<void*>(d_data + d_size), v, n * sizeof(T));
        delete[] old;
        d_size += n;
    }
    void reserveMore(size_t n) { delete[] makeRoom(n); }
    // New storage for `n` more with what is kept copied over; returns what is to go.
    T* makeRoom(size_t n) {
        const size_t capacity = d_size + n > d_capacity * 2 ? d_size + n : d_capacity * 2;
        T* data = new T[capacity];
        if (d_size) std::memcpy(static_cast<void*>(data), d_data, d_size * sizeof(T));
        T* const old = d_data;
        d_data = data;
        d_capacity = capacity;
        return old;
    }

    T* d_data = nullptr;
    size_t d_size = 0;
    size_t d_capacity = 0;
};

using KeptVertices = KeptArray<Vertex>;

struct KeptImagery {
    KeptImagery() = default;
    ~KeptImagery() { returnBorrowed(); }
    // Everything a look's output depends on that can change without the window being told: what
    // the window itself is told drops the kept imagery at once.
    struct Key {
        const WindowRenderer* renderer = nullptr;
        uint32_t looks = 0;
        uint32_t resources = 0;
        uint32_t disabled = 0;
        Rect outer;  // where the window is and its size
        Rect clip;
        float alpha = 0;
        float scale = 0;
        uint32_t unused = 0;  // no padding: keys are compared byte for byte first

        bool operator==(const Key& o) const;
        // Field by field, each as wide as it was written: a key just built is compared before
        // its stores land, and a wider read across two of them would wait for both.
        bool sameBytes(const Key& o) const { return sameBytesButClip(o) && sameBits(clip, o.clip); }
        bool sameBytesButClip(const Key& o) const {
            return renderer == o.renderer && looks == o.looks && resources == o.resources && disabled == o.disabled &&
                   sameBits(outer, o.outer) && bitsOf(alpha) == bitsOf(o.alpha) &&
                   bitsOf(scale) == bitsOf(o.scale) && unused == o.unused;
        }
    };
    static_assert(sizeof(Key) == 64, "a key has no padding");
    static_assert(sizeof(Rect) == 16, "a rect is two words");
    static_assert(offsetof(Rect, d_top) == 0 && offsetof(Rect, d_bottom) == 4 && offsetof(Rect, d_left) == 8 &&
                      offsetof(Rect, d_right) == 12,
                  "a rect's edges are read four at once in this order");
    // Whether what was kept under `key` is what a look would draw under `now`: the same key, or
    // one whose clip differs only where nothing drawn reached.
    bool matches(const Key& now) const { return key.sameBytes(now) || matchesOtherwise(now); }
    // The slow half: floats compared by value, and a clip that cuts nothing drawn.
    bool matchesOtherwise(const Key& now) const;
    // Whether what was kept is what a look would draw under `now` for a window of pixel size
    // `pixelSize` that only moved (its buffer's translation places it): drawn at that size,
    // nothing of it cut at the old place, and the new clip cutting none of it at the new one.
    bool matchesMoved(const Key& now, const Size& pixelSize) const;
    // Whether what was kept, moved as far as a window at `outer` lies from where it was drawn,
    // lies within `clip`, edges included: as matchesMoved() finds it.
    bool staysWholeMovedTo(const Rect& outer, const Rect& clip) const {
        if (!reached) return true;
        Rect moved = reach;
        moved.offset(Point(outer.d_left - key.outer.d_left, outer.d_top - key.outer.d_top));
        return contains(clip, moved);
    }
    // The same answer as matches() on a key built now, without building it: while the window
    // epoch `inheritedEpoch` stands where it stood when the key was last found current, the
    // key's inherited alpha, disabled state and scale still hold.
    bool stillMatches(uint32_t epoch, const WindowRenderer* renderer, uint32_t looks, const Rect& outer,
                      const Rect& clip) const {
        if (!(valid && inheritedEpoch == epoch && key.renderer == renderer && key.looks == looks &&
              key.resources == s_resources && sameBits(key.outer, outer)))
            return false;
        // A clip moved alone (a display-size change) still matches where neither it nor the old
        // one cut anything drawn.
        return sameBits(key.clip, clip) || (!cut && (!reached || contains(clip, reach)));
    }
    // A clip in the forms the test of what was kept under it compares: made once for all the
    // children a parent gives it.
    struct ClipTest {
        ClipTest() = default;
        explicit ClipTest(const Rect& c) { set(c); }
        void set(const Rect& c) {
            clip = c;
#if defined(__SSE2__)
            // A rect is (top, bottom, left, right): with the bottom and right negated, every edge
            // test below is one comparison the same way, four at once.
            const __m128 negated = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
            const __m128 edges = _mm_loadu_ps(&c.d_top);
            d_edges = _mm_xor_ps(edges, negated);
            d_facing = _mm_xor_ps(_mm_shuffle_ps(edges, edges, _MM_SHUFFLE(2, 3, 0, 1)), negated);
#endif
        }
        Rect clip;
#if defined(__SSE2__)
        // (top, -bottom, left, -right), and the facing edges (bottom, -top, right, -left).
        __m128 d_edges;
        __m128 d_facing;
#endif
    };
    // Whether what was kept stays as it was drawn under the new clip `test` of a window at
    // `outer`: kept whole, nothing of it cut by the new clip either (it lies within, edges
    // included), and the window still inside. False for a NaN anywhere it compares.
    [[gnu::always_inline]] bool staysWholeUnder(const ClipTest& test, const Rect& outer) const {
        if (!valid || cut) return false;
#if defined(__SSE2__)
        const __m128 negated = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
        // outer.top < clip.bottom, outer.bottom > clip.top, outer.left < clip.right, outer.right > clip.left.
        const __m128 o = _mm_xor_ps(_mm_loadu_ps(&outer.d_top), negated);
        if (_mm_movemask_ps(_mm_cmplt_ps(o, test.d_facing)) != 0xF) return false;
        if (!reached) return true;
        // reach.top >= clip.top, reach.bottom <= clip.bottom, reach.left >= clip.left, reach.right <= clip.right.
        const __m128 r = _mm_xor_ps(_mm_loadu_ps(&reach.d_top), negated);
        return _mm_movemask_ps(_mm_cmpge_ps(r, test.d_edges)) == 0xF;
#else
        return (!reached || contains(test.clip, reach)) && outer.isOverlapped(test.clip);
#endif
    }
    // Whether `r` lies within `c`, edges included (false for a NaN).
    static bool contains(const Rect& c, const Rect& r) {
        return r.d_left >= c.d_left && r.d_top >= c.d_top && r.d_right <= c.d_right && r.d_bottom <= c.d_bottom;
    }
    // Two rects byte for byte as two words each: inlined into the redraw, it calls no memcmp.
    static bool sameBits(const Rect& a, const Rect& b) {
        uint64_t x[2], y[2];
        std::memcpy(x, &a, sizeof(x));
        std::memcpy(y, &b, sizeof(y));
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    static uint32_t bitsOf(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof(u));
        return u;
    }
    // The calls and vertices sent again: the window's own, or those it took over.
    const KeptImagery& drawn() const { return *d_drawn; }
    // Whether the kept calls can be sent into `buffer`: packed vertices go back only into a
    // buffer that takes them, as the window's did (`packer`).
    bool keptFor(const GeometryBuffer* buffer) const { return packer == buffer || drawn().packed.empty(); }
    // Empties `buffer` and sends the kept calls into it again, then (with `thenUpdateTransform`)
    // its transform.
    void resetAndReplay(GeometryBuffer& buffer, bool thenUpdateTransform) const {
        const KeptImagery& d = drawn();
        buffer.resetAndAppendCalls(d.ops.data(), d.ops.size(), d.vertices.data(), d.packed.data(),
                                   thenUpdateTransform);
    }
    void returnBorrowed() {
        if (!borrowed) return;
        releaseShared(borrowed);
        borrowed = nullptr;
        d_drawn = this;
    }
    void borrow(SharedLookOutput& shared, const KeptImagery& drawnThere) {
        holdShared(&shared);
        returnBorrowed();
        borrowed = &shared;
        d_drawn = &drawnThere;
    }
    void clear() {
        returnBorrowed();
        valid = false;
        program = nullptr;
        programStamp = 0;
        placed = false;
        reached = false;
        negativeZero = false;
        cut = false;
        ops.clear();
        vertices.clear();
        packed.clear();
        packer = nullptr;
    }
    // Takes what another window of the same look state drew (`shared`) as what this window's look
    // would draw now, where it was drawn under this key's size, scale, alpha and disabled state,
    // into a buffer that packs as this one's (`buffer`, now at `translation`) did, and where this
    // key's clip cuts none of it here. False, changing nothing, where any of that fails.
    bool adopt(SharedLookOutput& shared, const Size& pixelSize, const GeometryBuffer* buffer,
               const Vector3& translation);
    // Whether `o` holds, bit for bit, the calls and vertices this holds, drawn at the same size,
    // scale, alpha and disabled state, into a buffer that packs as this one's did, with the same
    // reach in the buffer's own coordinates: a window that sends either sends what the other
    // would have it send.
    bool drawsAsKept(const KeptImagery& o) const;
    // Whether `local`, bounding in its buffer's coordinates what a look drew with no negative
    // zero, lies in the clip `clip` of the buffer at `translation` so that cutting leaves every
    // piece as it stands, bit for bit (below).
    static bool whole(const Rect& local, const Rect& clip, const Vector3& translation);
    static bool isNegativeZero(float f) { return bitsOf(f) == 0x80000000u; }
    // The window was told of a change.
    void drop() {
        valid = false;
        ++drops;
    }

    Key key;
    // The window's pixel size the look drew at.
    Size size;
    bool valid = false;
    // The window epoch at which the key's inherited values (alpha, disabled state, scale) were
    // last read: they hold while the epoch stands there.
    uint32_t inheritedEpoch = 0;
    // Everything drawn tested against the clip (the clip's coordinates), and whether any of it
    // was cut.
    Rect reach;
    bool reached = false;
    // The same in the buffer's own coordinates, before its translation, and whether any of it
    // was a negative zero (which a clip's edge at zero may be drawn as instead).
    Rect localReach;
    bool negativeZero = false;
    bool cut = false;
    uint32_t drops = 0;
    // Set while the window's rect and its buffer's clip stand where they stood (the window inside
    // the clip) when the kept imagery was last found current for them, at window epoch
    // `placedEpoch`: the window clears it whenever either may move.
    bool placed = false;
    uint32_t placedEpoch = 0;
    std::vector<DrawCall> ops;
    KeptVertices vertices;
    // Geometry as packed vertices, for the buffer that took them so.
    KeptArray<PackedVertex> packed;
    const GeometryBuffer* packer = nullptr;
    // What another window drew, held while this one sends it for its own (its calls are then
    // not this one's).
    SharedLookOutput* borrowed = nullptr;
    // Set when everything kept came from one state's resolved program of images alone, with its
    // stamp then: while the state resolves to a program of that stamp, a change of resources
    // leaves what was kept as it would be drawn. Last: a replay does not read it.
    const StateImagery* program = nullptr;
    uint32_t programStamp = 0;

    // Moves on whenever textures, images or fonts change under every window: all kept imagery
    // goes stale at once.
    static uint32_t resourceEpoch() { return s_resources; }
    static void resourcesChanged() { ++s_resources; }

private:
    static uint32_t s_resources;
    // Its own, or the other window's (never moved: kept imagery is made with new).
    const KeptImagery* d_drawn = this;
};

// What one window drew from a look state's program that every window of its size, scale and
// state draws alike: held by the state for the program's stamp, and taken over by the other
// windows when the program changes under them all.
struct SharedLookOutput {
    uint32_t stamp = 0;
    // The state's program and every window that sends it.
    uint32_t holders = 0;
    // The key's scale, alpha and disabled state, the size, the calls and their vertices, and the
    // reach in the clip's coordinates of the buffer at `translation`: nothing of it cut, and each
    // vertex where it lies in the buffer's coordinates.
    KeptImagery kept;
    Vector3 translation;
};

inline void holdShared(SharedLookOutput* shared) { ++shared->holders; }

inline void releaseShared(SharedLookOutput* shared) {
    if (--shared->holders == 0) delete shared;
}

// Stands in for a window's buffer while its look draws: every call goes on to the buffer, and
// the calls that add content are kept.
class KeptImageryRecorder : public GeometryBuffer {
public:
    KeptImageryRecorder(GeometryBuffer& target, KeptImagery& kept)
        : d_target(target), d_kept(kept), d_packs(target.takesPackedVertices()) {
        if (d_packs) d_kept.packer = &target;
    }

    void draw() override { d_target.draw(); }
    bool setTranslation(const Vector3& v) override { return d_target.setTranslation(v); }
    Vector3 getTranslation() const override { return d_target.getTranslation(); }
    bool setRotation(const Vector3& r) override { return d_target.setRotation(r); }
    bool setPivot(const Vector3& p) override { return d_target.setPivot(p); }
    void setClippingRegion(const Rect& region) override;
    Rect getClippingRegion() const override { return d_target.getClippingRegion(); }
    void appendGeometry(const Vertex* vbuff, uint vertex_count, int renderFlag) override;
    bool takesPackedVertices() const override { return d_packs; }
    void appendPackedGeometry(const PackedVertex* vbuff, uint vertex_count, int renderFlag) override;
    void appendLine(const Vertex& v1, const Vertex& v2) override;
    void setActiveTexture(Texture* texture, int flag) override;
    void reset() override;
    void clearUIEffects() override;
    Vector2 getScalePivot() const override { return d_target.getScalePivot(); }
    void onDetached() override { d_target.onDetached(); }
    void setDrawTranslation(const Vector3& v) override { d_target.setDrawTranslation(v); }
    Vector3 getDrawTranslation() const override { return d_target.getDrawTranslation(); }
    int addUIEffect(int effect, float x, float y) override;
    void addImage(const Image* image) override;
    uint getMemoryUsage() const override { return d_target.getMemoryUsage(); }
    void updateTransform() override { d_target.updateTransform(); }
    void clipped() override;
    bool isClipped() const override { return d_target.isClipped(); }
    void clipTested(const Rect& area, const Rect& local) override;
    void drawnFromProgram(const StateImagery* state, uint32_t stamp) override;

    // False once the look did something a replay could not repeat.
    bool keepable() const { return d_keepable; }

private:
    void push(DrawCall::Kind kind, int flag, uint32_t first, uint32_t count, const void* object, float x = 0,
              float y = 0);

    GeometryBuffer& d_target;
    KeptImagery& d_kept;
    // Whether the target takes packed vertices: they are kept so; else as appended.
    const bool d_packs;
    bool d_keepable = true;
};

// Whether `local`, bounding what a look drew in its buffer's coordinates with no negative zero,
// lies in the clip `clip` of the buffer at `t` so that cutting leaves every piece as it stands,
// bit for bit: an edge on the clip's is the clip's, a negative zero there would be drawn.
inline bool KeptImagery::whole(const Rect& local, const Rect& clip, const Vector3& t) {
    Rect r = clip;
    r.offset(Point(-t.d_x, -t.d_y));
    return (local.d_left > r.d_left || (local.d_left == r.d_left && !isNegativeZero(r.d_left))) &&
           (local.d_top > r.d_top || (local.d_top == r.d_top && !isNegativeZero(r.d_top))) &&
           (local.d_right < r.d_right || (local.d_right == r.d_right && !isNegativeZero(r.d_right))) &&
           (local.d_bottom < r.d_bottom || (local.d_bottom == r.d_bottom && !isNegativeZero(r.d_bottom)));
}

inline bool KeptImagery::adopt(SharedLookOutput& shared, const Size& pixelSize, const GeometryBuffer* buffer,
                               const Vector3& translation) {
    const KeptImagery& o = shared.kept;
    uint64_t sizes[3];
    static_assert(sizeof(Size) == sizeof(uint64_t), "a size is two floats");
    std::memcpy(&sizes[0], &o.size, sizeof(uint64_t));
    std::memcpy(&sizes[1], &size, sizeof(uint64_t));
    std::memcpy(&sizes[2], &pixelSize, sizeof(uint64_t));
    if (sizes[0] != sizes[1] || sizes[1] != sizes[2] || bitsOf(o.key.scale) != bitsOf(key.scale) ||
        bitsOf(o.key.alpha) != bitsOf(key.alpha) || o.key.disabled != key.disabled ||
        (o.packer != nullptr) != (packer != nullptr) || (packer && packer != buffer))
        return false;
    // What was drawn lies in the buffer's own coordinates: the other window's vertices are this
    // one's where neither clip cut any of them. Only the reach moves, as a draw here moves it.
    Rect moved = o.reach;
    if (o.reached) {
        if (!whole(o.localReach, key.clip, translation)) return false;
        moved = o.localReach;
        moved.offset(Point(translation.d_x, translation.d_y));
    }
    borrow(shared, o);
    reach = moved;
    localReach = o.localReach;
    reached = o.reached;
    negativeZero = false;
    cut = false;
    programStamp = shared.stamp;
    return true;
}

}  // namespace ZGUI
