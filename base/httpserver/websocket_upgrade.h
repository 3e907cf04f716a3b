// Internal to the HTTP server: turns a connection whose request asked for a
// websocket into a websocket session. Called on the connection's strand.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>

#include "base/httpserver/connection.h"
#include "base/httpserver/websocket.h"

namespace base::httpserver::detail {

// The plain record of a parsed request; its body is moved out.
Request ToRequest(boost::beast::http::request<boost::beast::http::string_body>& req);
std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> ToBeastResponse(Response response,
                                                                                               unsigned version,
                                                                                               bool keepAlive);

// Asks the route's Admit, answers a refusal, else makes the handshake and
// runs the route's Open off the strand. The route outlives the connection
// (routes are fixed before Listen and Stop waits for every handler).
void UpgradeToWebSocket(const std::shared_ptr<Server::State>& state, boost::asio::ip::tcp::socket socket,
                        boost::beast::http::request<boost::beast::http::string_body> req,
                        const WebSocketRoute& route);

}  // namespace base::httpserver::detail
