#include "kez-sdk/kez/credentials/stavikcreds/role_credentials.h"

#include <chrono>

namespace kez::credentials::stavikcreds {

std::string UnixNanosText(platform::WallTime t) {
  return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

kezerr::Err ErrNoCredentialsInAnswer(const std::string& code) {
  return kezerr::New(code, "the security-token service answered without credentials", nullptr);
}

}  // namespace kez::credentials::stavikcreds
