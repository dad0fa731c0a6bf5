// Frame captures through libpng.
#include "platform/frame_capture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "system/filesys.h"

namespace plat {

namespace {

// Writes and reads PNG files, finds patches of picked pixels in a frame, and saves chosen frames
// as they are delivered. A FrameCapture listens to one layer: each frame that arrives is checked
// against the serial numbers from the settings and against one pending name, and a match is
// written to the capture folder. The pending name, the results and the error text are shared under
// a mutex, which is left free while a file is written. The patch search is separate from that:
// FindBlobs collects connected pixels and measures their sides, and JudgeDots sums up those that
// count as dots.
void Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error)
{
    // The product is taken in size_t so that large sides do not overflow int. A buffer longer than
    // needed is accepted.
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() < size_t(frame.width) * frame.height * 4) {
        Fail(error, "no pixels to write");
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Fail(error, "cannot create " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated before setjmp, so an error jump does not skip its destructor. It holds three bytes
    // a pixel, since alpha is dropped: source bytes 4 to 6 of a row become row bytes 3 to 5.
    std::vector<png_byte> row(size_t(frame.width) * 3);
    bool ok = png && info;
    // libpng reports errors by longjmp: nothing with a destructor lives between here and the end.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* src = &frame.rgba[size_t(y) * frame.width * 4];
            for (int x = 0; x < frame.width; ++x)
                for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = src[x * 4 + c];
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first in the expression so that the file is closed even after an error. Its
    // result counts because buffered bytes may fail to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) Fail(error, "cannot write " + path);
    return ok;
}

namespace {

// The second straightest side of a patch (indices into a w x h grid) in its box b (grid
// coordinates), as a share of the patch's extent along it.
float StraightestSide(const std::vector<int>& members, int w, int h, const Blob& b)
{
    // Both corners of the box belong to it, hence the + 1.
    const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
    // Per row its leftmost and rightmost pixel; per column its top and bottom one (-1 none).
    std::vector<int> left(size_t(bh), -1), right(size_t(bh), -1), top(size_t(bw), -1), bottom(size_t(bw), -1);
    for (int at : members) {
        const int x = at % w - b.x0, y = at / w - b.y0;
        if (left[size_t(y)] < 0 || x < left[size_t(y)]) left[size_t(y)] = x;
        right[size_t(y)] = std::max(right[size_t(y)], x);
        if (top[size_t(x)] < 0 || y < top[size_t(x)]) top[size_t(x)] = y;
        bottom[size_t(x)] = std::max(bottom[size_t(x)], y);
    }
    // Runs of one value, skipping sides that lie on the grid's border (value `border`).
    auto longest = [](const std::vector<int>& edge, int border) {
        int best = 0, run = 0;
        for (size_t i = 0; i < edge.size(); ++i) {
            // Each border is given in box coordinates: for a box starting at grid column 3, the
            // left border is -3, which no pixel matches; for one starting at column 0 it is 0. A
            // side cut off by the search area would otherwise look straight.
            if (edge[i] < 0 || edge[i] == border) {
                run = 0;
                continue;
            }
            // For the edge 2, 1, 1, 1, 2 the run reaches 3, which over a height of 5 gives 0.6.
            run = (i > 0 && edge[i] == edge[i - 1]) ? run + 1 : 1;
            best = std::max(best, run);
        }
        return best;
    };
    float sides[4] = {float(longest(left, -b.x0)) / float(bh), float(longest(right, w - 1 - b.x0)) / float(bh),
                      float(longest(top, -b.y0)) / float(bw), float(longest(bottom, h - 1 - b.y0)) / float(bw)};
    std::sort(sides, sides + 4);
    // After the ascending sort this is the second largest, so one flat side is not enough for a
    // high result: shares of 0.3, 0.3, 0.4 and 1.0 give 0.4, while a full square away from the
    // border gives 1.0.
    return sides[2];
}

}  // namespace

// A flood fill over the clamped area, whose corners are both included. Pixels join through their
// four direct neighbours, so two that touch only at a corner are separate blobs. Blobs come out in
// the order of their first pixel, row by row.
std::vector<Blob> FindBlobs(const Frame& frame, int x0, int y0, int x1, int y1,
                            const std::function<bool(uint32_t rgba)>& picked, int minPixels)
{
    std::vector<Blob> blobs;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, frame.width - 1);
    y1 = std::min(y1, frame.height - 1);
    if (x1 < x0 || y1 < y0) return blobs;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // 0 not taken, 1 taken and not yet in a blob, 2 in a blob.
    std::vector<uint8_t> state(size_t(w) * size_t(h), 0);
    // picked is asked once for each pixel, before the search starts.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) state[size_t(y) * w + x] = picked(frame.PixelRGBA(x0 + x, y0 + y)) ? 1 : 0;
    std::vector<int> stack, members;
    for (int start = 0; start < w * h; ++start) {
        if (state[size_t(start)] != 1) continue;
        Blob b;
        // Grid indices run row by row: with w = 5, index 13 is column 3 of row 2.
        b.x0 = b.x1 = start % w;
        b.y0 = b.y1 = start / w;
        state[size_t(start)] = 2;
        stack.assign(1, start);
        members.clear();
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            members.push_back(at);
            const int x = at % w, y = at / w;
            ++b.pixels;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int i = n[1] * w + n[0];
                if (state[size_t(i)] != 1) continue;
                // Marked when pushed, not when popped, so a pixel with several taken neighbours
                // enters the stack once and is counted once.
                state[size_t(i)] = 2;
                stack.push_back(i);
            }
        }
        if (b.pixels < minPixels) continue;
        // Must come before the shift below: the members and the box have to be in the same grid
        // coordinates here, while callers get frame coordinates.
        b.straight = StraightestSide(members, w, h, b);
        b.x0 += x0;
        b.x1 += x0;
        b.y0 += y0;
        b.y1 += y0;
        blobs.push_back(b);
    }
    return blobs;
}

// Blobs that pass Dot() are listed, but only those that also pass ShowsOutline() count as judged
// and can raise straightest. A caller can thus tell "no dot judged" from "all dots round" by
// looking at judged.
DotCheck JudgeDots(const Frame& frame, int x0, int y0, int x1, int y1, const std::function<bool(uint32_t rgba)>& picked,
                   int minPixels)
{
    DotCheck check;
    for (const Blob& b : FindBlobs(frame, x0, y0, x1, y1, picked, minPixels)) {
        if (!b.Dot()) continue;
        check.dots.push_back(b);
        if (!b.ShowsOutline()) continue;
        ++check.judged;
        check.straightest = std::max(check.straightest, b.straight);
    }
    return check;
}

// The frame is resized and zeroed before decoding, so after a failure there its old content is
// gone; use it only when the result is true.
bool ReadPng(const std::string& path, Frame* frame, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        Fail(error, path + ": " + image.message);
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which works out the byte count from the format. It also makes
    // libpng convert other PNG kinds to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    // Bounded: a header claiming a giant image is refused before the allocation.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        // After a successful begin the image holds libpng state, which has to be released on this
        // early way out.
        png_image_free(&image);
        Fail(error, path + ": unsupported size");
        return false;
    }
    frame->width = int(image.width);
    frame->height = int(image.height);
    frame->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, frame->rgba.data(), 0, nullptr)) {
        Fail(error, path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

FrameCapture::FrameCapture(const Settings& settings)
{
    m_Dir = settings.GetString("ZNV_CAPTURE_DIR", "");
    const std::string list = settings.GetString("ZNV_CAPTURE_FRAMES", "");
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = list.find(',', at);
        const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const unsigned long long serial = std::strtoull(item.c_str(), &end, 10);
        // Empty items, zero and items with trailing text are skipped without an error:
        // "3,,12,5x,0" gives 3 and 12.
        if (!item.empty() && end && *end == 0 && serial > 0) m_Serials.insert(serial);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (!m_Dir.empty() && !SCreateDirectory(m_Dir.c_str(), false)) m_Error = "cannot make " + m_Dir;
}

FrameCapture::~FrameCapture() { Detach(); }

// Does nothing while a layer is attached, so the first one stays until Detach. The listener holds
// this object's address, which is why the destructor detaches, and the layer must still exist
// then.
void FrameCapture::Attach(DrawableLayer& layer)
{
    if (m_pLayer || !Enabled()) return;
    m_pLayer = &layer;
    layer.SetCaptureListener([this](const Frame& f) { OnFrame(f); });
}

void FrameCapture::Detach()
{
    if (m_pLayer) m_pLayer->SetCaptureListener(nullptr);
    m_pLayer = nullptr;
}

// There is one pending slot: a second call before the next frame replaces the first name, which
// then gets no file.
void FrameCapture::CaptureNext(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending = name;
    }
    // Called without the lock, because a request that delivers a frame at once leads to OnFrame,
    // which takes the same mutex.
    if (m_FrameRequest) m_FrameRequest();
}

// Returns an empty path, and leaves serial alone, until a frame has been written under that name.
std::string FrameCapture::Written(const std::string& name, uint64_t* serial) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Done.find(name);
    if (it == m_Done.end()) return std::string();
    if (serial) *serial = it->second.second;
    return it->second.first;
}

std::string FrameCapture::LastError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Error;
}

void FrameCapture::OnFrame(const Frame& frame)
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Takes the name and empties the slot in one step, so one request gives one file.
        name.swap(m_Pending);
    }
    // A frame can match both ways: serial 7 with the pending name "menu" gives frame-7.png and
    // menu.png.
    if (m_Serials.count(frame.serial)) Write("frame-" + std::to_string(frame.serial), frame);
    if (!name.empty()) Write(name, frame);
}

void FrameCapture::Write(const std::string& name, const Frame& frame)
{
    const std::string path = m_Dir + "/" + name + ".png";
    std::string error;
    // Encoding runs before the lock is taken, so callers of Written and LastError do not wait for
    // the disk.
    const bool ok = WritePng(path, frame, &error);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!ok) {
        // The error stays after later successes; a failed write leaves an earlier result under the
        // same name in place.
        m_Error = error;
        return;
    }
    m_Done[name] = {path, frame.serial};
    ++m_nWritten;
}

}  // namespace plat
