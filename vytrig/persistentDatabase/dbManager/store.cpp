#include "vytrig/persistentDatabase/dbManager/store.h"

#include <sys/stat.h>

#include <filesystem>

namespace vytrig::dbmanager {

std::string ErrorText(int rc) {
  switch (rc) {
    case MDB_NOTFOUND: return kNotFound;
    // The files failed their integrity checks.
    case MDB_INVALID:
    case MDB_CORRUPTED:
    case MDB_PAGE_NOTFOUND:
    case MDB_VERSION_MISMATCH:
      return std::string("crc check failed: ") + mdb_strerror(rc);
    default: return mdb_strerror(rc);
  }
}

base::Result<MDB_dbi> Txn::Bucket(const std::string& name, bool create) {
  MDB_dbi dbi;
  int rc = mdb_dbi_open(txn_, name.c_str(), create ? MDB_CREATE : 0, &dbi);
  if (rc != 0) return base::Fail(ErrorText(rc));
  return dbi;
}

base::Result<std::string> Txn::Get(const std::string& bucket, const std::string& key) {
  auto dbi = Bucket(bucket, false);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v;
  int rc = mdb_get(txn_, *dbi, &k, &v);
  if (rc != 0) return base::Fail(ErrorText(rc));
  return std::string(static_cast<char*>(v.mv_data), v.mv_size);
}

base::Status Txn::Put(const std::string& bucket, const std::string& key, const std::string& value) {
  if (!writable_) return base::Fail("transaction is read-only");
  auto dbi = Bucket(bucket, true);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v{value.size(), const_cast<char*>(value.data())};
  int rc = mdb_put(txn_, *dbi, &k, &v, 0);
  if (rc != 0) return base::Fail(ErrorText(rc));
  return {};
}

base::Status Txn::Delete(const std::string& bucket, const std::string& key) {
  if (!writable_) return base::Fail("transaction is read-only");
  auto dbi = Bucket(bucket, true);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  int rc = mdb_del(txn_, *dbi, &k, nullptr);
  if (rc != 0 && rc != MDB_NOTFOUND) return base::Fail(ErrorText(rc));
  return {};
}

base::Result<std::vector<std::pair<std::string, std::string>>> Txn::Scan(const std::string& bucket,
                                                                          const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  auto dbi = Bucket(bucket, false);
  if (!dbi) {
    if (dbi.error().What() == kNotFound) return out;
    return base::Fail(dbi.error());
  }
  MDB_cursor* cur = nullptr;
  int rc = mdb_cursor_open(txn_, *dbi, &cur);
  if (rc != 0) return base::Fail(ErrorText(rc));
  MDB_val k{prefix.size(), const_cast<char*>(prefix.data())};
  MDB_val v;
  // LMDB refuses empty keys: an empty prefix starts at the first key.
  rc = mdb_cursor_get(cur, &k, &v, prefix.empty() ? MDB_FIRST : MDB_SET_RANGE);
  while (rc == 0) {
    std::string key(static_cast<char*>(k.mv_data), k.mv_size);
    if (!key.starts_with(prefix)) break;
    out.emplace_back(std::move(key), std::string(static_cast<char*>(v.mv_data), v.mv_size));
    rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT);
  }
  mdb_cursor_close(cur);
  if (rc != 0 && rc != MDB_NOTFOUND) return base::Fail(ErrorText(rc));
  return out;
}

base::Result<std::unique_ptr<Store>> Store::Open(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::Fail("mkdir " + dir + ": " + ec.message());
  MDB_env* env = nullptr;
  int rc = mdb_env_create(&env);
  if (rc != 0) return base::Fail(ErrorText(rc));
  mdb_env_set_maxdbs(env, 32);
  mdb_env_set_mapsize(env, size_t{256} << 20);
  rc = mdb_env_open(env, dir.c_str(), MDB_NOTLS, 0664);
  if (rc != 0) {
    mdb_env_close(env);
    return base::Fail(ErrorText(rc));
  }
  // A first read proves the main database's pages are sound.
  MDB_txn* txn = nullptr;
  rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
  if (rc == 0) {
    MDB_dbi dbi;
    rc = mdb_dbi_open(txn, nullptr, 0, &dbi);
    if (rc == 0) {
      MDB_stat st;
      rc = mdb_stat(txn, dbi, &st);
    }
    mdb_txn_abort(txn);
  }
  if (rc != 0) {
    mdb_env_close(env);
    return base::Fail(ErrorText(rc));
  }
  return std::unique_ptr<Store>(new Store(env));
}

Store::~Store() { (void)Close(); }

base::Status Store::Close() {
  std::lock_guard lock(mu_);
  if (env_) {
    mdb_env_close(env_);
    env_ = nullptr;
  }
  return {};
}

bool Store::Closed() const {
  std::lock_guard lock(mu_);
  return env_ == nullptr;
}

base::Status Store::Update(const std::function<base::Status(Txn&)>& fn) { return Run(true, fn); }
base::Status Store::View(const std::function<base::Status(Txn&)>& fn) { return Run(false, fn); }

base::Status Store::Run(bool writable, const std::function<base::Status(Txn&)>& fn) {
  std::lock_guard lock(mu_);
  if (!env_) return base::Fail("database not open");
  MDB_txn* raw = nullptr;
  int rc = mdb_txn_begin(env_, nullptr, writable ? 0 : MDB_RDONLY, &raw);
  if (rc != 0) return base::Fail(ErrorText(rc));
  Txn txn(raw, writable);
  auto st = fn(txn);
  if (!st) {
    mdb_txn_abort(raw);
    return st;
  }
  rc = mdb_txn_commit(raw);
  if (rc != 0) return base::Fail(ErrorText(rc));
  return {};
}

}  // namespace vytrig::dbmanager
