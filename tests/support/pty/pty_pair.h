// A pseudo-terminal pair standing in for a board on a serial line: the
// slave's path is the "serial port" the runner opens; the test writes the
// board's output into the master. The slave is raw from the start and held
// open by the pair, so bytes written before the runner opens the port wait
// for it unchanged. One thread writes at a time; destruction closes both.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace tests::support::pty {

class PtyPair {
 public:
  static base::Result<std::unique_ptr<PtyPair>> Open();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  // Writes all the bytes into the master.
  base::Status Write(std::string_view bytes);
  // Closes the master: the line hangs up and the port reads as ended.
  void CloseMaster();

 private:
  PtyPair() = default;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace tests::support::pty
