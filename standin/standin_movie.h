#pragma once
// The stand-in for the game's movie: drives the host as the game does, in process.

#include <memory>

#include "platform/flash/movie_player.h"

namespace flash {

std::unique_ptr<MoviePlayer> CreateStandInMovie();

}  // namespace flash
