// What the two role providers share when reading an answer: the session
// name made from the clock and the error of an answer without credentials.
// Stateless; safe from any thread.
#pragma once

#include <string>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/clock.h"

namespace kez::credentials::stavikcreds {

// The Unix time of t in nanoseconds, in decimal.
std::string UnixNanosText(platform::WallTime t);

// The answer carried no usable credentials (never quotes the answer).
kezerr::Err ErrNoCredentialsInAnswer(const std::string& code);

}  // namespace kez::credentials::stavikcreds
