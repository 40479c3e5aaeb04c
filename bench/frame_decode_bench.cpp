// Reading a recording's frames back, as the GIF renderer's worker does: the frame-file PNGs
// decoded by each candidate, on the very same frames in one process, the candidates taking
// turns so that a busy spell of the machine does not fall on one of them. The candidates: the
// frame file's reader (libdeflate), the reader it replaced (zlib's inflate with our own
// Adler-32), libspng and libpng.
//
//   frame_decode_bench [--reps N] [--only NAME] [PNG_DIR...]
//
// The frame sets: 100 frames of the stand-in movie, 100 noisy gradients, and each PNG_DIR
// given (for instance gif_compare.py's WORK/synthetic), all appended to a frame file as a
// recording writes them (level 3, rows filtered Up). Each decoder's pixels are checked against
// libpng's first. Then, per set and decoder, the milliseconds per frame of the fastest and the
// median of N passes (15 unless given).
//
// --only NAME (libdeflate, zlib, libspng, libpng) decodes with that decoder alone, N passes
// per set after the check: for counting its instructions, one callgrind dump per set, with
//   valgrind --tool=callgrind --toggle-collect='*DecodeSet*' frame_decode_bench --only NAME
//   --reps 1

#include <spng.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(name)
#endif
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/noisy_frames.h"
#include "bench/standin_frames.h"
#include "capture/core/frame_file.h"
#include "capture/image_view.h"
#include "platform/imaging/png_codec.h"

namespace {

namespace fs = std::filesystem;
using imaging::RgbImage;

struct Frame {
    const std::uint8_t* data;
    std::size_t size;
};

// A recording's frame file held in memory, with where each PNG lies.
struct FrameSet {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<Frame> frames;
};

// The frames as the recording writes them: appended to a frame file, then the file's bytes.
FrameSet MakeSet(
    const std::string& name, const fs::path& scratch,
    const std::function<void(const std::function<void(const imaging::ImageView&)>&)>& frames) {
    const fs::path rec = scratch / "Recording.rec";
    FrameSet set;
    set.name = name;
    std::vector<capture::FrameFile::FrameInfo> infos;
    {
        capture::FrameFile file(rec.string());
        frames([&file](const imaging::ImageView& view) { file.Append(view, 3); });
        file.Flush();
        infos = file.Scan();
        set.bytes.resize(file.Size());
        std::FILE* f = std::fopen(rec.c_str(), "rb");
        const bool read =
            f && std::fread(set.bytes.data(), 1, set.bytes.size(), f) == set.bytes.size();
        if (f) std::fclose(f);
        file.CloseAndDelete();
        if (!read) throw std::runtime_error("cannot read " + rec.string());
    }
    for (const auto& i : infos) set.frames.push_back({set.bytes.data() + i.offset, i.length});
    return set;
}

// ---- The candidates. Each reads one frame-file PNG whole from memory as 8-bit RGB and
// raises ImagingError when it is broken.

struct Decoder {
    virtual ~Decoder() = default;
    virtual void Read(const Frame& f, RgbImage& out) = 0;
};

// What the frame file reads with: libdeflate.
struct FrameFileReader : Decoder {
    imaging::PngReader reader;
    void Read(const Frame& f, RgbImage& out) override { reader.Read(f.data, f.size, out); }
};

// libpng through its stream, for reference.
struct LibpngReader : Decoder {
    void Read(const Frame& f, RgbImage& out) override {
        std::size_t used = 0;
        imaging::ReadPng(imaging::MemorySource(f.data, f.size, &used), out);
    }
};

// libspng: a context per image (it reads one), the image decoded whole to RGB8.
struct SpngReader : Decoder {
    void Read(const Frame& f, RgbImage& out) override {
        std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
        if (!ctx) throw imaging::ImagingError("out of memory for libspng");
        spng_set_image_limits(ctx.get(), imaging::kMaxPngSide, imaging::kMaxPngSide);
        spng_ihdr ihdr{};
        std::size_t bytes = 0;
        int e = spng_set_png_buffer(ctx.get(), f.data, f.size);
        if (!e) e = spng_get_ihdr(ctx.get(), &ihdr);
        if (!e) e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &bytes);
        if (!e) {
            out.Resize(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
            if (bytes != out.pixels.size()) throw imaging::ImagingError("unexpected row layout");
            e = spng_decode_image(ctx.get(), out.pixels.data(), bytes, SPNG_FMT_RGB8, 0);
        }
        if (e) throw imaging::ImagingError(spng_strerror(e));
    }
};

// The frame file's reader before libdeflate: zlib's inflate in batches of rows that stay in
// the cache, zlib's own check off and the rows summed by an SSE2 Adler-32 instead. Frames
// only (one 24-bit RGB image, its data chunks in one run), CRCs checked as the reader does.
class ZlibReader : public Decoder {
  public:
    ZlibReader() { inflateInit(&z_); }
    ~ZlibReader() override { inflateEnd(&z_); }
    void Read(const Frame& f, RgbImage& out) override {
        if (!ReadRows(f.data, f.size, out)) throw imaging::ImagingError("broken frame");
    }

  private:
    static std::uint32_t Be32(const std::uint8_t* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | p[3];
    }

    static std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
        constexpr std::uint32_t kBase = 65521;
        constexpr std::size_t kRun = 5552;  // zlib's bound before the sums are reduced
        std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
        while (size > 0) {
            const std::size_t run = std::min(size, kRun);
            std::size_t i = 0;
#if defined(__SSE2__)
            // Per 16 bytes: their sum, and their sum weighted 16 down to 1.
            const __m128i zero = _mm_setzero_si128();
            const __m128i low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero, before = zero, weighted = zero;
            for (; i + 16 <= run; i += 16) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                before = _mm_add_epi32(before, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(b, zero));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), low));
                weighted =
                    _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), high));
            }
            alignas(16) std::uint32_t lanes[3][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
            std::uint64_t sum = 0, prior = 0, weight = 0;
            for (int k = 0; k < 4; ++k) {
                sum += lanes[0][k];
                prior += lanes[1][k];
                weight += lanes[2][k];
            }
            const std::uint64_t t2 = s2 + std::uint64_t{s1} * i + 16 * prior + weight;
            s1 = static_cast<std::uint32_t>((s1 + sum) % kBase);
            s2 = static_cast<std::uint32_t>(t2 % kBase);
#endif
            for (; i < run; ++i) {
                s1 += data[i];
                s2 += s1;
            }
            s1 %= kBase;
            s2 %= kBase;
            data += run;
            size -= run;
        }
        return (s2 << 16) | s1;
    }

    bool ReadRows(const std::uint8_t* data, std::size_t size, RgbImage& out) {
        std::vector<Frame>& spans = spans_;
        spans.clear();
        std::uint32_t width = 0, height = 0;
        for (std::size_t at = 8;;) {
            if (size < at + 12) return false;
            const std::uint32_t length = Be32(data + at);
            if (length > size - at - 12) return false;
            const std::uint8_t* type = data + at + 4;
            if (crc32(0, type, length + 4) != Be32(type + 4 + length)) return false;
            if (at == 8) {
                width = Be32(type + 4);
                height = Be32(type + 8);
                if (std::memcmp(type, "IHDR", 4) != 0 || type[12] != 8 || type[13] != 2)
                    return false;
            } else if (std::memcmp(type, "IDAT", 4) == 0) {
                spans.push_back({type + 4, length});
            } else if (std::memcmp(type, "IEND", 4) == 0) {
                break;
            } else {
                return false;
            }
            at += 12 + length;
        }
        if (spans.empty() || inflateReset(&z_) != Z_OK || inflateValidate(&z_, 0) != Z_OK)
            return false;
        const std::size_t rowBytes = std::size_t{width} * 3, stride = rowBytes + 1;
        const std::size_t batch = std::max<std::size_t>(1, (std::size_t{1} << 17) / stride);
        raw_.resize(batch * stride);
        if (zero_.size() < rowBytes) zero_.assign(rowBytes, 0);
        out.Resize(static_cast<int>(width), static_cast<int>(height));
        std::size_t next = 0;
        int result = Z_OK;
        std::uint32_t adler = 1;
        for (std::size_t y = 0; y < height;) {
            const std::size_t rows = std::min<std::size_t>(batch, height - y);
            z_.next_out = raw_.data();
            z_.avail_out = static_cast<uInt>(rows * stride);
            while (z_.avail_out > 0 && result == Z_OK) {
                if (z_.avail_in == 0) {
                    if (next == spans.size()) return false;
                    z_.next_in = const_cast<Bytef*>(spans[next].data);
                    z_.avail_in = static_cast<uInt>(spans[next].size);
                    ++next;
                    continue;
                }
                result = inflate(&z_, Z_NO_FLUSH);
            }
            if (z_.avail_out != 0) return false;
            adler = Adler32(adler, raw_.data(), rows * stride);
            for (std::size_t r = 0; r < rows; ++r, ++y) {
                const std::uint8_t* row = raw_.data() + r * stride;
                std::uint8_t* dst = out.pixels.data() + y * rowBytes;
                if (!imaging::UnfilterRgbRow(row[0], row + 1,
                                             y == 0 ? zero_.data() : dst - rowBytes, dst, rowBytes))
                    return false;
            }
        }
        if (result != Z_STREAM_END) {
            std::uint8_t spare;
            z_.next_out = &spare;
            z_.avail_out = 1;
            if (z_.avail_in == 0 && next < spans.size()) {
                z_.next_in = const_cast<Bytef*>(spans[next].data);
                z_.avail_in = static_cast<uInt>(spans[next].size);
                ++next;
            }
            if (inflate(&z_, Z_NO_FLUSH) != Z_STREAM_END) return false;
        }
        const Frame& last = spans.back();
        return last.size >= 4 && Be32(last.data + last.size - 4) == adler;
    }

    z_stream z_{};
    std::vector<Frame> spans_;
    std::vector<std::uint8_t> raw_, zero_;
};

struct Candidate {
    const char* name;
    std::unique_ptr<Decoder> decoder;
};

// Kept out of line: callgrind counts this function and what it calls.
[[gnu::noinline]] void DecodeSet(Decoder& d, const FrameSet& set, RgbImage& out) {
    for (const Frame& f : set.frames) d.Read(f, out);
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int reps = 15;
    std::string only;
    std::vector<fs::path> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            dirs.emplace_back(a);
    }

    const fs::path scratch =
        fs::temp_directory_path() / ("frame-decode-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::vector<FrameSet> sets;
    try {
        sets.push_back(MakeSet("stand-in movie", scratch, [](const auto& add) {
            bench::StandInFrames(100, [&](int, const QImage& img) { add(capture::ViewOf(img)); });
        }));
        sets.push_back(MakeSet("noisy gradients", scratch, [](const auto& add) {
            RgbImage img;
            unsigned seed = 1;
            for (int t = 0; t < 100; ++t) {
                bench::NoisyFrame(t, seed, img);
                add(img.View());
            }
        }));
        for (const fs::path& dir : dirs) {
            std::vector<fs::path> pngs;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".png") pngs.push_back(e.path());
            std::sort(pngs.begin(), pngs.end());
            sets.push_back(MakeSet(dir.filename().string(), scratch, [&](const auto& add) {
                for (const fs::path& p : pngs) add(imaging::LoadPngFile(p.string()).View());
            }));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_decode_bench: %s\n", e.what());
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);

    std::vector<Candidate> all;
    all.push_back({"libdeflate", std::make_unique<FrameFileReader>()});
    all.push_back({"zlib", std::make_unique<ZlibReader>()});
    all.push_back({"libspng", std::make_unique<SpngReader>()});
    all.push_back({"libpng", std::make_unique<LibpngReader>()});

    // Every decoder gives libpng's pixels.
    RgbImage want, got;
    LibpngReader reference;
    for (const FrameSet& set : sets)
        for (std::size_t i = 0; i < set.frames.size(); ++i) {
            reference.Read(set.frames[i], want);
            for (Candidate& c : all) {
                if (!only.empty() && only != c.name) continue;
                got.pixels.assign(1, 0);
                c.decoder->Read(set.frames[i], got);
                if (got.width != want.width || got.height != want.height ||
                    got.pixels != want.pixels) {
                    std::fprintf(stderr, "%s: frame %zu of %s differs from libpng's\n", c.name, i,
                                 set.name.c_str());
                    return 1;
                }
            }
        }

    if (!only.empty()) {
        for (Candidate& c : all) {
            if (only != c.name) continue;
            for (const FrameSet& set : sets) {
                for (int r = 0; r < reps; ++r) DecodeSet(*c.decoder, set, got);
                // Under callgrind, one count per set.
                CALLGRIND_DUMP_STATS_AT(set.name.c_str());
            }
            return 0;
        }
        std::fprintf(stderr, "frame_decode_bench: no decoder %s\n", only.c_str());
        return 2;
    }

    std::printf("%d passes each, taking turns; ms per frame (fastest pass, median pass)\n", reps);
    std::printf("%-18s %6s %8s  %-20s %8s %8s %9s\n", "frames", "count", "file MB", "decoder",
                "fastest", "median", "vs first");
    for (const FrameSet& set : sets) {
        std::vector<std::vector<double>> times(all.size());
        for (int r = 0; r < reps; ++r)
            for (std::size_t k = 0; k < all.size(); ++k) {
                const std::size_t who = (k + r) % all.size();
                const auto t0 = std::chrono::steady_clock::now();
                DecodeSet(*all[who].decoder, set, got);
                times[who].push_back(Milliseconds(std::chrono::steady_clock::now() - t0) /
                                     set.frames.size());
            }
        double firstMedian = 0;
        for (std::size_t k = 0; k < all.size(); ++k) {
            std::sort(times[k].begin(), times[k].end());
            const double median = times[k][times[k].size() / 2];
            if (k == 0) firstMedian = median;
            std::printf("%-18s %6zu %8.2f  %-20s %8.3f %8.3f %8.2fx\n", set.name.c_str(),
                        set.frames.size(), set.bytes.size() / 1e6, all[k].name, times[k].front(),
                        median, median / firstMedian);
        }
    }
    return 0;
}
