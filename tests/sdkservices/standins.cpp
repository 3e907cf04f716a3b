#include "tests/sdkservices/standins.h"

#include <cstdlib>

namespace sdkservices {
namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string StavikAnswer(const std::string& op, bool credentials, const std::string& expiration) {
  std::string result;
  if (credentials) {
    result = std::string("<Credentials><AccessKeyId>") + kRoleKeyID + "</AccessKeyId><SecretAccessKey>" + kRoleSecret +
             "</SecretAccessKey><SessionToken>" + kRoleToken + "</SessionToken>" +
             (expiration.empty() ? "" : "<Expiration>" + expiration + "</Expiration>") + "</Credentials>";
  }
  if (op == "GetCallerIdentity") result = "<Account>123456789012</Account>";
  return "<" + op + "Response><" + op + "Result>" + result + "</" + op + "Result><ResponseMetadata><RequestId>rid" +
         "</RequestId></ResponseMetadata></" + op + "Response>";
}

std::string StavikError(const std::string& code, const std::string& message) {
  return "<ErrorResponse><Error><Type>Sender</Type><Code>" + code + "</Code><Message>" + message +
         "</Message></Error><RequestId>rid-err</RequestId></ErrorResponse>";
}

std::string LumoAnswer(long long expirationMillis) {
  return std::string(R"({"roleCredentials":{"accessKeyId":")") + kRoleKeyID + R"(","secretAccessKey":")" +
         kRoleSecret + R"(","sessionToken":")" + kRoleToken + R"(","expiration":)" +
         std::to_string(expirationMillis) + "}}";
}

std::map<std::string, std::string> FormFields(const std::string& body) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < body.size()) {
    size_t amp = body.find('&', i);
    if (amp == std::string::npos) amp = body.size();
    const std::string field = body.substr(i, amp - i);
    const size_t eq = field.find('=');
    out[Unescape(field.substr(0, eq))] = eq == std::string::npos ? "" : Unescape(field.substr(eq + 1));
    i = amp + 1;
  }
  return out;
}

}  // namespace sdkservices
