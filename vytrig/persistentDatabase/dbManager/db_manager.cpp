#include "vytrig/persistentDatabase/dbManager/db_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/exepath/exepath.h"

namespace vytrig::dbmanager {
namespace {

std::mutex mutex;
std::map<std::string, std::shared_ptr<DatabaseManager>>& Instances() {
  static auto* m = new std::map<std::string, std::shared_ptr<DatabaseManager>>();
  return *m;
}

std::string CorruptedSuffix() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("_CORRUPTED_{:04}-{:02}-{:02}_{:02}.{:02}.{:02}.{:03}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

std::string ResolveStorageDir(const std::string& storageDir) {
  return base::exepath::AbsoluteFrom(base::exepath::ExecutableDir(), storageDir);
}

base::Result<std::shared_ptr<DatabaseManager>> GetOrCreateInstance(const std::string& storageDir) {
  std::lock_guard lock(mutex);
  std::string dir = ResolveStorageDir(storageDir);
  auto& instances = Instances();
  if (auto it = instances.find(dir); it != instances.end()) return it->second;

  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(fs::path(dir) / "corrupted", ec)) {
    fs::rename(dir, dir + CorruptedSuffix(), ec);
    if (ec) {
      return base::Fail(fmt::format(
          "failed to rename corrupted database files at {} - Please delete this directory manually and restart Vyt",
          dir));
    }
  }
  auto store = Store::Open(dir);
  if (!store) {
    if (!store.error().Is(kDamaged)) return base::Fail(store.error());
    int fd = ::open((fs::path(dir) / "corrupted").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      return base::Fail(fmt::format(
          "failed to mark corrupted database for deletion at {} - Please delete this directory manually and restart Vyt",
          dir));
    }
    ::close(fd);
    return base::Fail("detected that internal database is corrupted - Please restart Vyt to start with a fresh database");
  }
  auto mgr = std::make_shared<DatabaseManager>(dir, std::shared_ptr<Store>(std::move(*store)));
  instances[dir] = mgr;
  return mgr;
}

std::vector<std::shared_ptr<DatabaseManager>> GetInstances() {
  std::lock_guard lock(mutex);
  std::vector<std::shared_ptr<DatabaseManager>> out;
  for (auto& [_, m] : Instances()) out.push_back(m);
  return out;
}

base::Status DatabaseManager::Kill(bool deleteOnDisk) {
  std::lock_guard lock(mutex);
  if (dbHandle_) {
    if (auto st = dbHandle_->Close(); !st) return st;
  }
  auto& instances = Instances();
  if (auto it = instances.find(storageDir_); it != instances.end() && it->second.get() == this) instances.erase(it);
  if (deleteOnDisk) {
    std::error_code ec;
    std::filesystem::remove_all(storageDir_, ec);
    if (ec) return base::Fail("remove " + storageDir_ + ": " + ec.message());
  }
  return {};
}

}  // namespace vytrig::dbmanager
