// Frame captures: presented frames written as PNG files (libpng), and PNG files read back for the
// probes of local runs.
//
// Settings (environment or the settings file, see settings.h):
//   ZNV_CAPTURE_DIR     folder the captures go to (made when missing); no captures without it
//   ZNV_CAPTURE_FRAMES  serials of presented frames to keep, "N,M,...", as frame-<serial>.png
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/view.h"

namespace plat {

// Writes the frame's RGBA rows as an 8-bit RGB PNG (alpha dropped: the drawable is opaque). False
// with a reason in error.
bool WritePng(const std::string& path, const Frame& frame, std::string* error);
// Reads a PNG of any colour type and depth into RGBA bytes, rows top first. False with a reason.
bool ReadPng(const std::string& path, Frame* frame, std::string* error);

// A patch of touching pixels (4-neighbours) that a probe picked out, with its bounding box and
// how straight its sides are. A side's straightness: the most consecutive rows whose leftmost
// (or rightmost) pixel stands in one column, as a share of the patch's height, or the same of
// columns and their top (or bottom) pixel as a share of its width. `straight` is that of its
// second straightest side: a square's sides are straight all along (1); a round dot's about half
// its size, and so are those of round dots that overlap, or of a dot whose one side something in
// front of it cuts straight. Sides on the searched rectangle's border do not count.
struct Blob {
    int pixels = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
    float straight = 0.0f;
    // At least 5 pixels across both ways: thinner, it is a streak, not a dot.
    bool Dot() const { return x1 - x0 >= 4 && y1 - y0 >= 4; }
    // At least kOutlineAcross pixels across both ways. Smaller, a round dot's outline is a few
    // rows and columns of pixels that can line up as straight as a square's (a fading particle's
    // bright core, its texels magnified, does at 5 to 9 across), so its straightness tells nothing.
    static constexpr int kOutlineAcross = 10;
    bool ShowsOutline() const { return x1 - x0 + 1 >= kOutlineAcross && y1 - y0 + 1 >= kOutlineAcross; }
};
// The patches of pixels within the rectangle (pixels, inclusive) that `picked` takes, of at
// least minPixels each.
std::vector<Blob> FindBlobs(const Frame& frame, int x0, int y0, int x1, int y1,
                            const std::function<bool(uint32_t rgba)>& picked, int minPixels);
// The round-dot check: the dots among those patches (streaks left out) and, of the dots that
// show their outline, how many there are and the straightest one's `straight` (0 for none).
struct DotCheck {
    std::vector<Blob> dots;
    int judged = 0;
    float straightest = 0.0f;
};
DotCheck JudgeDots(const Frame& frame, int x0, int y0, int x1, int y1, const std::function<bool(uint32_t rgba)>& picked,
                   int minPixels);

// Keeps presented frames of one drawable layer. Attach on the main thread; the layer's capture
// listener runs on the presenting thread and writes the file there (a few frames per run).
class FrameCapture {
public:
    explicit FrameCapture(const Settings& settings);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    bool Enabled() const { return !m_Dir.empty(); }
    const std::string& Dir() const { return m_Dir; }
    // Starts listening to the layer (once; later calls do nothing). The layer must outlive the
    // capture or be detached first.
    void Attach(DrawableLayer& layer);
    void Detach();
    bool Attached() const { return m_pLayer != nullptr; }

    // Asked for a fresh frame at every CaptureNext: a presenter that skips unchanged frames draws
    // the next one all the same. Set before the first capture.
    void SetFrameRequest(std::function<void()> request) { m_FrameRequest = std::move(request); }
    // The next presented frame is written as <dir>/<name>.png. Any thread.
    void CaptureNext(const std::string& name);
    // The path of the last named capture once written ("" before); its serial in *serial.
    std::string Written(const std::string& name, uint64_t* serial = nullptr) const;
    // Files written so far and the last failure ("" for none).
    int WrittenCount() const { return m_nWritten.load(); }
    std::string LastError() const;

private:
    void OnFrame(const Frame& frame);
    void Write(const std::string& name, const Frame& frame);

    std::string m_Dir;
    std::set<uint64_t> m_Serials;
    DrawableLayer* m_pLayer = nullptr;
    mutable std::mutex m_Mutex;
    std::string m_Pending;  // the name of the next frame's capture
    std::function<void()> m_FrameRequest;
    std::map<std::string, std::pair<std::string, uint64_t>> m_Done;  // name: path and serial
    std::string m_Error;
    std::atomic<int> m_nWritten{0};
};

}  // namespace plat
