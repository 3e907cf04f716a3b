#include "kez-sdk/private/protocol/eventstream/eventstreamapi/reader.h"

#include <gtest/gtest.h>

#include <thread>

#include "kez-sdk/private/protocol/eventstream/eventstreamapi/once_error.h"
#include "kez-sdk/private/protocol/eventstream/test_frames.h"

namespace kez::protocol::eventstreamapi {
namespace {

namespace tf = eventstream::testframes;

// An event that keeps a copy of its payload, read through the payload
// unmarshaller.
struct Records final : Unmarshaler, request::Shape {
  std::string payload;
  kezerr::Err UnmarshalEvent(PayloadUnmarshaler& p, const eventstream::Message& msg) override {
    auto self = std::make_shared<Records>();
    kezerr::Err err = p.UnmarshalPayload(std::make_shared<platform::BytesReader>(msg.Payload.value_or("")), self);
    payload = self->payload;
    return err;
  }
};

// A service exception: an error value.
struct Denied final : Unmarshaler, kezerr::ErrorValue {
  std::string detail;
  kezerr::Err UnmarshalEvent(PayloadUnmarshaler&, const eventstream::Message& msg) override {
    detail = msg.Payload.value_or("");
    return nullptr;
  }
  std::string What() const override { return "Denied: " + detail; }
};

// An exception type that was mapped to a value that is no error.
struct NotAnError final : Unmarshaler {
  kezerr::Err UnmarshalEvent(PayloadUnmarshaler&, const eventstream::Message&) override { return nullptr; }
};

class Reader : public ::testing::Test {
 protected:
  std::unique_ptr<EventReader> Over(const std::string& stream) {
    auto payload = std::make_shared<HandlerPayloadUnmarshal>();
    payload->Unmarshalers.PushBack([](request::Request& r) {
      dynamic_cast<Records&>(*r.Data).payload = platform::ReadAll(*r.HTTPResponse->Body).first;
    });
    auto decoder = std::make_shared<eventstream::Decoder>(std::make_shared<platform::BytesReader>(stream));
    return NewEventReader(decoder, payload, [](const std::string& name) -> std::pair<std::shared_ptr<Unmarshaler>, kezerr::Err> {
      if (name == "Records") return {std::make_shared<Records>(), nullptr};
      if (name == "Denied") return {std::make_shared<Denied>(), nullptr};
      if (name == "Odd") return {std::make_shared<NotAnError>(), nullptr};
      return {nullptr, kezerr::Plain("unknown event " + name)};
    });
  }
};

std::string Text(const kezerr::Err& e) { return e ? e->What() : "no error"; }

TEST_F(Reader, EventsUntilTheEndOfTheStream) {
  auto r = Over(tf::Frame({tf::Str(":message-type", "event"), tf::Str(":event-type", "Records")}, "row 1\n") +
                tf::Frame({tf::Str(":event-type", "Records"), tf::Str(":message-type", "event")}, "row 2\n"));
  for (const char* want : {"row 1\n", "row 2\n"}) {
    auto [ev, err] = r->ReadEvent();
    ASSERT_EQ(err, nullptr) << Text(err);
    auto rec = std::dynamic_pointer_cast<Records>(ev);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->payload, want);
  }
  auto [ev, err] = r->ReadEvent();
  EXPECT_EQ(ev, nullptr);
  EXPECT_EQ(err, platform::ErrEndOfData());
}

TEST_F(Reader, MessagesThatEndInErrors) {
  struct Case {
    const char* name;
    std::vector<tf::H> headers;
    std::string want;
    std::string code;  // for coded errors
  };
  std::vector<Case> cases = {
      {"exception of an error type", {tf::Str(":message-type", "exception"), tf::Str(":exception-type", "Denied")},
       "Denied: why", ""},
      {"exception of a non-error type", {tf::Str(":message-type", "exception"), tf::Str(":exception-type", "Odd")},
       "SerializationError: event stream exception Odd mapped to non-error kez::protocol::eventstreamapi::(anonymous "
       "namespace)::NotAnError, {}",
       "SerializationError"},
      {"error message",
       {tf::Str(":message-type", "error"), tf::Str(":error-code", "ThrottlingException"),
        tf::Str(":error-message", "slow down")},
       "ThrottlingException: slow down", "ThrottlingException"},
      {"error message without its message", {tf::Str(":message-type", "error"), tf::Str(":error-code", "X")},
       "error header :error-message not present", ""},
      {"no message type", {tf::Str(":event-type", "Records")}, "error header :message-type not present", ""},
      {"message type not text", {tf::Bool(":message-type", true)},
       "error header value is not a string, eventstream.BoolValue", ""},
      {"event type not text", {tf::Str(":message-type", "event"), tf::Int(":event-type", 4, 1)},
       "error header value is not a string, eventstream.Int32Value", ""},
      {"event type unknown to the service", {tf::Str(":message-type", "event"), tf::Str(":event-type", "Nope")},
       "unknown event Nope", ""},
  };
  for (auto& c : cases) {
    auto r = Over(tf::Frame(c.headers, "why"));
    auto [ev, err] = r->ReadEvent();
    EXPECT_EQ(ev, nullptr) << c.name;
    EXPECT_EQ(Text(err), c.want) << c.name;
    EXPECT_EQ(kezerr::CodeOf(err), c.code) << c.name;
  }
}

TEST_F(Reader, UnknownMessageTypeKeepsItsOwnPayload) {
  auto r = Over(tf::Frame({tf::Str(":message-type", "ping")}, "first payload") +
                tf::Frame({tf::Str(":message-type", "event"), tf::Str(":event-type", "Records")}, "second"));
  auto [ev, err] = r->ReadEvent();
  auto unknown = kezerr::AsShared<UnknownMessageTypeError>(err);
  ASSERT_NE(unknown, nullptr) << Text(err);
  EXPECT_EQ(unknown->What(), "unknown eventstream message type, ping");
  auto [ev2, err2] = r->ReadEvent();
  ASSERT_EQ(err2, nullptr);
  EXPECT_EQ(unknown->Message.Payload, "first payload") << "the next message reuses the reader's buffer";
  EXPECT_EQ(unknown->Message.Headers.Get(":message-type")->String(), "ping");
}

TEST_F(Reader, CorruptStreamEndsInTheDecodersError) {
  std::string frame = tf::Frame({tf::Str(":message-type", "event"), tf::Str(":event-type", "Records")}, "x");
  frame[frame.size() - 1] ^= 0x40;
  auto [ev, err] = Over(frame)->ReadEvent();
  EXPECT_EQ(Text(err), "message checksum mismatch");
}

TEST(OnceError, FirstErrorWinsAndRaisesTheSignal) {
  OnceError once;
  once.SetError(nullptr);
  EXPECT_EQ(once.Err(), nullptr);
  EXPECT_FALSE(once.ErrorSet().Raised()) << "no error, no signal";

  std::thread waiter([&] { once.ErrorSet().Wait(); });
  auto first = kezerr::Plain("first");
  once.SetError(first);
  once.SetError(kezerr::Plain("second"));
  waiter.join();
  EXPECT_TRUE(once.ErrorSet().Raised());
  EXPECT_EQ(once.Err(), first);
  EXPECT_EQ(NewOnceError()->Err(), nullptr);
}

}  // namespace
}  // namespace kez::protocol::eventstreamapi
