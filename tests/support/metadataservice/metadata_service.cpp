#include "tests/support/metadataservice/metadata_service.h"

#include <stdexcept>

namespace tests::support::metadataservice {
namespace {

constexpr const char* kTokenPath = "/latest/api/token";
constexpr const char* kTokenHeader = "x-kez-kuvo-metadata-token";
constexpr const char* kTTLHeader = "x-kez-kuvo-metadata-token-ttl-seconds";

base::httpserver::Response Text(int status, std::string body) {
  return base::httpserver::Response{status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

}  // namespace

MetadataService::MetadataService() {
  server_.SetFallback([this](const base::httpserver::Request& req) { return Serve(req); });
  auto port = server_.Listen(0);
  if (!port) throw std::runtime_error("metadata stand-in: " + port.error().What());
  port_ = *port;
}

void MetadataService::SetTokenStatus(int status) {
  std::lock_guard<std::mutex> g(mu_);
  tokenStatus_ = status;
}

void MetadataService::SetTokenTTLHeader(std::optional<std::string> value) {
  std::lock_guard<std::mutex> g(mu_);
  echoTTL_ = false;
  ttl_ = std::move(value);
}

void MetadataService::RequireToken(bool on) {
  std::lock_guard<std::mutex> g(mu_);
  requireToken_ = on;
}

void MetadataService::RevokeTokens() {
  std::lock_guard<std::mutex> g(mu_);
  valid_.clear();
}

void MetadataService::SetAnswer(const std::string& path, int status, std::string body) {
  std::lock_guard<std::mutex> g(mu_);
  answers_[path] = {status, std::move(body)};
}

void MetadataService::SetRole(const std::string& role, std::string document) {
  SetAnswer("/latest/meta-data/grel/security-credentials/", 200, role + "\n");
  SetAnswer("/latest/meta-data/grel/security-credentials/" + role, 200, std::move(document));
}

std::vector<RecordedRequest> MetadataService::Requests() const {
  std::lock_guard<std::mutex> g(mu_);
  return requests_;
}

int MetadataService::TokenRequests() const {
  std::lock_guard<std::mutex> g(mu_);
  int n = 0;
  for (const auto& r : requests_) n += r.Path == kTokenPath;
  return n;
}

std::vector<std::string> MetadataService::IssuedTokens() const {
  std::lock_guard<std::mutex> g(mu_);
  return issued_;
}

void MetadataService::Stop() { server_.Stop(); }

base::httpserver::Response MetadataService::Serve(const base::httpserver::Request& req) {
  std::lock_guard<std::mutex> g(mu_);
  RecordedRequest rec{req.method, std::string(req.Path()), std::string(req.Header(kTokenHeader)),
                      std::string(req.Header(kTTLHeader))};
  requests_.push_back(rec);

  if (rec.Path == kTokenPath) {
    if (req.method != "PUT") return Text(405, "method not allowed");
    if (tokenStatus_ != 200) return Text(tokenStatus_, "no token for you");
    std::string token = "token-" + std::to_string(issued_.size() + 1);
    issued_.push_back(token);
    valid_.insert(token);
    auto resp = Text(200, token);
    if (echoTTL_) {
      resp.headers.emplace_back(kTTLHeader, rec.TTL);
    } else if (ttl_) {
      resp.headers.emplace_back(kTTLHeader, *ttl_);
    }
    return resp;
  }

  if (!rec.Token.empty() ? !valid_.count(rec.Token) : requireToken_) return Text(401, "unauthorized");
  auto it = answers_.find(rec.Path);
  if (it == answers_.end()) return Text(404, "not found: " + rec.Path);
  return Text(it->second.first, it->second.second);
}

}  // namespace tests::support::metadataservice
