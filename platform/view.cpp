// Views, the drawable layer and the game view's input delivery.
#include "platform/view.h"

#include <algorithm>
#include <cmath>

namespace plat {

// Keeps a view's geometry in points in step with its layer's size in pixels, stores the frames
// presented on that layer, and turns injected touch, wheel and keyboard input into handler calls.
// Geometry changes end in UpdateLayer, which derives the pixel size from the bounds and the
// content scale. Presented frames pass through Deliver, which numbers them, calls the listeners
// and swaps storage with the presenter. View and DrawableLayer each guard their state with their
// own mutex, while the fields GameView adds have no lock.
uint32_t Frame::PixelRGBA(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t at = (static_cast<size_t>(y) * width + x) * 4;
    if (at + 4 > rgba.size()) return 0;
    return (uint32_t(rgba[at]) << 24) | (uint32_t(rgba[at + 1]) << 16) | (uint32_t(rgba[at + 2]) << 8) |
           uint32_t(rgba[at + 3]);
}

void DrawableLayer::SetDrawableProperties(bool retainedBacking, ColorFormat format) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Retained = retainedBacking;
    m_Format = format;
}

bool DrawableLayer::RetainedBacking() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Retained;
}

ColorFormat DrawableLayer::Format() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Format;
}

int DrawableLayer::PixelWidth() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Width;
}

int DrawableLayer::PixelHeight() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Height;
}

void DrawableLayer::SetPixelSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Width = width;
    m_Height = height;
}

// Both listeners are copied under the lock and called after it is released, so a listener may call
// back into the layer without deadlocking on the mutex. While they run, PresentCount already
// includes this frame but LatestFrame still gives the one before it.
Frame DrawableLayer::Deliver(Frame frame) {
    std::function<void(const Frame&)> listener, capture;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        frame.serial = ++m_Presented;
        listener = m_Listener;
        capture = m_Capture;
    }
    // The listeners read the frame before it is kept, so it is never copied for them.
    if (listener) listener(frame);
    if (capture) capture(frame);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Exchanges the pixel vectors without copying them; on the first call the caller gets back an
    // empty frame with serial 0.
    std::swap(m_Frame, frame);
    return frame;
}

Frame DrawableLayer::LatestFrame() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frame;
}

uint64_t DrawableLayer::PresentCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Presented;
}

void DrawableLayer::SetPresentListener(std::function<void(const Frame&)> listener) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Listener = std::move(listener);
}

void DrawableLayer::SetCaptureListener(std::function<void(const Frame&)> listener) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Capture = std::move(listener);
}

View::View() = default;

bool View::InitWithFrame(const Rect& frame) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Frame = frame;
        m_Bounds = Rect{0, 0, frame.width, frame.height};
    }
    // UpdateLayer locks m_Mutex itself, so the block above must have released it first; SetFrame
    // and SetContentScaleFactor follow the same order.
    UpdateLayer();
    return true;
}

Rect View::GetFrame() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frame;
}

void View::SetFrame(const Rect& frame) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Frame = frame;
        // Only the size follows the frame; the origin of the bounds stays as it was.
        m_Bounds.width = frame.width;
        m_Bounds.height = frame.height;
    }
    UpdateLayer();
}

Rect View::GetBounds() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bounds;
}

float View::ContentScaleFactor() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Scale;
}

void View::SetContentScaleFactor(float scale) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Zero, negative and NaN scales all fail the comparison and become 1.
        m_Scale = scale > 0 ? scale : 1.0f;
    }
    UpdateLayer();
}

// Computes under the view's mutex and stores under the layer's, so the two are not held together
// here. Bounds of 320 x 480 at scale 2 give 640 x 960 pixels; negative sizes become 0.
void View::UpdateLayer() {
    int w, h;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        w = static_cast<int>(m_Bounds.width * m_Scale);
        h = static_cast<int>(m_Bounds.height * m_Scale);
    }
    m_Layer.SetPixelSize(w < 0 ? 0 : w, h < 0 ? 0 : h);
}

GameView::GameView(float screenScale, int keyboardHeight)
    : m_ScreenScale(screenScale > 0 ? screenScale : 1.0f), m_KeyboardHeight(keyboardHeight) {}

void GameView::InjectTouches(TouchPhase phase, const std::vector<Touch>& touches) {
    if (!m_Handler || touches.empty()) return;
    std::vector<Touch> out;
    for (const Touch& t : touches) {
        Touch c = t;
        // Pixel coordinates set by the caller are overwritten. The screen scale is used, not the
        // content scale: x = 10.3 at scale 2 is 20.6 and gives 20.
        c.px = static_cast<int>(std::trunc(double(t.x) * m_ScreenScale));
        c.py = static_cast<int>(std::trunc(double(t.y) * m_ScreenScale));
        out.push_back(c);
        if (!m_MultiTouch) break;
    }
    m_Handler->OnTouches(phase, out);
}

void GameView::InjectWheel(float x, float y, int steps) {
    if (!m_Handler || steps == 0) return;
    Touch at{0, x, y};
    at.px = static_cast<int>(std::trunc(double(x) * m_ScreenScale));
    at.py = static_cast<int>(std::trunc(double(y) * m_ScreenScale));
    m_Handler->OnMouseWheel(at, steps);
}

void GameView::Resize(float widthPoints, float heightPoints) {
    if (widthPoints < 1 || heightPoints < 1) return;
    // The old pixel size must be read before SetFrame, which already updates the layer. Widening
    // from 320 to 320.2 points at content scale 2 stays at 640 pixels, so the handler is not
    // called.
    const int oldW = Layer().PixelWidth(), oldH = Layer().PixelHeight();
    Rect f = GetFrame();
    f.width = widthPoints;
    f.height = heightPoints;
    SetFrame(f);
    const int w = Layer().PixelWidth(), h = Layer().PixelHeight();
    if (m_Handler && (w != oldW || h != oldH)) m_Handler->OnViewResized(w, h);
}

void GameView::BecomeFirstResponder(KeyboardType type) {
    m_KeyboardType = type;
    // Set before the handler is called, so text injected from inside OnKeyboardWillShow is
    // accepted. A call while already first responder changes the type and reports the keyboard
    // again.
    m_FirstResponder = true;
    if (m_Handler) m_Handler->OnKeyboardWillShow(m_KeyboardHeight);
}

void GameView::ResignFirstResponder() {
    if (!m_FirstResponder) return;
    // Cleared before the call, so resigning again from inside OnKeyboardWillHide returns at once.
    m_FirstResponder = false;
    if (m_Handler) m_Handler->OnKeyboardWillHide();
}

bool GameView::InjectText(const std::string& utf8) {
    if (!m_FirstResponder || !m_Handler || utf8.empty()) return false;
    m_Handler->OnInsertText(utf8);
    return true;
}

bool GameView::InjectDeleteBackward() {
    if (!m_FirstResponder || !m_Handler) return false;
    m_Handler->OnDeleteBackward();
    return true;
}

bool GameView::InjectEditKey(int scanCode) {
    if (!m_FirstResponder || !m_Handler) return false;
    m_Handler->OnEditKey(scanCode);
    return true;
}

bool GameView::InjectModifierKey(int scanCode, bool down) {
    if (!m_Handler) return false;
    // The list holds a scan code at most once, which pairs each delivered release with one
    // delivered press: down, down, up for 42 reaches the handler as one down and one up. Only the
    // press depends on being first responder.
    const auto held = std::find(m_HeldModifiers.begin(), m_HeldModifiers.end(), scanCode);
    if (down) {
        if (!m_FirstResponder || held != m_HeldModifiers.end()) return false;
        m_HeldModifiers.push_back(scanCode);
    } else {
        if (held == m_HeldModifiers.end()) return false;
        m_HeldModifiers.erase(held);
    }
    m_Handler->OnModifierKey(scanCode, down);
    return true;
}

bool GameView::InjectMarkedText(const std::string& utf8) {
    if (!m_FirstResponder || !m_Handler) return false;
    // Empty text is passed on here, unlike in InjectText, so the handler can be told that the
    // composition is now empty.
    m_Handler->OnSetMarkedText(utf8);
    return true;
}

bool GameView::InjectUnmarkText() {
    if (!m_FirstResponder || !m_Handler) return false;
    m_Handler->OnUnmarkText();
    return true;
}

void GameView::SetKeyboardOffset(int points) {
    m_KeyboardOffset = points < 0 ? 0 : points;
    // Only y changes, so the layer keeps its pixel size; Resize in turn starts from the current
    // frame and so keeps this offset.
    Rect f = GetFrame();
    f.y = -static_cast<float>(m_KeyboardOffset);
    SetFrame(f);
}

int KeyboardViewOffset(int upPixels, int keyboardHeightPoints, float scale) {
    if (scale <= 0) scale = 1.0f;
    double k = double(scale) * keyboardHeightPoints;
    // At scale 2 a 162-point keyboard covers k = 324 pixels: upPixels = 100 leaves 224, which is
    // 112 points, while 324 or more needs no offset.
    if (upPixels < k) return static_cast<int>((k - upPixels) / scale);
    return 0;
}

}  // namespace plat
