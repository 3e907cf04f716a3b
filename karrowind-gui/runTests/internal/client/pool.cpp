#include "karrowind-gui/runTests/internal/client/pool.h"

#include <nlohmann/json.hpp>

#include "base/jsonio/json_writer.h"
#include "karrowind-gui/utils/log.h"

namespace karrowind::runtests::client {

std::string Message(const std::string& type, const std::string& body) {
  nlohmann::ordered_json m;
  m["type"] = type;
  m["body"] = body;
  return base::jsonio::Write(m);
}

void Client::Send(const char* type, const std::string& body) {
  if (auto s = conn_->SendText(Message(type, body)); !s) utils::Log(s.error().What());
}

base::Error Client::Start() {
  while (true) {
    auto m = conn_->Read();
    if (!m) return m.error();
  }
}

Pool::Pool() : thread_([this] { Run(); }) {}

Pool::~Pool() { Stop(); }

bool Pool::HandOver(Work work) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return quit_ || !slot_; });
  if (quit_) return false;
  slot_ = std::move(work);
  unsigned long mine = ++handed_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return quit_ || taken_ >= mine; });
  return taken_ >= mine;
}

void Pool::Run() {
  while (true) {
    Work work;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return quit_ || slot_; });
      if (quit_) {
        clients_.clear();
        return;
      }
      work = std::move(*slot_);
      slot_.reset();
      ++taken_;
      cv_.notify_all();
    }
    work(clients_);
    std::lock_guard lock(mu_);
    size_ = clients_.size();
  }
}

void Pool::Register(std::shared_ptr<Client> c) {
  HandOver([c](auto& clients) { clients.insert(c); });
}

void Pool::UnRegister(std::shared_ptr<Client> c) {
  HandOver([c](auto& clients) { clients.erase(c); });
}

void Pool::SendError(const std::string& text) {
  HandOver([text](auto& clients) {
    for (auto& c : clients) c->SendError(text);
  });
}

void Pool::SendLog(const std::string& text) {
  HandOver([text](auto& clients) {
    for (auto& c : clients) c->SendLog(text);
  });
}

void Pool::SendStatus(const std::string& text) {
  HandOver([text](auto& clients) {
    for (auto& c : clients) c->SendStatus(text);
  });
}

size_t Pool::Size() {
  std::lock_guard lock(mu_);
  return size_;
}

void Pool::Stop() {
  {
    std::lock_guard lock(mu_);
    if (quit_) return;
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace karrowind::runtests::client
