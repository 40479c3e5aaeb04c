#include "shell/player_factory.h"

#include <cstdlib>
#include <string>

#include "platform/flash/movie_peer.h"
#include "standin/standin_movie.h"

std::unique_ptr<flash::MoviePlayer> shell::CreateHostPlayer() {
    const char* peer = std::getenv("QUORVANE_MOVIE_PEER");
    // A variable that is set but empty counts as unset.
    if (peer && *peer) return std::make_unique<flash::MoviePeer>(peer);
    return standin::CreateStandInMovie();
}
