#include "capture/core/gif_encoder.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {
// The largest error per channel an unchanged pixel passes on to its neighbours.
constexpr int kKeptError = 4;
}  // namespace

GifAnimationEncoder::GifAnimationEncoder(std::FILE* out, int width, int height, int delay)
    : writer_(out, width, height), width_(width), height_(height), delay_(delay) {
    writer_.AddLoop(0);
}

GifAnimationEncoder::Rect GifAnimationEncoder::Changes(const imaging::RgbImage& frame) {
    const int w = frame.width, h = frame.height;
    changed_.resize(static_cast<std::size_t>(w) * h);
    Rect r{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = frame.Row(y);
        const std::uint8_t* b = previous_.Row(y);
        std::uint8_t* m = Marks(y, 0, w);
        // Most rows of a still picture are unchanged: find out with one compare.
        if (std::memcmp(a, b, static_cast<std::size_t>(w) * 3) == 0) {
            std::memset(m, 0, static_cast<std::size_t>(w));
            continue;
        }
        int last = -1;
        // Without branches: changed and unchanged pixels mix freely. Four bytes at a look,
        // all but the last pixel, which has no byte after it.
        for (int x = 0; x + 1 < w; ++x) {
            std::uint32_t pa, pb;
            std::memcpy(&pa, a + x * 3, 4);
            std::memcpy(&pb, b + x * 3, 4);
            const bool c = ((pa ^ pb) & 0xFFFFFF) != 0;
            m[x] = c;
            last = c ? x : last;
        }
        {
            const int x = w - 1;
            const bool c = ((a[x * 3] ^ b[x * 3]) | (a[x * 3 + 1] ^ b[x * 3 + 1]) |
                            (a[x * 3 + 2] ^ b[x * 3 + 2])) != 0;
            m[x] = c;
            last = c ? x : last;
        }
        // The row differs somewhere, so there is a first changed pixel.
        const int first =
            static_cast<int>(static_cast<const std::uint8_t*>(std::memchr(m, 1, w)) - m);
        r.x0 = std::min(r.x0, first);
        r.x1 = std::max(r.x1, last + 1);
        r.y0 = std::min(r.y0, y);
        r.y1 = y + 1;
    }
    return r;
}

void GifAnimationEncoder::AddFrame(const imaging::RgbImage& frame, bool nextSameSize) {
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || w > width_ || h > height_)
        throw imaging::ImagingError("a frame does not fit the animation's screen");
    const bool diff = drawOver_ && previous_.width == w && previous_.height == h;
    Rect r{0, 0, w, h};
    bool anyUnchanged = false;
    if (diff) {
        r = Changes(frame);
        if (r.x1 <= r.x0) r = {0, 0, 1, 1};  // nothing moved: one transparent pixel
        // A frame that is cleared afterwards must cover everything the viewer shows.
        if (!nextSameSize) r = {0, 0, w, h};
        const int rw = r.x1 - r.x0;
        for (int y = r.y0; y < r.y1 && !anyUnchanged; ++y) {
            const std::uint8_t* m = Marks(y, r.x0, w);
            anyUnchanged = std::memchr(m, 0, static_cast<std::size_t>(rw)) != nullptr;
        }
    } else {
        canvas_.Resize(w, h);
    }

    const int rw = r.x1 - r.x0;
    // The palette is for the pixels that are drawn: all of them, or just the changed ones.
    auto only = [&](int y) { return diff ? Marks(y, r.x0, w) : nullptr; };
    builder_.Clear();
    for (int y = r.y0; y < r.y1; ++y)
        builder_.Survey(frame.Row(y) + r.x0 * 3, static_cast<std::size_t>(rw), only(y));
    for (int y = r.y0; y < r.y1 && !builder_.Listed(); ++y)
        builder_.AddPixels(frame.Row(y) + r.x0 * 3, static_cast<std::size_t>(rw), only(y));
    palette_ = builder_.Build(anyUnchanged ? 255 : 256);
    const int colours = static_cast<int>(palette_.size());
    int transparent = -1;
    if (anyUnchanged) {
        transparent = colours;
        palette_.push_back({});
    }
    map_.SetPalette(palette_.data(), colours);
    Dither(frame, r, diff, transparent);

    const int size = static_cast<int>(palette_.size());
    lzw_.Encode(indices_.data(), indices_.size(), imaging::GifCodeSize(size), blocks_);
    imaging::GifFrameHeader header;
    header.left = r.x0;
    header.top = r.y0;
    header.width = rw;
    header.height = r.y1 - r.y0;
    header.palette = palette_.data();
    header.paletteSize = size;
    header.delay = delay_;
    header.transparent = transparent;
    header.disposal = nextSameSize ? imaging::kDisposeKeep : imaging::kDisposeBackground;
    writer_.AddFrameCompressed(header, blocks_.data(), blocks_.size());

    previous_.Resize(w, h);
    std::memcpy(previous_.pixels.data(), frame.pixels.data(), frame.pixels.size());
    drawOver_ = nextSameSize;
    ++frames_;
}

namespace {

// The Floyd-Steinberg shares of an error of -255..255 (at [error + 255]): error x 7, 3, 5 and
// 1 sixteenths in whole units, cut toward zero, so an error too small to move a neighbour a
// whole unit moves it not at all.
struct Shares {
    std::int8_t right[511], belowLeft[511], below[511], belowRight[511];
};
const Shares kShares = [] {
    Shares s{};
    for (int e = -255; e <= 255; ++e) {
        s.right[e + 255] = static_cast<std::int8_t>(e * 7 / 16);
        s.belowLeft[e + 255] = static_cast<std::int8_t>(e * 3 / 16);
        s.below[e + 255] = static_cast<std::int8_t>(e * 5 / 16);
        s.belowRight[e + 255] = static_cast<std::int8_t>(e / 16);
    }
    return s;
}();

int Clamp(int v) { return std::min(std::max(v, 0), 255); }

}  // namespace

void GifAnimationEncoder::Dither(const imaging::RgbImage& frame, const Rect& r, bool useMask,
                                 int transparent) {
    const int w = frame.width;
    const int rw = r.x1 - r.x0;
    const std::size_t stride = static_cast<std::size_t>(rw) * 3;
    indices_.resize(static_cast<std::size_t>(rw) * (r.y1 - r.y0));
    // Each row with room for one pixel in front, where the first pixel's share below left
    // goes, to be dropped.
    errors_.assign((stride + 3) * 2, 0);
    int* cur = errors_.data() + 3;  // what the row above passed on to this row
    int* nxt = cur + stride + 3;    // what this row passes on to the next
    const imaging::GifColor* pal = palette_.data();
    const bool canKeep = transparent >= 0;
    const std::int8_t* right = kShares.right + 255;
    const std::int8_t* belowLeft = kShares.belowLeft + 255;
    const std::int8_t* below = kShares.below + 255;
    const std::int8_t* belowRight = kShares.belowRight + 255;
    for (int y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* src = frame.Row(y) + r.x0 * 3;
        // Stores through these touch nothing else read here, so the map's and the palette's
        // places stay in registers rather than being fetched again after every byte.
        std::uint8_t* __restrict cv = canvas_.Row(y) + r.x0 * 3;
        const std::uint8_t* mask = useMask ? Marks(y, r.x0, w) : nullptr;
        std::uint8_t* __restrict out = indices_.data() + static_cast<std::size_t>(y - r.y0) * rw;
        // The errors on their way: to the right, and below the last pixel and this one.
        int cr = 0, cg = 0, cb = 0;
        int pr = 0, pg = 0, pb = 0;
        int qr = 0, qg = 0, qb = 0;
        const int* __restrict e = cur;
        int* __restrict n = nxt;
        for (int x = 0; x < rw; ++x, src += 3, cv += 3, e += 3) {
            int wr = src[0] + e[0] + cr;
            int wg = src[1] + e[1] + cg;
            int wb = src[2] + e[2] + cb;
            if ((wr | wg | wb) & ~255) {  // seldom: one test for the three
                wr = Clamp(wr);
                wg = Clamp(wg);
                wb = Clamp(wb);
            }
            int dr = wr - cv[0], dg = wg - cv[1], db = wb - cv[2];
            if (mask && !mask[x]) {
                // Unchanged: the viewer keeps showing the last frame's pixel. It passes on
                // what it misses only while that is small, as a drawn pixel's error would be:
                // a pixel that chooses nothing would otherwise let the error pile up along
                // every run of unchanged pixels.
                out[x] = static_cast<std::uint8_t>(transparent);
                if (dr < -kKeptError || dr > kKeptError || dg < -kKeptError || dg > kKeptError ||
                    db < -kKeptError || db > kKeptError)
                    dr = dg = db = 0;
            } else {
                const int k = map_.Nearest(wr, wg, wb);
                const imaging::GifColor c = pal[k];
                const int er = wr - c.r, eg = wg - c.g, eb = wb - c.b;
                // What the viewer shows there already is one more colour to choose from,
                // chosen when no palette colour is nearer: transparent pixels cost little.
                // Chosen without a branch: which way it goes is anyone's guess.
                const bool keep =
                    canKeep & (dr * dr + dg * dg + db * db <= er * er + eg * eg + eb * eb);
                out[x] = static_cast<std::uint8_t>(keep ? transparent : k);
                cv[0] = keep ? cv[0] : c.r;
                cv[1] = keep ? cv[1] : c.g;
                cv[2] = keep ? cv[2] : c.b;
                dr = keep ? dr : er;
                dg = keep ? dg : eg;
                db = keep ? db : eb;
            }
            // Floyd-Steinberg: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
            cr = right[dr];
            cg = right[dg];
            cb = right[db];
            n[-3] = pr + belowLeft[dr];
            n[-2] = pg + belowLeft[dg];
            n[-1] = pb + belowLeft[db];
            pr = qr + below[dr];
            pg = qg + below[dg];
            pb = qb + below[db];
            qr = belowRight[dr];
            qg = belowRight[dg];
            qb = belowRight[db];
            n += 3;
        }
        n[-3] = pr;  // what lies past the row's end is dropped
        n[-2] = pg;
        n[-1] = pb;
        std::swap(cur, nxt);
    }
}

void GifAnimationEncoder::Finish() { writer_.Finish(); }

}  // namespace capture
