#pragma once
// An optimal palette for one picture: Wu's variance-minimising colour quantiser over a
// 32 x 32 x 32 histogram with exact colour sums, so each palette colour is the true mean of
// the colours it stands for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/gif_file.h"

namespace capture {

class PaletteBuilder {
  public:
    PaletteBuilder();

    void Clear();
    // Counts pixels of RGB bytes; where only is given, just those with only[i] != 0.
    void AddPixels(const std::uint8_t* rgb, std::size_t count, const std::uint8_t* only = nullptr);
    std::uint64_t Counted() const { return counted_; }

    // At most maxColours (1..256) colours for what was counted; fewer when the picture has
    // fewer distinct histogram cells. Nothing counted gives one black colour.
    std::vector<imaging::GifColor> Build(int maxColours);

  private:
    struct Box {
        int r0, r1, g0, g1, b0, b1;
        int vol;
    };
    void Moments();
    double Variance(const Box& b) const;
    bool Cut(Box& a, Box& b);
    double Maximize(const Box& cube, int dir, int first, int last, int* cut, std::int64_t wr,
                    std::int64_t wg, std::int64_t wb, std::int64_t ww) const;

    // Moments per histogram cell, indexed [r][g][b] with a zero plane in front (33^3).
    std::vector<std::int64_t> wt_, mr_, mg_, mb_;
    std::vector<double> m2_;
    std::uint64_t counted_ = 0;
};

}  // namespace capture
