#include "vytrig/cliutils/cli_util.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace vytrig::cliutils {
namespace {

class FdLineReader : public ReadInputInterface {
 public:
  FdLineReader(int fd, size_t max) : fd_(fd), max_(max) {}

  bool Scan() override {
    while (true) {
      size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        if (nl > max_) return false;
        text_ = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        if (!text_.empty() && text_.back() == '\r') text_.pop_back();
        return true;
      }
      if (buffered_.size() > max_) return false;
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (buffered_.empty()) return false;
        text_.swap(buffered_);
        buffered_.clear();
        return true;
      }
      buffered_.append(buf, static_cast<size_t>(n));
    }
  }

  std::string Text() const override { return text_; }

 private:
  int fd_;
  size_t max_;
  std::string buffered_;
  std::string text_;
};

}  // namespace

std::shared_ptr<ReadInputInterface> NewLineReader(int fd, std::size_t maxLineBytes) {
  return std::make_shared<FdLineReader>(fd, maxLineBytes);
}

base::Result<std::string> CliUtil::PromptUserToRespondWithinTimeout(const std::string& prompt,
                                                                    std::chrono::milliseconds timeout,
                                                                    int stdinWriter) {
  std::printf("%s\n", prompt.c_str());
  std::printf("Please respond within %lld seconds, otherwise response will default to \"no\" and execution will "
              "continue\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
  std::fflush(stdout);

  // The response queue of capacity 1, shared with the reader so that a
  // reader that cannot be released does not outlive what it writes to.
  struct Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<std::string> response;
  };
  auto queue = std::make_shared<Queue>();
  std::thread reader([queue, scanner = inputScanner_] {
    std::string line;
    while (scanner->Scan()) {
      line = scanner->Text();
      if (!line.empty()) break;
    }
    std::lock_guard lock(queue->mu);
    queue->response = line;
    queue->cv.notify_one();
  });

  std::unique_lock lock(queue->mu);
  bool answered = queue->cv.wait_for(lock, timeout, [&] { return queue->response.has_value(); });
  lock.unlock();
  if (answered) {
    reader.join();
    return *queue->response;
  }
  // A non-empty line ends the pending read; the reader's line is dropped.
  const char blank[] = " \n";
  ssize_t written;
  do {
    written = ::write(stdinWriter, blank, sizeof blank - 1);
  } while (written < 0 && errno == EINTR);
  if (written == sizeof blank - 1) reader.join();
  else reader.detach();  // nothing can end its read; it holds only shared state
  return base::Fail(kNoResponse,
                    "user has not responded within timeout, considering response as no and continuing with execution");
}

}  // namespace vytrig::cliutils
