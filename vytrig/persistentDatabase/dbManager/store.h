// An open LMDB environment whose named databases serve as buckets. All
// transactions of one store are serialised by its lock, so a Store may be
// used from any thread; commits are durable (synced).
#pragma once

#include <lmdb.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/result/result.h"

namespace vytrig::dbmanager {

// The text of the store's not-found error.
inline constexpr const char* kNotFound = "key not found";
// Codes of the store's errors: a missing key or bucket, and files that fail
// their integrity checks (their texts begin "crc check failed").
inline constexpr base::ErrorCode kKeyNotFound{"key not found"};
inline constexpr base::ErrorCode kDamaged{"damaged store"};

class Txn {
 public:
  Txn(MDB_txn* txn, bool writable) : txn_(txn), writable_(writable) {}
  base::Result<std::string> Get(const std::string& bucket, const std::string& key);
  base::Status Put(const std::string& bucket, const std::string& key, const std::string& value);
  base::Status Delete(const std::string& bucket, const std::string& key);
  // Every key beginning with prefix, in key order; an empty result when
  // nothing matches or the bucket does not exist.
  base::Result<std::vector<std::pair<std::string, std::string>>> Scan(const std::string& bucket,
                                                                       const std::string& prefix);

 private:
  base::Result<MDB_dbi> Bucket(const std::string& name, bool create);
  MDB_txn* txn_;
  bool writable_;
};

class Store {
 public:
  // Opens (creating the folder when missing). Errors for damaged files
  // contain "crc".
  static base::Result<std::unique_ptr<Store>> Open(const std::string& dir);
  ~Store();

  base::Status Update(const std::function<base::Status(Txn&)>& fn);
  base::Status View(const std::function<base::Status(Txn&)>& fn);
  base::Status Close();
  bool Closed() const;

 private:
  explicit Store(MDB_env* env) : env_(env) {}
  base::Status Run(bool writable, const std::function<base::Status(Txn&)>& fn);
  mutable std::mutex mu_;
  MDB_env* env_;
};

// The store's error for an LMDB code.
base::Error StoreError(int rc);

}  // namespace vytrig::dbmanager
