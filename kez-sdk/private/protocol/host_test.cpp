#include "kez-sdk/private/protocol/host.h"

#include <gtest/gtest.h>

namespace kez::protocol {
namespace {

std::string Describe(const std::optional<HostValidationError>& err) {
  if (!err) return "";
  std::string out;
  for (const auto& e : err->errors) {
    if (!out.empty()) out += " | ";
    out += e.Code() + " " + e.field + ": " + e.Message();
  }
  return out;
}

TEST(ValidateEndpointHost, Table) {
  const std::string label63(63, 'a'), label64(64, 'a');
  // 255 bytes: four labels of 63 and dots, minus one.
  const std::string host255 = label63 + "." + label63 + "." + label63 + "." + std::string(63, 'b');
  const std::string host256 = label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b') + ".x";
  struct Case {
    const char* name;
    std::string host;
    std::string want;  // "" means valid
  };
  const Case cases[] = {
      {"plain host", "svc.eu-west-1.kez.example", ""},
      {"trailing dot", "a.b.", ""},
      {"host with port", "localhost:8080", ""},
      {"port 65535", "h:65535", ""},
      {"port -0", "h:-0", ""},
      {"empty label", "a..b", "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, "},
      {"empty host", "", "ParamMinLenError endpoint host: minimum field size of 1"},
      {"label of 63", label63 + ".x", ""},
      {"label of 64", label64 + ".x",
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, " + label64},
      {"host of 255", host255, ""},
      {"host of 256 with port", host256 + ":443",
       "ParamMaxLenError endpoint host: maximum size of 255, " + host256 + ":443"},
      {"port 65536", "h:65536", "ParamFormatInvalidError endpoint port number: format [0-65535], 65536"},
      {"port -1", "h:-1", "ParamFormatInvalidError endpoint port number: format [0-65535], -1"},
      {"empty port", "h:", "ParamFormatInvalidError endpoint port number: format [0-65535], "},
      {"two colons", "a:b:c",
       "ParamFormatInvalidError endpoint: format address a:b:c: too many colons in address, a:b:c | "
       "ParamFormatInvalidError endpoint port number: format [0-65535],  | "
       "ParamMinLenError endpoint host: minimum field size of 1"},
      {"bracketed IPv6 with port", "[::1]:443",
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, ::1"},
      {"underscore", "my_host.example",
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, my_host"},
      {"non-ASCII letter", "h\xC3\xA9.example",
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, h\xC3\xA9"},
      {"each bad label its own entry", "a_.b.c_",
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, a_ | "
       "ParamFormatInvalidError endpoint host label: format [a-zA-Z0-9-]{1,63}, c_"},
  };
  for (const auto& c : cases) {
    auto err = ValidateEndpointHost("ListThings", c.host);
    EXPECT_EQ(Describe(err), c.want) << c.name;
    if (err) {
      EXPECT_EQ(err->context, "ListThings");
    }
  }
}

TEST(ValidPortNumber, Table) {
  for (const char* ok : {"0", "80", "65535", "+1", "-0", "00080"}) EXPECT_TRUE(ValidPortNumber(ok)) << ok;
  for (const char* bad : {"", "-", "+", "65536", "-1", "8a", " 80", "99999999999999999999"}) {
    EXPECT_FALSE(ValidPortNumber(bad)) << bad;
  }
}

}  // namespace
}  // namespace kez::protocol
