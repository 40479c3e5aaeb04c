#pragma once
// The stand-in for the game's movie: drives the host as the game does, in process.

#include <memory>

#include "platform/flash/movie_player.h"

namespace standin {

std::unique_ptr<flash::MoviePlayer> CreateStandInMovie();

}  // namespace standin
