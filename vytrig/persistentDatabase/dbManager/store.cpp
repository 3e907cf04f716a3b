#include "vytrig/persistentDatabase/dbManager/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <filesystem>

#include "base/result/sys_error.h"

namespace vytrig::dbmanager {

base::Error StoreError(int rc) {
  switch (rc) {
    case MDB_NOTFOUND: return base::Error(kKeyNotFound, kNotFound);
    // The files failed their integrity checks.
    case MDB_INVALID:
    case MDB_CORRUPTED:
    case MDB_PAGE_NOTFOUND:
    case MDB_VERSION_MISMATCH:
      return base::Error(kDamaged, std::string("crc check failed: ") + mdb_strerror(rc));
    default: return base::Error(mdb_strerror(rc));
  }
}

base::Result<MDB_dbi> Txn::Bucket(const std::string& name, bool create) {
  MDB_dbi dbi;
  int rc = mdb_dbi_open(txn_, name.c_str(), create ? MDB_CREATE : 0, &dbi);
  if (rc != 0) return base::Fail(StoreError(rc));
  return dbi;
}

base::Result<std::string> Txn::Get(const std::string& bucket, const std::string& key) {
  auto dbi = Bucket(bucket, false);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v;
  int rc = mdb_get(txn_, *dbi, &k, &v);
  if (rc != 0) return base::Fail(StoreError(rc));
  return std::string(static_cast<char*>(v.mv_data), v.mv_size);
}

base::Status Txn::Put(const std::string& bucket, const std::string& key, const std::string& value) {
  if (!writable_) return base::Fail("transaction is read-only");
  auto dbi = Bucket(bucket, true);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v{value.size(), const_cast<char*>(value.data())};
  int rc = mdb_put(txn_, *dbi, &k, &v, 0);
  if (rc != 0) return base::Fail(StoreError(rc));
  return {};
}

base::Status Txn::Delete(const std::string& bucket, const std::string& key) {
  if (!writable_) return base::Fail("transaction is read-only");
  auto dbi = Bucket(bucket, true);
  if (!dbi) return base::Fail(dbi.error());
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  int rc = mdb_del(txn_, *dbi, &k, nullptr);
  if (rc != 0 && rc != MDB_NOTFOUND) return base::Fail(StoreError(rc));
  return {};
}

base::Result<std::vector<std::pair<std::string, std::string>>> Txn::Scan(const std::string& bucket,
                                                                          const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  auto dbi = Bucket(bucket, false);
  if (!dbi) {
    if (dbi.error().Is(kKeyNotFound)) return out;
    return base::Fail(dbi.error());
  }
  MDB_cursor* cur = nullptr;
  int rc = mdb_cursor_open(txn_, *dbi, &cur);
  if (rc != 0) return base::Fail(StoreError(rc));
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
  if (rc != 0 && rc != MDB_NOTFOUND) return base::Fail(StoreError(rc));
  return out;
}

namespace {

// Where the fields of an LMDB meta page lie: the page header is 16 bytes,
// then the meta record (magic, version, address, map size, the two database
// records of 48 bytes each, the last page number, the transaction id). The
// page size is kept in the first database record's padding.
constexpr std::size_t kMetaStart = 16;
constexpr std::size_t kMetaBytes = kMetaStart + 136;
constexpr uint32_t kMagic = 0xBEEFC0DE;

struct Meta {
  bool valid = false;
  uint32_t pageSize = 0;
  uint64_t lastPage = 0;
  uint64_t txnId = 0;
};

template <typename T>
T At(const unsigned char* p, std::size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

Meta ReadMeta(int fd, off_t offset) {
  unsigned char page[kMetaBytes];
  Meta m;
  if (::pread(fd, page, sizeof page, offset) != static_cast<ssize_t>(sizeof page)) return m;
  if (At<uint32_t>(page, kMetaStart) != kMagic) return m;
  m.pageSize = At<uint32_t>(page, kMetaStart + 24);
  m.lastPage = At<uint64_t>(page, kMetaStart + 120);
  m.txnId = At<uint64_t>(page, kMetaStart + 128);
  m.valid = m.pageSize >= 512 && m.pageSize <= 65536 && (m.pageSize & (m.pageSize - 1)) == 0;
  return m;
}

// The store maps its file: a file shorter than the pages its metadata
// names would end the process with SIGBUS at the first read past the end.
// Such a file, or one that is no regular file, counts as damaged.
base::Status CheckDataFile(const std::string& dir) {
  std::string path = (std::filesystem::path(dir) / "data.mdb").string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return base::Fail(kDamaged, "crc check failed: cannot read " + path + ": " + base::ErrnoText(errno));
  }
  struct stat st {};
  base::Status result;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = base::Fail(kDamaged, "crc check failed: " + path + " is not a regular file");
  } else if (st.st_size > 0) {
    Meta first = ReadMeta(fd, 0);
    Meta second = first.valid ? ReadMeta(fd, first.pageSize) : Meta{};
    const Meta& newest = second.valid && second.txnId > first.txnId ? second : first;
    if (!newest.valid) {
      result = base::Fail(kDamaged, "crc check failed: " + path + " has no readable metadata");
    } else if (static_cast<uint64_t>(st.st_size) / newest.pageSize < newest.lastPage + 1) {
      result = base::Fail(kDamaged, "crc check failed: " + path + " is shorter than its metadata says");
    }
  }
  ::close(fd);
  return result;
}

}  // namespace

base::Result<std::unique_ptr<Store>> Store::Open(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::Fail("mkdir " + dir + ": " + ec.message());
  if (auto checked = CheckDataFile(dir); !checked) return base::Fail(checked.error());
  MDB_env* env = nullptr;
  int rc = mdb_env_create(&env);
  if (rc != 0) return base::Fail(StoreError(rc));
  mdb_env_set_maxdbs(env, 32);
  mdb_env_set_mapsize(env, size_t{256} << 20);
  rc = mdb_env_open(env, dir.c_str(), MDB_NOTLS, 0664);
  if (rc != 0) {
    mdb_env_close(env);
    return base::Fail(StoreError(rc));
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
    return base::Fail(StoreError(rc));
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
  if (rc != 0) return base::Fail(StoreError(rc));
  Txn txn(raw, writable);
  auto st = fn(txn);
  if (!st) {
    mdb_txn_abort(raw);
    return st;
  }
  rc = mdb_txn_commit(raw);
  if (rc != 0) return base::Fail(StoreError(rc));
  return {};
}

}  // namespace vytrig::dbmanager
