// The event bus through which the states of a run publish events (log
// events) to subscribers. Publish calls synchronous subscribers on the
// publisher's thread, so they may be called from several branch threads at
// once; an asynchronous subscriber gets each event on a new thread that the
// bus owns and joins when it is destroyed. Every operation is thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vytrig::workflow {

class Event {
 public:
  virtual ~Event() = default;
  virtual std::string Type() const = 0;
};
using EventPtr = std::shared_ptr<const Event>;

struct LogField {
  std::string Name;
  nlohmann::json Value;
};

inline constexpr const char* kLogEvent = "LOG";

struct Log : Event {
  std::string Level;  // "DEBUG", "INFO", "WARN", "ERROR", "FATAL" or "PANIC"
  std::string Message;
  std::chrono::system_clock::time_point Time{};
  std::vector<LogField> Fields;

  std::string Type() const override { return kLogEvent; }
};

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  virtual void Notify(const EventPtr& event) = 0;
};
using SubscriberPtr = std::shared_ptr<Subscriber>;

class EventBus {
 public:
  virtual ~EventBus() = default;
  virtual void Publish(EventPtr event) = 0;
  virtual void Subscribe(const std::string& eventType, SubscriberPtr subscriber, bool synchronous) = 0;
};
using EventBusPtr = std::shared_ptr<EventBus>;

EventBusPtr NewLocalEventBus();

// Publishes a Log stamped now.
void PublishLog(EventBus& bus, std::string level, std::string message, std::vector<LogField> fields = {});

}  // namespace vytrig::workflow
