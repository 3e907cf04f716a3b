#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "kez-sdk/kez/client/logger.h"

namespace kez::client {
namespace {

// Field names are compared lower case with "_" and "-" dropped.
bool IsSecretName(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static constexpr std::array<std::string_view, 11> kParts = {
      "secret",  "password",    "privatekey",  "sessiontoken",     "securitytoken", "accesstoken",
      "refreshtoken", "idtoken", "keymaterial", "webidentitytoken", "samlassertion"};
  return std::any_of(kParts.begin(), kParts.end(), [&](std::string_view p) { return n.find(p) != std::string::npos; });
}

// "name": "value" members of JSON text, at any depth.
std::string MaskJSON(const std::string& in) {
  std::string out;
  size_t i = 0;
  auto read_string = [&](size_t start) {  // start at the opening quote; returns index after closing quote
    size_t j = start + 1;
    while (j < in.size() && in[j] != '"') j += in[j] == '\\' ? 2 : 1;
    return std::min(j + 1, in.size());
  };
  while (i < in.size()) {
    if (in[i] != '"') {
      out += in[i++];
      continue;
    }
    size_t key_end = read_string(i);
    std::string_view key(in.data() + i + 1, key_end - i - 2 < in.size() ? key_end - i - 2 : 0);
    out.append(in, i, key_end - i);
    i = key_end;
    size_t j = i;
    while (j < in.size() && std::isspace(static_cast<unsigned char>(in[j]))) ++j;
    if (j < in.size() && in[j] == ':') {
      ++j;
      while (j < in.size() && std::isspace(static_cast<unsigned char>(in[j]))) ++j;
      if (j < in.size() && in[j] == '"' && IsSecretName(key)) {
        out.append(in, i, j - i);
        out += std::string("\"") + kMaskedValue + "\"";
        i = read_string(j);
      }
    }
  }
  return out;
}

// <Name>value</Name> elements of XML text.
std::string MaskXML(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t lt = in.find('<', i);
    if (lt == std::string::npos) break;
    size_t gt = in.find('>', lt);
    if (gt == std::string::npos) break;
    out.append(in, i, gt + 1 - i);
    i = gt + 1;
    std::string_view tag(in.data() + lt + 1, gt - lt - 1);
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
    if (!IsSecretName(name)) continue;
    size_t close = in.find("</", i);
    if (close == std::string::npos) break;
    out += kMaskedValue;
    i = close;
  }
  out.append(in, std::min(i, in.size()), std::string::npos);
  return out;
}

// name=value&... form bodies.
std::string MaskForm(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i <= in.size()) {
    size_t amp = in.find('&', i);
    if (amp == std::string::npos) amp = in.size();
    std::string_view field(in.data() + i, amp - i);
    size_t eq = field.find('=');
    if (eq != std::string_view::npos && IsSecretName(field.substr(0, eq))) {
      out.append(field.substr(0, eq + 1));
      out += kMaskedValue;
    } else {
      out.append(field);
    }
    if (amp < in.size()) out += '&';
    i = amp + 1;
  }
  return out;
}

// -----BEGIN ... PRIVATE KEY----- blocks, wherever they stand.
std::string MaskPEM(const std::string& in) {
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t begin = in.find("-----BEGIN ", i);
    if (begin == std::string::npos) break;
    size_t label_end = in.find("-----", begin + 11);
    if (label_end == std::string::npos) break;
    std::string_view label(in.data() + begin + 11, label_end - begin - 11);
    size_t body_start = label_end + 5;
    if (label.find("PRIVATE KEY") == std::string_view::npos) {
      out.append(in, i, body_start - i);
      i = body_start;
      continue;
    }
    size_t end = in.find("-----END ", body_start);
    out.append(in, i, body_start - i);
    out += kMaskedValue;
    if (end == std::string::npos) return out;
    i = end;
  }
  out.append(in, i, std::string::npos);
  return out;
}

}  // namespace

std::string MaskBodySecrets(const std::string& body) {
  size_t first = body.find_first_not_of(" \t\r\n");
  std::string out = MaskPEM(body);
  if (first == std::string::npos) return out;
  if (body[first] == '{' || body[first] == '[') return MaskJSON(out);
  if (body[first] == '<') return MaskXML(out);
  if (out.find('=') != std::string::npos && out.find('\n') == std::string::npos) return MaskForm(out);
  return out;
}

}  // namespace kez::client
