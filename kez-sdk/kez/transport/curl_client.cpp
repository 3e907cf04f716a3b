#include "kez-sdk/kez/transport/curl_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result/sys_error.h"
#include "base/sync/mutex.h"
#include "kez-sdk/kez/transport/errors.h"

namespace kez::transport {

namespace {

// The library's global set-up loads OpenSSL's configuration: it waits for
// the first handle, as programs make clients at start that may never send.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// One multi handle with its easy handle: the multi keeps the connection
// cache, so reusing the pair reuses kept-alive connections.
struct Handle {
  Handle() {
    GlobalInit();
    multi = curl_multi_init();
    easy = curl_easy_init();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  ~Handle() {
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
  }
};

struct CurlClient::Pool {
  base::sync::Mutex mu;
  std::function<void(CURL*)> setup GUARDED_BY(mu);
  std::vector<std::unique_ptr<Handle>> idle GUARDED_BY(mu);
  size_t max_idle;  // set before the pool is shared

  std::unique_ptr<Handle> Get() {
    {
      base::sync::MutexLock g(mu);
      if (!idle.empty()) {
        auto h = std::move(idle.back());
        idle.pop_back();
        return h;
      }
    }
    return std::make_unique<Handle>();
  }
  void Put(std::unique_ptr<Handle> h) {
    base::sync::MutexLock g(mu);
    if (idle.size() < max_idle) idle.push_back(std::move(h));
  }
};

namespace {

std::string TitleMethod(const std::string& m) {
  std::string out = m;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i ? std::tolower(out[i]) : std::toupper(out[i]));
  return out;
}

// The C library's words in lower case, as the retry rules look for
// "connection refused", "connection reset" and "broken pipe".
std::string ErrnoText(int e) {
  std::string s = base::ErrnoText(e);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(s[0]));
  return s;
}

bool IsRedirect(int code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

std::string TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(s);
}

// The state of one exchange, shared by Do and the response body.
class Exchange {
 public:
  Exchange(std::shared_ptr<CurlClient::Pool> pool, const CurlClientOptions& opts, HTTPRequest& req, bool follow)
      : pool_(std::move(pool)), opts_(opts), h_(pool_->Get()), ctx_(req.Ctx), follow_(follow),
        method_(req.Method), url_(req.Url.String()), get_body_(req.GetBody) {
    if (req.Body && req.Body != NoBody()) body_ = req.Body;
    host_ = req.Url.Host;
    if (req.Url.Port().empty()) host_ += req.Url.Scheme == "https" ? ":443" : ":80";
    Configure(req);
  }
  ~Exchange() { Finish(); }

  // Runs the transfer until the final response head arrived or it ended.
  bool AwaitHead() {
    Drive([this] { return head_done_; });
    // The rewind hook belongs to the caller's request, which need not
    // outlive the response body.
    get_body_ = nullptr;
    return head_done_;
  }

  platform::ReadResult ReadBody(char* out, size_t len) {
    Drive([this] { return off_ < buf_.size(); });
    if (off_ < buf_.size()) {
      size_t n = std::min(len, buf_.size() - off_);
      std::memcpy(out, buf_.data() + off_, n);
      off_ += n;
      if (off_ == buf_.size()) {
        buf_.clear();
        off_ = 0;
      }
      return {n, nullptr};
    }
    if (result_ != CURLE_OK) return {0, MapError()};
    // Done and drained: the connection goes back for reuse now, not when
    // the caller gets round to closing the body.
    if (done_) Finish();
    return {};
  }

  void Close() { Finish(); }
  // Handed out once: the response's body holds the exchange, so the exchange
  // must not keep the response.
  ResponsePtr TakeResponse() { return std::move(resp_); }

  // The failure of the exchange as a URL error.
  kezerr::Err Failure() { return std::make_shared<URLError>(TitleMethod(method_), url_, MapError()); }

 private:
  void Configure(HTTPRequest& req) {
    CURL* e = h_->easy;
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, opts_.AttemptHTTP2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
    if (opts_.TCPKeepAlive.count() > 0) {
      curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
      curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, static_cast<long>(opts_.TCPKeepAlive.count()));
      curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, static_cast<long>(opts_.TCPKeepAlive.count()));
    }
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(opts_.IdleConnTimeout.count()));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf_);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opts_.ConnectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(opts_.Timeout.count()));
    curl_easy_setopt(e, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(opts_.ExpectContinueTimeout.count()));
    // Loopback never goes through a proxy from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxy().c_str());
    if (follow_) {
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

    if (req.Method == "GET" && !body_) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (req.Method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.Method.c_str());
    }
    if (body_) {
      curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(e, CURLOPT_READFUNCTION, &Exchange::OnRead);
      curl_easy_setopt(e, CURLOPT_READDATA, this);
      curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Exchange::OnSeek);
      curl_easy_setopt(e, CURLOPT_SEEKDATA, this);
      curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE,
                       static_cast<curl_off_t>(req.ContentLength > 0 ? req.ContentLength : -1));
    }

    // Our header list replaces curl's own: every header curl would add by
    // itself is disabled unless the request carries it.
    bool has_expect = false, has_accept = false, has_type = false;
    for (const auto& [k, v] : WireHeaders(req)) {
      if (k == "Expect") has_expect = true;
      if (k == "Accept") has_accept = true;
      if (k == "Content-Type") has_type = true;
      // curl frames the body itself from the upload size.
      if (body_ && (k == "Content-Length" || k == "Transfer-Encoding")) continue;
      std::string line = v.empty() ? k + ";" : k + ": " + v;
      headers_ = curl_slist_append(headers_, line.c_str());
    }
    if (!has_expect) headers_ = curl_slist_append(headers_, "Expect:");
    if (!has_accept) headers_ = curl_slist_append(headers_, "Accept:");
    if (!has_type) headers_ = curl_slist_append(headers_, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    std::function<void(CURL*)> setup;
    {
      base::sync::MutexLock g(pool_->mu);
      setup = pool_->setup;
    }
    if (setup) setup(e);
    curl_multi_add_handle(h_->multi, e);
    added_ = true;
  }

  static const std::string& NoProxy() {
    static const std::string list = [] {
      std::string s = "localhost,127.0.0.0/8,::1";
      for (const char* name : {"NO_PROXY", "no_proxy"}) {
        if (const char* v = std::getenv(name); v && *v) return s + "," + v;
      }
      return s;
    }();
    return list;
  }

  template <typename Pred>
  void Drive(Pred pred) {
    if (!added_ || done_) return;
    std::optional<platform::Context::Registration> reg;
    CURLM* multi = h_->multi;
    reg.emplace(ctx_.OnCancel([multi] { curl_multi_wakeup(multi); }));
    while (!pred() && !done_) {
      if (ctx_.Done()) {
        cancelled_ = true;
        result_ = CURLE_ABORTED_BY_CALLBACK;
        done_ = true;
        break;
      }
      if (paused_ && buf_.size() - off_ < opts_.MaxBuffered) {
        paused_ = false;
        curl_easy_pause(h_->easy, CURLPAUSE_CONT);
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
          result_ = msg->data.result;
          done_ = true;
        }
      }
      if (pred() || done_) break;
      long wait_ms = 200;
      if (auto dl = ctx_.Deadline()) {
        auto left_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(*dl - std::chrono::steady_clock::now()).count();
        wait_ms = std::clamp<long>(static_cast<long>(left_ms) + 1, 0, wait_ms);
      }
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
    if (done_) {
      long os_errno = 0;
      curl_easy_getinfo(h_->easy, CURLINFO_OS_ERRNO, &os_errno);
      os_errno_ = static_cast<int>(os_errno);
    }
  }

  void Finish() {
    if (!h_) return;
    if (added_) curl_multi_remove_handle(h_->multi, h_->easy);
    added_ = false;
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    // An exchange cut off mid-transfer leaves its connection closed by curl,
    // so returning the handle is always safe.
    pool_->Put(std::move(h_));
  }

  kezerr::Err MapError() const {
    if (cancelled_) {
      auto e = ctx_.Err();
      if (e && e != platform::ErrCanceled()) return e;
      return std::make_shared<CanceledError>();
    }
    std::string detail = errbuf_[0] ? errbuf_ : curl_easy_strerror(result_);
    int err = os_errno_;
    switch (result_) {
      case CURLE_COULDNT_CONNECT:
        return std::make_shared<OpError>("dial", host_, "connect: " + ErrnoText(err ? err : ECONNREFUSED),
                                         err == ECONNRESET || err == ECONNABORTED, err ? err : ECONNREFUSED);
      case CURLE_COULDNT_RESOLVE_HOST:
        return std::make_shared<OpError>("dial", host_, "lookup: no such host", false);
      case CURLE_OPERATION_TIMEDOUT:
        return std::make_shared<TemporaryText>("HTTP exchange timed out (" + detail + ")");
      case CURLE_SEND_ERROR:
        if (err == EPIPE) return std::make_shared<OpError>("write", host_, "write: broken pipe", false, EPIPE);
        return std::make_shared<OpError>("write", host_, "write: " + ErrnoText(err ? err : ECONNRESET),
                                         err == 0 || err == ECONNRESET || err == ECONNABORTED, err ? err : ECONNRESET);
      case CURLE_RECV_ERROR:
        return std::make_shared<OpError>("read", host_, "read: " + ErrnoText(err ? err : ECONNRESET),
                                         err == 0 || err == ECONNRESET || err == ECONNABORTED, err ? err : ECONNRESET);
      case CURLE_GOT_NOTHING:
        return kezerr::Plain("connection closed before a response");
      case CURLE_PARTIAL_FILE:
        return kezerr::Plain("response cut short");
      case CURLE_WEIRD_SERVER_REPLY:
        return kezerr::Plain("malformed HTTP response: " + detail);
      case CURLE_READ_ERROR:
      case CURLE_ABORTED_BY_CALLBACK:
        if (body_err_) return body_err_;
        return kezerr::Plain(detail);
      default:
        return kezerr::Plain(detail);
    }
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* self_ptr) {
    auto* self = static_cast<Exchange*>(self_ptr);
    std::string_view line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
      self->resp_ = std::make_shared<HTTPResponse>();
      auto sp = line.find(' ');
      self->resp_->Proto = std::string(line.substr(0, sp));
      std::string rest = sp == std::string_view::npos ? "" : TrimSpace(line.substr(sp + 1));
      self->resp_->StatusCode = std::atoi(rest.c_str());
      self->resp_->Status = rest;
      // HTTP/2 carries no reason phrase; the status text reads as HTTP/1.1's.
      if (self->resp_->Proto.rfind("HTTP/1", 0) != 0 && rest.find(' ') == std::string::npos) {
        if (auto text = StatusText(self->resp_->StatusCode); !text.empty()) self->resp_->Status = rest + " " + text;
      }
    } else if (line == "\r\n" || line == "\n") {
      if (self->resp_ && self->resp_->StatusCode >= 200 &&
          !(self->follow_ && IsRedirect(self->resp_->StatusCode) && self->resp_->Headers.Has("Location"))) {
        auto cl = self->resp_->Headers.Get("Content-Length");
        self->resp_->ContentLength = cl.empty() ? -1 : std::atoll(cl.c_str());
        self->head_done_ = true;
      }
    } else if (self->resp_) {
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        self->resp_->Headers.Add(TrimSpace(line.substr(0, colon)), TrimSpace(line.substr(colon + 1)));
      }
    }
    return size * n;
  }

  static size_t OnWrite(char* data, size_t size, size_t n, void* self_ptr) {
    auto* self = static_cast<Exchange*>(self_ptr);
    if (self->buf_.size() - self->off_ >= self->opts_.MaxBuffered) {
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    self->buf_.append(data, size * n);
    return size * n;
  }

  static size_t OnRead(char* out, size_t size, size_t n, void* self_ptr) {
    auto* self = static_cast<Exchange*>(self_ptr);
    for (;;) {
      auto [got, err] = self->body_->Read(out, size * n);
      if (got > 0) return got;
      if (err) {
        self->body_err_ = err;
        return CURL_READFUNC_ABORT;
      }
      return 0;
    }
  }

  static int OnSeek(void* self_ptr, curl_off_t offset, int origin) {
    auto* self = static_cast<Exchange*>(self_ptr);
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    if (self->get_body_) {
      auto [b, err] = self->get_body_();
      if (err || !b) return CURL_SEEKFUNC_FAIL;
      self->body_ = b;
      return CURL_SEEKFUNC_OK;
    }
    if (auto* s = platform::AsSeeker(self->body_.get())) {
      return s->Seek(0, platform::Whence::Start).err ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
    }
    return CURL_SEEKFUNC_CANTSEEK;
  }

  std::shared_ptr<CurlClient::Pool> pool_;
  CurlClientOptions opts_;
  std::unique_ptr<Handle> h_;
  platform::Context ctx_;
  bool follow_;
  std::string method_, url_, host_;
  std::function<std::pair<platform::ReaderPtr, kezerr::Err>()> get_body_;
  platform::ReaderPtr body_;
  kezerr::Err body_err_;
  curl_slist* headers_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {0};
  bool added_ = false;
  bool head_done_ = false;
  bool done_ = false;
  bool paused_ = false;
  bool cancelled_ = false;
  CURLcode result_ = CURLE_OK;
  int os_errno_ = 0;
  ResponsePtr resp_;
  std::string buf_;
  size_t off_ = 0;
};

class CurlBody final : public platform::Reader, public platform::Closer {
 public:
  explicit CurlBody(std::shared_ptr<Exchange> ex) : ex_(std::move(ex)) {}
  platform::ReadResult Read(char* buf, size_t len) override {
    if (!ex_) return {};
    return ex_->ReadBody(buf, len);
  }
  kezerr::Err Close() override {
    if (ex_) ex_->Close();
    ex_.reset();
    return nullptr;
  }

 private:
  std::shared_ptr<Exchange> ex_;
};

}  // namespace

CurlClient::CurlClient(CurlClientOptions options) : options_(options), pool_(std::make_shared<Pool>()) {
  pool_->max_idle = options_.MaxIdle;
}

CurlClient::~CurlClient() = default;

void CurlClient::SetHandleSetup(std::function<void(void*)> fn) {
  base::sync::MutexLock g(pool_->mu);
  pool_->setup = [fn = std::move(fn)](CURL* e) { fn(e); };
}

bool CurlClient::IsDefault() const {
  base::sync::MutexLock g(pool_->mu);
  return options_ == CurlClientOptions{} && !pool_->setup;
}

std::pair<ResponsePtr, kezerr::Err> CurlClient::Do(HTTPRequest& req, bool follow_redirects) {
  auto ex = std::make_shared<Exchange>(pool_, options_, req, follow_redirects);
  if (!ex->AwaitHead()) return {nullptr, ex->Failure()};
  auto resp = ex->TakeResponse();
  resp->Body = std::make_shared<CurlBody>(ex);
  return {resp, nullptr};
}

const HTTPClientPtr& DefaultClient() {
  static const HTTPClientPtr client = std::make_shared<CurlClient>();
  return client;
}

}  // namespace kez::transport
