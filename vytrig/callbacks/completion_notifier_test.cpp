#include "vytrig/callbacks/completion_notifier.h"

#include <condition_variable>
#include <string>

#include <gtest/gtest.h>

namespace vytrig::callbacks {
namespace {

// A listener that blocks holds up neither the notifier nor the others.
TEST(CompletionNotifierTest, ListenersRunOnThreadsOfTheirOwn) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  int finished = 0;
  {
    CompletionNotifier n;
    n.AddCompletionListener([&] {
      std::unique_lock l(mu);
      cv.wait(l, [&] { return release; });
      ++finished;
    });
    for (int i = 0; i < 2; ++i) {
      n.AddCompletionListener([&] {
        std::lock_guard l(mu);
        ++finished;
        cv.notify_all();
      });
    }
    n.NotifyCompleted();  // returns while the first listener still blocks
    {
      std::unique_lock l(mu);
      cv.wait(l, [&] { return finished == 2; });
      release = true;
    }
    cv.notify_all();
  }  // the destructor joins the three threads
  EXPECT_EQ(finished, 3);
}

TEST(CompletionNotifierTest, NothingRunsBeforeNotify) {
  int calls = 0;
  {
    CompletionNotifier n;
    n.AddCompletionListener([&] { ++calls; });
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vytrig::callbacks
