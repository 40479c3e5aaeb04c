#pragma once
// An optimal palette for one picture: Wu's variance-minimising colour quantiser over a
// 32 x 32 x 32 histogram with exact colour sums, so each palette colour is the true mean of
// the colours it stands for. A surveyed picture of not too many distinct colours needs no
// histogram: the same cuts are made on its exact colours, so that close colours (a
// gradient) stay apart.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/gif_file.h"

namespace capture {

class PaletteBuilder {
  public:
    PaletteBuilder();

    // Forgets what was counted and surveyed.
    void Clear();
    // Notes the pixels' distinct colours, while there are not too many. Where only is
    // given, just the pixels with only[i] != 0.
    void Survey(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only = nullptr);
    // True when the survey holds every distinct colour: Build needs no AddPixels then.
    bool Listed() const { return surveyed_ && !overflow_; }
    // Counts pixels of RGB bytes into the histogram; where only is given, just those with
    // only[i] != 0.
    void AddPixels(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only = nullptr);
    std::uint64_t Counted() const { return Listed() ? surveyedPixels_ : counted_; }

    // At most maxColours (1..256) colours for what was surveyed (when Listed) or counted;
    // fewer when the picture has fewer distinct colours or histogram cells. Nothing counted
    // gives one black colour.
    std::vector<imaging::GifColor> Build(int maxColours);

  private:
    struct Box {
        int r0, r1, g0, g1, b0, b1;
        int vol;
    };
    struct Listing {
        std::uint8_t v[3];
        std::uint32_t n;
    };
    struct Span {  // listing_[begin, end) and its sums
        std::size_t begin, end;
        double w, s[3];
        double gain;   // the error its best cut removes
        int dir, cut;  // that cut: values up to cut of channel dir go to the first half
    };
    std::vector<imaging::GifColor> BuildListed(int maxColours);
    void Sum(Span& span) const;
    void FindCut(Span& span) const;
    void Split(Span& a, Span& b);
    void Moments();
    double Variance(const Box& b) const;
    bool Cut(Box& a, Box& b);
    double Maximize(const Box& cube, int dir, int first, int last, int* cut, std::int64_t wr,
                    std::int64_t wg, std::int64_t wb, std::int64_t ww) const;

    template <bool kMasked, bool kBranches>
    static std::size_t Runs(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only,
                            std::uint32_t* colours, std::uint32_t* pixels, std::size_t& changes);
    template <bool kMasked>
    void Count(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only);
    void Spill(unsigned word);

    // The pixels of each histogram cell as counted, by the low three bits of their channels
    // (the cell gives the rest): packed in a word, so a pixel is one add; two words a cell,
    // for alternate pixels. Before any field can overflow a word goes into its cell's wide
    // sums.
    std::vector<std::uint64_t> cells_;  // [r][g][b][2], 32^3 cells
    struct Wide {
        std::uint64_t w, r, g, b, s2;  // pixels, low bits' sums, sum of their squares
    };
    std::vector<Wide> wide_;              // what was spilled, for the cells marked in spilled_
    std::vector<std::uint32_t> spilled_;  // [r][g] bits by b
    // Sums over the box from the origin to each cell, indexed [r][g][b] with a zero plane in
    // front (33^3).
    std::vector<std::int64_t> wt_, mr_, mg_, mb_;
    std::vector<double> m2_;
    std::uint64_t counted_ = 0;
    bool histogram_ = true;  // wt_ .. m2_ may hold something
    bool surveyed_ = false, overflow_ = false;
    bool surveyBranches_ = true;  // how the survey's last piece was best looked through
    std::uint64_t surveyedPixels_ = 0;
    // The distinct colours surveyed: an open hash of colour + 1 (0 is empty) and counts.
    struct Slot {
        std::uint32_t colour = 0, count = 0;
    };
    std::vector<Slot> slots_;
    std::size_t listed_ = 0;
    std::vector<Listing> listing_;
};

}  // namespace capture
