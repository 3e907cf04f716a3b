// The installation's single-instance lock: an exclusive lock on
// "<key>.lock" in the temporary folder, held until Unlock or until the
// process ends. Not thread-safe; owned by the execution record.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::execution {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  virtual std::string Key() const = 0;
  // (locked, error): false without error when another process holds it.
  virtual base::Result<bool> TryLock() = 0;
  virtual base::Status Unlock() = 0;
};

class FileSingleInstance : public SingleInstance {
 public:
  explicit FileSingleInstance(std::string key) : key_(std::move(key)) {}
  ~FileSingleInstance() override;
  std::string Key() const override { return key_; }
  base::Result<bool> TryLock() override;
  base::Status Unlock() override;
  // "$TMPDIR/<key>.lock", "/tmp" when TMPDIR is unset.
  std::string LockPath() const;

 private:
  std::string key_;
  int fd_ = -1;
};

// "VYT_" + the SHA-384 of the installation folder (two levels above the
// executable, symbolic links resolved) in lower-case hexadecimal.
std::string SingleInstanceKey(const std::string& executablePath);

}  // namespace vytrig::execution
