// The SSH client layer against real servers: chains of jump hosts, key and
// password logins, pinned host keys and the known-hosts file, sessions
// shared by many threads, and SFTP.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/testing/temp_dir.h"
#include "tests/ssh/sshd_fixture.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/sftp.h"

namespace vytrig::remote::remote_ssh {
namespace {

using namespace tests::ssh;  // NOLINT: the fixture's helpers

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

TEST(SshClientLayerTest, LogsInWithAPasswordOrAKeyAndNamesTheRefusal) {
  SshdOptions o = At("127.0.0.5");
  o.Password = "s3cret pass";
  auto server = StartSshd(o);
  ASSERT_TRUE(server);
  auto pinned = HostKeyOf(*server);
  struct Case {
    const char* name;
    SshInfo hop;
    std::string wantError;  // empty: the login works
  } cases[] = {
      {"password", NewSshInfoWithPasswordWithPublicKey("127.0.0.5", server->Port(), "vyt", "s3cret pass", pinned), ""},
      {"key beside a wrong password",
       [&] {
         auto h = KeyHop(*server);
         h.Password = "wrong";
         return h;
       }(),
       ""},
      {"wrong password", NewSshInfoWithPasswordWithPublicKey("127.0.0.5", server->Port(), "vyt", "nope", pinned),
       "failed to connect to target host <127.0.0.5> with error the server refused the login of vyt with the "
       "password"},
      {"neither", NewSshInfoWithPasswordWithPublicKey("127.0.0.5", server->Port(), "vyt", "", pinned),
       "either password or private key is required for for host: 127.0.0.5"},
      {"key that does not parse",
       NewSshInfoWithPemWithPublicKey("127.0.0.5", server->Port(), "vyt", "-----BEGIN NOTHING-----", pinned),
       "fail to parse private key for host: 127.0.0.5 with error the key is not a private key in a form this "
       "program reads, or it needs a passphrase"},
  };
  for (const auto& c : cases) {
    auto client = NewDeviceSshContext(c.hop, {}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
    if (c.wantError.empty()) {
      ASSERT_TRUE(client.has_value()) << c.name << ": " << client.error().What();
      auto r = RunOn(**client, "id -un");
      EXPECT_TRUE(r.status.has_value()) << c.name;
      EXPECT_FALSE(r.out.empty()) << c.name;
      (void)(*client)->Close();
    } else {
      ASSERT_FALSE(client.has_value()) << c.name;
      EXPECT_EQ(client.error().What(), c.wantError) << c.name;
    }
  }
}

TEST(SshClientLayerTest, EachHopOfAChainFailsWithItsOwnText) {
  auto jump = StartSshd(At("127.0.0.6"));
  auto target = StartSshd(At("127.0.0.7"));
  ASSERT_TRUE(jump && target);
  auto wrongKey = ParseAuthorizedKey(jump->HostKeyLine())->Key;

  // Nobody listens on the first hop's port.
  auto closed = KeyHop(*jump);
  closed.Port = target->Port() + 1 == jump->Port() ? target->Port() + 2 : target->Port() + 1;
  closed.Address = "127.0.0.8";
  auto r1 = NewDeviceSshContext(KeyHop(*target), {closed}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
  ASSERT_FALSE(r1.has_value());
  EXPECT_EQ(r1.error().What().rfind("failed to connect to target host <127.0.0.8> with error cannot connect to "
                                    "127.0.0.8:",
                                    0),
            0u)
      << r1.error().What();

  // The jump host cannot reach the next hop.
  auto unreachable = KeyHop(*target);
  unreachable.Address = "127.0.0.9";
  auto r2 = NewDeviceSshContext(unreachable, {KeyHop(*jump)}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().What().rfind("failed to connect to proxy host <127.0.0.9> with error ", 0), 0u)
      << r2.error().What();

  // The target behind the jump host presents another key than the pinned one.
  auto impostor = KeyHop(*target);
  impostor.PublicKey = wrongKey;
  auto r3 = NewDeviceSshContext(impostor, {KeyHop(*jump)}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
  ASSERT_FALSE(r3.has_value());
  EXPECT_EQ(r3.error().What(), "failed to connect to target via proxy host <127.0.0.7> with error the host key of "
                               "127.0.0.7:" + std::to_string(target->Port()) +
                                   " (ssh-ed25519) is not the key pinned for it");
}

TEST(SshClientLayerTest, TheKnownHostsFileLearnsAHostOnceAndThenHoldsItToItsKey) {
  auto server = StartSshd(At("127.0.0.10"));
  ASSERT_TRUE(server);
  base::testing::TempDir home;
  ContextOptions known{home / "fresh/.ssh/known_hosts"};
  auto hop = KeyHop(*server);
  hop.PublicKey.reset();
  auto connect = [&](ContextOptions o) {
    return NewDeviceSshContext(hop, {}, NewRemoteSsh(), o)->SshClient(std::chrono::seconds(2));
  };

  // First met: accepted and written down, the folder made on the way.
  auto first = connect(known);
  ASSERT_TRUE(first.has_value()) << first.error().What();
  (void)(*first)->Close();
  std::string name = "[127.0.0.10]:" + std::to_string(server->Port());
  EXPECT_EQ(base::testing::ReadFile(known.KnownHostsPath), name + " " + server->HostKeyLine() + "\n");

  // Known with the same key: passes, and nothing is added.
  auto again = connect(known);
  ASSERT_TRUE(again.has_value()) << again.error().What();
  (void)(*again)->Close();
  EXPECT_EQ(base::testing::ReadFile(known.KnownHostsPath), name + " " + server->HostKeyLine() + "\n");

  // The server comes back with another key: refused.
  ASSERT_TRUE(server->RestartWithNewHostKey().has_value());
  auto changed = connect(known);
  ASSERT_FALSE(changed.has_value());
  EXPECT_NE(changed.error().What().find("differs from the one " + known.KnownHostsPath + " lists for it"),
            std::string::npos)
      << changed.error().What();

  // A file that cannot be read lets nobody in instead of everybody.
  std::filesystem::create_directories(home / "unreadable");
  auto unreadable = connect(ContextOptions{home / "unreadable"});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().What(), "failed to connect to target host <127.0.0.10> with error cannot check the host "
                                       "key of 127.0.0.10:" +
                                           std::to_string(server->Port()) + ": " + home / "unreadable" +
                                           ": the known-hosts file cannot be read: read " + home / "unreadable" +
                                           ": Is a directory");
}

TEST(SshClientLayerTest, ManyThreadsShareOneConnection) {
  auto server = StartSshd(At("127.0.0.11"));
  ASSERT_TRUE(server);
  auto client = NewDeviceSshContext(KeyHop(*server), {}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
  ASSERT_TRUE(client.has_value()) << client.error().What();
  constexpr int kThreads = 8;
  std::vector<Ran> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Enough both ways to need several windows on each channel.
      results[i] = RunOn(**client, "cat; head -c 300000 /dev/zero | tr '\\0' " + std::string(1, char('a' + i)) + " >&2",
                         std::string(400000, char('A' + i)));
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_TRUE(results[i].status.has_value()) << i;
    EXPECT_EQ(results[i].out, std::string(400000, char('A' + i))) << i;
    EXPECT_EQ(results[i].err, std::string(300000, char('a' + i))) << i;
  }
  ASSERT_TRUE((*client)->Close().has_value());
  auto after = (*client)->NewSession();
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().What(), "the SSH connection is closed");
}

TEST(SshClientLayerTest, SftpMovesFilesAndListsFolders) {
  auto server = StartSshd(At("127.0.0.12"));
  ASSERT_TRUE(server);
  auto client = NewDeviceSshContext(KeyHop(*server), {}, NewRemoteSsh())->SshClient(std::chrono::seconds(2));
  ASSERT_TRUE(client.has_value()) << client.error().What();
  auto sftp = NewSftpClient(**client);
  ASSERT_TRUE(sftp.has_value()) << sftp.error().What();
  std::string dir = server->Home() + "/data";
  ASSERT_TRUE((*sftp)->Mkdir(dir).has_value());
  auto again = (*sftp)->Mkdir(dir);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().What(), "mkdir " + dir + ": it already exists");
  std::string big(100000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  {
    auto f = (*sftp)->Create(dir + "/big.bin");
    ASSERT_TRUE(f.has_value());
    ASSERT_TRUE((*f)->Write(big).has_value());
    ASSERT_TRUE((*f)->Chmod(0600).has_value());
    ASSERT_TRUE((*f)->Close().has_value());
  }
  EXPECT_EQ(base::testing::ReadFile(dir + "/big.bin"), big);
  auto info = (*sftp)->Stat(dir + "/big.bin");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Size, big.size());
  EXPECT_EQ(info->Mode & 0777, 0600u);
  EXPECT_FALSE(info->IsDir());
  auto f = (*sftp)->Open(dir + "/big.bin");
  ASSERT_TRUE(f.has_value());
  ASSERT_EQ((*f)->Seek(-10, SEEK_END).value_or(0), big.size() - 10);
  char tail[32];
  auto n = (*f)->Read(tail);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(std::string(tail, *n), big.substr(big.size() - 10));
  auto list = (*sftp)->ReadDir(dir);
  ASSERT_TRUE(list.has_value());
  std::string names;
  for (const auto& e : *list) names += e.Name + " ";
  ASSERT_EQ(list->size(), 1u) << names;
  EXPECT_EQ(list->front().Name, "big.bin");
  auto missing = (*sftp)->Open(dir + "/none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().What(), "open " + dir + "/none: no such file or folder");
  ASSERT_TRUE((*sftp)->Close().has_value());
  auto closed = (*f)->Read(tail);
  EXPECT_FALSE(closed.has_value()) << "files end with their client";
  // The SSH connection outlives its SFTP client.
  EXPECT_TRUE(RunOn(**client, "true").status.has_value());
  (void)(*client)->Close();
}

}  // namespace
}  // namespace vytrig::remote::remote_ssh
