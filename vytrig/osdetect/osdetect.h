// Which operating system the host runs, fixed by the build target.
// Stateless; safe from any thread.
#pragma once

#include <string>

namespace vytrig::osdetect {

class OSDetector {
 public:
  virtual ~OSDetector() = default;
  virtual std::string GetOS() const = 0;
  virtual std::string GetShortOS() const = 0;
  virtual bool ValidDutOS(const std::string& os) const = 0;
};

class Detector : public OSDetector {
 public:
  std::string GetOS() const override { return "linux"; }
  std::string GetShortOS() const override;
  bool ValidDutOS(const std::string& os) const override;
};

}  // namespace vytrig::osdetect
