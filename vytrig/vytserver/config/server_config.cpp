#include "vytrig/vytserver/config/server_config.h"

#include <openssl/rand.h>

#include <array>

namespace vytrig::vytserver::config {

base::Result<std::string> NewSecret() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    return base::Fail("couldn't make the callback secret: the secure random source failed");
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[b[i] >> 4];
    text += hex[b[i] & 0xF];
  }
  return text;
}

base::Result<std::shared_ptr<ServerConfig>> NewServerConfig(
    logger::LoggerPtr consoleLogger, logger::LoggerPtr fileLogger,
    std::shared_ptr<testRunTracker::TestRunTracker> testRunTracker,
    std::shared_ptr<device::connectable::Manager> connectableManager,
    std::shared_ptr<runtypes::RunContext> debugContext) {
  auto secret = NewSecret();
  if (!secret) return std::unexpected(secret.error());
  std::shared_ptr<ServerConfig> c(new ServerConfig());
  c->secret_ = std::move(*secret);
  c->debugMode_ = testRunTracker == nullptr;
  c->consoleLogger_ = consoleLogger ? std::move(consoleLogger) : logger::Default();
  c->fileLogger_ = fileLogger ? std::move(fileLogger) : logger::Default();
  c->testRunTracker_ = std::move(testRunTracker);
  c->connectableManager_ = std::move(connectableManager);
  c->debugContext_ = std::move(debugContext);
  return c;
}

}  // namespace vytrig::vytserver::config
