#include "kez-sdk/kez/transport/http.h"

#include <cctype>

#include "base/strings/strings.h"

namespace kez::transport {
namespace {

class NoBodyReader final : public platform::Reader, public platform::Closer, public platform::Lenner {
 public:
  platform::ReadResult Read(char*, size_t) override { return {}; }
  kezerr::Err Close() override { return nullptr; }
  int64_t Len() const override { return 0; }
};

class EmptyBody final : public platform::Reader, public platform::Closer {
 public:
  platform::ReadResult Read(char*, size_t) override { return {}; }
  kezerr::Err Close() override { return nullptr; }
};

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

void Header::Set(std::string_view name, std::string value) { m_[CanonicalHeaderKey(name)] = {std::move(value)}; }
void Header::Add(std::string_view name, std::string value) {
  m_[CanonicalHeaderKey(name)].push_back(std::move(value));
}
std::string Header::Get(std::string_view name) const {
  auto* v = Values(name);
  return v && !v->empty() ? (*v)[0] : "";
}
const std::vector<std::string>* Header::Values(std::string_view name) const {
  auto it = m_.find(CanonicalHeaderKey(name));
  return it == m_.end() ? nullptr : &it->second;
}
void Header::Del(std::string_view name) { m_.erase(CanonicalHeaderKey(name)); }

std::string URL::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (!Scheme.empty() || !Host.empty()) out += "//" + Host;
  if (!Path.empty() && Path[0] != '/' && !Host.empty()) out += '/';
  out += Path;
  if (!RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + Fragment;
  return out;
}

std::string URL::RequestURI() const {
  std::string out = Path.empty() ? "/" : Path;
  if (!RawQuery.empty()) out += "?" + RawQuery;
  return out;
}

std::string URL::Hostname() const {
  if (!Host.empty() && Host[0] == '[') {
    auto end = Host.find(']');
    return Host.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return Host.substr(0, Host.find(':'));
}

std::string URL::Port() const {
  auto bracket = Host.find(']');
  auto colon = Host.rfind(':');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) return "";
  return Host.substr(colon + 1);
}

std::pair<URL, kezerr::Err> ParseURL(const std::string& text) {
  auto fail = [&](const std::string& why) {
    return std::pair<URL, kezerr::Err>{URL{}, kezerr::Plain("parse \"" + text + "\": " + why)};
  };
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return fail("net/url: invalid control character in URL");
  }
  URL u;
  std::string rest = text;
  if (auto hash = rest.find('#'); hash != std::string::npos) {
    u.Fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  // A scheme is letters, digits, "+-." starting with a letter, before ':'.
  auto colon = rest.find(':');
  if (colon == 0) return fail("missing protocol scheme");
  if (colon != std::string::npos) {
    bool scheme = std::isalpha(static_cast<unsigned char>(rest[0]));
    for (size_t i = 1; i < colon && scheme; ++i) {
      char c = rest[i];
      scheme = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }
    if (scheme && rest.find('/') > colon) {
      u.Scheme = base::strings::AsciiLower(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
    }
  }
  if (auto q = rest.find('?'); q != std::string::npos) {
    u.RawQuery = rest.substr(q + 1);
    rest.resize(q);
  }
  if (rest.rfind("//", 0) == 0) {
    auto slash = rest.find('/', 2);
    u.Host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? "" : rest.substr(slash);
    if (!u.Host.empty() && u.Host[0] == '[' && u.Host.find(']') == std::string::npos) {
      return fail("missing ']' in host");
    }
  }
  u.Path = rest;
  return {u, nullptr};
}

const platform::ReaderPtr& NoBody() {
  static const platform::ReaderPtr marker = std::make_shared<NoBodyReader>();
  return marker;
}

std::string StatusText(int code) {
  switch (code) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

ResponsePtr EmptyResponse(int status_code, std::string status) {
  auto r = std::make_shared<HTTPResponse>();
  r->StatusCode = status_code;
  r->Status = std::move(status);
  r->Body = std::make_shared<EmptyBody>();
  r->ContentLength = 0;
  return r;
}

std::vector<std::pair<std::string, std::string>> WireHeaders(const HTTPRequest& req) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("Host", req.Host.empty() ? req.Url.Host : req.Host);
  bool has_body = req.Body && req.Body != NoBody();
  for (const auto& [name, values] : req.Headers.All()) {
    // The transport owns framing: Host and the length come from the request.
    if (name == "Host" || name == "Content-Length" || name == "Transfer-Encoding") continue;
    for (const auto& v : values) out.emplace_back(name, v);
  }
  if (has_body && req.ContentLength > 0) {
    out.emplace_back("Content-Length", std::to_string(req.ContentLength));
  } else if (has_body) {
    out.emplace_back("Transfer-Encoding", "chunked");
  } else if (req.Method == "POST" || req.Method == "PUT" || req.Method == "PATCH") {
    out.emplace_back("Content-Length", "0");
  }
  return out;
}

std::string RequestHead(const HTTPRequest& req) {
  std::string out = req.Method + " " + req.Url.RequestURI() + " HTTP/1.1\r\n";
  for (const auto& [k, v] : WireHeaders(req)) out += k + ": " + v + "\r\n";
  out += "\r\n";
  return out;
}

}  // namespace kez::transport
