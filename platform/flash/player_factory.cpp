#include <cstdlib>
#include <string>

#include "platform/flash/movie_peer.h"
#include "platform/flash/movie_player.h"
#include "platform/flash/standin_movie.h"

namespace flash {

std::unique_ptr<MoviePlayer> CreateDefaultPlayer() {
    const char* peer = std::getenv("QUORVANE_MOVIE_PEER");
    if (peer && *peer) return std::make_unique<MoviePeer>(peer);
    return CreateStandInMovie();
}

}  // namespace flash
