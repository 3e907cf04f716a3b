// The HTTP records the SDK pipeline works on: header maps with canonical
// names, parsed URLs, requests and responses, and the client interface the
// send step calls. Records are plain values used by one thread at a time;
// HTTPClient implementations may be shared by any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/context.h"
#include "kez-sdk/kez/platform/io.h"

namespace kez::transport {

// Upper case at the start and after each hyphen, lower case elsewhere.
std::string CanonicalHeaderKey(std::string_view name);

// Header values by canonical name, names in sorted order.
class Header {
 public:
  void Set(std::string_view name, std::string value);
  void Add(std::string_view name, std::string value);
  // The first value, or "".
  std::string Get(std::string_view name) const;
  const std::vector<std::string>* Values(std::string_view name) const;
  void Del(std::string_view name);
  bool Has(std::string_view name) const { return Values(name) != nullptr; }
  const std::map<std::string, std::vector<std::string>>& All() const { return m_; }
  bool Empty() const { return m_.empty(); }

 private:
  std::map<std::string, std::vector<std::string>> m_;
};

struct URL {
  std::string Scheme;
  std::string Host;      // host, or host:port
  std::string Path;      // as written, still escaped
  std::string RawQuery;  // after "?", without it
  std::string Fragment;

  std::string String() const;
  // Path and query as sent in the request line ("/" when the path is empty).
  std::string RequestURI() const;
  // Host without port and without IPv6 brackets.
  std::string Hostname() const;
  std::string Port() const;
};

// Parses an absolute or relative URL; errors read `parse "<text>": <why>`.
std::pair<URL, kezerr::Err> ParseURL(const std::string& text);

// The empty-body marker: a body known to hold no bytes.
const platform::ReaderPtr& NoBody();

struct HTTPRequest {
  std::string Method = "GET";
  URL Url;
  // Host header override; the URL's host when empty.
  std::string Host;
  Header Headers;
  // Absent (nullptr), the NoBody marker, or a stream.
  platform::ReaderPtr Body;
  // Declared length: 0 with a body means unknown unless Body is NoBody.
  int64_t ContentLength = 0;
  // Yields the body again (for a redirect that re-sends it).
  std::function<std::pair<platform::ReaderPtr, kezerr::Err>()> GetBody;
  platform::Context Ctx = platform::Context::Background();
};

struct HTTPResponse {
  int StatusCode = 0;
  std::string Status;  // "200 OK"
  std::string Proto = "HTTP/1.1";
  Header Headers;
  // Never null on a response from a client; close it when done.
  platform::ReaderPtr Body;
  int64_t ContentLength = -1;
};
using ResponsePtr = std::shared_ptr<HTTPResponse>;

// The standard reason phrase of a status code, "" when unknown.
std::string StatusText(int code);

// A response with the given status and an empty, closable body.
ResponsePtr EmptyResponse(int status_code, std::string status);

class HTTPClient {
 public:
  virtual ~HTTPClient() = default;
  // One request; with follow_redirects, redirects are followed as browsers
  // do, otherwise a redirect status comes back as the response. A response
  // may come back together with an error.
  virtual std::pair<ResponsePtr, kezerr::Err> Do(HTTPRequest& req, bool follow_redirects) = 0;
};
using HTTPClientPtr = std::shared_ptr<HTTPClient>;

// The request line and headers exactly as the SDK's transport writes them,
// ending with the blank line.
std::string RequestHead(const HTTPRequest& req);
// The headers the transport sends, in order, Host first.
std::vector<std::pair<std::string, std::string>> WireHeaders(const HTTPRequest& req);

}  // namespace kez::transport
