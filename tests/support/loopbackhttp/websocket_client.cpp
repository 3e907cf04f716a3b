#include "tests/support/loopbackhttp/websocket_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tests::support::loopbackhttp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

struct WebSocketClient::Impl {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
};

WebSocketClient::WebSocketClient() : impl_(std::make_unique<Impl>()) {}

WebSocketClient::~WebSocketClient() { Drop(); }

base::Result<WebSocketClient::Dialed> WebSocketClient::Dial(std::uint16_t port, const std::string& target,
                                                            const base::httpserver::Headers& headers) {
  std::unique_ptr<WebSocketClient> c(new WebSocketClient());
  beast::error_code ec;
  auto& socket = beast::get_lowest_layer(c->impl_->ws);
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return base::Fail("connect: " + ec.message());
  std::string host = "127.0.0.1:" + std::to_string(port);
  for (const auto& [k, v] : headers) {
    if (beast::iequals(k, "Host")) host = v;
  }
  c->impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
    for (const auto& [k, v] : headers) {
      if (!beast::iequals(k, "Host")) req.set(k, v);
    }
  }));
  websocket::response_type res;
  c->impl_->ws.handshake(res, host, target, ec);
  Dialed out;
  if (ec) {
    out.refusal.status = static_cast<int>(res.result_int());
    out.refusal.body = res.body();
    for (const auto& f : res) out.refusal.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    if (out.refusal.status == 0) return base::Fail("handshake: " + ec.message());
    return out;
  }
  out.client = std::move(c);
  return out;
}

base::Status WebSocketClient::Send(const std::string& text) {
  beast::error_code ec;
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(text), ec);
  if (ec) return base::Fail("write: " + ec.message());
  return {};
}

base::Result<std::string> WebSocketClient::Read() {
  beast::flat_buffer buffer;
  beast::error_code ec;
  impl_->ws.read(buffer, ec);
  if (ec == websocket::error::closed) {
    closeCode_ = static_cast<std::uint16_t>(impl_->ws.reason().code);
    return base::Fail("closed: " + std::to_string(*closeCode_));
  }
  if (ec) return base::Fail("read: " + ec.message());
  return beast::buffers_to_string(buffer.data());
}

base::Status WebSocketClient::Close(std::uint16_t code) {
  beast::error_code ec;
  impl_->ws.close(websocket::close_reason(code), ec);
  if (ec) return base::Fail("close: " + ec.message());
  return {};
}

void WebSocketClient::Drop() {
  beast::error_code ec;
  auto& socket = beast::get_lowest_layer(impl_->ws);
  if (socket.is_open()) {
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }
}

}  // namespace tests::support::loopbackhttp
