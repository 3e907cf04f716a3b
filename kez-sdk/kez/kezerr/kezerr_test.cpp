#include "kez-sdk/kez/kezerr/kezerr.h"

#include <gtest/gtest.h>

namespace kez::kezerr {
namespace {

TEST(KezErr, TextForms) {
  struct Case {
    const char* name;
    Err err;
    std::string want;
  };
  auto coded_cause = New("RequestTimeout", "timed out", nullptr);
  Case cases[] = {
      {"no cause", New("RequestError", "send request failed", nullptr), "RequestError: send request failed"},
      {"one cause", New("RequestError", "send request failed", Plain("dial failed")),
       "RequestError: send request failed\ncaused by: dial failed"},
      {"two causes", NewBatchError("X", "m", {Plain("a"), Plain("b")}), "X: m\ncaused by: a\nb"},
      {"request failure", NewRequestFailure(New("AccessDenied", "no", nullptr), 403, "abc"),
       "AccessDenied: no\n\tstatus code: 403, request id: abc"},
      {"request failure with cause", NewRequestFailure(New("E", "m", coded_cause), 500, "id"),
       "E: m\n\tstatus code: 500, request id: id\ncaused by: RequestTimeout: timed out"},
      {"unmarshal", NewUnmarshalError(Plain("bad json"), "failed decoding", "abc"),
       "UnmarshalError: failed decoding\n\t00000000  61 62 63                                          |abc|\n"
       "\ncaused by: bad json"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.err->What(), c.want) << c.name;
}

TEST(KezErr, OrigErrPicksOrBatchesCauses) {
  EXPECT_EQ(New("A", "m", nullptr)->OrigErr(), nullptr);
  auto one = Plain("x");
  EXPECT_EQ(New("A", "m", one)->OrigErr(), one);

  auto first = New("First", "first message", nullptr);
  auto batch = AsShared<BatchedErrors>(NewBatchError("A", "m", {first, Plain("b"), Plain("c")})->OrigErr());
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->Code(), "First");
  EXPECT_EQ(batch->Message(), "first message");
  ASSERT_EQ(batch->OrigErrs().size(), 2u);
  EXPECT_EQ(batch->OrigErrs()[0]->What(), "b");

  auto plain = AsShared<BatchedErrors>(NewBatchError("A", "m", {Plain("a"), Plain("b"), Plain("c")})->OrigErr());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Code(), "BatchedErrors");
  EXPECT_EQ(plain->Message(), "multiple errors occurred");
  EXPECT_EQ(plain->OrigErrs().size(), 3u);
}

TEST(KezErr, RequestFailureOrigErrsOverCauselessErrorIsOneAbsentElement) {
  // A causeless coded error is itself batched with an empty list.
  auto rf = AsShared<BatchedErrors>(NewRequestFailure(New("A", "m", nullptr), 400, ""));
  ASSERT_TRUE(rf);
  EXPECT_TRUE(rf->OrigErrs().empty());
}

TEST(KezErr, HexDumpFullAndPartialLines) {
  std::string bytes;
  for (int i = 0; i < 18; ++i) bytes += static_cast<char>('A' + i);
  bytes[3] = '\n';
  EXPECT_EQ(HexDump(bytes),
            "00000000  41 42 43 0a 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABC.EFGHIJKLMNOP|\n"
            "00000010  51 52                                             |QR|\n");
  EXPECT_EQ(HexDump(""), "");
}

}  // namespace
}  // namespace kez::kezerr
