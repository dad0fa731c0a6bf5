// The window record every element of the interface derives from: a property set and an event
// set, in a tree with z-order bands, names, ids, state flags and a unified area.
// UI thread only; errors are logged through the System, never thrown.
#pragma once

#include "zgui/event_args.h"
#include "zgui/event_set.h"
#include "zgui/property_helper.h"
#include "zgui/property_set.h"
#include "zgui/rendered_string.h"
#include "zgui/u_dim.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <tuple>
#include <vector>

namespace ZGUI {

class GeometryBuffer;
struct KeptImagery;
class WindowRenderer;
class Font;
class Image;
class RenderedStringParser;
class RenderingSurface;
class RenderingWindow;
struct RenderingContext;

// Per-window values of look-defined properties, keyed by the property object.
template <typename T>
using PropertyValueMap = std::map<const Property*, T>;

enum HorizontalAlignment { HA_LEFT = 0, HA_CENTRE = 1, HA_RIGHT = 2 };
// A window's cursor when it names no image of its own.
enum MouseCursorKind { BlankMouseCursor = 0, DefaultMouseCursor = -1 };
enum VerticalAlignment { VA_TOP = 0, VA_CENTRE = 1, VA_BOTTOM = 2 };

class Window : public PropertySet, public EventSet {
public:
    // Bits of the state flags.
    enum Flag {
        WF_AlwaysOnTop = 0,
        WF_Culled = 1,
        WF_InheritsAlpha = 2,
        WF_RestoreOldCapture = 3,
        WF_ZOrderingEnabled = 4,
        WF_DistributesCapturedInputs = 5,
        WF_NoRedraw = 6,
        WF_AutoWindow = 8,
        WF_Initialising = 9,
        WF_DestructionStarted = 10,
        WF_Enabled = 11,
        WF_Visible = 12,
        WF_Active = 13,
        WF_DestroyedByParent = 14,
        WF_ClippedByParent = 15,
        WF_NonClient = 16,
        WF_AutoRenderingSurface = 17,
        WF_TextParsingEnabled = 18,
        WF_RiseOnClick = 19,
        WF_WantsMultiClickEvents = 20,
        WF_MousePassThrough = 21,
        WF_DragDropTarget = 22,
        WF_SuperTop = 23,
        WF_UnderLine = 24,
        WF_ConstantMove = 25,
        WF_InheritsDisable = 26,
        WF_MovedInsideClip = 27,
        WF_UIEffectsDirty = 28,
        WF_Strikeout = 29,
        WF_DisableClickable = 30
    };
    // Bits of the action flags.
    // AF_DrawnLast: the window's subtree is drawn after the rest of the render pass, above
    // everything (a dragged item, which draws in the root's later queue).
    // AF_AreaKept: the parent's new size left this window's rects as they were (AF_ClipChanged:
    // but not its clip), while its own size and move handlers run.
    // AF_HasSurface, AF_HasFace: the window has its own surface, a face record; a frame reads
    // these bits instead of the pointers, which lie off the line it reads.
    // Bits 16 and up are left to the window classes.
    enum ActionFlag {
        AF_RenderSettingsDirty = 0,
        AF_EffectiveScaleStale = 10,
        AF_DrawnLast = 11,
        AF_AreaKept = 12,
        AF_ClipChanged = 13,
        AF_HasSurface = 14,
        AF_HasFace = 15
    };

    static const char* const AutoWidgetNameSuffix;   // "__auto_"
    static const char* const TooltipNameSuffix;      // "__auto_tooltip__"
    static const char* const GeneratedNamePrefix;    // "__zwin_uid_"

    Window(const String& type, const String& name);
    ~Window() override;

    // Whether the class `T` keeps the toolkit's own parent-size, move, size and clip handlers, its
    // outer rect and its children's layout: a class that overrides one names its own (or hides it
    // from here).
    template <class T, class = void>
    struct KeepsOwnLayoutHandlers : std::false_type {};
    // Marks a window just made as a `T`, which a factory knows: a layout then calls the handlers
    // `T` keeps without a virtual call.
    template <class T>
    static T* madeAs(T* window) {
        if (KeepsOwnLayoutHandlers<T>::value) window->d_areaForm |= AR_OwnHandlers;
        return window;
    }

    // A window starts a cache line (the frame's fields do). The C library serves an aligned
    // allocation past its per-thread cache, searching its bins each time, which over a heap in
    // use costs more than opening the window's whole frame; a plain one aligned here does not.
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p, std::align_val_t align) noexcept;

    // ---- property set -----------------------------------------------------------------
    uint getMemoryUsage() const override;
    Property* findProperty(const String& name) const override;
    void resetPropertyIterator() override;
    Property* nextProperty() override;
    static PropertyMap& classProperties();

    // ---- text ---------------------------------------------------------------------------
    virtual const String& getText() const { return d_text; }
    const String& getTextVisual() const { return getText(); }
    virtual void setText(const String& text);
    // Null: nothing.
    virtual void setText(const char* utf8_text);
    // From the local code page; null: nothing.
    virtual void setAnsiText(const char* text);
    virtual const char* getAnsiText() const { return getText().toAnsi(); }
    void insertText(const String& text, size_t position);
    void appendText(const String& text);
    // Null means the System's default font.
    void setFont(Font* font);
    // An empty name means no font of its own.
    void setFont(const String& name);
    Font* getFont(bool useDefault = true) const;
    void setFontSize(uint8_t size);
    uint8_t getFontSize() const { return d_fontSize; }
    // Out of range 0..3: logged and GT_Normal stored.
    void setGlyphType(int type);
    int getGlyphType() const;
    void setTextParsingEnabled(bool setting);
    // Parsed again only after the text, font, size, glyph type or parsing changed.
    const RenderedString& getRenderedString() const;
    virtual RenderedStringParser& getRenderedStringParser() const;

    // ---- tree ---------------------------------------------------------------------------
    virtual void initialiseComponents() {}
    virtual void destroy();
    virtual void beginInitialisation() { setFlag(WF_Initialising, true); }
    virtual void endInitialisation() { setFlag(WF_Initialising, false); }

    void addChildWindow(const String& name);
    void addChildWindow(Window* window);
    void addChildWindowToFront(Window* window);
    void removeChildWindow(const String& name);
    void removeChildWindow(uint id);
    void removeChildWindow(Window* window);
    void removeAllChildWindow();
    Window* getChild(const String& name) const;
    Window* getChild(uint id) const;
    Window* getChildRecursive(const String& name) const;
    Window* getChildRecursive(uint id) const;
    bool isChild(const String& name) const;
    bool isChild(uint id) const;
    bool isChild(const Window* window) const;
    bool isChildRecursive(uint id) const;
    bool isAncestor(const String& name) const;
    bool isAncestor(uint id) const;
    bool isAncestor(const Window* window) const;
    size_t getChildCount() const { return d_children.size(); }
    Window* getChildAtIdx(size_t idx) const { return idx < d_children.size() ? d_children[idx] : nullptr; }
    Window* getParent() const { return d_parent; }
    Window* getRootWindow();
    Window* getActiveChild();
    const std::vector<Window*>& getDrawList() const { return d_drawList; }
    static void hideWindows(const std::vector<Window*>& windows);

    // ---- names, ids, user data ----------------------------------------------------------
    const String& getName() const { return d_name; }
    // Unique over the run: a window made later at a freed one's address, under its name too, is
    // never taken for it by whoever kept the old one's pointer.
    uint64_t getSerial() const { return d_serial; }
    const String& getType() const { return d_themeType.empty() ? d_type : d_themeType; }
    const String& getClassType() const { return d_type; }
    void setThemeType(const String& type) { d_themeType = type; }
    bool rename(const String& new_name);
    uint getID() const { return d_id; }
    void setID(uint id);
    void setUserString(const String& name, const String& value) { d_userStrings[name] = value; }
    const String& getUserString(const String& name) const;
    bool isUserStringDefined(const String& name) const { return d_userStrings.count(name) != 0; }
    void setUserUInt(uint value) { d_userUInt = value; }
    uint getUserUInt() const { return d_userUInt; }

    // ---- state flags --------------------------------------------------------------------
    bool testFlag(Flag f) const { return (d_flags >> f) & 1u; }
    uint getFlags() const { return d_flags; }
    uint getActionFlags() const { return d_actionFlags; }
    bool isVisible(bool localOnly = false) const;
    bool isDisabled(bool localOnly = false) const;
    bool isActive() const;
    bool isAlwaysOnTop() const { return testFlag(WF_AlwaysOnTop); }
    bool isClippedByParent() const { return testFlag(WF_ClippedByParent); }
    bool isDestroyedByParent() const { return testFlag(WF_DestroyedByParent); }
    bool inheritsAlpha() const { return testFlag(WF_InheritsAlpha); }
    bool restoresOldCapture() const { return testFlag(WF_RestoreOldCapture); }
    bool isZOrderingEnabled() const { return testFlag(WF_ZOrderingEnabled); }
    bool distributesCapturedInputs() const { return testFlag(WF_DistributesCapturedInputs); }
    bool wantsMultiClickEvents() const { return testFlag(WF_WantsMultiClickEvents); }
    bool isRiseOnClickEnabled() const { return testFlag(WF_RiseOnClick); }
    bool isMousePassThroughEnabled() const { return testFlag(WF_MousePassThrough); }
    bool isDisableClickable() const { return testFlag(WF_DisableClickable); }
    bool isDragDropTarget() const { return testFlag(WF_DragDropTarget); }
    bool isNonClientWindow() const { return testFlag(WF_NonClient); }
    bool isUsingAutoRenderingSurface() const { return testFlag(WF_AutoRenderingSurface); }
    bool isTextParsingEnabled() const { return testFlag(WF_TextParsingEnabled); }
    bool isAutoWindow() const { return testFlag(WF_AutoWindow); }
    bool isSuperTop() const { return testFlag(WF_SuperTop); }
    bool inheritsDisable() const { return testFlag(WF_InheritsDisable); }
    bool isNoRedraw() const { return testFlag(WF_NoRedraw); }

    void setEnabled(bool setting);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setVisible(bool setting);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setAlwaysOnTop(bool setting);
    void setSuperTop(bool setting);
    void setClippedByParent(bool setting);
    void setDestroyedByParent(bool setting);
    void setNonClientWindow(bool setting);
    void setZOrderingEnabled(bool setting) { setFlag(WF_ZOrderingEnabled, setting); }
    void setWantsMultiClickEvents(bool setting) { setFlag(WF_WantsMultiClickEvents, setting); }
    void setRiseOnClickEnabled(bool setting) { setFlag(WF_RiseOnClick, setting); }
    void setMousePassThroughEnabled(bool setting) { setFlag(WF_MousePassThrough, setting); }
    void setDisableClickable(bool setting) { setFlag(WF_DisableClickable, setting); }
    void setNoRedraw(bool setting);
    void setDragDropTarget(bool setting) { setFlag(WF_DragDropTarget, setting); }
    // Tell this window that a dragged container entered it, left it or was dropped on it; nothing
    // for a null item.
    virtual void notifyDragDropItemEnters(DragContainer* item);
    virtual void notifyDragDropItemLeaves(DragContainer* item);
    virtual void notifyDragDropItemDropped(DragContainer* item);
    void setInheritsDisable(bool setting) { setFlag(WF_InheritsDisable, setting); }
    void setDistributesCapturedInputs(bool setting) { setFlag(WF_DistributesCapturedInputs, setting); }
    void setUnderLine(bool setting);
    void setStrikeout(bool setting);
    bool isUnderLine() const { return testFlag(WF_UnderLine); }
    bool isStrikeout() const { return testFlag(WF_Strikeout); }
    void setInheritsAlpha(bool setting);
    float getAlpha() const { return d_alpha; }
    float getEffectiveAlpha() const;
    void setAlpha(float alpha);
    void setModalState(bool state);
    bool getModalState() const;
    bool isTopOfZOrder() const;

    // ---- drawing -------------------------------------------------------------------------
    // Something this window draws changed: it draws anew at the next frame, and the imagery kept
    // from its look goes. `recursive`: the subtree draws again too, from the imagery it kept.
    void invalidate(bool recursive = false);
    void requestRedraw() const;
    bool needsRedraw() const { return d_needsRedraw; }
    GeometryBuffer* getGeometryBuffer() const { return d_geometry; }
    GeometryBuffer* getGeometryBufferAfter() const { return d_geometryAfter; }
    // Draws the window and its subtree; only invalidated windows refill their buffers.
    void render(bool prepareOnly = false);
    virtual void drawSelf(bool prepareOnly);
    virtual void endDrawSelf() { d_needsRedraw = false; }
    virtual void populateGeometryBuffer() {}
    virtual bool populateGeometryBufferAfter() { return false; }

    // ---- rendering surfaces ----------------------------------------------------------------
    void setUsingAutoRenderingSurface(bool setting);
    // The window's own surface, or null.
    RenderingSurface* getRenderingSurface() const;
    // The own surface, else the nearest ancestor's, else the display root; null without renderer.
    RenderingSurface* getTargetRenderingSurface() const;
    void invalidateRenderingSurface() {}
    virtual void getRenderingContext_impl(RenderingContext& ctx) const;

    // ---- window renderer and looks ----------------------------------------------------------
    void setWindowRenderer(const String& name);
    WindowRenderer* getWindowRenderer() const { return d_windowRenderer; }
    const String& getWindowRendererName() const;
    virtual bool validateWindowRenderer(const String&) const { return true; }
    virtual void setLookNFeel(const String& look);
    virtual void setLookNFeelAfter(const String& look);
    const String& getLookNFeelAfter() const { return d_lookNameAfter; }

    // ---- typed values of look-defined properties ------------------------------------------
    // Null until the first value of that type is stored.
    template <typename T>
    PropertyValueMap<T>* getValueMap() const {
        return std::get<std::unique_ptr<PropertyValueMap<T>>>(d_valueMaps).get();
    }
    template <typename T>
    PropertyValueMap<T>& valueMap() {
        std::unique_ptr<PropertyValueMap<T>>& m = std::get<std::unique_ptr<PropertyValueMap<T>>>(d_valueMaps);
        if (!m) m.reset(new PropertyValueMap<T>());
        return *m;
    }
    // Copies every map of `source` into this window's, replacing equal keys.
    void copyPropertyValuesFrom(const Window& source);

    // ---- area and geometry --------------------------------------------------------------
    const URect& getArea() const { return d_area; }
    const UVector2& getPosition() const { return d_area.d_min; }
    const UDim& getXPosition() const { return d_area.d_min.d_x; }
    const UDim& getYPosition() const { return d_area.d_min.d_y; }
    UVector2 getSize() const { return d_area.getSize(); }
    UDim getWidth() const { return d_area.getWidth(); }
    UDim getHeight() const { return d_area.getHeight(); }
    void setArea(const UDim& xpos, const UDim& ypos, const UDim& width, const UDim& height);
    void setArea(const UVector2& pos, const UVector2& size) { setArea_impl(pos, size); }
    void setArea(const URect& area) { setArea(area.d_min, area.getSize()); }
    void setPosition(const UVector2& pos) { setArea_impl(pos, d_area.getSize()); }
    void setXPosition(const UDim& x) { setPosition(UVector2(x, getYPosition())); }
    void setYPosition(const UDim& y) { setPosition(UVector2(getXPosition(), y)); }
    void setSize(const UVector2& size) { setArea_impl(d_area.d_min, size); }
    void setWidth(const UDim& width) { setSize(UVector2(width, getSize().d_y)); }
    void setHeight(const UDim& height) { setSize(UVector2(getSize().d_x, height)); }

    float getAbsoluteXPosition() const;
    float getAbsoluteYPosition() const;
    Vector2 getAbsolutePosition() const { return Vector2(getAbsoluteXPosition(), getAbsoluteYPosition()); }
    float getAbsoluteScreenXPosition() const;
    float getAbsoluteScreenYPosition() const;
    float getAbsoluteWidth() const;
    float getAbsoluteHeight() const;
    Size getAbsoluteSize() const { return Size(getAbsoluteWidth(), getAbsoluteHeight()); }
    void setAbsoluteXPosition(float px);
    void setAbsoluteYPosition(float px);
    void setAbsolutePosition(const Vector2& pos);
    void setAbsoluteWidth(float px);
    void setAbsoluteHeight(float px);
    Size getParentPixelSize() const;
    float getParentPixelWidth() const { return getParentPixelSize().d_width; }
    float getParentPixelHeight() const { return getParentPixelSize().d_height; }
    const Size& getPixelSize() const { return d_pixelSize; }

    int getHorizontalAlignment() const { return d_horizontalAlignment; }
    int getVerticalAlignment() const { return d_verticalAlignment; }
    void setHorizontalAlignment(int alignment);
    void setVerticalAlignment(int alignment);

    // Cached: read by every frame and every layout, computed again only after a change.
    Rect getUnclippedOuterRect() const { return cachedRect(R_Outer); }
    Rect getUnclippedInnerRect() const { return cachedRect(R_Inner); }
    Rect getUnclippedRect(bool inner) const { return inner ? getUnclippedInnerRect() : getUnclippedOuterRect(); }
    Rect getOuterRectClipper() const { return cachedRect(R_OuterClipper); }
    Rect getInnerRectClipper() const { return cachedRect(R_InnerClipper); }
    Rect getClipRect(bool nonClient = false) const { return nonClient ? getOuterRectClipper() : getInnerRectClipper(); }
    Rect getHitTestRect() const { return cachedRect(R_HitTest); }
    // The screen position of the top-left corner.
    Vector2 getScreenPosition() const;

    const Vector3& getRotation() const { return d_rotation; }
    void setRotation(const Vector3& rotation);
    void setXRotation(float x) { setRotation(Vector3(x, d_rotation.d_y, d_rotation.d_z)); }
    void setYRotation(float y) { setRotation(Vector3(d_rotation.d_x, y, d_rotation.d_z)); }
    void setZRotation(float z) { setRotation(Vector3(d_rotation.d_x, d_rotation.d_y, z)); }
    const UVector2& getPivot() const { return d_pivot; }
    void setPivot(const UVector2& pivot);
    float getAbsolutePivotX() const { return d_pixelSize.d_width * d_pivot.d_x.d_scale + d_pivot.d_x.d_offset; }
    float getAbsolutePivotY() const { return d_pixelSize.d_height * d_pivot.d_y.d_scale + d_pivot.d_y.d_offset; }
    const UVector2& getScalePivot() const { return d_scalePivot; }
    void setScalePivot(const UVector2& pivot) { d_scalePivot = pivot; }
    float getScale() const { return d_scale; }
    void setScale(float scale);
    float getEffectiveScale() const {
        return (d_actionFlags & (1u << AF_EffectiveScaleStale)) ? computeEffectiveScale() : d_effectiveScale;
    }
    // A window-local point mapped to the screen through every scale on the way up.
    Vector2 getScaledPoint(const Vector2& local) const;

    void notifyScreenAreaChanged(bool recursive = true);
    void notifyClippingChanged();
    void notifyScaleChanged();
    void refreshRenderSettings();

    virtual bool isHit(const Vector2& position, bool allowDisabled = false) const;
    Window* getChildAtPosition(const Vector2& position) const;
    Window* getTargetChildAtPosition(const Vector2& position, bool allowDisabled = false) const;
    Vector2 getUnprojectedPosition(const Vector2& position) const { return position; }

    // ---- handlers (numbered events) -----------------------------------------------------
    virtual void onSized(WindowEventArgs& e);
    virtual void onMoved(WindowEventArgs& e);
    virtual void onTextChanged(WindowEventArgs& e);
    virtual void onAlphaChanged(WindowEventArgs& e);
    virtual void onIDChanged(WindowEventArgs& e);
    virtual void onShown(WindowEventArgs& e);
    virtual void onHidden(WindowEventArgs& e);
    virtual void onEnabled(WindowEventArgs& e);
    virtual void onDisabled(WindowEventArgs& e);
    virtual void onClippingChanged(WindowEventArgs& e);
    virtual void onParentDestroyChanged(WindowEventArgs& e) {}
    virtual void onInheritsAlphaChanged(WindowEventArgs& e);
    virtual void onAlwaysOnTopChanged(WindowEventArgs& e);
    virtual void onZChanged(WindowEventArgs& e);
    virtual void onDestructionStarted(WindowEventArgs& e);
    virtual void onParentSized(WindowEventArgs& e);
    virtual void onParentMoved(WindowEventArgs& e);
    virtual void onChildAdded(WindowEventArgs& e);
    virtual void onChildRemoved(WindowEventArgs& e);
    virtual void onVerticalAlignmentChanged(WindowEventArgs& e);
    virtual void onHorizontalAlignmentChanged(WindowEventArgs& e);
    virtual void onRotated(WindowEventArgs& e);
    virtual void onFontChanged(WindowEventArgs& e);
    virtual void onFontSizeChanged(WindowEventArgs& e);
    virtual void onTextParsingChanged(WindowEventArgs&) {}
    virtual void onGlyphTypeChanged(WindowEventArgs& e);
    virtual void onWindowRendererAttached(WindowEventArgs& e);
    virtual void onWindowRendererDetached(WindowEventArgs& e);
    virtual void onNonClientChanged(WindowEventArgs& e) {}
    virtual void onCaptureGained(WindowEventArgs& e);
    virtual void onCaptureLost(WindowEventArgs& e);
    virtual void onActivated(ActivationEventArgs& e);
    virtual void onDeactivated(ActivationEventArgs& e);
    virtual void onMouseEnters(MouseEventArgs& e);
    virtual void onMouseLeaves(MouseEventArgs& e);
    virtual void onMouseMove(MouseEventArgs& e);
    virtual void onMouseWheel(MouseEventArgs& e);
    virtual void onMouseButtonDown(MouseEventArgs& e);
    virtual void onMouseButtonUp(MouseEventArgs& e);
    virtual void onMouseClicked(MouseEventArgs& e);
    virtual void onMouseDoubleClicked(MouseEventArgs& e);
    virtual void onMouseTripleClicked(MouseEventArgs& e);
    // Key input climbs to the parent until handled; the modal target ends the climb.
    virtual void onKeyDown(KeyEventArgs& e);
    virtual void onDoubleKeyDown(KeyEventArgs& e);
    virtual void onKeyUp(KeyEventArgs& e);
    virtual void onCharacter(KeyEventArgs& e);
    virtual void onDragDropItemEnters(DragDropEventArgs& e);
    virtual void onDragDropItemLeaves(DragDropEventArgs& e);
    virtual void onDragDropItemDropped(DragDropEventArgs& e);
    virtual void onJoystickButtonDown(JoystickEventArgs& e);
    virtual void onJoystickButtonUp(JoystickEventArgs& e);
    virtual void onJoystickAxisPosition(JoystickAxisEventArgs& e);
    virtual void onJoystickAxisRotation(JoystickAxisEventArgs& e);
    virtual void onJoystickDirection(JoystickPOVDirectionEventArgs& e);
    virtual void onTouchDown(TouchEventArgs& e);
    virtual void onTouchDoubleClick(TouchEventArgs& e);
    virtual void onTouchUp(TouchEventArgs& e);
    virtual void onTouchMove(TouchEventArgs& e);
    virtual void onTouchClick(TouchEventArgs& e);
    virtual void onTouchLongDown(TouchEventArgs& e);
    // Called on the window itself first by its touch-down, -move and -up handlers; the base passes
    // each to the parent, so game windows up the tree learn of a touch that a descendant takes.
    virtual void notifyTouchDown(TouchEventArgs& e);
    virtual void notifyTouchMove(TouchEventArgs& e);
    virtual void notifyTouchUp(TouchEventArgs& e);
    // Ancestors see touches that start in their descendants (scrolling, dragging).
    virtual void onChildTouchDown(TouchEventArgs& e);
    virtual void onChildTouchMove(TouchEventArgs& e);
    virtual void onChildTouchUp(TouchEventArgs& e);
    virtual void onAccelerationChanged(DeviceEventArgs& e);
    virtual void onGyroscopeChanged(DeviceEventArgs& e);
    virtual void onNotClickedShieldingWindow(TouchEventArgs& e);
    virtual void onClickedShieldingWindow(TouchEventArgs& e);
    virtual void onStringInput(StringEventArgs& e);

    // ---- capture, activation, z-order, tab order, auto-repeat -----------------------------
    bool captureInput();
    void releaseInput();
    bool isCapturedByThis() const { return ms_captureWindow == this; }
    bool isCapturedByAncestor() const { return ms_captureWindow && isAncestor(ms_captureWindow); }
    bool isCapturedByChild() const { return ms_captureWindow && ms_captureWindow->isAncestor(this); }
    static Window* getCaptureWindow() { return ms_captureWindow; }
    // Recursive over the subtree.
    void setRestoreCapture(bool setting);
    void activate();
    void deactivate();
    void moveToFront() { moveToFront_impl(false); }
    void moveToBack();
    Window* getActiveSibling();
    void setMouseAutoRepeatEnabled(bool setting);
    bool isMouseAutoRepeatEnabled() const { return d_repeat && d_repeat->enabled; }
    void setAutoRepeatDelay(float delay) { checkRepeatProperty().delay = delay; }
    float getAutoRepeatDelay() const { return d_repeat ? d_repeat->delay : 0.3f; }
    void setAutoRepeatRate(float rate) { checkRepeatProperty().rate = rate; }
    float getAutoRepeatRate() const { return d_repeat ? d_repeat->rate : 0.06f; }
    void addToTabOrder(Window* window);
    void removeFromTabOrder(Window* window);
    void removeFromTabOrder(const String& name);
    void removeFromTabOrderByIdx(unsigned index);
    const std::vector<Window*>& getTabOrder() const { return d_tabOrder; }

    // ---- per-frame work ------------------------------------------------------------------
    // Visible windows, and hidden ones that ask for it (tooltips: a hidden tooltip waits out its
    // hover time and shows itself in its own update), run updateSelf and then their renderer's
    // update (the caret blink); then every child updates.
    void update(float elapsed);
    virtual bool updatesWhileHidden() const { return false; }
    // The base does the mouse auto-repeat.
    virtual void updateSelf(float elapsed);
    // Advances every running animation; the System calls it for registered windows.
    virtual void updateAutoActions(float elapsed);
    // Fires the timers that are due, at most once each per call.
    void updateTimers(float elapsed);

    // ---- timers ----------------------------------------------------------------------------
    struct TimerParam {
        float time;
        float interval;
        float lastFireTime;
        bool removed;
    };
    void setTimer(uint id, float interval);
    // Also true for a timer removed but not yet erased by the next walk.
    bool isTimerPresent(uint id) const { return d_timers.count(id) != 0; }
    void removeTimer(uint id);
    void removeAllTimer();

    // ---- automatic actions -----------------------------------------------------------------
    enum AutoAction {
        AA_AlphaFading = 0x2,
        AA_Scaling = 0x4,
        AA_AutoResize = 0x8,
        AA_ToAndFro = 0x10,
        AA_AutoFadeInOut = 0x20,
        AA_AutoArea = 0x40,
        AA_BlowUp = 0x80,
        AA_AutoRotation = 0x100,
        AA_AutoMoving = 0x200
    };
    void startAlphaFading(float targetAlpha, float speed);
    void stopAlphaFading() { endAutoAction(AA_AlphaFading); }
    bool isAlphaFading() const { return (d_actionFlags & AA_AlphaFading) != 0; }
    void startAutoFadeInOut(float speed, float holdTime);
    void startScaling(float targetScale, float speed);
    void stopScaling() { endAutoAction(AA_Scaling); }
    void setScalingSpeed(float speed);
    float getScalingSpeed() const;
    void startAutoResize(float wScale, float wOffset, float hScale, float hOffset, int speed);
    void startXAutoResize(float wScale, float wOffset, int speed);
    void startYAutoResize(float hScale, float hOffset, int speed);
    void cancelAutoResize() { endAutoAction(AA_AutoResize); }
    void startAutoToAndFro(int direction);
    void stopAutoToAndFro();
    void setAutoToAndFroDistance(float distance);
    float getAutoToAndFroDistance() const;
    void setAutoToAndFroInterval(float interval);
    float getAutoToAndFroInterval() const;
    void startAutoArea(float xScale, float xOffset, float yScale, float yOffset, float wScale, float wOffset,
                       float hScale, float hOffset, float time);
    void startAutoAreaX(float xScale, float xOffset, float wScale, float wOffset, float time);
    void stopAutoArea();
    void cancelAutoArea() { endAutoAction(AA_AutoArea); }
    bool isAutoAreaing() const { return (d_actionFlags & AA_AutoArea) != 0; }
    void blowUp();
    void setBlowUpScale(float scale);
    float getBlowUpScale() const;
    void setBlowUpTime(float time);
    float getBlowUpTime() const;
    void startAutozZRotation(float angle, float time);
    void startAutozYRotation(float angle, float time);
    bool cancelAutoRotation();
    void stopAutoRotation();
    void startAutoMoving(float xScale, float xOffset, float yScale, float yOffset, float unused, bool bounce);
    void startAutoXMoving(float xScale, float xOffset, float unused, bool bounce);
    void startAutoYMoving(float yScale, float yOffset, float unused, bool bounce);
    void stopAutoMoving();
    void cancelAutoMoving() { endAutoAction(AA_AutoMoving); }
    bool isAutoMoving() const { return (d_actionFlags & AA_AutoMoving) != 0; }
    void setAutoMovingTime(float time);
    float getAutoMovingTime() const;
    void setConstantMove(bool setting) { setFlag(WF_ConstantMove, setting); }
    bool isConstantMove() const { return testFlag(WF_ConstantMove); }
    // The first queued eased move starts at full speed and slows to rest on its target.
    void resetWindowMotion();
    void startMovingAround(float) {}
    void setMovingAroundSpeed(float) {}
    void setMovingAroundPivot(const Vector2&) {}
    void checkWindowMotion();
    bool hasWindowMotion() const { return d_motion != nullptr; }

    // ---- UI effects, sounds, tooltips (kept in a record made on first write) -----------------
    // A count above MaxUIEffectNumber is refused with a log line (each record is four properties).
    static const uint MaxUIEffectNumber = 64;
    void setUIEffectNumber(uint n);
    uint getUIEffectNumber() const;
    void setUIEffect(uint index, const String& name);
    String getUIEffect(uint index) const;
    void setUIEffectPosition(uint index, const UVector2& position);
    void setUIEffectPosition(uint index, float xScale, float xOffset, float yScale, float yOffset);
    UVector2 getUIEffectPosition(uint index) const;
    void setUIEffectScale(uint index, float scale);
    float getUIEffectScale(uint index) const;
    void setPlayUIEffectOnce(uint index, bool once);
    bool isPlayUIEffectOnce(uint index) const;
    void setPlayUIEffect(bool play, uint index);
    bool isUIEffectPlaying(uint index) const;
    // The hook's handle, or its invalid handle while no effect is live.
    int getUIEffectHandle(uint index) const;
    void stopUIEffect(uint index);
    void stopAllUIEffect();
    // The effect name, position and scale of each record, nested in the effect count's element.
    virtual void writeUIEffectsXML(XMLSerializer& xml_stream) const;
    void setShownSoundEffect(const String& name);
    void setHidenSoundEffect(const String& name);
    void setClickedSound(const String& name);
    void setEntersSound(const String& name);
    const String& getShownSoundEffect() const;
    const String& getHidenSoundEffect() const;
    const String& getClickedSound() const;
    const String& getEntersSound() const;
    // The custom tooltip, else the System's default one.
    Window* getTooltip() const;
    Window* getOwnTooltip() const;
    // The window destroys a tooltip handed to it when it is replaced or the window goes.
    void setTooltip(Window* tooltip);
    void setTooltipType(const String& type);
    String getTooltipType() const;
    bool isUsingDefaultTooltip() const;
    virtual void setTooltipText(const String& text);
    virtual void setAnsiTooltipText(const char* text);
    String getTooltipText() const;
    void setInheritsTooltipText(bool setting);
    bool inheritsTooltipText() const;
    bool hasFaceRecord() const { return d_face != nullptr; }
    // Null: no cursor (as BlankMouseCursor).
    void setMouseCursor(const Image* image);
    void setMouseCursor(MouseCursorKind cursor);
    // The named image of a held imageset; an unknown imageset throws the manager's error.
    void setMouseCursor(const String& imageset, const String& image_name);
    // The own cursor image; at DefaultMouseCursor (a new window), the System's default when
    // `useDefault`, else null.
    const Image* getMouseCursor(bool useDefault = true) const;

    virtual void onTimer(TimerEventArgs& e);
    virtual void onAlphaFadingFinished(WindowEventArgs& e);
    virtual void onAutoFadeInOutFinished(WindowEventArgs& e);
    virtual void onAutoAreaFinished(WindowEventArgs& e);
    virtual void onBlowUpFinished(WindowEventArgs& e);

    // ---- layout XML ------------------------------------------------------------------------
    virtual void writeXMLToStream(XMLSerializer& xml_stream) const;
    bool isPropertyAtDefault(const Property* property) const;
    // The nearest ancestor whose name this window's name extends: for an auto window, the window
    // whose look made it and from which a layout addresses it. Null when there is none.
    const Window* getLayoutOwner() const;
    // No ancestor writes this window elsewhere or makes it again (writesChildInPlace).
    bool isWrittenInPlace() const;
    // Writes a plain dump of the window tree to "WindowTree.xml" in `folder`, replacing an older
    // one; false when the file cannot be written.
    bool GetWindowTree(const String& folder) const;
    // The dump of this subtree at `depth` tabs.
    void GetWindowTree(std::ostream& out, unsigned depth) const;
    const String& getLookNFeel() const { return d_lookName; }

    // True when `name` is this class or one of its bases.
    bool testClassName(const String& class_name) const { return testClassName_impl(class_name); }
    virtual void performChildWindowLayout();

protected:
    // A look may draw any property: what it kept is dropped on every write.
    void onPropertyWritten() override;
    virtual bool testClassName_impl(const String& class_name) const { return class_name == "Window"; }
    virtual void cleanupChildren();
    virtual void addChild_impl(Window* wnd, bool atFront);
    virtual void removeChild_impl(Window* wnd);
    virtual void onZChange_impl();
    // Activates the window (and its ancestors) and raises it; true when it took action.
    virtual bool moveToFront_impl(bool wasClicked);
    virtual void setArea_impl(const UVector2& pos, const UVector2& size, bool topLeftSizing = false,
                              bool fireEvents = true);
    virtual Rect getUnclippedOuterRect_impl() const;
    virtual Rect getUnclippedInnerRect_impl() const;
    virtual Rect getOuterRectClipper_impl() const;
    virtual Rect getInnerRectClipper_impl() const;
    virtual Rect getHitTestRect_impl() const;
    virtual void updateGeometryClipping();
    // The clipping region the window's buffers are given: the parent's clip, or the display.
    Rect getGeometryClip() const {
        return (d_parent && isClippedByParent()) ? d_parent->getClipRect(isNonClientWindow()) : getDisplayRect();
    }
    // After a move: a window that stays wholly inside its clip keeps its geometry and only sends
    // its transform again; one that is cut, or comes back from being cut, draws anew.
    void redrawIfMovedAcrossClip();
    // Whether the kept imagery, placed under the buffer's clip, still stands under `clip`.
    bool keptImageryStaysPlacedUnder(const Rect& clip) const;
    float computeEffectiveScale() const;
    virtual int writePropertiesXML(XMLSerializer& xml_stream) const;
    // The property that makes what some others act on (a rich-text layout): a written layout
    // names it before every other, so that reading it back sets them on what it made. Empty: none.
    virtual const char* getLeadingXMLProperty() const { return ""; }
    // Whether a written layout carries this property of the window; false for state its owner
    // works out again at every layout (a look-made thumb's range).
    virtual bool isPropertyWrittenToLayout(const Property*) const { return true; }
    // Event elements for the script functions subscribed by name; returns how many.
    int writeScriptedEventsXML(XMLSerializer& xml_stream) const;
    virtual int writeChildWindowsXML(XMLSerializer& xml_stream) const;
    virtual bool writeAutoChildWindowXML(XMLSerializer& xml_stream) const;
    // Whether a written layout carries `descendant` where it stands in this window's subtree;
    // false for what this window writes elsewhere or makes again on reading (a tab control's
    // pages and their buttons).
    virtual bool writesChildInPlace(const Window&) const { return true; }
    // Whether a written layout carries `property` of `child`, a window this one's look made;
    // false for what this window sets on it from its own state (a spinner's value in its box).
    virtual bool writesLookChildProperty(const Window&, const Property&) const { return true; }
    // isPropertyWrittenToLayout, and the window's maker writes it (writesLookChildProperty).
    bool isPropertyWritten(const Property* property) const;

    void setFlag(Flag f, bool on) {
        if (f == WF_Visible && testFlag(WF_Visible) != on) ++ms_visibilityEpoch;
        if ((f == WF_Enabled || f == WF_InheritsDisable || f == WF_InheritsAlpha) && testFlag(f) != on)
            ++ms_inheritedEpoch;
        if (on) {
            d_flags |= (1u << f);
        } else {
            d_flags &= ~(1u << f);
        }
    }
    // The own alpha without its handlers: what the descendants inherit is looked at again.
    void writeAlpha(float alpha) {
        d_alpha = alpha;
        ++ms_inheritedEpoch;
    }
    void setParent(Window* parent);
    // Moves the rendering windows of the subtree that belong to no nearer surface onto `to`.
    void transferChildSurfaces(RenderingSurface& to);
    uint valueStoreMemoryUsage() const;
    void beginAutoAction(uint bit);
    // Clears the bit and leaves the System's registry; fires nothing.
    void endAutoAction(uint bit);
    void fireFinished(int id);
    void freeWindowMotion();
    void updateAlphaFading(float elapsed);
    void updateScaling(float elapsed);
    void updateAutoResize(float elapsed);
    void updateToAndFro(float elapsed);
    void updateAutoFadeInOut(float elapsed);
    void updateAutoArea(float elapsed);
    void updateBlowUp(float elapsed);
    void updateAutoRotation(float elapsed);
    void updateEasedMoving(float elapsed);
    void updateConstantMoving(float elapsed);
    void startAutoMoving_impl(const UVector2& target, bool bounce);
    struct FaceRecord;
    struct UIEffectRecord;
    FaceRecord& checkFaceProperty();
    UIEffectRecord* uiEffectRecord(uint index) const;
    void freeFaceRecord();
    void destroyOwnedTooltip();
    // Clears the tooltip's target when it is this window, then drops the custom tooltip.
    void releaseTooltipOnDestroy();
    // Hidden: the live effects of the subtree go; they come back at the next draw.
    void removeUIEffectsOfSubtree();
    enum FaceSound { FS_Shown, FS_Hidden, FS_Clicked, FS_Enters };
    // Windows without a face record play nothing.
    void playFaceSound(FaceSound which) const;
    // `skipClean`: subtrees whose windows would each only refresh an unchanged transform are
    // passed over.
    void renderSubtree(bool prepareOnly, bool skipClean);
    // The children's part of renderSubtree; true when a child's subtree is left dirty.
    [[gnu::noinline]] bool renderChildren(bool prepareOnly, bool skipClean);
    // Draws the subtree after the rest of each pass (AF_DrawnLast) or back in its place; either
    // way every buffer is sent again, in the new order.
    void setDrawnLast(bool setting);
    // The redraw half of invalidate: the window and, when `recursive`, its subtree fill their
    // buffers again at the next frame; nothing kept is dropped.
    void markForRedraw(bool recursive);
    void markSubtreeForRedraw(bool recursive);
    void markDescendantForRedraw();
    // Asks the memory for the lines of `w` that the frame's walks read, ahead of the visit: the
    // windows of a large tree lie scattered, and each waited for in turn costs a frame more than
    // its share.
    static void prefetchWalked(const Window* w, bool drawn);
    // Calls `visit` on each of `windows` in order, having asked for the lines of the windows a
    // few places ahead (and, with `buffers`, for the next one's buffer).
    template <typename Visit>
    static void visitPrefetching(const std::vector<Window*>& windows, bool buffers, Visit&& visit);
    // The window renderer draws the look, or sends again what it drew last time when nothing it
    // depends on changed since; `outer` and `clip` are the window's rect and its buffer's clip,
    // `inside` whether the one meets the other. True when what was kept went out whole, its
    // transform (and the buffer, in a pass that sends every buffer) with it: drawSelf is done.
    // Inlined: the replay is what nearly every full redraw of a window does.
    [[gnu::always_inline]] inline bool renderLook(const Rect& outer, const Rect& clip, bool inside,
                                                  bool prepareOnly);
    // The part of renderLook past a kept look still current: the whole key built and compared,
    // the look drawn anew where it does not match. True when what was kept matches, for the
    // caller to send again. Kept apart so the common replay stays light.
    [[gnu::noinline]] bool renderLookKeyed(const Rect& outer, const Rect& clip, uint32_t epoch, uint32_t looks,
                                           bool inside);
    // A full redraw of a window whose rect and clip stand where they stood when its kept imagery
    // was last found current, with nothing else it depends on changed: what was kept goes out
    // again without the cull test or the key. False when it does not apply.
    [[gnu::always_inline]] inline bool replayPlaced(bool prepareOnly);
    // renderSubtree() for the commonest visit of a full redraw: a leaf without a surface, a face
    // or settings to refresh whose kept imagery goes out again as it was placed. False, having
    // sent nothing, for any other visit.
    [[gnu::always_inline]] inline bool renderPlacedLeaf(bool prepareOnly);
    // Sends the kept imagery again, then its transform, or the buffer in a pass that sends every
    // buffer (not in a pass that only prepares them).
    [[gnu::always_inline]] inline void replayKept(bool prepareOnly);
    // After textures, images or fonts changed under every window: whether the kept imagery is
    // still what the look draws (it came wholly from a state's program of images that resolves
    // as it did), taking it under the new resources when it is.
    [[gnu::noinline]] bool keptSurvivesResourceChange();
    // The window's rect or clip may have moved: its kept imagery is tested again at the next draw.
    void unplaceKeptImagery();
    void dropKeptImagery();
    // Something in this window changed that a frame must look at: this window and its ancestors
    // lose their clean mark. `toRoot` goes on past ancestors already marked, for windows that
    // frames did not reach (hidden, not redrawn, attached elsewhere).
    void markSubtreeDirty(bool toRoot = false) {
        for (Window* w = this; w; w = w->d_parent) {
            if (w->d_subtreeDirty && !toRoot) return;
            w->d_subtreeDirty = true;
        }
    }
    // Places the window's UI effects again after its screen area changed.
    void refreshUIEffectPlacement();
    void addWindowToDrawList(Window& wnd, bool atBack);
    void removeWindowFromDrawList(const Window& wnd);
    // The draw order changed: the next frame resubmits every buffer.
    void notifyDrawListChanged(const Window& wnd) const;
    bool isNoRedrawInherited() const;
    Rect getParentClipIntersection(const Rect& rect) const;
    Rect getReferenceRect() const;
    // The screen position of the top-left corner against the reference rect `ref`.
    Vector2 screenPositionIn(const Rect& ref) const;
    // The pixel size of an area of size `size` against the parent size `base`.
    static Size pixelSizeIn(const Size& base, const UVector2& size) {
        return Size(base.d_width * size.d_x.d_scale + size.d_x.d_offset,
                    base.d_height * size.d_y.d_scale + size.d_y.d_offset);
    }
    // Whether re-applying the area against the parent's new size would leave the window's
    // unclipped rects as they are: a size and an offset in pixels alone from a reference corner
    // that stayed where it was.
    bool keepsPixelAreaInParent() const;
    // AR_Pixels: no scale in the area, the default alignment and the size's offsets for the
    // pixel size; AR_Moved: the window counts as moved by a parent's size change (a position
    // term or an alignment set); AR_FarCorner: as sized (a far-corner term set). AR_OwnHandlers,
    // beside them because a parent's size change reads it first too: the window's class keeps
    // the toolkit's own layout handlers (madeAs()).
    enum AreaForm : uint8_t { AR_Pixels = 1, AR_Moved = 2, AR_FarCorner = 4, AR_OwnHandlers = 8 };
    void updateAreaForm();
    // A parent's size change for a window whose pixel area it may move or resize.
    void layOutUnderParentSize();
    // The toolkit's own size and move handlers, which a parent's size change runs in place for
    // a window that keeps them (AR_OwnHandlers).
    void handleSized(WindowEventArgs& e);
    void handleMoved(WindowEventArgs& e);
    // The size and move handlers' work beyond their events, kept out of the handlers that most
    // windows a layout reaches leave at their events.
    [[gnu::noinline]] void sizeChildren();
    // What the children of a window whose size changed take from it while they keep their pixel
    // area, read once for all of them.
    struct SizedParentShare;
    // How a parent's size change took a child: not at all (the full handlers must see it, nothing
    // changed), kept or moved at its size, or moved with its children to lay out.
    enum SizedChildMove { SM_Refused, SM_Moved, SM_LaysOut };
    // A parent's size change for a window that keeps its pixel area, or only moves at its size,
    // with the toolkit's handlers, and that nobody hears.
    SizedChildMove keepAreaUnderSizedParent(SizedParentShare& share);
    // The lines a parent's size change reads of a child: its own, and its buffers' and kept
    // imagery's.
    static void prefetchSized(const Window* w);
    static void prefetchSizedParts(const Window* w);
    // The clip the window's buffers take, and the kept imagery unplaced where it cuts that.
    void applyGeometryClip(const Rect& clip);
    [[gnu::noinline]] void moveOnScreen();
    Rect getDisplayRect() const;
    // A layout fires two events in every window it reaches; most have no subscriber anywhere.
    void fireWindowEvent(int id, WindowEventArgs& e) {
        if (!firesNobody()) fireEvent(id, e);
    }

    // Read by every frame's walk of the tree, on one cache line: the outer rect (the last of the
    // rects, the other four filling the line before), the buffer, the renderer, the flags and
    // marks, and the draw list's two ends (its capacity lies past the line, unread by frames).
    alignas(64) mutable Rect d_rects[5];
    GeometryBuffer* d_geometry;
    WindowRenderer* d_windowRenderer;
    uint d_flags;
    mutable uint d_actionFlags;
    bool d_needsRedraw;
    // Set unless the last frame left the whole subtree with nothing to send: no window to refill,
    // cull, place effects in or move. A set window has all its ancestors set too, except below a
    // window that frames do not reach.
    bool d_subtreeDirty;
    mutable bool d_rectValid[5];
    // Read by a full redraw too.
    mutable bool d_renderedStringValid;
    std::vector<Window*> d_drawList;
    // Set together with AF_HasSurface.
    RenderingWindow* d_surface;
    std::vector<Window*> d_children;
    Window* d_parent;
    // What the look drew last, for renderers that keep it; made on first need.
    KeptImagery* d_keptImagery;
    // The second buffer, on the line of the parent and the children: a parent's size change
    // clips it beside the first.
    GeometryBuffer* d_geometryAfter;
    String d_type;
    String d_name;
    uint64_t d_serial;
    String d_themeType;
    String d_lookName;
    String d_lookNameAfter;
    // Set together with AF_HasFace.
    FaceRecord* d_face;
    float d_alpha;
    Window* d_oldCapture;
    Font* d_font;
    String d_text;
    uint d_id;
    uint d_userUInt;
    std::map<String, String, String::FastLessCompare> d_userStrings;
    URect d_area;
    Size d_pixelSize;
    int d_horizontalAlignment;
    int d_verticalAlignment;
    // What the area's terms and the alignments say, kept by their setters: a parent's size
    // change reads it in every window it reaches.
    uint8_t d_areaForm;
    // On the line of the area's terms: a parent's size change reads both in every child.
    mutable float d_effectiveScale;
    Vector3 d_rotation;
    float d_scale;
    UVector2 d_scalePivot;
    uint8_t d_fontSize;
    UVector2 d_pivot;
    std::vector<Window*> d_tabOrder;
    int d_glyphType;
    mutable RenderedString d_renderedString;
    std::tuple<std::unique_ptr<PropertyValueMap<int>>, std::unique_ptr<PropertyValueMap<uint>>,
               std::unique_ptr<PropertyValueMap<float>>, std::unique_ptr<PropertyValueMap<String>>,
               std::unique_ptr<PropertyValueMap<bool>>, std::unique_ptr<PropertyValueMap<colour>>,
               std::unique_ptr<PropertyValueMap<Vector2>>, std::unique_ptr<PropertyValueMap<Vector3>>,
               std::unique_ptr<PropertyValueMap<UDim>>, std::unique_ptr<PropertyValueMap<UVector2>>,
               std::unique_ptr<PropertyValueMap<URect>>, std::unique_ptr<PropertyValueMap<ImageHashId>>,
               std::unique_ptr<PropertyValueMap<ColourRect>>>
        d_valueMaps;

    // Mouse button auto-repeat, made on first need.
    struct RepeatRecord {
        bool enabled = false;
        float delay = 0.3f;
        float rate = 0.06f;
        uint button = 6;  // NoButton
        bool repeating = false;
        float elapsed = 0;
    };
    RepeatRecord& checkRepeatProperty();
    RepeatRecord* d_repeat;
    struct MotionRecord;
    MotionRecord* d_motion;
    std::map<uint, TimerParam> d_timers;
    std::map<uint, TimerParam>::iterator d_timerIter;

private:
    template <typename Args>
    void passKeyToParent(Args& e, void (Window::*handler)(Args&));
    template <typename Args>
    void passJoystickToParent(Args& e, void (Window::*handler)(Args&));

    static Window* ms_captureWindow;
    // Counts changes of any window's own visibility or parent, so that the update walk can hand
    // each child its parent's visibility and ask isVisible() again only after such a change.
    static uint ms_visibilityEpoch;
    // Counts changes of any window's own alpha, enabled state, inheriting settings, scale or
    // parent: while it stands still, every window's effective alpha, disabled state and scale do.
    static uint ms_inheritedEpoch;
    // The window whose move and size handlers a parent's new size runs while it only moved at
    // its size (main thread only): its size handler need not lay it out again.
    static const Window* ms_movedAtSize;
    void updateTree(float elapsed, bool parentVisible, uint epoch);
    // Takes `gone` out of the chain of old captures (it is being destroyed or takes the capture).
    static void unlinkOldCapture(Window* gone);
    // Drops this window's old capture and every one remembered behind it.
    void forgetOldCaptures();
    // The outer rect last: a frame reads it, on the line after the others.
    enum RectIndex { R_Inner, R_OuterClipper, R_InnerClipper, R_HitTest, R_Outer };
    Rect cachedRect(int index) const { return d_rectValid[index] ? d_rects[index] : computeRect(index); }
    // Computes the rect `index` and caches it.
    Rect computeRect(int index) const;
    static PropertyMap::const_iterator& classPropertyIter();
};

// A handler `T` does not override is Window's own, named through `T` from here; one it
// overrides has its class's type, or is not reachable from here, which fails the match.
template <class T>
struct Window::KeepsOwnLayoutHandlers<
    T, std::enable_if_t<std::is_same<decltype(&T::onParentSized), void (Window::*)(WindowEventArgs&)>::value &&
                        std::is_same<decltype(&T::onMoved), void (Window::*)(WindowEventArgs&)>::value &&
                        std::is_same<decltype(&T::onSized), void (Window::*)(WindowEventArgs&)>::value &&
                        std::is_same<decltype(&T::updateGeometryClipping), void (Window::*)()>::value &&
                        std::is_same<decltype(&T::getUnclippedOuterRect_impl), Rect (Window::*)() const>::value &&
                        std::is_same<decltype(&T::performChildWindowLayout), void (Window::*)()>::value>>
    : std::true_type {};

}  // namespace ZGUI
