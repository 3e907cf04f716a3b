#include "tests/support/scriptedhttp/scripted_server.h"

#include <boost/asio.hpp>
#include <future>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <set>

#include "kez-sdk/kez/transport/http.h"

namespace tests::support::scriptedhttp {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

bool IEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The transport's reason phrase; a status it does not name still needs one.
std::string Reason(int code) {
  std::string text = kez::transport::StatusText(code);
  return text.empty() ? "Status" : text;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : Headers) {
    if (IEquals(k, name)) return v;
  }
  return "";
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return IEquals(h.first, name); });
}

struct ScriptedServer::Impl {
  asio::io_context io;
  std::unique_ptr<tcp::acceptor> acceptor;
  uint16_t port = 0;
  std::set<std::shared_ptr<tcp::socket>> sockets;  // io thread only

  mutable std::mutex mu;
  mutable std::condition_variable recorded;
  std::deque<Reply> script;
  Reply fallback;
  std::function<std::optional<Reply>(const RecordedRequest&)> responder;
  std::vector<RecordedRequest> requests;
  int connections = 0;

  Reply NextReply(const RecordedRequest& req) {
    std::lock_guard<std::mutex> g(mu);
    if (responder) {
      if (auto r = responder(req)) return *r;
    }
    if (script.empty()) return fallback;
    Reply r = std::move(script.front());
    script.pop_front();
    return r;
  }
  Reply PeekReply() {
    std::lock_guard<std::mutex> g(mu);
    return script.empty() ? fallback : script.front();
  }

  void OpenAcceptor() {
    acceptor = std::make_unique<tcp::acceptor>(io);
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    acceptor->open(ep.protocol());
    acceptor->set_option(tcp::acceptor::reuse_address(true));
    acceptor->bind(ep);
    acceptor->listen();
    port = acceptor->local_endpoint().port();
    asio::co_spawn(io, AcceptLoop(acceptor.get()), asio::detached);
  }

  // Coroutines hold no reference to the Impl: it outlives the io thread, and
  // a reference from a pending frame would keep it alive for ever.
  asio::awaitable<void> AcceptLoop(tcp::acceptor* acc) {
    for (;;) {
      auto [ec, sock] = co_await acc->async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      int id;
      {
        std::lock_guard<std::mutex> g(mu);
        id = ++connections;
      }
      auto s = std::make_shared<tcp::socket>(std::move(sock));
      sockets.insert(s);
      asio::co_spawn(io, Serve(s, id), asio::detached);
    }
  }

  // Reads until the buffer holds n bytes; false at end of stream.
  static asio::awaitable<bool> Fill(tcp::socket& s, std::string& buf, size_t n) {
    while (buf.size() < n) {
      char tmp[8192];
      auto [ec, got] = co_await s.async_read_some(asio::buffer(tmp), asio::as_tuple(asio::use_awaitable));
      if (ec) co_return false;
      buf.append(tmp, got);
    }
    co_return true;
  }
  static asio::awaitable<bool> ReadLine(tcp::socket& s, std::string& buf, std::string& line) {
    for (;;) {
      auto pos = buf.find("\r\n");
      if (pos != std::string::npos) {
        line = buf.substr(0, pos);
        buf.erase(0, pos + 2);
        co_return true;
      }
      if (!co_await Fill(s, buf, buf.size() + 1)) co_return false;
    }
  }

  asio::awaitable<void> Serve(std::shared_ptr<tcp::socket> sp, int id) {
    tcp::socket& s = *sp;
    std::string buf;
    for (;;) {
      size_t end;
      while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
        if (!co_await Fill(s, buf, buf.size() + 1)) {
          Drop(sp);
          co_return;
        }
      }
      RecordedRequest req;
      req.Connection = id;
      req.Head = buf.substr(0, end + 4);
      buf.erase(0, end + 4);
      {
        auto first = req.Head.find("\r\n");
        std::string line = req.Head.substr(0, first);
        auto a = line.find(' '), b = line.rfind(' ');
        req.Method = line.substr(0, a);
        req.Target = line.substr(a + 1, b - a - 1);
        req.Version = line.substr(b + 1);
        size_t pos = first + 2;
        while (pos < req.Head.size() - 2) {
          auto nl = req.Head.find("\r\n", pos);
          std::string h = req.Head.substr(pos, nl - pos);
          auto colon = h.find(':');
          std::string v = colon == std::string::npos ? "" : h.substr(colon + 1);
          v.erase(0, v.find_first_not_of(' '));
          req.Headers.emplace_back(h.substr(0, colon), v);
          pos = nl + 2;
        }
      }
      if (IEquals(req.Header("Expect"), "100-continue")) {
        Reply peek = PeekReply();
        if (!peek.refuse_continue) {
          std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
          co_await asio::async_write(s, asio::buffer(cont), asio::as_tuple(asio::use_awaitable));
        } else {
          Record(req);
          co_await Answer(sp, NextReply(req), /*close=*/true);
          co_return;
        }
      }
      if (IEquals(req.Header("Transfer-Encoding"), "chunked")) {
        for (;;) {
          std::string line;
          if (!co_await ReadLine(s, buf, line)) break;
          size_t n = std::stoul(line, nullptr, 16);
          if (!co_await Fill(s, buf, n + 2)) break;
          req.Body += buf.substr(0, n);
          buf.erase(0, n + 2);
          if (n == 0) break;
        }
      } else if (auto cl = req.Header("Content-Length"); !cl.empty()) {
        size_t n = std::stoul(cl);
        if (!co_await Fill(s, buf, n)) {
          Drop(sp);
          co_return;
        }
        req.Body = buf.substr(0, n);
        buf.erase(0, n);
      }
      Record(req);
      Reply r = NextReply(req);
      if (!co_await Answer(sp, r, false)) co_return;
    }
  }

  void Record(RecordedRequest req) {
    std::lock_guard<std::mutex> g(mu);
    requests.push_back(std::move(req));
    recorded.notify_all();
  }

  // Writes the answer; false when the connection is finished.
  asio::awaitable<bool> Answer(std::shared_ptr<tcp::socket> sp, Reply r, bool close) {
    tcp::socket& s = *sp;
    if (r.delay.count() > 0) {
      asio::steady_timer t(io, r.delay);
      co_await t.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    switch (r.kind) {
      case Reply::Kind::Reset: {
        boost::system::error_code ec;
        s.set_option(asio::socket_base::linger(true, 0), ec);
        Drop(sp);
        co_return false;
      }
      case Reply::Kind::Close:
        Drop(sp);
        co_return false;
      case Reply::Kind::Raw:
        co_await asio::async_write(s, asio::buffer(r.raw), asio::as_tuple(asio::use_awaitable));
        Drop(sp);
        co_return false;
      case Reply::Kind::Respond:
        break;
    }
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    bool has_length = false;
    for (const auto& [k, v] : r.headers) {
      out += k + ": " + v + "\r\n";
      if (IEquals(k, "Content-Length")) has_length = true;
    }
    if (!has_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    if (r.close_after || close) out += "Connection: close\r\n";
    out += "\r\n" + r.body;
    auto [ec, n] = co_await asio::async_write(s, asio::buffer(out), asio::as_tuple(asio::use_awaitable));
    if (ec || r.close_after || close) {
      Drop(sp);
      co_return false;
    }
    co_return true;
  }

  void Drop(const std::shared_ptr<tcp::socket>& sp) {
    boost::system::error_code ec;
    sp->close(ec);
    sockets.erase(sp);
  }
};

ScriptedServer::ScriptedServer() : impl_(std::make_shared<Impl>()) {
  impl_->OpenAcceptor();
  port_ = impl_->port;
  thread_ = std::thread([impl = impl_] {
    auto guard = asio::make_work_guard(impl->io);
    impl->io.run();
  });
}

ScriptedServer::~ScriptedServer() { Stop(); }

void ScriptedServer::Stop() {
  if (!thread_.joinable()) return;
  asio::post(impl_->io, [impl = impl_] {
    boost::system::error_code ec;
    if (impl->acceptor) impl->acceptor->close(ec);
    for (auto& s : impl->sockets) s->close(ec);
    impl->sockets.clear();
    impl->io.stop();
  });
  thread_.join();
}

void ScriptedServer::Script(std::vector<Reply> replies) {
  std::lock_guard<std::mutex> g(impl_->mu);
  for (auto& r : replies) impl_->script.push_back(std::move(r));
}

void ScriptedServer::SetDefault(Reply reply) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->fallback = std::move(reply);
}

std::vector<RecordedRequest> ScriptedServer::Requests() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->requests;
}

void ScriptedServer::SetResponder(std::function<std::optional<Reply>(const RecordedRequest&)> responder) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->responder = std::move(responder);
}

bool ScriptedServer::WaitForRequests(size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->recorded.wait_for(g, limit, [&] { return impl_->requests.size() >= n; });
}

int ScriptedServer::Connections() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->connections;
}

void ScriptedServer::StopListening() {
  std::promise<void> done;
  asio::post(impl_->io, [impl = impl_, &done] {
    boost::system::error_code ec;
    impl->acceptor->close(ec);
    done.set_value();
  });
  done.get_future().wait();
}

void ScriptedServer::Listen() {
  std::promise<void> done;
  asio::post(impl_->io, [impl = impl_, &done] {
    impl->OpenAcceptor();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace tests::support::scriptedhttp
