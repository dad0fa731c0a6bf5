// frame-probe FILE PROBE...: reads a captured PNG frame and checks each probe; prints one line per
// probe and exits 1 when the frame is blank or a probe misses. Never a whole-image comparison.
//   near:NAME:X:Y:RRGGBB:TOL      the pixel at X%, Y% lies within TOL of the colour in each channel
//   region:NAME:X0:Y0:X1:Y1:RRGGBB:TOL:MIN
//                                 at least MIN pixels of the rectangle (percentages) lie within TOL
//   absent:NAME:X0:Y0:X1:Y1:RRGGBB:TOL:MAX[:BX0:BY0:BX1:BY1]
//                                 at most MAX pixels of the rectangle lie within TOL (what stood
//                                 there is gone), leaving out the second rectangle where one is
//                                 given (something there may take on the colour)
//   unlike:NAME:X0:Y0:X1:Y1:RRGGBB,RRGGBB...:TOL:MIN
//                                 at least MIN pixels of the rectangle lie farther than TOL from
//                                 every listed colour (something stands in front of them)
//   gaps:NAME:X0:Y0:X1:Y1:RRGGBB:TOL:WORD:LETTER
//                                 text of two words on a ground of the colour: a column holds ink
//                                 when a pixel of it lies farther than TOL from the colour; between
//                                 the first and the last ink column the widest blank run (the space
//                                 between the words) is at least WORD pixels and every other one
//                                 (between letters) at most LETTER pixels
//   round:NAME:X0:Y0:X1:Y1:RRGGBB:TOL:MIN:STRAIGHT
//                                 dots: of the patches of pixels within TOL of the colour, those of
//                                 MIN pixels or more and 5 pixels across or more both ways (thinner
//                                 ones are streaks) are dots; of the dots 10 pixels across or more
//                                 both ways (smaller ones show no outline to judge), none has two
//                                 upright or level sides straight over more than STRAIGHT (0..1) of
//                                 its size (a square's sides are straight all along; a round dot's,
//                                 alone, overlapping others or cut on one side, about half).
//                                 Particles come and go: a frame without any such dot passes, and
//                                 says so
// A frame is blank when fewer than 1% of its pixels differ from its most common colour.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame_capture.h"

namespace {

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}

bool Near(uint32_t rgba, uint32_t rgb, int tol)
{
    for (int shift : {24, 16, 8}) {
        const int a = int((rgba >> shift) & 0xFF), b = int((rgb >> (shift - 8)) & 0xFF);
        if (std::abs(a - b) > tol) return false;
    }
    return true;
}

// The pixels a probe counted, told on a miss: where they lie and their commonest colours, so a
// log alone shows what was there.
struct Tally {
    int pixels = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    std::map<uint32_t, int> colours;

    void Add(int x, int y, uint32_t rgba)
    {
        if (pixels++ == 0) {
            x0 = x1 = x;
            y0 = y1 = y;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++colours[rgba >> 8];
    }

    void Print() const
    {
        if (pixels == 0) return;
        std::vector<std::pair<int, uint32_t>> common;
        for (const auto& c : colours) common.emplace_back(c.second, c.first);
        std::sort(common.begin(), common.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("  counted in %d,%d-%d,%d, commonest:", x0, y0, x1, y1);
        for (size_t i = 0; i < common.size() && i < 6; ++i) std::printf(" %06x x%d", common[i].second, common[i].first);
        std::printf("\n");
    }
};

int Px(const plat::Frame& f, const std::string& pct, bool x)
{
    const int size = x ? f.width : f.height;
    const int v = int(std::atof(pct.c_str()) * float(size) / 100.0f);
    return v < 0 ? 0 : v >= size ? size - 1 : v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame-probe FILE [near:... | region:... | absent:... | unlike:...]... (see the source)\n");
        return 2;
    }
    plat::Frame f;
    std::string error;
    if (!plat::ReadPng(argv[1], &f, &error)) {
        std::fprintf(stderr, "frame-probe: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    std::map<uint32_t, int> counts;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) ++counts[f.PixelRGBA(x, y) | 0xFF];
    int most = 0;
    for (const auto& c : counts) most = std::max(most, c.second);
    const int differing = f.width * f.height - most;
    const bool blank = differing * 100 < f.width * f.height;
    std::printf("frame %dx%d: %d colours, %d pixels off the most common one: %s\n", f.width, f.height,
                int(counts.size()), differing, blank ? "BLANK" : "ok");
    ok = !blank;
    for (int i = 2; i < argc; ++i) {
        const std::vector<std::string> p = Split(argv[i], ':');
        if (p.size() == 6 && p[0] == "near") {
            const uint32_t want = uint32_t(std::strtoul(p[4].c_str(), nullptr, 16));
            const int x = Px(f, p[2], true), y = Px(f, p[3], false);
            const uint32_t got = f.PixelRGBA(x, y);
            const bool hit = Near(got, want, std::atoi(p[5].c_str()));
            std::printf("probe %s at %d,%d: %06x, want %06x +-%s: %s\n", p[1].c_str(), x, y, got >> 8, want, p[5].c_str(),
                        hit ? "ok" : "MISSED");
            ok = ok && hit;
        } else if ((p.size() == 9 && (p[0] == "region" || p[0] == "absent")) || (p.size() == 13 && p[0] == "absent")) {
            const uint32_t want = uint32_t(std::strtoul(p[6].c_str(), nullptr, 16));
            const int x0 = Px(f, p[2], true), y0 = Px(f, p[3], false), x1 = Px(f, p[4], true), y1 = Px(f, p[5], false);
            // The rectangle left out; none (an empty one) without its four values.
            const bool but = p.size() == 13;
            const int bx0 = but ? Px(f, p[9], true) : 0, by0 = but ? Px(f, p[10], false) : 0;
            const int bx1 = but ? Px(f, p[11], true) : -1, by1 = but ? Px(f, p[12], false) : -1;
            Tally counted;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (!(x >= bx0 && x <= bx1 && y >= by0 && y <= by1) &&
                        Near(f.PixelRGBA(x, y), want, std::atoi(p[7].c_str())))
                        counted.Add(x, y, f.PixelRGBA(x, y));
            const int n = counted.pixels;
            const bool absent = p[0] == "absent";
            const bool hit = absent ? n <= std::atoi(p[8].c_str()) : n >= std::atoi(p[8].c_str());
            const std::string leftOut =
                but ? " but " + std::to_string(bx0) + "," + std::to_string(by0) + "-" + std::to_string(bx1) + "," + std::to_string(by1) : "";
            std::printf("probe %s in %d,%d-%d,%d%s: %d pixels near %06x +-%s, want %s %s: %s\n", p[1].c_str(), x0, y0, x1, y1,
                        leftOut.c_str(), n, want, p[7].c_str(), absent ? "at most" : "at least", p[8].c_str(), hit ? "ok" : "MISSED");
            if (!hit) counted.Print();
            ok = ok && hit;
        } else if (p.size() == 9 && p[0] == "unlike") {
            std::vector<uint32_t> colours;
            for (const std::string& c : Split(p[6], ',')) colours.push_back(uint32_t(std::strtoul(c.c_str(), nullptr, 16)));
            const int tol = std::atoi(p[7].c_str());
            const int x0 = Px(f, p[2], true), y0 = Px(f, p[3], false), x1 = Px(f, p[4], true), y1 = Px(f, p[5], false);
            Tally counted;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    bool like = false;
                    for (uint32_t c : colours) like = like || Near(f.PixelRGBA(x, y), c, tol);
                    if (!like) counted.Add(x, y, f.PixelRGBA(x, y));
                }
            const int n = counted.pixels;
            const bool hit = n >= std::atoi(p[8].c_str());
            std::printf("probe %s in %d,%d-%d,%d: %d pixels unlike %s +-%d, want %s: %s\n", p[1].c_str(), x0, y0, x1, y1, n,
                        p[6].c_str(), tol, p[8].c_str(), hit ? "ok" : "MISSED");
            if (!hit) counted.Print();
            ok = ok && hit;
        } else if (p.size() == 10 && p[0] == "round") {
            const uint32_t want = uint32_t(std::strtoul(p[6].c_str(), nullptr, 16));
            const int tol = std::atoi(p[7].c_str());
            const int x0 = Px(f, p[2], true), y0 = Px(f, p[3], false), x1 = Px(f, p[4], true), y1 = Px(f, p[5], false);
            const plat::DotCheck dots = plat::JudgeDots(
                f, x0, y0, x1, y1, [&](uint32_t rgba) { return Near(rgba, want, tol); }, std::atoi(p[8].c_str()));
            const bool hit = dots.straightest <= float(std::atof(p[9].c_str()));
            std::printf("probe %s in %d,%d-%d,%d: %d dots near %06x +-%d of at least %s pixels, %d of them %d pixels "
                        "across or more, the straightest second side %.2f of its dot, want at most %s: %s\n",
                        p[1].c_str(), x0, y0, x1, y1, int(dots.dots.size()), want, tol, p[8].c_str(), dots.judged,
                        plat::Blob::kOutlineAcross, dots.straightest, p[9].c_str(), hit ? "ok" : "MISSED");
            for (const plat::Blob& b : dots.dots)
                std::printf("  dot at %d,%d-%d,%d: %d pixels, straight side %.2f%s\n", b.x0, b.y0, b.x1, b.y1, b.pixels,
                            b.straight, b.ShowsOutline() ? "" : ", too small to judge");
            ok = ok && hit;
        } else if (p.size() == 10 && p[0] == "gaps") {
            const uint32_t ground = uint32_t(std::strtoul(p[6].c_str(), nullptr, 16));
            const int tol = std::atoi(p[7].c_str());
            const int x0 = Px(f, p[2], true), y0 = Px(f, p[3], false), x1 = Px(f, p[4], true), y1 = Px(f, p[5], false);
            std::vector<int> gaps;
            int blank = -1;  // blank columns since the last ink column; -1 before the first
            for (int x = x0; x <= x1; ++x) {
                bool ink = false;
                for (int y = y0; y <= y1 && !ink; ++y) ink = !Near(f.PixelRGBA(x, y), ground, tol);
                if (ink) {
                    if (blank > 0) gaps.push_back(blank);
                    blank = 0;
                } else if (blank >= 0) {
                    ++blank;
                }
            }
            std::sort(gaps.begin(), gaps.end(), std::greater<int>());
            const int word = gaps.empty() ? 0 : gaps[0], letter = gaps.size() < 2 ? 0 : gaps[1];
            const bool hit = word >= std::atoi(p[8].c_str()) && letter <= std::atoi(p[9].c_str());
            std::printf("probe %s in %d,%d-%d,%d: widest gap %d px, want at least %s; next %d px, want at most %s: %s\n",
                        p[1].c_str(), x0, y0, x1, y1, word, p[8].c_str(), letter, p[9].c_str(), hit ? "ok" : "MISSED");
            ok = ok && hit;
        } else {
            std::fprintf(stderr, "frame-probe: bad probe %s\n", argv[i]);
            return 2;
        }
    }
    return ok ? 0 : 1;
}
