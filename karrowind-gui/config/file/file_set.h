// The configuration files of one request: the file kinds, the creator that
// makes the file objects a block needs, and the set that reads, rewrites or
// removes them as one step under one process-wide reader/writer lock.
// Sets are made per request; the lock makes concurrent sets safe.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "karrowind-gui/config/file/args/args_file.h"
#include "karrowind-gui/config/file/config/config_file.h"
#include "karrowind-gui/config/file/device/device_file.h"
#include "karrowind-gui/config/file/resource/resource_file.h"
#include "karrowind-gui/config/file/userdataZlk/userdata_file.h"

namespace karrowind::config::file {

enum class Type { ConfigType = 0, DeviceType = 1, ResourceType = 2, UserdataZlkType = 3, ArgsType = 4 };

inline const std::vector<Type> AllTypes{Type::ConfigType, Type::DeviceType, Type::ResourceType,
                                        Type::UserdataZlkType, Type::ArgsType};

// The five file objects, present only for the kinds asked for.
struct Files {
  std::unique_ptr<configfile::File> Config;
  std::unique_ptr<device::File> Device;
  std::unique_ptr<resource::File> Resource;
  std::unique_ptr<userdatazlk::File> Userdata;
  std::unique_ptr<args::File> Args;
};

class Creator {
 public:
  virtual ~Creator() = default;
  virtual Files CreateFiles(const std::vector<Type>& types) const = 0;
};

// The files of one configuration folder.
class PathCreator : public Creator {
 public:
  explicit PathCreator(std::string configs) : configs_(std::move(configs)) {}
  Files CreateFiles(const std::vector<Type>& types) const override;

 private:
  std::string configs_;
};

class Set {
 public:
  explicit Set(Files& files);
  // Reads every file under the shared lock.
  base::Status Read();
  // Under the exclusive lock: reads every file (stopping at the first
  // failure, before action), runs action, writes every file. Files written
  // before a failing write stay written.
  template <class Action>
  base::Status ReadWrite(Action action) {
    auto hold = LockExclusive();
    if (auto s = ForFilesInUse([](internal::File& f) { return f.Read(); }); !s) return s;
    action();
    return ForFilesInUse([](internal::File& f) { return f.Write(); });
  }
  // Removes every file under the exclusive lock.
  base::Status Remove();

 private:
  std::unique_lock<std::shared_mutex> LockExclusive();
  template <class Fn>
  base::Status ForFilesInUse(Fn fn) {
    for (auto* f : inUse_) {
      if (auto s = fn(*f); !s) return s;
    }
    return {};
  }
  std::vector<internal::File*> inUse_;  // config, device, resource, user data, run settings
};

}  // namespace karrowind::config::file
