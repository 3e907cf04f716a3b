// Reading and writing one text value in a bucket of the shared store of a
// folder. Copies share the one store; thread-safe.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/persistentDatabase/dbManager/store.h"

namespace vytrig::dbreadwrite {

struct Database {
  std::shared_ptr<dbmanager::Store> Handle;

  base::Status WriteKeyValueBucket(const std::string& bucket, const std::string& key, const std::string& value) const;
  base::Result<std::string> ReadFromKeyValueBucket(const std::string& bucket, const std::string& key) const;
};

// The store of the folder (relative folders are taken against the
// executable's folder), opened on first use.
base::Result<Database> NewDatabase(const std::string& storageDirPath);

}  // namespace vytrig::dbreadwrite
