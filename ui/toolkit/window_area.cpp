// Window area and geometry: pixel sizes, the five cached rects, alignment, scale and hit tests.
#include "zgui/renderer.h"
#include "zgui/window_renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"

#include "zgui/event_set.h"
#include "kept_imagery.h"
#include "toolkit_shared.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ZGUI {

namespace {

using ToolkitShared::displaySize;
}  // namespace

Rect Window::getDisplayRect() const {
    const Size sz = displaySize();
    return Rect(0, 0, sz.d_width, sz.d_height);
}

Rect Window::getReferenceRect() const {
    if (!d_parent) return getDisplayRect();
    return isNonClientWindow() ? d_parent->getUnclippedOuterRect() : d_parent->getUnclippedInnerRect();
}

Vector2 Window::getScreenPosition() const { return screenPositionIn(getReferenceRect()); }

inline Vector2 Window::screenPositionIn(const Rect& ref) const {
    const float w = ref.getWidth();
    const float h = ref.getHeight();
    float x = ref.d_left + w * d_area.d_min.d_x.d_scale + d_area.d_min.d_x.d_offset;
    float y = ref.d_top + h * d_area.d_min.d_y.d_scale + d_area.d_min.d_y.d_offset;
    if (d_horizontalAlignment == HA_CENTRE) {
        x += (w - d_pixelSize.d_width) * 0.5f;
    } else if (d_horizontalAlignment == HA_RIGHT) {
        x += w - d_pixelSize.d_width;
    }
    if (d_verticalAlignment == VA_CENTRE) {
        y += (h - d_pixelSize.d_height) * 0.5f;
    } else if (d_verticalAlignment == VA_BOTTOM) {
        y += h - d_pixelSize.d_height;
    }
    return Vector2(x, y);
}

void Window::setArea(const UDim& xpos, const UDim& ypos, const UDim& width, const UDim& height) {
    setArea_impl(UVector2(xpos, ypos), UVector2(width, height));
}

void Window::setArea_impl(const UVector2& pos, const UVector2& size, bool topLeftSizing, bool fireEvents) {
    for (bool& valid : d_rectValid) valid = false;
    unplaceKeptImagery();
    // An area set inside a handler is a change of its own: its handlers do all their work.
    d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged));
    if (ms_movedAtSize == this) ms_movedAtSize = nullptr;
    const Size oldSize = d_pixelSize;
    const UVector2 oldFarCorner = d_area.d_max;
    Size base;
    if (!d_parent || isNonClientWindow()) {
        base = getParentPixelSize();
    } else {
        base = d_parent->getUnclippedInnerRect().getSize();
    }
    d_pixelSize = pixelSizeIn(base, size);
    d_area.d_max = d_area.d_min + size;
    const bool sized = d_pixelSize != oldSize;
    bool moved = false;
    if ((sized || !topLeftSizing) && pos != d_area.d_min) {
        d_area.setPosition(pos);
        moved = true;
    }
    // A parent's size change sets the area it has: most often nothing the mark reads changed.
    if (moved || sized || d_area.d_max != oldFarCorner) updateAreaForm();
    if (!fireEvents) return;
    if (moved) {
        WindowEventArgs args(this);
        onMoved(args);
    }
    if (sized) {
        WindowEventArgs args(this);
        onSized(args);
    }
}

float Window::getAbsoluteXPosition() const {
    return d_area.d_min.d_x.d_offset + getParentPixelWidth() * d_area.d_min.d_x.d_scale;
}

float Window::getAbsoluteYPosition() const {
    return d_area.d_min.d_y.d_offset + getParentPixelHeight() * d_area.d_min.d_y.d_scale;
}

float Window::getAbsoluteScreenXPosition() const {
    const float x = getAbsoluteXPosition();
    return d_parent ? x + d_parent->getScreenPosition().d_x : x;
}

float Window::getAbsoluteScreenYPosition() const {
    const float y = getAbsoluteYPosition();
    return d_parent ? y + d_parent->getScreenPosition().d_y : y;
}

float Window::getAbsoluteWidth() const {
    const UDim w = getWidth();
    return w.d_offset + getParentPixelWidth() * w.d_scale;
}

float Window::getAbsoluteHeight() const {
    const UDim h = getHeight();
    return h.d_offset + getParentPixelHeight() * h.d_scale;
}

void Window::setAbsoluteXPosition(float px) {
    UDim x = getXPosition();
    x.d_offset += px - getAbsoluteXPosition();
    setXPosition(x);
}

void Window::setAbsoluteYPosition(float px) {
    UDim y = getYPosition();
    y.d_offset += px - getAbsoluteYPosition();
    setYPosition(y);
}

void Window::setAbsolutePosition(const Vector2& pos) {
    UVector2 p = getPosition();
    p.d_x.d_offset += pos.d_x - getAbsoluteXPosition();
    p.d_y.d_offset += pos.d_y - getAbsoluteYPosition();
    setPosition(p);
}

void Window::setAbsoluteWidth(float px) {
    UVector2 size = getSize();
    size.d_x.d_offset += px - getAbsoluteWidth();
    setArea_impl(getPosition(), size, false, true);
}

void Window::setAbsoluteHeight(float px) {
    UVector2 size = getSize();
    size.d_y.d_offset += px - getAbsoluteHeight();
    setArea_impl(getPosition(), size, false, true);
}

Size Window::getParentPixelSize() const { return d_parent ? d_parent->d_pixelSize : displaySize(); }

void Window::setHorizontalAlignment(int alignment) {
    if (d_horizontalAlignment == alignment) return;
    d_horizontalAlignment = alignment;
    updateAreaForm();
    WindowEventArgs args(this);
    onHorizontalAlignmentChanged(args);
}

void Window::setVerticalAlignment(int alignment) {
    if (d_verticalAlignment == alignment) return;
    d_verticalAlignment = alignment;
    updateAreaForm();
    WindowEventArgs args(this);
    onVerticalAlignmentChanged(args);
}

// ---- cached rects ------------------------------------------------------------------------

Rect Window::computeRect(int index) const {
    Rect r;
    switch (index) {
    case R_Outer: r = getUnclippedOuterRect_impl(); break;
    case R_Inner: r = getUnclippedInnerRect_impl(); break;
    case R_OuterClipper: r = getOuterRectClipper_impl(); break;
    case R_InnerClipper: r = getInnerRectClipper_impl(); break;
    default: r = getHitTestRect_impl(); break;
    }
    d_rects[index] = r;
    d_rectValid[index] = true;
    return r;
}

Rect Window::getUnclippedOuterRect_impl() const {
    Rect r(Point(0, 0), d_pixelSize);
    return r.offset(getScreenPosition());
}

// The attached renderer knows the look's inner area.
Rect Window::getUnclippedInnerRect_impl() const {
    if (d_windowRenderer && d_windowRenderer->getWindow() == this) return d_windowRenderer->getUnclippedInnerRect();
    return getUnclippedOuterRect();
}

Rect Window::getParentClipIntersection(const Rect& rect) const {
    if (d_parent && isClippedByParent()) return rect.getIntersection(d_parent->getClipRect(isNonClientWindow()));
    return rect.getIntersection(getDisplayRect());
}

Rect Window::getOuterRectClipper_impl() const { return getParentClipIntersection(getUnclippedOuterRect()); }

Rect Window::getInnerRectClipper_impl() const { return getParentClipIntersection(getUnclippedInnerRect()); }

Rect Window::getHitTestRect_impl() const {
    if (d_parent && isClippedByParent()) {
        return getUnclippedOuterRect()
            .getIntersection(d_parent->getHitTestRect())
            .getIntersection(d_parent->getClipRect(isNonClientWindow()));
    }
    return getUnclippedOuterRect().getIntersection(getDisplayRect());
}

// ---- rotation and scale ------------------------------------------------------------------

void Window::setRotation(const Vector3& rotation) {
    if (rotation == d_rotation) return;
    d_rotation = rotation;
    WindowEventArgs args(this);
    onRotated(args);
    invalidate();
}

void Window::setPivot(const UVector2& pivot) {
    d_pivot = pivot;
    // The buffers take it with the next frame's settings.
    d_actionFlags |= (1u << AF_RenderSettingsDirty);
    invalidate();
}

void Window::setScale(float scale) {
    if (scale == d_scale) return;
    d_scale = scale;
    notifyScaleChanged();
}

float Window::computeEffectiveScale() const {
    d_effectiveScale = d_parent ? d_scale * d_parent->getEffectiveScale() : d_scale;
    d_actionFlags &= ~(1u << AF_EffectiveScaleStale);
    return d_effectiveScale;
}

Vector2 Window::getScaledPoint(const Vector2& local) const {
    Vector2 p = local;
    for (const Window* w = this; w; w = w->d_parent) {
        const Vector2 s(w->d_pixelSize.d_width * w->d_scalePivot.d_x.d_scale + w->d_scalePivot.d_x.d_offset,
                        w->d_pixelSize.d_height * w->d_scalePivot.d_y.d_scale + w->d_scalePivot.d_y.d_offset);
        const Vector2 q(s.d_x + w->d_scale * (p.d_x - s.d_x), s.d_y + w->d_scale * (p.d_y - s.d_y));
        if (!w->d_parent) return q;
        p = q + w->getScreenPosition() - w->d_parent->getScreenPosition();
    }
    return p;
}

void Window::notifyScreenAreaChanged(bool recursive) {
    d_actionFlags |= (1u << AF_RenderSettingsDirty);
    markSubtreeDirty();
    // A window that moved without a change of its own look (a dragged item) is placed and clipped
    // anew only in a render pass: one must come.
    if (System* sys = System::getSingletonPtr())
        if (!sys->isRedrawRequested() && !isNoRedrawInherited() && isVisible()) sys->signalRedraw();
    for (bool& valid : d_rectValid) valid = false;
    unplaceKeptImagery();
    if (recursive)
        for (Window* child : d_children) child->notifyScreenAreaChanged(true);
}

void Window::notifyClippingChanged() {
    d_rectValid[R_OuterClipper] = d_rectValid[R_InnerClipper] = d_rectValid[R_HitTest] = false;
    refreshRenderSettings();
    for (Window* child : d_children)
        if (child->isClippedByParent()) child->notifyClippingChanged();
}

void Window::notifyScaleChanged() {
    d_actionFlags |= (1u << AF_EffectiveScaleStale);
    ++ms_inheritedEpoch;
    refreshRenderSettings();
    for (Window* child : d_children) child->notifyScaleChanged();
    invalidate();
}

void Window::refreshRenderSettings() {
    const Rect outer = getUnclippedOuterRect();
    const float scale = getEffectiveScale();
    const Vector3 translation(outer.d_left, outer.d_top, 0);
    Vector3 origin = translation;
    if (scale != 1.0f && !std::isnan(scale)) {
        const Vector2 p = getScaledPoint(Vector2(0, 0));
        origin = Vector3(p.d_x, p.d_y, 0);
    }
    for (GeometryBuffer* g : {d_geometry, d_geometryAfter}) {
        if (!g) continue;
        g->setTranslation(translation);
        g->setDrawTranslation(origin);
    }
    const Vector3 pivot(getAbsolutePivotX(), getAbsolutePivotY(), 0);
    for (GeometryBuffer* g : {d_geometry, d_geometryAfter})
        if (g) g->setPivot(pivot);
    d_actionFlags &= ~(1u << AF_RenderSettingsDirty);
    updateGeometryClipping();
}

void Window::redrawIfMovedAcrossClip() {
    // The buffer's own region is set only by the next drawing: the test reads the one it will get.
    const Rect clip = getGeometryClip();
    const Rect outer = getUnclippedOuterRect();
    const bool inside = d_geometry && !d_geometry->isClipped() && clip.d_left <= outer.d_left &&
                        outer.d_right <= clip.d_right && clip.d_top <= outer.d_top && outer.d_bottom <= clip.d_bottom;
    if (inside && testFlag(WF_MovedInsideClip)) {
        setFlag(WF_UIEffectsDirty, true);
        System* sys = System::getSingletonPtr();
        if (sys && !sys->isRedrawRequested() && !isNoRedrawInherited() && isVisible()) sys->signalRedraw();
    } else {
        // What was drawn cut at the old place, or culled there, is not what the new place shows;
        // what was drawn whole at the window's size its kept imagery's key sends again.
        markForRedraw(false);
    }
    setFlag(WF_MovedInsideClip, inside);
}

inline bool Window::keptImageryStaysPlacedUnder(const Rect& clip) const {
    const KeptImagery* kept = d_keptImagery;
    if (!kept || !kept->placed || !d_geometry) return false;
    // A clip moved alone (a display-size change) leaves what was drawn as it was where neither
    // the old clip nor the new one cut any of it, and the window is still inside.
    if (kept->staysWholeUnder(KeptImagery::ClipTest(clip), d_rectValid[R_Outer] ? d_rects[R_Outer] : getUnclippedOuterRect()))
        return true;
    return KeptImagery::sameBits(clip, d_geometry->getClippingRegion());
}

inline void Window::applyGeometryClip(const Rect& clip) {
    // The clip decides culling; the translation set beside it is sent by the next frame.
    markSubtreeDirty();
    if (!keptImageryStaysPlacedUnder(clip)) unplaceKeptImagery();
    for (GeometryBuffer* g : {d_geometry, d_geometryAfter})
        if (g) g->setClippingRegion(clip);
}

void Window::updateGeometryClipping() { applyGeometryClip(getGeometryClip()); }

// ---- a parent's size change ------------------------------------------------------------------

struct Window::SizedParentShare {
    explicit SizedParentShare(const Window& p) : parent(p) {}
    // A handler ran: anything read may have moved.
    void forget() {
        quietRead = false;
        cornersRead = 0;
        clipsRead = 0;
        refsRead = 0;
    }
    // No window's event has a subscriber in the set that hears every window.
    bool quiet() {
        if (!quietRead) {
            const GlobalEventSet* global = GlobalEventSet::getSingletonPtr();
            quietNow = !global || global->firesNobody();
            quietRead = true;
        }
        return quietNow;
    }
    // A child's kind, from its flags: clipped by the parent (bit 0), non-client (bit 1).
    [[gnu::always_inline]] static uint kindOf(const Window& child) {
        static_assert(WF_NonClient == WF_ClippedByParent + 1, "the two flags side by side");
        return (child.d_flags >> WF_ClippedByParent) & 3u;
    }
    // keepAreaUnderSizedParent() for a child of the parent that keeps its area, while no handler
    // has run.
    bool keepArea(Window& w);
    // The same for a child the change only moves at its size (SM_Moved): where its inner area's
    // size came out otherwise, the caller lays its children out (SM_LaysOut).
    SizedChildMove moveAtSize(Window& w);
    // keepArea(), else moveAtSize().
    SizedChildMove place(Window& w) { return keepArea(w) ? SM_Moved : moveAtSize(w); }
    // What a child of kind `nonClient` (bit 1 of a kind) is placed and sized against: its
    // reference rect and the size its area's scales take.
    struct Reference {
        Rect rect;
        Size base;
    };
    const Reference& reference(uint nonClient) {
        if (!(refsRead & (1u << nonClient))) {
            refs[nonClient].rect = parent.cachedRect(nonClient ? R_Outer : R_Inner);
            refs[nonClient].base = nonClient ? parent.d_pixelSize : refs[nonClient].rect.getSize();
            refsRead |= 1u << nonClient;
        }
        return refs[nonClient];
    }
    // Whether `outer` stands at the reference corner of a child of kind `kind` plus the offsets
    // of `at` (keepsPixelAreaInParent()). The corner is read when first asked: a parent's inner
    // rect may ask its look.
    [[gnu::always_inline]] bool keepsCorner(uint kind, const UVector2& at, const Rect& outer) {
        const uint nonClient = kind >> 1;
        float* const corner = corners[nonClient];
        if (!(cornersRead & (1u << nonClient))) {
            const Rect ref = parent.cachedRect(nonClient ? R_Outer : R_Inner);
            // Laid out as a rect's top and left.
            corner[0] = corner[1] = ref.d_top;
            corner[2] = corner[3] = ref.d_left;
            cornersRead |= 1u << nonClient;
        }
#if defined(__SSE2__)
        static_assert(sizeof(UVector2) == 4 * sizeof(float), "a point's terms are four floats");
        // The terms are (x scale, x offset, y scale, y offset): the offsets go under the top and
        // the left, summed and compared as one would one by one.
        const __m128 terms = _mm_loadu_ps(&at.d_x.d_scale);
        const __m128 placed = _mm_add_ps(_mm_load_ps(corner), _mm_shuffle_ps(terms, terms, _MM_SHUFFLE(1, 1, 3, 3)));
        return (_mm_movemask_ps(_mm_cmpeq_ps(placed, _mm_loadu_ps(&outer.d_top))) & 5) == 5;
#else
        return corner[2] + at.d_x.d_offset == outer.d_left && corner[0] + at.d_y.d_offset == outer.d_top;
#endif
    }
    // What getGeometryClip() gives a child of kind `kind`, with its forms for the test of what
    // the child kept.
    [[gnu::always_inline]] const KeptImagery::ClipTest& clip(uint kind) {
        if (!(clipsRead & (1u << kind))) {
            clips[kind].set((kind & 1u) ? parent.getClipRect(kind >> 1) : parent.getDisplayRect());
            clipsRead |= 1u << kind;
        }
        return clips[kind];
    }

    const Window& parent;
    // What has been read since the last handler ran, a bit for each kind.
    uint cornersRead = 0;
    uint clipsRead = 0;
    uint refsRead = 0;
    bool quietRead = false;
    bool quietNow = false;
    alignas(16) float corners[2][4];
    KeptImagery::ClipTest clips[4];
    Reference refs[2];
};

// onParentSized() for a window without children that keeps its pixel area and the toolkit's
// handlers, and whose events nobody hears: nothing runs between it and its siblings that could
// move what they share, and only its clip can change. The clip is applied here as
// applyGeometryClip() would, read from what the siblings share. The caller knows that `w` is a
// child of the parent and that the set that hears every window is quiet.
[[gnu::always_inline]] inline bool Window::SizedParentShare::keepArea(Window& w) {
    constexpr uint8_t form = AR_Pixels | AR_FarCorner | AR_OwnHandlers;
    if ((w.d_areaForm & form) != form || !w.d_children.empty() || !w.d_rectValid[R_Outer] || !w.d_rectValid[R_Inner] ||
        !w.d_events.empty())
        return false;
    // keepsPixelAreaInParent() on the shared corner.
    const uint kind = SizedParentShare::kindOf(w);
    const Rect& outer = w.d_rects[R_Outer];
    if (!keepsCorner(kind, w.d_area.d_min, outer) || w.getEffectiveScale() != 1.0f) return false;
    w.d_rectValid[R_OuterClipper] = w.d_rectValid[R_InnerClipper] = w.d_rectValid[R_HitTest] = false;
    w.d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged));
    const KeptImagery::ClipTest& test = clip(kind);
    const Rect& given = test.clip;
    // The parent is marked already: only this window's own mark is set.
    w.d_subtreeDirty = true;
    GeometryBuffer* const geometry = w.d_geometry;
    KeptImagery* const kept = w.d_keptImagery;
    if (GeometryBuffer* const after = w.d_geometryAfter) storeClippingRegion(*after, given);
    if (!geometry) {
        if (kept) kept->placed = false;
        return true;
    }
    bool redraw;
    if (kept && kept->placed) {
        // A new clip that cuts nothing of what the window keeps (it stays placed) changes
        // nothing it shows.
        // keptImageryStaysPlacedUnder() on the outer rect read above.
        redraw = !kept->staysWholeUnder(test, outer) && !KeptImagery::sameBits(given, geometry->getClippingRegion());
        if (redraw) kept->placed = false;
        storeClippingRegion(*geometry, given);
    } else {
        const Rect oldClip = geometry->getClippingRegion();
        geometry->setClippingRegion(given);
        redraw = geometry->getClippingRegion() != oldClip;
    }
    if (redraw) w.markForRedraw(false);
    return true;
}

// onParentSized() for a window without children that the change moves at its size, with the
// toolkit's handlers and its outer rect, whose events nobody hears: its area, its buffers'
// transform and clip are set here as the handlers and the next frame's settings would set them.
// Where what it kept, moved with it, stays whole under the new clip, it stays placed: the next
// frame sends it again from the new place without reading the look. Refused, having changed
// nothing, for a window the full handlers must see.
inline Window::SizedChildMove Window::SizedParentShare::moveAtSize(Window& w) {
    constexpr uint8_t form = AR_Moved | AR_FarCorner | AR_OwnHandlers;
    // Buffer settings still to be made (a new pivot) are left to the next frame's full settings.
    if ((w.d_areaForm & (form | AR_Pixels)) != form || !w.d_children.empty() || !w.d_rectValid[R_Outer] ||
        !w.d_events.empty() || (w.d_actionFlags & ((1u << AF_HasSurface) | (1u << AF_RenderSettingsDirty))) ||
        w.d_horizontalAlignment != HA_LEFT || w.d_verticalAlignment != VA_TOP || w.getEffectiveScale() != 1.0f)
        return SM_Refused;
    const uint kind = kindOf(w);
    const Reference& ref = reference(kind >> 1);
    // The area set again against the new size keeps its terms and its pixel size, bit for bit.
    const UVector2 size = w.d_area.getSize();
    const Size pixelSize = pixelSizeIn(ref.base, size);
    const UVector2 farCorner = w.d_area.d_min + size;
    if (std::memcmp(&pixelSize, &w.d_pixelSize, sizeof(Size)) != 0 ||
        std::memcmp(&farCorner, &w.d_area.d_max, sizeof(UVector2)) != 0 || w.d_area.d_min != w.d_area.d_min)
        return SM_Refused;
    Rect outer(Point(0, 0), w.d_pixelSize);
    outer.offset(w.screenPositionIn(ref.rect));
    const Rect oldOuter = w.d_rects[R_Outer];
    // One that stays where it was, or lands nowhere, is the full handlers'.
    if (outer == oldOuter || outer != outer) return SM_Refused;
    // The look's inner area over the new place: at another size (a place's rounding is enough)
    // the window's children are laid out again. Where that does nothing the inner rect is left
    // to be read when asked for, as the handlers leave it.
    const bool laysOutNothing = w.d_windowRenderer ? w.d_windowRenderer->getWindow() == &w &&
                                                         w.d_windowRenderer->laysOutNothing()
                                                   : w.d_lookName.empty();
    bool innerSized = false;
    if (laysOutNothing) {
        w.d_rects[R_Outer] = outer;
        w.d_rectValid[R_Inner] = false;
    } else {
        const Rect oldInner = w.d_rectValid[R_Inner] ? w.d_rects[R_Inner] : w.computeRect(R_Inner);
        w.d_rects[R_Outer] = outer;
        innerSized = w.computeRect(R_Inner).getSize() != oldInner.getSize();
    }
    w.d_rectValid[R_OuterClipper] = w.d_rectValid[R_InnerClipper] = w.d_rectValid[R_HitTest] = false;
    w.d_actionFlags &= ~((1u << AF_AreaKept) | (1u << AF_ClipChanged) | (1u << AF_RenderSettingsDirty));
    if (ms_movedAtSize == &w) ms_movedAtSize = nullptr;
    const KeptImagery::ClipTest& test = clip(kind);
    const Rect& given = test.clip;
    GeometryBuffer* const geometry = w.d_geometry;
    // The settings the next frame would give the buffers; the pivot, a term of the size, they
    // hold already.
    const Vector3 translation(outer.d_left, outer.d_top, 0);
    const bool clipped = geometry && geometry->place(translation, given);
    if (GeometryBuffer* const after = w.d_geometryAfter) after->place(translation, given);
    // What the move handler marks: a window moved whole inside its clip, from inside it, only
    // places its effects again.
    const bool inside = geometry && !clipped && KeptImagery::contains(given, outer);
    if ((inside && w.testFlag(WF_MovedInsideClip)) || !w.d_needsRedraw) w.setFlag(WF_UIEffectsDirty, true);
    w.setFlag(WF_MovedInsideClip, inside);
    w.d_needsRedraw = true;
    w.d_subtreeDirty = true;
    if (System* sys = System::getSingletonPtr())
        if (!sys->isRedrawRequested() && !w.isNoRedrawInherited() && w.isVisible()) sys->signalRedraw();
    // Kept at its size under the key it was drawn with: moved as far as the window moved from
    // there, nothing of it cut, the window still meeting its clip.
    if (KeptImagery* const kept = w.d_keptImagery) {
        if (kept->placed && !(geometry && kept->valid && !kept->cut && !w.testFlag(WF_Culled) &&
                              kept->key.resources == KeptImagery::resourceEpoch() && kept->size == w.d_pixelSize &&
                              outer.isOverlapped(given) && kept->staysWholeMovedTo(outer, given)))
            kept->placed = false;
    }
    return innerSized ? SM_LaysOut : SM_Moved;
}

inline void Window::prefetchSized(const Window* w) {
    __builtin_prefetch(&w->d_areaForm);
    __builtin_prefetch(&w->d_area);
    __builtin_prefetch(&w->d_rects[R_Outer]);
    __builtin_prefetch(&w->d_children);
    __builtin_prefetch(&w->d_events);
}

inline void Window::prefetchSizedParts(const Window* w) {
    if (w->d_geometry) __builtin_prefetch(w->d_geometry);
    if (w->d_geometryAfter) __builtin_prefetch(w->d_geometryAfter);
    if (const KeptImagery* kept = w->d_keptImagery) {
        __builtin_prefetch(kept);
        __builtin_prefetch(reinterpret_cast<const char*>(kept) + 64);
    }
}

inline Window::SizedChildMove Window::keepAreaUnderSizedParent(SizedParentShare& share) {
    // A child an earlier sibling's handler moved elsewhere takes its own parent's.
    if (d_parent != &share.parent || !share.quiet()) return SM_Refused;
    return share.place(*this);
}

void Window::sizeChildren() {
    SizedParentShare share(*this);
    // Each child that keeps its area sets only its own clean mark.
    markSubtreeDirty();
    // Children that keep their area or only move run nothing that could change the list: it is
    // read in place up to the first child whose handlers run, and from there from a copy of what
    // it held then.
    Window* const* at = d_children.data();
    Window* const* const end = at + d_children.size();
    SizedChildMove first = SM_Refused;
    if (share.quiet()) {
        // Each child's own lines are asked for a few children ahead, its buffers' and kept
        // imagery's (found through those) two ahead: the walk waits on memory, not on the work.
        constexpr ptrdiff_t ahead = 4;
        for (ptrdiff_t i = 0; i < ahead && i < end - at; ++i) prefetchSized(at[i]);
        while (at != end) {
            if (end - at > ahead) prefetchSized(at[ahead]);
            if (end - at > 2) prefetchSizedParts(at[2]);
            if ((first = share.place(**at)) != SM_Moved) break;
            ++at;
        }
    }
    if (at == end) return;
    const std::vector<Window*> children(at, end);
    for (size_t i = 0; i < children.size(); ++i) {
        Window* const child = children[i];
        // Most windows keep the toolkit's handlers: called as they stand, they need no lookup.
        if (child->d_areaForm & AR_OwnHandlers) {
            // The first child was asked in place already.
            const SizedChildMove move = i == 0 ? first : child->keepAreaUnderSizedParent(share);
            if (move == SM_Moved) continue;
            if (move == SM_LaysOut) {
                // What its size handler does beyond what was done for it.
                child->performChildWindowLayout();
            } else {
                WindowEventArgs args(this);
                child->Window::onParentSized(args);
            }
        } else {
            WindowEventArgs args(this);
            child->onParentSized(args);
        }
        share.forget();
        // A handler may have let a frame settle this window: its children mark it again.
        markSubtreeDirty();
    }
}

// ---- hit testing -------------------------------------------------------------------------

bool Window::isHit(const Vector2& position, bool allowDisabled) const {
    if (isDisabled() && !allowDisabled && !isDisableClickable()) return false;
    const Rect r = getHitTestRect();
    if (r.getWidth() == 0 || r.getHeight() == 0) return false;
    return r.isPointInRect(position);
}

Window* Window::getChildAtPosition(const Vector2& position) const { return getTargetChildAtPosition(position, false); }

Window* Window::getTargetChildAtPosition(const Vector2& position, bool allowDisabled) const {
    for (auto it = d_drawList.rbegin(); it != d_drawList.rend(); ++it) {
        Window* child = *it;
        if (!child->isVisible()) continue;
        if (Window* deeper = child->getTargetChildAtPosition(position, allowDisabled)) return deeper;
        if (!child->isMousePassThroughEnabled() && child->isHit(position, allowDisabled)) return child;
    }
    return nullptr;
}

}  // namespace ZGUI
