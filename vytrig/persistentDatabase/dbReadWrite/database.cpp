#include "vytrig/persistentDatabase/dbReadWrite/database.h"

#include "vytrig/persistentDatabase/dbManager/db_manager.h"

namespace vytrig::dbreadwrite {

base::Result<Database> NewDatabase(const std::string& storageDirPath) {
  auto mgr = dbmanager::GetOrCreateInstance(storageDirPath);
  if (!mgr) return base::Fail(mgr.error());
  return Database{(*mgr)->GetHandle()};
}

base::Status Database::WriteKeyValueBucket(const std::string& bucket, const std::string& key,
                                           const std::string& value) const {
  return Handle->Update([&](dbmanager::Txn& t) { return t.Put(bucket, key, value); });
}

base::Result<std::string> Database::ReadFromKeyValueBucket(const std::string& bucket, const std::string& key) const {
  std::string value;
  auto st = Handle->View([&](dbmanager::Txn& t) -> base::Status {
    auto v = t.Get(bucket, key);
    if (!v) return base::Fail(v.error());
    value = std::move(*v);
    return {};
  });
  if (!st) return base::Fail(st.error());
  return value;
}

}  // namespace vytrig::dbreadwrite
