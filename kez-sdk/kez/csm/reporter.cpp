#include "kez-sdk/kez/csm/reporter.h"

#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/quoting/quote.h"
#include "base/result/sys_error.h"
#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::csm {
namespace {

std::mutex gLock;  // held by Start for its whole run
std::shared_ptr<Reporter> gSender;  // guarded by gLock
// Read by the reporting handlers without the lock; a handler holding the old
// reporter keeps it alive until it has queued its record.
std::atomic<std::shared_ptr<Reporter>> gCurrent;

int64_t Millis(std::chrono::system_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

int64_t UnixMillis(std::chrono::system_clock::time_point t) { return Millis(t.time_since_epoch()); }

base::Error UDPError(base::Error cause) {
  return base::Error(kez::kezerr::New("UDPError", "Could not connect", kez::kezerr::Plain(cause.What()))->What(), cause);
}

}  // namespace

struct Reporter::Conn {
  int fd = -1;
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
};

std::string AddressWithDefaults(const std::string& host, const std::string& port) {
  std::string h = host.empty() || strcasecmp(host.c_str(), "localhost") == 0 ? "127.0.0.1" : host;
  std::string p = port.empty() ? "31000" : port;
  if (h.find(':') != std::string::npos) return "[" + h + "]:" + p;
  return h + ":" + p;
}

bool MetricChan::Push(Metric m) {
  if (Paused()) return false;
  {
    std::lock_guard lock(mu_);
    if (queue_.size() >= capacity_) return false;
    queue_.push_back(std::move(m));
  }
  cv_.notify_one();
  return true;
}

std::optional<Metric> MetricChan::Pop(const std::atomic<bool>& stop) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return stop.load() || !queue_.empty(); });
  if (stop.load()) return std::nullopt;
  Metric m = std::move(queue_.front());
  queue_.pop_front();
  return m;
}

void MetricChan::Wake() {
  { std::lock_guard lock(mu_); }
  cv_.notify_all();
}

size_t MetricChan::Size() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

Reporter::~Reporter() { Close(); }

void Reporter::Close() {
  stop_.store(true);
  metrics_.Wake();
  if (sender_.joinable()) sender_.join();
}

base::Status Reporter::Connect(const std::string& url) {
  conn_.store(nullptr);
  size_t colon = url.rfind(':');
  if (colon == std::string::npos) return base::Fail(UDPError(base::Error("missing port in address " + url)));
  std::string host = url.substr(0, colon);
  std::string port = url.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0) return base::Fail(UDPError(base::Error(fmt::format("dial udp {}: {}", url, gai_strerror(rc)))));
  std::string lastErr = "no address";
  auto conn = std::make_shared<Conn>();
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastErr = base::ErrnoText(errno);
      continue;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      conn->fd = fd;
      break;
    }
    lastErr = base::ErrnoText(errno);
    ::close(fd);
  }
  freeaddrinfo(res);
  if (conn->fd < 0) return base::Fail(UDPError(base::Error(fmt::format("dial udp {}: {}", url, lastErr))));
  conn_.store(conn);
  if (!sender_.joinable()) {
    stop_.store(false);
    sender_ = std::thread([this] { Run(); });
  }
  return {};
}

void Reporter::Run() {
  while (auto m = metrics_.Pop(stop_)) {
    std::string datagram = m->ToJSON();
    if (auto conn = conn_.load()) {
      // A lost datagram only loses one record; the agent answers nothing.
      (void)::send(conn->fd, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    }
  }
  metrics_.SetPaused(true);
}

base::Result<std::shared_ptr<Reporter>> Reporter::Start(const std::string& clientID, const std::string& url) {
  std::lock_guard lock(gLock);
  if (gSender) {
    if (gSender->clientID_ != clientID)
      return base::Fail(fmt::format("inconsistent client IDs. {} was expected, but received {}",
                                    base::quoting::Quote(gSender->clientID_), base::quoting::Quote(clientID)));
    if (gSender->url_ != url)
      return base::Fail(fmt::format("inconsistent URLs. {} was expected, but received {}",
                                    base::quoting::Quote(gSender->url_), base::quoting::Quote(url)));
  } else {
    gSender.reset(new Reporter(clientID, url));  // constructor is private
  }
  if (auto st = gSender->Connect(url); !st) {
    gCurrent.store(nullptr);
    gSender.reset();  // nothing can reach a reporter that is no longer current
    return std::unexpected(st.error());
  }
  gCurrent.store(gSender);
  return gSender;
}

std::shared_ptr<Reporter> Reporter::Current() { return gCurrent.load(); }

namespace {

// The fields every record of a call carries.
Metric CallMetric(const std::string& clientID, const RequestInfo& r, std::chrono::system_clock::time_point now,
                  const char* type) {
  Metric m;
  m.ClientID = clientID;
  m.API = r.OperationName;
  m.Service = r.ServiceID;
  m.Timestamp = UnixMillis(now);
  m.UserAgent = r.UserAgent;
  m.Region = r.Region;
  m.Type = type;
  m.XVupRequestID = r.RequestID;
  return m;
}

}  // namespace

Metric MakeAPICallAttemptMetric(const std::string& clientID, const RequestInfo& r,
                                std::chrono::system_clock::time_point now) {
  Metric m = CallMetric(clientID, r, now, "ApiCallAttempt");
  m.Version = 1;
  m.AttemptLatency = Millis(now - r.AttemptStart);
  std::optional<std::string> key = r.AccessKey ? r.AccessKey() : std::nullopt;
  m.AccessKey = key.value_or("");
  if (r.StatusCode) m.HTTPStatusCode = *r.StatusCode;
  if (r.CodedError) m.SetException(GetMetricException(r.CodedError->first, r.CodedError->second));
  m.TruncateFields();
  return m;
}

Metric MakeAPICallMetric(const std::string& clientID, const RequestInfo& r, std::chrono::system_clock::time_point now) {
  Metric m = CallMetric(clientID, r, now, "ApiCall");
  m.AttemptCount = r.RetryCount + 1;
  m.Latency = Millis(now - r.Created);
  m.MaxRetriesExceeded = r.RetryCount >= r.MaxRetries ? 1 : 0;
  if (r.StatusCode) m.FinalHTTPStatusCode = *r.StatusCode;
  if (r.CodedError) m.SetFinalException(GetMetricException(r.CodedError->first, r.CodedError->second));
  m.TruncateFields();
  return m;
}

void SendAPICallAttemptMetric(const RequestInfo& r, std::chrono::system_clock::time_point now) {
  std::shared_ptr<Reporter> rep = Reporter::Current();
  if (!rep) return;
  rep->Metrics().Push(MakeAPICallAttemptMetric(rep->ClientID(), r, now));
}

void SendAPICallMetric(const RequestInfo& r, std::chrono::system_clock::time_point now) {
  std::shared_ptr<Reporter> rep = Reporter::Current();
  if (!rep) return;
  rep->Metrics().Push(MakeAPICallMetric(rep->ClientID(), r, now));
}

namespace detail {
void ResetProcessReporter() {
  std::lock_guard lock(gLock);
  gCurrent.store(nullptr);
  gSender.reset();
}
}  // namespace detail

}  // namespace kez::csm
