// One open store per storage folder for the whole process, with the
// detection and setting-aside of a damaged store. All functions are
// thread-safe; the registry's lock is held while a store opens or closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/persistentDatabase/dbManager/store.h"

namespace vytrig::dbmanager {

class DatabaseManager {
 public:
  DatabaseManager(std::string dir, std::shared_ptr<Store> store) : storageDir_(std::move(dir)), dbHandle_(std::move(store)) {}
  const std::string& StorageDir() const { return storageDir_; }
  std::shared_ptr<Store> GetHandle() const { return dbHandle_; }
  // Closes the store and forgets it; deletes the folder when asked.
  base::Status Kill(bool deleteOnDisk);

 private:
  std::string storageDir_;
  std::shared_ptr<Store> dbHandle_;
};

// A relative folder is taken against the executable's folder; the result
// is cleaned.
std::string ResolveStorageDir(const std::string& storageDir);

base::Result<std::shared_ptr<DatabaseManager>> GetOrCreateInstance(const std::string& storageDir);
std::vector<std::shared_ptr<DatabaseManager>> GetInstances();

}  // namespace vytrig::dbmanager
