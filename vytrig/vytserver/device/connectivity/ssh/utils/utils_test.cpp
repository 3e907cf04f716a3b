#include "vytrig/vytserver/device/connectivity/ssh/utils/utils.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::vytserver::device::connectivity::ssh::utils {
namespace {

constexpr const char* kKeyA = "AAAAC3NzaC1lZDI1NTE5AAAAIBHfAzF1SR9Anqyq9aJTHsLbXVTruADb8nEsJdhqpVda";
constexpr const char* kKeyB = "AAAAC3NzaC1lZDI1NTE5AAAAIAHxb/sxoco4Rvu0eje/oW4c5kj+HsUZf5tJr9aWzgNZ";

std::string KeyOf(const base::Result<remote_ssh::HostPublicKey>& k) {
  return k ? k->Line() : "error: " + k.error().What();
}

TEST(GetPublicKeyTest, TheHostFieldMustNameTheAddressExactly) {
  base::testing::TempDir dir;
  std::string file = dir.Write("keys", std::string("# pinned keys\n") +
                                           "ssh-ed25519 " + kKeyB + " admin@192.168.1.1\n"
                                           "192.168.1.12 ssh-ed25519 " + kKeyB + "\n"
                                           "10.0.0.5,192.168.1.1 ssh-ed25519 " + kKeyA + "\n"
                                           "[192.168.1.2]:2222 ssh-ed25519 " + kKeyA + "\n"
                                           "192.168.1.9 ssh-ed25519 not-base64!\n");
  struct Case {
    const char* address;
    std::string want;
  } cases[] = {
      // The .12 line and a comment naming the address do not count.
      {"192.168.1.1", std::string("ssh-ed25519 ") + kKeyA},
      {"192.168.1.12", std::string("ssh-ed25519 ") + kKeyB},
      {"10.0.0.5", std::string("ssh-ed25519 ") + kKeyA},
      {"192.168.1.2", std::string("ssh-ed25519 ") + kKeyA},
      {"192.168.1", "error: Public key can not be found for IP 192.168.1 in the given file " + file +
                        ", please make sure the device public key is included in the file of publicKeyPath."},
      {"192.168.1.9", "error: Parsing public key for IP 192.168.1.9 failed with error: the key is not valid base64"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyOf(GetPublicKey(c.address, file)), c.want) << c.address;
  EXPECT_EQ(KeyOf(GetPublicKey("10.0.0.5", dir / "none")),
            "error: Reading file " + dir / "none" + " failed with error: open " + dir / "none" +
                ": No such file or directory");
}

TEST(ParseSSHInfoTest, TheCredentialsPresentDecide) {
  base::testing::TempDir dir;
  std::string keyFile = dir.Write("id", "PEM BYTES");
  std::string pins = dir.Write("pins", std::string("10.0.0.7 ssh-ed25519 ") + kKeyA + "\n");
  records::Connectivity c;
  c.Ip = "10.0.0.7";
  c.Port = 2200;
  c.PublicKeyPath = pins;

  EXPECT_EQ(ParseSSHInfo(c).error().What(),
            "no authentication info was provided for host or device with IP address: 10.0.0.7. Please verify the "
            "credentials configuration");
  c.AuthInfo = records::Auth{"password", {"root", "", ""}};
  EXPECT_EQ(ParseSSHInfo(c).error().What(),
            "no private key or password was specified for host or device with IP address: 10.0.0.7. Please verify "
            "the credentials configuration");

  // A key file wins over a password; "method" is not looked at.
  c.AuthInfo->Creds = {"root", "pw", keyFile};
  auto withKey = ParseSSHInfo(c);
  ASSERT_TRUE(withKey.has_value());
  EXPECT_EQ(withKey->Target.KeyPem, "PEM BYTES");
  EXPECT_EQ(withKey->Target.Password, "");
  EXPECT_EQ(withKey->Target.Port, 2200);
  ASSERT_TRUE(withKey->Target.PublicKey.has_value());
  EXPECT_EQ(withKey->Target.PublicKey->Line(), std::string("ssh-ed25519 ") + kKeyA);

  // Jump hosts in order, each by its own rules; their own chains are not
  // followed.
  records::Connectivity jump1, jump2;
  jump1.Ip = "10.0.0.1";
  jump1.AuthInfo = records::Auth{"", {"hop", "pw1", ""}};
  jump2 = jump1;
  jump2.Ip = "10.0.0.2";
  jump2.ProxyChain = {jump1};
  c.ProxyChain = {jump1, jump2};
  auto chain = ParseSSHInfo(c);
  ASSERT_TRUE(chain.has_value());
  ASSERT_EQ(chain->ProxyHosts.size(), 2u);
  EXPECT_EQ(chain->ProxyHosts[0].Address, "10.0.0.1");
  EXPECT_EQ(chain->ProxyHosts[1].Address, "10.0.0.2");
  EXPECT_EQ(chain->ProxyHosts[1].Password, "pw1");
  EXPECT_FALSE(chain->ProxyHosts[0].PublicKey.has_value());

  c.ProxyChain[1].AuthInfo->Creds = {"hop", "", dir / "missing"};
  EXPECT_EQ(ParseSSHInfo(c).error().What(),
            "failed to read private key file: open " + dir / "missing" + ": No such file or directory");
}

TEST(IsWindowsTest, AnyMixOfCases) {
  EXPECT_TRUE(IsWindows("windows"));
  EXPECT_TRUE(IsWindows("WinDOWS"));
  EXPECT_FALSE(IsWindows(""));
  EXPECT_FALSE(IsWindows("windows10"));
  EXPECT_FALSE(IsWindows("linux"));
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectivity::ssh::utils
