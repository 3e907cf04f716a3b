#include "vytrig/persistentDatabase/dbManager/db_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/exepath/exepath.h"
#include "base/testing/temp_dir.h"
#include "vytrig/persistentDatabase/dbManager/store.h"

namespace vytrig::dbmanager {
namespace {

namespace fs = std::filesystem;

class DbManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { base::exepath::SetExecutablePathForTesting(tmp / "bin/vytrig"); }
  void TearDown() override {
    for (auto& m : GetInstances()) (void)m->Kill(false);
    base::exepath::SetExecutablePathForTesting("");
  }
  base::testing::TempDir tmp;
};

TEST_F(DbManagerTest, RelativeAndAbsoluteFolderShareOneStore) {
  auto a = GetOrCreateInstance("../internal/db");
  ASSERT_TRUE(a) << a.error().What();
  EXPECT_EQ((*a)->StorageDir(), tmp / "internal/db");
  auto b = GetOrCreateInstance(tmp / "internal//db/");
  ASSERT_TRUE(b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(GetInstances().size(), 1u);
}

TEST_F(DbManagerTest, MarkedFolderIsSetAsideAndReplaced) {
  std::string dir = tmp / "internal/db";
  tmp.Write("internal/db/corrupted", "");
  tmp.Write("internal/db/old.bin", "x");
  auto m = GetOrCreateInstance(dir);
  ASSERT_TRUE(m) << m.error().What();
  bool found = false;
  for (auto& e : fs::directory_iterator(tmp / "internal")) {
    std::string name = e.path().filename();
    if (name.starts_with("db_CORRUPTED_")) {
      found = true;
      EXPECT_EQ(name.size(), std::string("db_CORRUPTED_2024-01-31_23.59.59.123").size()) << name;
      EXPECT_TRUE(fs::exists(e.path() / "corrupted"));
      EXPECT_TRUE(fs::exists(e.path() / "old.bin"));
    }
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "corrupted"));
}

TEST_F(DbManagerTest, DamagedFilesAreMarkedThenReplacedAtNextOpen) {
  std::string dir = tmp / "internal/db";
  tmp.Write("internal/db/data.mdb", std::string(8192, 'Z'));
  auto m = GetOrCreateInstance(dir);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().What(),
            "detected that internal database is corrupted - Please restart Vyt to start with a fresh database");
  EXPECT_TRUE(fs::exists(fs::path(dir) / "corrupted"));
  EXPECT_TRUE(GetInstances().empty());
  auto again = GetOrCreateInstance(dir);
  ASSERT_TRUE(again) << again.error().What();
}

// A file cut short after a crash or by hand would make the mapped store
// fault at its first read past the end.
TEST_F(DbManagerTest, TruncatedFileIsDamagedNotAFault) {
  std::string dir = tmp / "internal/db";
  {
    auto m = GetOrCreateInstance(dir);
    ASSERT_TRUE(m) << m.error().What();
    ASSERT_TRUE((*m)->GetHandle()->Update([](Txn& txn) -> base::Status {
      for (int i = 0; i < 2000; ++i) {
        if (auto s = txn.Put("b", "key" + std::to_string(i), std::string(200, 'v')); !s) return s;
      }
      return {};
    }));
    ASSERT_TRUE((*m)->Kill(false));
  }
  auto size = fs::file_size(fs::path(dir) / "data.mdb");
  ASSERT_GT(size, 3 * 4096u);
  fs::resize_file(fs::path(dir) / "data.mdb", size / 2);
  auto m = GetOrCreateInstance(dir);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().What(),
            "detected that internal database is corrupted - Please restart Vyt to start with a fresh database");
  auto again = GetOrCreateInstance(dir);
  ASSERT_TRUE(again) << again.error().What();
}

TEST_F(DbManagerTest, OtherOpenErrorsAreReturnedUnchanged) {
  tmp.Write("internal/db", "a file where the folder should be");
  auto m = GetOrCreateInstance(tmp / "internal/db");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().What().find("crc"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp / "internal/db/corrupted"));
}

TEST_F(DbManagerTest, KillForgetsAndOptionallyDeletes) {
  auto m = GetOrCreateInstance(tmp / "a");
  ASSERT_TRUE(m);
  auto handle = (*m)->GetHandle();
  ASSERT_TRUE((*m)->Kill(false));
  EXPECT_TRUE(GetInstances().empty());
  EXPECT_TRUE(fs::exists(tmp / "a"));
  EXPECT_FALSE(handle->Update([](Txn& t) { return t.Put("b", "k", "v"); }));

  auto n = GetOrCreateInstance(tmp / "a");
  ASSERT_TRUE(n);
  EXPECT_NE(n->get(), m->get());
  ASSERT_TRUE((*n)->Kill(true));
  EXPECT_FALSE(fs::exists(tmp / "a"));
}

// Callers tell a missing key and damaged files by code; the texts stay.
TEST(StoreError, CodesBesideTheTexts) {
  struct Case {
    int rc;
    const base::ErrorCode* code;
    std::string text;
  };
  const Case cases[] = {
      {MDB_NOTFOUND, &kKeyNotFound, kNotFound},
      {MDB_CORRUPTED, &kDamaged, std::string("crc check failed: ") + mdb_strerror(MDB_CORRUPTED)},
      {MDB_MAP_FULL, nullptr, mdb_strerror(MDB_MAP_FULL)},
  };
  for (const auto& c : cases) {
    base::Error e = StoreError(c.rc);
    EXPECT_EQ(e.What(), c.text);
    EXPECT_EQ(e.Code(), c.code) << c.text;
  }
}

}  // namespace
}  // namespace vytrig::dbmanager
