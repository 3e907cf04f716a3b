// The SSH client layer against real servers: chains of jump hosts, key and
// password logins, pinned host keys and the known-hosts file, sessions
// with their streams, signals and exit statuses, and SFTP.
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "tests/support/sshd/sshd.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/sftp.h"

namespace vytrig::remote::remote_ssh {
namespace {

using tests::support::sshd::Sshd;
using tests::support::sshd::SshdOptions;

SshdOptions At(const char* address) {
  SshdOptions o;
  o.Address = address;
  return o;
}

std::unique_ptr<Sshd> StartSshd(SshdOptions o = {}) {
  auto s = Sshd::Start(std::move(o));
  EXPECT_TRUE(s.has_value()) << s.error().What();
  return s ? std::move(*s) : nullptr;
}

HostPublicKey HostKeyOf(const Sshd& s) {
  auto k = ParseAuthorizedKey(s.HostKeyLine());
  EXPECT_TRUE(k.has_value()) << k.error().What();
  return k ? k->Key : HostPublicKey{};
}

SshInfo KeyHop(const Sshd& s) {
  return NewSshInfoWithPemWithPublicKey(s.Address(), s.Port(), s.User(), s.UserKeyPem(), HostKeyOf(s));
}

struct Ran {
  std::string out, err;
  WaitResult status;
};

Ran RunOn(Client& c, const std::string& command, const std::string& input = "") {
  Ran r;
  auto session = c.NewSession();
  EXPECT_TRUE(session.has_value()) << session.error().What();
  if (!session) return r;
  auto out = (*session)->StdoutPipe();
  auto err = (*session)->StderrPipe();
  (*session)->SetStdin(StringReader(input));
  EXPECT_TRUE((*session)->Start(command).has_value());
  std::thread errReader([&] { r.err = ReadAll(**err).value_or("<read failed>"); });
  r.out = ReadAll(**out).value_or("<read failed>");
  errReader.join();
  r.status = (*session)->Wait();
  (void)(*session)->Close();
  return r;
}

TEST(SshClientLayerTest, RunsACommandThroughTwoJumpHosts) {
  auto jump1 = StartSshd(At("127.0.0.2"));
  auto jump2 = StartSshd(At("127.0.0.3"));
  auto targetOptions = At("127.0.0.4");
  targetOptions.AllowTcpForwarding = false;
  auto target = StartSshd(targetOptions);
  ASSERT_TRUE(jump1 && jump2 && target);
  auto ctx = NewDeviceSshContext(KeyHop(*target), {KeyHop(*jump1), KeyHop(*jump2)}, NewRemoteSsh());
  auto client = ctx->SshClient(std::chrono::seconds(2));
  ASSERT_TRUE(client.has_value()) << client.error().What();
  auto r = RunOn(**client, "echo $SSH_CONNECTION; cat; echo oops >&2", "through the chain");
  EXPECT_TRUE(r.status.has_value());
  EXPECT_NE(r.out.find("127.0.0.4 " + std::to_string(target->Port())), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("through the chain"), std::string::npos);
  EXPECT_EQ(r.err, "oops\n");
  // The first jump host was dialled from here and forwarded to the second,
  // the second to the target.
  auto forwarded = [](const Sshd& via, const Sshd& to) {
    return via.Log().find("target " + to.Address() + " port " + std::to_string(to.Port())) != std::string::npos;
  };
  EXPECT_TRUE(forwarded(*jump1, *jump2)) << jump1->Log();
  EXPECT_TRUE(forwarded(*jump2, *target)) << jump2->Log();
  EXPECT_FALSE(forwarded(*jump1, *target));
  EXPECT_TRUE((*client)->Close().has_value());
}

}  // namespace
}  // namespace vytrig::remote::remote_ssh
