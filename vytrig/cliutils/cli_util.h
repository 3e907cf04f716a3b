// Timed yes-or-no prompts on the console. CliUtil reads answers through a
// line reader over the relayed standard input; when nobody answers in time
// it writes a blank line into the relay's pipe to end its own pending read.
// One prompt runs at a time per CliUtil; Prompt... is called from one thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/result/result.h"

namespace vytrig::cliutils {

// A line reader: Scan reads the next line (false at the end of input or on a
// line longer than the limit), Text gives it without its line end.
class ReadInputInterface {
 public:
  virtual ~ReadInputInterface() = default;
  virtual bool Scan() = 0;
  virtual std::string Text() const = 0;
};

// A line reader over a file descriptor (not owned), lines up to maxLineBytes.
std::shared_ptr<ReadInputInterface> NewLineReader(int fd, std::size_t maxLineBytes = 64 * 1024);

// No answer came within the prompt's time-out.
inline constexpr base::ErrorCode kNoResponse{"no response"};

class CliPromptUserWithinTimeoutInterface {
 public:
  virtual ~CliPromptUserWithinTimeoutInterface() = default;
  // The first non-empty line typed within timeout, as typed; the error
  // "user has not responded within timeout, considering response as no and
  // continuing with execution" (code kNoResponse) otherwise. stdinWriter is
  // the relay's write end (GetPipeConnectedToStdin).
  virtual base::Result<std::string> PromptUserToRespondWithinTimeout(const std::string& prompt,
                                                                     std::chrono::milliseconds timeout,
                                                                     int stdinWriter) = 0;
};

class CliUtil : public CliPromptUserWithinTimeoutInterface {
 public:
  explicit CliUtil(std::shared_ptr<ReadInputInterface> inputScanner) : inputScanner_(std::move(inputScanner)) {}

  base::Result<std::string> PromptUserToRespondWithinTimeout(const std::string& prompt,
                                                             std::chrono::milliseconds timeout,
                                                             int stdinWriter) override;

 private:
  std::shared_ptr<ReadInputInterface> inputScanner_;
};

}  // namespace vytrig::cliutils
