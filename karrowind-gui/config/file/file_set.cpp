#include "karrowind-gui/config/file/file_set.h"

#include <algorithm>
#include <shared_mutex>

namespace karrowind::config::file {

namespace {

std::shared_mutex fileMutex;

bool Contains(const std::vector<Type>& types, Type t) { return std::find(types.begin(), types.end(), t) != types.end(); }

}  // namespace

Files PathCreator::CreateFiles(const std::vector<Type>& types) const {
  Files f;
  if (Contains(types, Type::ConfigType)) f.Config = configfile::NewFile(configs_ + "/config.json");
  if (Contains(types, Type::DeviceType)) f.Device = device::NewFile(configs_ + "/device.json");
  if (Contains(types, Type::ResourceType)) f.Resource = resource::NewFile(configs_ + "/resource.json");
  if (Contains(types, Type::UserdataZlkType)) f.Userdata = userdatazlk::NewFile(configs_ + "/userdata.json");
  if (Contains(types, Type::ArgsType)) f.Args = args::NewFile();
  return f;
}

Set::Set(Files& files) {
  internal::File* all[] = {files.Config.get(), files.Device.get(), files.Resource.get(), files.Userdata.get(),
                           files.Args.get()};
  for (auto* f : all) {
    if (f) inUse_.push_back(f);
  }
}

std::unique_lock<std::shared_mutex> Set::LockExclusive() { return std::unique_lock(fileMutex); }

base::Status Set::Read() {
  std::shared_lock hold(fileMutex);
  return ForFilesInUse([](internal::File& f) { return f.Read(); });
}

base::Status Set::Remove() {
  auto hold = LockExclusive();
  return ForFilesInUse([](internal::File& f) { return f.Remove(); });
}

}  // namespace karrowind::config::file
