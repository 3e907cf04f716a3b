#include "tests/support/loopbackhttp/client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace tests::support::loopbackhttp {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct Client::Impl {
  std::uint16_t port;
  std::string host;
  asio::io_context io;
  tcp::socket socket{io};
  boost::beast::flat_buffer buffer;
};

Client::Client(std::uint16_t port, std::string host) : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  impl_->host = std::move(host);
}

Client::~Client() { Close(); }

void Client::Close() {
  boost::system::error_code ec;
  if (impl_->socket.is_open()) {
    impl_->socket.shutdown(tcp::socket::shutdown_both, ec);
    impl_->socket.close(ec);
  }
  impl_->buffer.clear();
}

base::Result<base::httpserver::Response> Client::Do(const std::string& method, const std::string& target,
                                                    const std::string& body,
                                                    const base::httpserver::Headers& headers, bool keepAlive) {
  boost::system::error_code ec;
  if (!impl_->socket.is_open()) {
    tcp::endpoint ep(asio::ip::make_address(impl_->host, ec), impl_->port);
    if (ec) return base::Fail("bad host: " + ec.message());
    impl_->socket.connect(ep, ec);
    if (ec) {
      impl_->socket.close();
      return base::Fail("connect: " + ec.message());
    }
    impl_->socket.set_option(tcp::no_delay(true), ec);
  }
  http::request<http::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(http::field::host, impl_->host + ":" + std::to_string(impl_->port));
  for (const auto& [k, v] : headers) req.set(k, v);
  req.body() = body;
  req.keep_alive(keepAlive);
  req.prepare_payload();
  http::write(impl_->socket, req, ec);
  if (ec) {
    Close();
    return base::Fail("write: " + ec.message());
  }
  http::response<http::string_body> res;
  do {  // interim answers such as 100 Continue precede the real one
    http::response_parser<http::string_body> parser;
    parser.body_limit(256 * 1024 * 1024);
    http::read(impl_->socket, impl_->buffer, parser, ec);
    if (ec) {
      Close();
      return base::Fail("read: " + ec.message());
    }
    res = parser.release();
  } while (res.result_int() / 100 == 1);
  base::httpserver::Response out;
  out.status = static_cast<int>(res.result_int());
  for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  out.body = std::move(res.body());
  if (!res.keep_alive() || !keepAlive) Close();
  return out;
}

}  // namespace tests::support::loopbackhttp
