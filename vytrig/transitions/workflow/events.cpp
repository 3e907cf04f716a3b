#include "vytrig/transitions/workflow/events.h"

#include "base/threadset/thread_set.h"

namespace vytrig::workflow {
namespace {

// Hands each event to the wrapped subscriber on a thread of its own; nothing
// orders those threads. Its threads are joined when it is destroyed.
class AsyncSubscriber : public Subscriber {
 public:
  explicit AsyncSubscriber(SubscriberPtr subscriber) : subscriber_(std::move(subscriber)) {}
  void Notify(const EventPtr& event) override {
    threads_.Spawn([s = subscriber_, event] { s->Notify(event); });
  }

 private:
  SubscriberPtr subscriber_;
  base::ThreadSet threads_;  // declared last: joined before the subscriber goes
};

class LocalEventBus : public EventBus {
 public:
  void Publish(EventPtr event) override {
    std::vector<SubscriberPtr> subscribers;
    {
      std::lock_guard lock(lock_);
      auto it = subscribers_.find(event->Type());
      if (it == subscribers_.end()) return;
      subscribers = it->second;
    }
    for (const auto& s : subscribers) s->Notify(event);
  }

  void Subscribe(const std::string& eventType, SubscriberPtr subscriber, bool synchronous) override {
    std::lock_guard lock(lock_);
    if (!synchronous) subscriber = std::make_shared<AsyncSubscriber>(std::move(subscriber));
    subscribers_[eventType].push_back(std::move(subscriber));
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::vector<SubscriberPtr>> subscribers_;
};

}  // namespace

EventBusPtr NewLocalEventBus() { return std::make_shared<LocalEventBus>(); }

void PublishLog(EventBus& bus, std::string level, std::string message, std::vector<LogField> fields) {
  auto log = std::make_shared<Log>();
  log->Level = std::move(level);
  log->Message = std::move(message);
  log->Time = std::chrono::system_clock::now();
  log->Fields = std::move(fields);
  bus.Publish(std::move(log));
}

}  // namespace vytrig::workflow
