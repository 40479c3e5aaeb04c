#include "cheats/core/challenge.h"

std::unique_ptr<CHALLENGE> ActiveChallenge;
