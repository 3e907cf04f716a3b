// Helpers shared by the tests against real servers: starting a server on
// a given loopback address and the hop that logs in to it with its user
// key and pins its host key.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/sshd/sshd.h"
#include "vytrig/remote/remote_ssh/context.h"

namespace tests::ssh {

using support::sshd::Sshd;
using support::sshd::SshdOptions;
namespace remote_ssh = vytrig::remote::remote_ssh;

inline SshdOptions At(const char* address) {
  SshdOptions o;
  o.Address = address;
  return o;
}

inline std::unique_ptr<Sshd> StartSshd(SshdOptions o = {}) {
  auto s = Sshd::Start(std::move(o));
  EXPECT_TRUE(s.has_value()) << s.error().What();
  return s ? std::move(*s) : nullptr;
}

inline remote_ssh::HostPublicKey HostKeyOf(const Sshd& s) {
  auto k = remote_ssh::ParseAuthorizedKey(s.HostKeyLine());
  EXPECT_TRUE(k.has_value()) << k.error().What();
  return k ? k->Key : remote_ssh::HostPublicKey{};
}

inline remote_ssh::SshInfo KeyHop(const Sshd& s) {
  return remote_ssh::NewSshInfoWithPemWithPublicKey(s.Address(), s.Port(), s.User(), s.UserKeyPem(), HostKeyOf(s));
}

}  // namespace tests::ssh
