// Views: the drawable layer the renderer draws into, the base view and the game view with input.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

enum class ColorFormat { RGBA8, RGB565 };

// One presented frame: rows top first, 4 bytes per pixel (red, green, blue, alpha).
struct Frame {
    int width = 0;
    int height = 0;
    uint64_t serial = 0;  // 1 for the first frame presented on the layer
    std::vector<uint8_t> rgba;

    // The pixel at (x, y), y counted from the top; 0 outside the frame.
    uint32_t PixelRGBA(int x, int y) const;
};

// The drawable layer of a view: its pixel size follows the view's bounds times its content
// scale; the EAGL context allocates renderbuffer storage from it and presents into it.
// Any thread (a mutex guards it): the renderer presents on its thread, tests and the window
// read frames on the main thread.
class DrawableLayer {
public:
    void SetDrawableProperties(bool retainedBacking, ColorFormat format);
    bool RetainedBacking() const;
    ColorFormat Format() const;

    // Size in pixels for the drawable's storage.
    int PixelWidth() const;
    int PixelHeight() const;

    // Called by the EAGL context at present: tells the listeners, keeps the frame and hands back
    // the frame it replaced, whose pixel storage the presenter fills next time.
    Frame Deliver(Frame frame);
    // The last presented frame (serial 0 and no pixels before the first).
    Frame LatestFrame() const;
    uint64_t PresentCount() const;
    // Called on the presenting thread after each frame; keep it short (post to the main loop).
    void SetPresentListener(std::function<void(const Frame&)> listener);
    // A second listener, called after the first, for frame captures (FrameCapture).
    void SetCaptureListener(std::function<void(const Frame&)> listener);

private:
    friend class View;
    void SetPixelSize(int width, int height);

    mutable std::mutex m_Mutex;
    bool m_Retained = false;
    ColorFormat m_Format = ColorFormat::RGBA8;
    int m_Width = 0, m_Height = 0;
    Frame m_Frame;
    uint64_t m_Presented = 0;
    std::function<void(const Frame&)> m_Listener;
    std::function<void(const Frame&)> m_Capture;
};

// A rectangle on the screen in points, with bounds, a content scale and a drawable layer.
// Any thread (geometry is guarded): the engine initialises the view on its render thread.
class View {
public:
    View();
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Sets the frame (and bounds of the same size at 0, 0); always succeeds.
    bool InitWithFrame(const Rect& frame);
    Rect GetFrame() const;
    void SetFrame(const Rect& frame);
    Rect GetBounds() const;
    // 1 by default; the layer's pixel size is the bounds' size times this factor, truncated.
    float ContentScaleFactor() const;
    void SetContentScaleFactor(float scale);

    DrawableLayer& Layer() { return m_Layer; }

private:
    void UpdateLayer();

    mutable std::mutex m_Mutex;
    Rect m_Frame, m_Bounds;
    float m_Scale = 1.0f;
    DrawableLayer m_Layer;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One touch in an event: id stays the same for one finger from began to ended.
struct Touch {
    uint64_t id = 0;
    float x = 0, y = 0;  // points, in the view
    int px = 0, py = 0;  // pixels: points times the screen scale, truncated toward zero
};

// Keyboard kinds the game asks for.
enum class KeyboardType { Default = 0, AsciiCapable = 1, NumberPad = 4 };

// What the game view reports; every call on the main thread.
class GameViewHandler {
public:
    virtual ~GameViewHandler() = default;
    virtual void OnTouches(TouchPhase phase, const std::vector<Touch>& touches) {}
    // Committed text (UTF-8); the Return key arrives as "\n".
    virtual void OnInsertText(const std::string& text) {}
    virtual void OnDeleteBackward() {}
    // A desktop keyboard's editing key (an arrow, Home, End, Delete) as the UI's scan code: a
    // device's keyboard has none of them, a desktop person moves the caret with them.
    virtual void OnEditKey(int scanCode) {}
    // A desktop keyboard's Shift going down or up, as the UI's scan code (42 left, 54 right): held
    // with the arrows, Home or End it chooses text, as a device keyboard's own Shift never tells.
    virtual void OnModifierKey(int scanCode, bool down) {}
    // Text being composed by an input method, and its commit.
    virtual void OnSetMarkedText(const std::string& text) {}
    virtual void OnUnmarkText() {}
    // The keyboard is about to cover heightPoints of the screen's bottom, or to go away.
    virtual void OnKeyboardWillShow(int heightPoints) {}
    virtual void OnKeyboardWillHide() {}
    // A mouse wheel turned by steps (positive away from the user) with the pointer at the touch's
    // place; only a desktop has one.
    virtual void OnMouseWheel(const Touch& at, int steps) {}
    // The view's size changed (a desktop window resized): the drawable's new size in pixels.
    virtual void OnViewResized(int pixelWidth, int pixelHeight) {}
};

// The view the game draws into and the source of touches and keyboard input. Input comes
// from the desktop window or from tests through the Inject calls. Main thread only, except
// what View allows from any thread.
class GameView : public View {
public:
    // screenScale: the main screen's scale (touch points to pixels).
    // keyboardHeight: points the on-screen keyboard covers while shown.
    explicit GameView(float screenScale = 2.0f, int keyboardHeight = 162);

    void SetHandler(GameViewHandler* handler) { m_Handler = handler; }
    void SetMultipleTouchEnabled(bool on) { m_MultiTouch = on; }
    bool MultipleTouchEnabled() const { return m_MultiTouch; }
    float ScreenScale() const { return m_ScreenScale; }

    // Touches in points; delivered in order with their pixel coordinates. With multi-touch
    // off only the first touch of the set is delivered.
    void InjectTouches(TouchPhase phase, const std::vector<Touch>& touches);
    void InjectTouch(TouchPhase phase, uint64_t id, float x, float y) { InjectTouches(phase, {Touch{id, x, y}}); }

    // Keyboard: becoming first responder brings it up (will-show with its height), resigning
    // takes it down (will-hide, only when it was up).
    void BecomeFirstResponder(KeyboardType type);
    void ResignFirstResponder();
    bool IsFirstResponder() const { return m_FirstResponder; }
    KeyboardType GetKeyboardType() const { return m_KeyboardType; }
    int KeyboardHeight() const { return m_KeyboardHeight; }
    // A desktop keyboard covers nothing: 0 keeps the picture where it is.
    void SetKeyboardHeight(int points) { m_KeyboardHeight = points < 0 ? 0 : points; }

    // Keyboard input reaches the handler only while the view is first responder (the
    // keyboard is up); otherwise it is dropped and the call answers false.
    bool InjectText(const std::string& utf8);
    bool InjectReturnKey() { return InjectText("\n"); }
    bool InjectDeleteBackward();
    bool InjectEditKey(int scanCode);
    // Shift's press reaches the handler like the other keys; its release always does once its
    // press did, also after the keyboard went down: a release held back would leave Shift held.
    bool InjectModifierKey(int scanCode, bool down);
    bool InjectMarkedText(const std::string& utf8);
    bool InjectUnmarkText();

    // The wheel at (x, y) in points; nothing for 0 steps.
    void InjectWheel(float x, float y, int steps);
    // A new size in points (the origin stays); the handler hears the drawable's pixel size when
    // it changed.
    void Resize(float widthPoints, float heightPoints);

    // How far the view is moved up above the keyboard, in points: the frame's origin moves
    // to y = -offset (0 puts it back).
    void SetKeyboardOffset(int points);
    int KeyboardOffset() const { return m_KeyboardOffset; }

private:
    GameViewHandler* m_Handler = nullptr;
    float m_ScreenScale;
    int m_KeyboardHeight;
    bool m_MultiTouch = false;
    bool m_FirstResponder = false;
    std::vector<int> m_HeldModifiers;  // scan codes whose press reached the handler
    KeyboardType m_KeyboardType = KeyboardType::Default;
    int m_KeyboardOffset = 0;
};

// The offset (points) that keeps upPixels of the screen's bottom visible above a keyboard of
// keyboardHeightPoints on a screen of the given scale: truncate((k - up) / scale) with
// k = scale * keyboard height when up < k, else 0.
int KeyboardViewOffset(int upPixels, int keyboardHeightPoints, float scale);

}  // namespace plat
