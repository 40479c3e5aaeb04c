#pragma once
// The movie's genMap call: its ten arguments read into the floor generator, and the generated
// floor written back as the reply.

#include <cstddef>
#include <string>

#include "base/random_streams.h"
#include "cheats/core/cheat_records.h"
#include "floors/core/floor_generator.h"

namespace floors {

// The game's genMap request is a few hundred bytes; its one list, the miniboss pool, counts
// only by whether it is empty. A longer request is refused unread, as its tree would cost many
// times its text.
inline constexpr std::size_t kMaxGenMapRequestBytes = 256u << 10;

// Reads the ten arguments of a genMap request into gen (positions, kinds and defaults as the
// request table has them). Throws FloorGenError for a text longer than kMaxGenMapRequestBytes
// or not XML, fewer than ten arguments, an entry of argument 2 without a value and a number
// that does not convert. A number beyond the 32-bit range of its field is brought into it (see
// WholeNumber).
void ReadGenMapArguments(const std::string& requestText, OriginalTovikMapGen& gen);

// The whole genMap handling: reads the ten arguments of the request, generates the floor
// with the two menu states and returns the reply text. Throws FloorGenError (the request
// gets no reply) for a text that is not XML, missing arguments, a number that does not
// convert and a target no floor can meet.
std::string GenMapReply(const std::string& requestText, bool fixSecretPlacement,
                        bool useSeededStreams, MTRand& mainRand, RandSession& session,
                        const cheats::CheatMapType& cheats);

// The reply text of a generated floor.
std::string GenMapReplyText(const OriginalTovikMapGen& gen);

}  // namespace floors
