// The plain request and response records the in-house HTTP server hands to
// and takes from its handlers, free of any networking library type so that
// users compile quickly. Values; safe to copy between threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base::httpserver {

using Headers = std::vector<std::pair<std::string, std::string>>;

// First value of a header, compared without regard to case; empty when absent.
std::string_view HeaderValue(const Headers& headers, std::string_view name);

struct Request {
  std::string method;  // "GET", "POST", ... as sent
  std::string target;  // path plus query, as sent
  Headers headers;
  std::string body;

  // The target without its query ("/a/b?x=1" -> "/a/b").
  std::string_view Path() const;
  std::string_view Header(std::string_view name) const { return HeaderValue(headers, name); }
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
};

using Handler = std::function<Response(const Request&)>;

}  // namespace base::httpserver
