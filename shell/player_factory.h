#pragma once
// The player the host plays its movie with.

#include <memory>

#include "platform/flash/movie_player.h"

namespace shell {
// The movie peer when QUORVANE_MOVIE_PEER holds a command line, else the stand-in movie.
std::unique_ptr<flash::MoviePlayer> CreateHostPlayer();
}  // namespace shell
