// The SDK's HTTP client over libcurl. It writes exactly the request's own
// headers (Host explicit, none of curl's defaults, "Expect: 100-continue"
// only when the request carries it), reads bodies through the request's
// stream, hands the response body out as a stream read on demand, keeps
// connections alive between exchanges, and reports failures as the URL and
// network errors the retry rules classify. Do may be called from any number
// of threads; each response body is read by one thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kez-sdk/kez/transport/http.h"

namespace kez::transport {

struct CurlClientOptions {
  // Reaching the server, the TLS handshake included.
  std::chrono::milliseconds ConnectTimeout{30000};
  // Whole exchange including the body; 0 means none (the request context
  // still bounds it).
  std::chrono::milliseconds Timeout{0};
  // How long a request carrying "Expect: 100-continue" waits for the go-ahead.
  std::chrono::milliseconds ExpectContinueTimeout{1000};
  // TCP keep-alive probes after this much silence and at this interval;
  // 0 sends none.
  std::chrono::seconds TCPKeepAlive{30};
  // A kept-alive connection idle for longer is closed rather than reused.
  std::chrono::seconds IdleConnTimeout{90};
  // HTTP/2 is offered over TLS; plain connections and servers that decline
  // speak HTTP/1.1.
  bool AttemptHTTP2 = true;
  // Idle connections kept for reuse.
  size_t MaxIdle = 100;
  // Response bytes buffered ahead of the reader before the transfer pauses.
  size_t MaxBuffered = 1 << 20;

  bool operator==(const CurlClientOptions&) const = default;
};

class CurlClient final : public HTTPClient {
 public:
  explicit CurlClient(CurlClientOptions options = {});
  ~CurlClient() override;
  std::pair<ResponsePtr, kezerr::Err> Do(HTTPRequest& req, bool follow_redirects) override;
  // Runs on every transfer handle after the client's own options, for
  // settings made once for the whole client (TLS roots, client
  // certificates); replaces an earlier setup. `handle` is a CURL*.
  void SetHandleSetup(std::function<void(void* handle)> fn);
  // No option differs from its default and no handle setup is installed.
  bool IsDefault() const;

  struct Pool;

 private:
  CurlClientOptions options_;
  std::shared_ptr<Pool> pool_;
};

// The process-wide default client.
const HTTPClientPtr& DefaultClient();

}  // namespace kez::transport
