// Window drawing, rendering surfaces, text and font, window renderers and looks, and the typed
// values of look-defined properties.
#include "zgui/window.h"

#include <algorithm>
#include <vector>

#include "zgui/font.h"
#include "zgui/imageset.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"
#include "zgui/system.h"
#include "zgui/theme/theme_imagery.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_renderer.h"
#include "kept_imagery.h"
#include "toolkit_shared.h"

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::systemRenderer;

// How many siblings ahead a walk asks for the windows' lines: enough to cover the memory's
// latency with the visits between, few enough that they are still there when visited.
constexpr size_t kWalkAhead = 4;
}  // namespace

// ---- drawing -------------------------------------------------------------------------------

template <typename Visit>
void Window::visitPrefetching(const std::vector<Window*>& windows, bool buffers, Visit&& visit) {
    Window* const* const list = windows.data();
    const size_t count = windows.size();
    for (size_t i = 0; i < count && i < kWalkAhead; ++i) prefetchWalked(list[i], buffers);
    for (size_t i = 0; i < count; ++i) {
        if (i + kWalkAhead < count) prefetchWalked(list[i + kWalkAhead], buffers);
        // The next window's lines were asked for a few visits ago; its buffer is the next wait.
        if (buffers && i + 1 < count && list[i + 1] && list[i + 1]->d_geometry)
            __builtin_prefetch(list[i + 1]->d_geometry);
        visit(list[i]);
    }
}

void Window::invalidate(bool recursive) {
    dropKeptImagery();
    markForRedraw(recursive);
}

void Window::markForRedraw(bool recursive) {
    markSubtreeForRedraw(recursive);
    // A child is hidden or kept from redrawing whenever its parent is: one signal says it all.
    // Once given, the ancestors need no walk (a layout change marks every window).
    System* sys = System::getSingletonPtr();
    if (!sys || sys->isRedrawRequested() || isNoRedrawInherited() || !isVisible()) return;
    sys->signalRedraw();
}

void Window::markSubtreeForRedraw(bool recursive) {
    if (recursive || !d_needsRedraw) {
        d_needsRedraw = true;
        setFlag(WF_UIEffectsDirty, true);
    }
    markSubtreeDirty();
    // The draw list holds the same windows as the children, on the line the marking reads.
    if (recursive) visitPrefetching(d_drawList, false, [](Window* child) { child->markDescendantForRedraw(); });
}

// The ancestors are marked dirty already: the window needs only its own flags.
void Window::markDescendantForRedraw() {
    d_needsRedraw = true;
    setFlag(WF_UIEffectsDirty, true);
    d_subtreeDirty = true;
    // Most windows are leaves: no walk to set up.
    if (!d_drawList.empty())
        visitPrefetching(d_drawList, false, [](Window* child) { child->markDescendantForRedraw(); });
}

void Window::prefetchWalked(const Window* w, bool drawn) {
    if (!w) return;
    // Marking reads only the line of the per-frame fields; drawing also the first line, for
    // the virtual calls.
    __builtin_prefetch(&w->d_rects[R_Outer]);
    if (!drawn) return;
    __builtin_prefetch(w);
}

void Window::dropKeptImagery() {
    if (d_keptImagery) d_keptImagery->drop();
}

void Window::onPropertyWritten() { dropKeptImagery(); }

void Window::setNoRedraw(bool setting) {
    // Billboards switch it around every render: an unchanged setting marks nothing.
    if (testFlag(WF_NoRedraw) == setting) return;
    setFlag(WF_NoRedraw, setting);
    markSubtreeDirty(true);
}

namespace {
// The subtrees a pass draws after the rest, in the order met (UI thread only).
std::vector<Window*>& drawnLast() {
    static std::vector<Window*> windows;
    return windows;
}
}  // namespace

void Window::setDrawnLast(bool setting) {
    if (((d_actionFlags >> AF_DrawnLast) & 1u) == uint(setting)) return;
    d_actionFlags ^= (1u << AF_DrawnLast);
    markSubtreeDirty(true);
    if (System* sys = System::getSingletonPtr()) {
        sys->d_drawListChanged = true;
        sys->signalRedraw();
    }
}

void Window::render(bool prepareOnly) {
    if (!isVisible() || isNoRedrawInherited()) return;
    // A frame that resubmits every buffer, or only prepares them, walks everything.
    const System* sys = System::getSingletonPtr();
    const bool skipClean = !prepareOnly && sys && !sys->d_drawListChanged;
    std::vector<Window*>& last = drawnLast();
    const size_t first = last.size();
    renderSubtree(prepareOnly, skipClean);
    for (size_t i = first; i < last.size(); ++i) last[i]->renderSubtree(prepareOnly, skipClean);
    last.resize(first);
}

// The ancestors are known to be visible and drawable: only the window's own flags are looked at.
void Window::renderSubtree(bool prepareOnly, bool skipClean) {
    // Every window of a clean subtree would only refresh a transform that has not changed.
    if (skipClean && !d_subtreeDirty) return;
    if ((d_actionFlags & (1u << AF_HasSurface)) && !d_surface->isInvalidated()) return;
    drawSelf(prepareOnly);
    // From here a change marks the window again; a pass that only prepares settles nothing.
    const bool settle = !prepareOnly;
    if (settle) d_subtreeDirty = false;
    if (testFlag(WF_UIEffectsDirty)) {
        // Most windows have no effects to place.
        if (d_actionFlags & ((1u << AF_HasFace) | (1u << AF_HasSurface)))
            refreshUIEffectPlacement();
        else
            setFlag(WF_UIEffectsDirty, false);
    }
    // Most windows are leaves: their visit stays short.
    const bool childDirty = !d_drawList.empty() && renderChildren(prepareOnly, skipClean);
    endDrawSelf();
    // A culled window empties its buffer every frame, a surface is asked every frame: never clean.
    if (settle && (childDirty || d_needsRedraw || (d_geometry && testFlag(WF_Culled)) || testFlag(WF_UIEffectsDirty) ||
                   (d_actionFlags & ((1u << AF_HasSurface) | (1u << AF_RenderSettingsDirty)))))
        d_subtreeDirty = true;
}

inline bool Window::renderPlacedLeaf(bool prepareOnly) {
    constexpr uint other = (1u << AF_HasSurface) | (1u << AF_HasFace) | (1u << AF_RenderSettingsDirty);
    // Where the replay does not apply, renderSubtree() asks it again and comes to the same answer.
    if (prepareOnly || !d_needsRedraw || !d_subtreeDirty || (d_actionFlags & other) || !d_geometry ||
        !d_drawList.empty() || !replayPlaced(false))
        return false;
    // Settled as renderSubtree() settles it.
    d_subtreeDirty = false;
    setFlag(WF_UIEffectsDirty, false);
    endDrawSelf();
    if (d_needsRedraw || testFlag(WF_Culled) || testFlag(WF_UIEffectsDirty) ||
        (d_actionFlags & ((1u << AF_HasSurface) | (1u << AF_RenderSettingsDirty))))
        d_subtreeDirty = true;
    return true;
}

bool Window::renderChildren(bool prepareOnly, bool skipClean) {
    bool childDirty = false;
    visitPrefetching(d_drawList, true, [&](Window* child) {
        if (!child) {
            logMessage("Null point of child, parent is:  " + d_name);
            return;
        }
        if (child->testFlag(WF_Visible) && !child->testFlag(WF_NoRedraw)) {
            if (child->d_actionFlags & (1u << AF_DrawnLast))
                drawnLast().push_back(child);
            else if (!child->renderPlacedLeaf(prepareOnly))
                child->renderSubtree(prepareOnly, skipClean);
            childDirty = childDirty || child->d_subtreeDirty;
        }
    });
    return childDirty;
}

void Window::drawSelf(bool prepareOnly) {
    if (!d_geometry) return;
    if (d_actionFlags & (1u << AF_RenderSettingsDirty)) refreshRenderSettings();
    if (d_needsRedraw && replayPlaced(prepareOnly)) return;
    const Rect outer = getUnclippedOuterRect();
    const Rect clip = d_geometry->getClippingRegion();
    const bool inside = outer.isOverlapped(clip);
    if (testFlag(WF_Culled) && !inside) {
        // The buffer lets go of its glyphs: what was kept may name reused glyph slots.
        d_geometry->reset();
        dropKeptImagery();
    } else {
        setFlag(WF_Culled, !inside);
        if (d_needsRedraw) {
            if (!d_renderedStringValid) getRenderedString();
            // The look empties the buffer itself: a kept one in the same call that sends it again.
            if (d_windowRenderer && d_windowRenderer->getWindow() == this) {
                if (renderLook(outer, clip, inside, prepareOnly)) return;
            } else {
                d_geometry->reset();
                if (!d_windowRenderer) populateGeometryBuffer();
            }
        }
    }
    if (prepareOnly) return;
    System* sys = System::getSingletonPtr();
    if (sys && sys->d_drawListChanged)
        d_geometry->draw();
    else
        d_geometry->updateTransform();
}

inline bool Window::replayPlaced(bool prepareOnly) {
    const KeptImagery* kept = d_keptImagery;
    // Placed implies a renderer that keeps imagery and a window found inside its clip; the culled
    // mark is set only by a draw, which saw the same rect and clip. What moves under every window
    // at once (a resource change) is asked first: there the whole redraw reads its looks.
    if (!kept || !kept->placed ||
        (kept->key.resources != KeptImagery::resourceEpoch() && !keptSurvivesResourceChange()))
        return false;
    if (!kept->valid || testFlag(WF_Culled) || !d_renderedStringValid || kept->placedEpoch != ms_inheritedEpoch ||
        kept->key.looks != WidgetLookManager::getGeneration() || kept->key.renderer != d_windowRenderer ||
        d_windowRenderer->getWindow() != this || !kept->keptFor(d_geometry))
        return false;
    replayKept(prepareOnly);
    return true;
}

inline void Window::replayKept(bool prepareOnly) {
    const System* sys = System::getSingletonPtr();
    const bool sendAll = !prepareOnly && sys && sys->d_drawListChanged;
    d_keptImagery->resetAndReplay(*d_geometry, !prepareOnly && !sendAll);
    if (sendAll) d_geometry->draw();
}

bool Window::keptSurvivesResourceChange() {
    KeptImagery* const kept = d_keptImagery;
    if (!kept->program) return false;
    // The state is followed only while the looks it belongs to stand. What fails is not asked
    // again: the look draws anew.
    const uint32_t looks = WidgetLookManager::getGeneration();
    if (!kept->valid || kept->key.looks != looks || kept->key.renderer != d_windowRenderer) {
        kept->program = nullptr;
        return false;
    }
    // Resolved once for every window that draws the state.
    const uint32_t resources = KeptImagery::resourceEpoch();
    uint32_t stamp;
    if (!kept->program->knownImagesOnlyStamp(looks, resources, Imageset::getChangeEpoch(), stamp))
        stamp = kept->program->getImagesOnlyStamp(*this);
    // A program that draws otherwise: another window of the same state, size and scale may have
    // drawn from it already.
    // What another window drew and this one sends may be held for the new program already: the
    // program drew it again as it was, so it is what this window would draw now.
    if (stamp != kept->programStamp && kept->borrowed && kept->borrowed->stamp == stamp) {
        kept->programStamp = stamp;
    } else if (stamp != kept->programStamp) {
        SharedLookOutput* shared = kept->program->sharedOutput(stamp, d_pixelSize);
        if (!shared || !kept->adopt(*shared, d_pixelSize, d_geometry, d_geometry->getTranslation())) {
            kept->program = nullptr;
            return false;
        }
    }
    kept->key.resources = resources;
    return true;
}

void Window::unplaceKeptImagery() {
    if (d_keptImagery) d_keptImagery->placed = false;
}

inline bool Window::renderLook(const Rect& outer, const Rect& clip, bool inside, bool prepareOnly) {
    if (!d_windowRenderer->keepsImagery()) {
        d_geometry->reset();
        d_windowRenderer->render();
        return false;
    }
    // A full redraw that changed nothing a window inherits need not walk its ancestors again.
    const uint32_t epoch = ms_inheritedEpoch;
    const uint32_t looks = WidgetLookManager::getGeneration();
    if (d_keptImagery && d_keptImagery->key.resources != KeptImagery::resourceEpoch()) keptSurvivesResourceChange();
    if ((d_keptImagery && d_keptImagery->stillMatches(epoch, d_windowRenderer, looks, outer, clip) &&
         d_keptImagery->keptFor(d_geometry)) ||
        renderLookKeyed(outer, clip, epoch, looks, inside)) {
        d_keptImagery->placed = inside;
        d_keptImagery->placedEpoch = epoch;
        replayKept(prepareOnly);
        return true;
    }
    return false;
}

bool Window::renderLookKeyed(const Rect& outer, const Rect& clip, uint32_t epoch, uint32_t looks, bool inside) {
    KeptImagery::Key key;
    key.renderer = d_windowRenderer;
    key.looks = looks;
    key.resources = KeptImagery::resourceEpoch();
    key.outer = outer;
    key.clip = clip;
    if (d_keptImagery && d_keptImagery->inheritedEpoch == epoch) {
        // A new place or clip alone (a display-size change): what the window inherits is as read.
        key.disabled = d_keptImagery->key.disabled;
        key.alpha = d_keptImagery->key.alpha;
        key.scale = d_keptImagery->key.scale;
    } else {
        key.disabled = isDisabled();
        key.alpha = getEffectiveAlpha();
        key.scale = getEffectiveScale();
    }
    // A window moved at its size (a display-size change that moves it) draws what it drew at
    // the old place, in its buffer's new translation.
    if (d_keptImagery && d_keptImagery->valid &&
        (d_keptImagery->matches(key) || d_keptImagery->matchesMoved(key, d_pixelSize)) &&
        d_keptImagery->keptFor(d_geometry)) {
        // What was kept stays under the key it was drawn with: a clip that grows and shrinks back
        // is checked against the same reach.
        if (d_keptImagery->key.sameBytes(key)) d_keptImagery->inheritedEpoch = epoch;
        return true;
    }
    d_geometry->reset();
    if (!d_keptImagery) d_keptImagery = new KeptImagery;
    KeptImagery& kept = *d_keptImagery;
    kept.clear();
    // The key is what the look is about to draw under, even if it throws. Field by field: the
    // key's stores have not landed yet, and a copy of the whole would wait for each of them.
    kept.key.renderer = key.renderer;
    kept.key.looks = key.looks;
    kept.key.resources = key.resources;
    kept.key.disabled = key.disabled;
    kept.key.outer = outer;
    kept.key.clip = clip;
    kept.key.alpha = key.alpha;
    kept.key.scale = key.scale;
    kept.key.unused = 0;
    kept.size = d_pixelSize;
    kept.inheritedEpoch = epoch;
    // Before the look draws: a move it makes of the window's rect or clip takes it back.
    kept.placed = inside;
    kept.placedEpoch = epoch;
    const uint32_t drops = kept.drops;
    GeometryBuffer* const own = d_geometry;
    KeptImageryRecorder recorder(*own, kept);
    // Put back even when the look throws.
    struct Restore {
        GeometryBuffer*& slot;
        GeometryBuffer* own;
        ~Restore() { slot = own; }
    } restore{d_geometry, own};
    d_geometry = &recorder;
    d_windowRenderer->render();
    // A change told while the look drew is not in what it drew.
    kept.valid = recorder.keepable() && kept.drops == drops;
    // The first of the windows drawing a state's new program offers what it drew to the rest.
    if (kept.valid && kept.program && !kept.cut && !kept.program->sharedOutput(kept.programStamp, kept.size))
        kept.program->offerOutput(kept, own->getTranslation());
    return false;
}

// ---- rendering surfaces --------------------------------------------------------------------

RenderingSurface* Window::getRenderingSurface() const { return d_surface; }

RenderingSurface* Window::getTargetRenderingSurface() const {
    if (d_surface) return d_surface;
    if (d_parent) return d_parent->getTargetRenderingSurface();
    Renderer* renderer = systemRenderer();
    return renderer ? &renderer->getDefaultRenderingRoot() : nullptr;
}

void Window::transferChildSurfaces(RenderingSurface& to) {
    for (Window* child : d_children) {
        if (child->d_surface)
            to.transferRenderingWindow(*child->d_surface);
        else
            child->transferChildSurfaces(to);
    }
}

void Window::setParent(Window* parent) {
    d_parent = parent;
    ++ms_visibilityEpoch;
    ++ms_inheritedEpoch;
    if (!d_surface) {
        if (RenderingSurface* target = getTargetRenderingSurface()) transferChildSurfaces(*target);
    } else if (parent) {
        if (RenderingSurface* target = parent->getTargetRenderingSurface()) target->transferRenderingWindow(*d_surface);
    } else if (Renderer* renderer = systemRenderer()) {
        renderer->getDefaultRenderingRoot().transferRenderingWindow(*d_surface);
    }
}

void Window::setUsingAutoRenderingSurface(bool setting) {
    Renderer* renderer = systemRenderer();
    if (setting) {
        if (testFlag(WF_AutoRenderingSurface)) return;
        setFlag(WF_AutoRenderingSurface, true);
        TextureTarget* target = renderer ? renderer->createTextureTarget() : nullptr;
        if (target) {
            RenderingSurface* serving = getTargetRenderingSurface();
            d_surface = &serving->createRenderingWindow(*target);
            d_actionFlags |= (1u << AF_HasSurface);
            transferChildSurfaces(*d_surface);
            d_surface->setSize(d_pixelSize);
            d_surface->setPosition(getUnclippedOuterRect().getPosition());
            invalidate();
        }
    } else {
        if (!testFlag(WF_AutoRenderingSurface) || !d_surface) return;
        setFlag(WF_AutoRenderingSurface, false);
        RenderingWindow* old = d_surface;
        d_surface = nullptr;
        d_actionFlags &= ~(1u << AF_HasSurface);
        if (RenderingSurface* serving = getTargetRenderingSurface()) transferChildSurfaces(*serving);
        TextureTarget* target = &old->getTextureTarget();
        old->getOwner().destroyRenderingWindow(*old);
        if (renderer) renderer->destroyTextureTarget(target);
        invalidate();
    }
    notifyScreenAreaChanged(true);
}

void Window::getRenderingContext_impl(RenderingContext& ctx) const {
    if (d_surface) {
        ctx.surface = d_surface;
        ctx.owner = this;
        ctx.offset = getScaledPoint(Vector2(0, 0));
        ctx.queue = 3;
    } else if (d_parent) {
        if (d_parent->d_windowRenderer)
            d_parent->d_windowRenderer->getRenderingContext(ctx);
        else
            d_parent->getRenderingContext_impl(ctx);
    } else {
        Renderer* renderer = systemRenderer();
        ctx.surface = renderer ? &renderer->getDefaultRenderingRoot() : nullptr;
        ctx.owner = nullptr;
        ctx.offset = Vector2(0, 0);
        ctx.queue = 3;
    }
}

// ---- text ----------------------------------------------------------------------------------

void Window::setText(const String& text) {
    d_text = text;
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onTextChanged(args);
}

void Window::setText(const char* utf8_text) {
    if (!utf8_text) return;
    d_text = reinterpret_cast<const utf8*>(utf8_text);
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onTextChanged(args);
}

void Window::setAnsiText(const char* text) {
    if (!text) return;
    setText(String::ansiToUtf8(text));
}

void Window::insertText(const String& text, size_t position) {
    d_text.insert(position, text);
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onTextChanged(args);
}

void Window::appendText(const String& text) {
    d_text.append(text);
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onTextChanged(args);
}

void Window::setFont(Font* font) {
    d_font = font;
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onFontChanged(args);
}

void Window::setFont(const String& name) {
    setFont(name.empty() ? nullptr : &FontManager::getSingleton().get(name));
}

Font* Window::getFont(bool useDefault) const {
    if (d_font || !useDefault) return d_font;
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

void Window::setFontSize(uint8_t size) {
    d_fontSize = size;
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onFontSizeChanged(args);
}

void Window::setGlyphType(int type) {
    if (type == d_glyphType) return;
    d_glyphType = type;
    System* sys = System::getSingletonPtr();
    const bool bad = sys ? sys->checkRange(-1, 4, type, "Window::setGlyphType: " + d_name) != 0 : (type < 0 || type > 3);
    if (bad) d_glyphType = 0;
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onGlyphTypeChanged(args);
}

int Window::getGlyphType() const {
    if (d_glyphType < 0 || d_glyphType > 3) logMessage("Window::getGlyphType: " + d_name);
    return d_glyphType;
}

void Window::setTextParsingEnabled(bool setting) {
    setFlag(WF_TextParsingEnabled, setting);
    d_renderedStringValid = false;
    WindowEventArgs args(this);
    onTextParsingChanged(args);
}

const RenderedString& Window::getRenderedString() const {
    if (!d_renderedStringValid) {
        d_renderedString = getRenderedStringParser().parse(getText(), getFont(true), d_fontSize, d_glyphType, nullptr);
        d_renderedStringValid = true;
    }
    return d_renderedString;
}

RenderedStringParser& Window::getRenderedStringParser() const {
    static DefaultRenderedStringParser plain;
    static BasicRenderedStringParser markup;
    if (!isTextParsingEnabled()) return plain;
    System* sys = System::getSingletonPtr();
    if (sys && sys->getDefaultRenderedStringParser()) return *sys->getDefaultRenderedStringParser();
    return markup;
}

void Window::onFontChanged(WindowEventArgs&) {
    // The default font may have changed under a window without its own: measure again.
    d_renderedStringValid = false;
    performChildWindowLayout();
    invalidate();
}

void Window::onFontSizeChanged(WindowEventArgs&) {
    performChildWindowLayout();
    invalidate();
}

void Window::onGlyphTypeChanged(WindowEventArgs&) {
    performChildWindowLayout();
    invalidate();
}

// ---- window renderer and looks ------------------------------------------------------------

const String& Window::getWindowRendererName() const {
    static const String none;
    return d_windowRenderer ? d_windowRenderer->getName() : none;
}

void Window::setWindowRenderer(const String& name) {
    if (d_keptImagery && !(d_windowRenderer && d_windowRenderer->getName() == name)) {
        delete d_keptImagery;
        d_keptImagery = nullptr;
    }
    if (d_windowRenderer) {
        if (d_windowRenderer->getName() == name) return;
        WindowEventArgs args(this);
        onWindowRendererDetached(args);
        if (WindowRendererManager* wrm = WindowRendererManager::getSingletonPtr())
            wrm->destroyWindowRenderer(d_windowRenderer);
        d_windowRenderer = nullptr;
    }
    if (name.empty()) {
        logMessage("Window::setWindowRenderer: Attempt to assign a 'null' window renderer to window '" + d_name +
                   "'.");
        return;
    }
    WindowRendererManager* wrm = WindowRendererManager::getSingletonPtr();
    d_windowRenderer = wrm ? wrm->createWindowRenderer(name) : nullptr;
    if (!d_windowRenderer) return;
    WindowEventArgs args(this);
    onWindowRendererAttached(args);
}

void Window::onWindowRendererAttached(WindowEventArgs&) {
    const String& cls = d_windowRenderer->getClass();
    if (!validateWindowRenderer(cls)) {
        logMessage("Window::onWindowRendererAttached: The window renderer '" + d_windowRenderer->getName() +
                   "' is not compatible with this widget type (" + getType() + ")");
        return;
    }
    if (!testClassName(cls)) {
        logMessage("Window::onWindowRendererAttached: The window renderer '" + d_windowRenderer->getName() +
                   "' is not compatible with this widget type (" + getType() + "). It requires a '" + cls +
                   "' based window type.");
        return;
    }
    d_windowRenderer->d_window = this;
    d_windowRenderer->onAttach();
    d_rectValid[R_Inner] = false;
}

void Window::onWindowRendererDetached(WindowEventArgs&) {
    // A renderer kept apart as incompatible was never attached.
    if (d_windowRenderer->d_window != this) return;
    d_windowRenderer->onDetach();
    d_windowRenderer->d_window = nullptr;
    d_rectValid[R_Inner] = false;
}

namespace {

// The looks being attached, outermost first (UI thread only): a look whose child windows are
// given the same look again, directly or through other looks, would create windows without end.
struct LookAttachments {
    std::vector<String> looks;
    String refused;
};

LookAttachments& lookAttachments() {
    static LookAttachments s_attachments;
    return s_attachments;
}

// One look on the stack while it is attached; the outermost attachment logs a refusal once.
struct LookAttaching {
    LookAttachments& a;
    LookAttaching(LookAttachments& attachments, const String& look) : a(attachments) { a.looks.push_back(look); }
    ~LookAttaching() {
        a.looks.pop_back();
        if (a.looks.empty() && !a.refused.empty()) {
            ToolkitShared::logMessage("Window::setLookNFeel - the look '" + a.refused +
                                      "' contains itself; its inner copies are not created.");
            a.refused.clear();
        }
    }
};

}  // namespace

void Window::setLookNFeel(const String& look) {
    LookAttachments& attaching = lookAttachments();
    if (std::find(attaching.looks.begin(), attaching.looks.end(), look) != attaching.looks.end()) {
        if (attaching.refused.empty()) attaching.refused = look;
        return;
    }
    if (!d_windowRenderer) {
        logMessage("Window::setLookNFeel: There must be a window renderer assigned to the window '" + d_name +
                   "' to set its look'n'feel");
        return;
    }
    WidgetLookManager& wlm = WidgetLookManager::getSingleton();
    if (!wlm.isWidgetLookAvailable(look)) {
        logMessage("Widget look \"" + look + "\" not available. ");
        return;
    }
    const bool attached = d_windowRenderer->d_window == this;
    if (!d_lookName.empty()) {
        if (attached) d_windowRenderer->onLookNFeelUnassigned();
        if (const WidgetLookFeel* old = wlm.getWidgetLook(d_lookName)) old->cleanUpWidget(*this);
    }
    d_lookName = look;
    {
        LookAttaching scope(attaching, look);
        if (const WidgetLookFeel* wlf = wlm.getWidgetLook(look)) wlf->initialiseWidget(*this);
    }
    initialiseComponents();
    if (attached) d_windowRenderer->onLookNFeelAssigned();
    invalidate();
}

void Window::setLookNFeelAfter(const String& look) {
    if (look.empty()) return;
    if (!d_windowRenderer) {
        logMessage("Window::setLookNFeel: There must be a window renderer assigned to the window '" + d_name +
                   "' to set its look'n'feel");
        return;
    }
    if (!WidgetLookManager::getSingleton().isWidgetLookAvailable(look)) {
        logMessage("Widget look \"" + look + "\" not available. ");
        return;
    }
    d_lookNameAfter = look;
    invalidate();
}

void Window::performChildWindowLayout() {
    if (d_lookName.empty()) return;
    if (WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr()) {
        if (wlm->isWidgetLookAvailable(d_lookName)) {
            if (const WidgetLookFeel* wlf = wlm->getWidgetLook(d_lookName)) wlf->layoutChildWidgets(*this);
        }
    }
    if (d_windowRenderer && d_windowRenderer->d_window == this) d_windowRenderer->performChildWindowLayout();
}

// ---- typed values of look-defined properties ----------------------------------------------

namespace {
template <size_t I, typename Tuple>
void copyValueMaps(Tuple& dst, const Tuple& src) {
    if constexpr (I < std::tuple_size<Tuple>::value) {
        const auto& from = std::get<I>(src);
        if (from) {
            auto& to = std::get<I>(dst);
            if (!to) to.reset(new typename std::decay<decltype(*from)>::type());
            for (const auto& kv : *from) (*to)[kv.first] = kv.second;
        }
        copyValueMaps<I + 1>(dst, src);
    }
}
}  // namespace

void Window::copyPropertyValuesFrom(const Window& source) {
    if (&source == this) return;
    copyValueMaps<0>(d_valueMaps, source.d_valueMaps);
}

}  // namespace ZGUI

namespace ZGUI {

namespace {
template <size_t I, typename Tuple>
uint valueMapBytes(const Tuple& maps) {
    if constexpr (I < std::tuple_size<Tuple>::value) {
        uint n = 0;
        if (const auto& m = std::get<I>(maps)) {
            typedef typename std::decay<decltype(*m)>::type Map;
            n = uint(m->size() * (sizeof(void*) + sizeof(typename Map::mapped_type)));
        }
        return n + valueMapBytes<I + 1>(maps);
    } else {
        return 0;
    }
}
}  // namespace

uint Window::valueStoreMemoryUsage() const { return valueMapBytes<0>(d_valueMaps); }

}  // namespace ZGUI
