// The second-generation credentials record and the provider interface the
// metrics signer reads credentials through. Records are plain values;
// providers say themselves whether they are thread-safe.
#pragma once

#include <chrono>
#include <string>

#include "base/result/result.h"

namespace kezv2 {

using TimePoint = std::chrono::system_clock::time_point;

struct Credentials {
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;
  std::string Source;
  bool CanExpire = false;
  TimePoint Expires{};

  // Both the access key id and the secret are present.
  bool HasKeys() const { return !AccessKeyID.empty() && !SecretAccessKey.empty(); }
  // False when the record cannot expire; else true unless Expires lies after now.
  bool Expired(TimePoint now = std::chrono::system_clock::now()) const { return CanExpire && !(Expires > now); }
};

class CredentialsProvider {
 public:
  virtual ~CredentialsProvider() = default;
  virtual base::Result<Credentials> Retrieve() = 0;
};

}  // namespace kezv2
