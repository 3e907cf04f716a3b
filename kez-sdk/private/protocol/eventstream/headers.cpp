#include <fmt/format.h>

#include <algorithm>

#include "kez-sdk/private/protocol/eventstream/eventstream.h"

namespace kez::protocol::eventstream {

void Headers::Set(const std::string& name, ValuePtr value) {
  for (auto& h : list_) {
    if (h.Name == name) {
      h.Value = std::move(value);
      return;
    }
  }
  list_.push_back(Header{name, std::move(value)});
}

ValuePtr Headers::Get(const std::string& name) const {
  for (auto& h : list_) {
    if (h.Name == name) return h.Value;
  }
  return nullptr;
}

void Headers::Del(const std::string& name) {
  list_.erase(std::remove_if(list_.begin(), list_.end(), [&](const Header& h) { return h.Name == name; }), list_.end());
}

Headers Headers::Clone() const {
  Headers c;
  for (auto& h : list_) c.Set(h.Name, h.Value);
  return c;
}

Message Message::Clone() const { return Message{Headers.Clone(), Payload}; }

std::string LengthError::What() const {
  return fmt::format("{} length invalid, {}/{}, {}", Part, Want, Have, Value ? *Value : "<nil>");
}

kezerr::Err EncodeHeaders(std::string& sink, const Headers& headers) {
  for (auto& h : headers) {
    // The length is one byte: a longer name would corrupt the block.
    if (h.Name.size() > kMaxHeaderNameLen) {
      return std::make_shared<LengthError>("header name", kMaxHeaderNameLen, h.Name.size(), h.Name);
    }
    sink.push_back(static_cast<char>(h.Name.size()));
    sink += h.Name;
    if (auto err = h.Value->encode(sink)) return err;
  }
  return nullptr;
}

}  // namespace kez::protocol::eventstream
