// A stand-in for the container engine's command-line tool, put first on
// the runner's PATH for the object's lifetime. It records every call and
// plays each container with a folder of this machine: "exec" runs the
// command there with `sh -c` (the environment file's variables exported,
// standard input passed through), "cp" copies into it. A container exists
// when its folder was made with AddContainer. For tests; the process
// environment is not thread-safe, so make it before starting threads.
#pragma once

#include <string>
#include <vector>

#include "base/testing/temp_dir.h"

namespace tests::support::fakedocker {

class FakeDocker {
 public:
  FakeDocker();
  ~FakeDocker();
  FakeDocker(const FakeDocker&) = delete;
  FakeDocker& operator=(const FakeDocker&) = delete;

  // The container's folder (its "/").
  std::string AddContainer(const std::string& id);
  std::string ContainerRoot(const std::string& id) const;

  // One entry per call: the arguments each in brackets, then for an
  // environment file "env-file-mode=<octal>" and its lines.
  std::vector<std::string> Calls() const;

 private:
  base::testing::TempDir dir_;
  std::string savedPath_;
  bool hadPath_ = false;
};

}  // namespace tests::support::fakedocker
