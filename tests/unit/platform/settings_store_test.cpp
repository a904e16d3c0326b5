/*
 * Exercises a registry-like store kept in one database file: keys form a tree with
 * backslash-separated paths, and each holds named values with a type and raw bytes. The fixture
 * opens a fresh store in the sandbox for each test, and some tests close or reopen it to see what
 * reached the disk. The rest cover names that differ only in case, renaming and deleting, files
 * that must be refused, file rights, and two processes writing at once.
 */
#include "platform/settings_store.h"

#include "tests/support/child_processes.h"
#include "tests/unit/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zul {
namespace {

RegValue Sz(const std::string& text) {
  return {RegType::Sz, text};
}

class SettingsStoreTest : public test::SandboxedTest {
 protected:
  void SetUp() override {
    // The sandbox must exist before the store is opened, because the path lies inside it.
    SandboxedTest::SetUp();
    store_ = Open();
    ASSERT_TRUE(store_);
  }

  // Opens the same path on every call, so a second call sees what an earlier store wrote. On
  // failure the result is null and the error text goes into the test's report.
  std::unique_ptr<SettingsStore> Open() {
    std::string error;
    auto store = SettingsStore::Open(PathIn("store/settings.db"), error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  std::unique_ptr<SettingsStore> store_;
};

TEST_F(SettingsStoreTest, KeepsEachTypeWithItsBytesAcrossReopening) {
  ASSERT_TRUE(store_->CreateKey("Software\\Hollenby\\Zul"));
  const std::string k = "Software\\Hollenby\\Zul";
  // The lengths given for the byte strings keep their zero bytes. The last value is empty and must
  // still read back as present, unlike a missing one.
  const RegValue values[] = {
      {RegType::Sz, "Tovira \xe4\xb8\xad"},
      {RegType::DWord, std::string("\xff\xff\xff\xff", 4)},
      {RegType::Binary, std::string("\x00\x01\x00\xfe", 4)},
      {RegType::Binary, ""},
  };
  for (size_t i = 0; i < std::size(values); ++i)
    ASSERT_TRUE(store_->WriteValue(k, "v" + std::to_string(i), values[i]));

  // The new store is opened before the assignment destroys the old one, so for a moment both have
  // the file open.
  store_ = Open();
  for (size_t i = 0; i < std::size(values); ++i) {
    auto read = store_->ReadValue(k, "v" + std::to_string(i));
    ASSERT_TRUE(read) << i;
    EXPECT_EQ(read->Type, values[i].Type) << i;
    EXPECT_EQ(read->Data, values[i].Data) << i;
  }
  EXPECT_FALSE(store_->ReadValue(k, "missing"));
  EXPECT_FALSE(store_->ReadValue("Software\\Other", "v0"));
}

TEST_F(SettingsStoreTest, WritesNeedAnExistingKeyAndCreateKeyMakesTheParents) {
  // Neither A nor A\B exists yet, and a write does not create them.
  EXPECT_FALSE(store_->WriteValue("A\\B", "x", Sz("1")));
  ASSERT_TRUE(store_->CreateKey("A\\B\\C"));
  EXPECT_TRUE(store_->KeyExists("A"));
  EXPECT_TRUE(store_->KeyExists("A\\B"));
  // Leading and trailing backslashes are ignored.
  EXPECT_TRUE(store_->KeyExists("\\A\\B\\"));
  EXPECT_TRUE(store_->WriteValue("A\\B", "x", Sz("1")));
  // The empty path stands for the root, so this lists the top-level keys.
  EXPECT_EQ(store_->SubKeyNames(""), std::vector<std::string>{"A"});
}

TEST_F(SettingsStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(store_->CreateKey("Software\\Hollenby"));
  // Reuses the two existing levels despite the other spelling and adds only Zul below them.
  ASSERT_TRUE(store_->CreateKey("SOFTWARE\\hollenby\\Zul"));
  ASSERT_TRUE(store_->WriteValue("software\\HOLLENBY\\zul", "AltPort", Sz("a")));
  ASSERT_TRUE(store_->WriteValue("Software\\Hollenby\\Zul", "ALTPORT", Sz("b")));

  EXPECT_EQ(store_->SubKeyNames("software"), std::vector<std::string>{"Hollenby"});
  EXPECT_EQ(store_->ValueNames("Software\\Hollenby\\Zul"), std::vector<std::string>{"AltPort"});
  // The second write replaced the data of the one value, while its name kept the spelling of the
  // first.
  EXPECT_EQ(store_->ReadValue("SOFTWARE\\HOLLENBY\\ZUL", "altport")->Data, "b");
  EXPECT_TRUE(store_->DeleteValue("software\\hollenby\\zul", "altPORT"));
  EXPECT_FALSE(store_->DeleteValue("software\\hollenby\\zul", "AltPort"));
}

TEST_F(SettingsStoreTest, RenamesOnlyAnExistingNonEmptyValueOntoAFreeName) {
  struct Case {
    const char* what;
    // What is stored under the old and the new name before the rename; an empty optional means
    // that name is absent.
    std::optional<RegValue> from, to;
    bool renamed;
  };
  const Case cases[] = {
      {"moves data and type", RegValue{RegType::DWord, std::string("\1\0\0\0", 4)}, {}, true},
      {"old name missing", {}, {}, false},
      {"new name taken", Sz("old"), Sz("kept"), false},
      {"no data", Sz(""), {}, false},
  };
  for (const Case& c : cases) {
    // In the first round there is no K to delete and the call returns false, so it is enough that
    // the key is gone.
    ASSERT_TRUE(store_->DeleteKeyTree("K") || !store_->KeyExists("K"));
    ASSERT_TRUE(store_->CreateKey("K"));
    if (c.from) store_->WriteValue("K", "EnableAutodial", *c.from);
    if (c.to) store_->WriteValue("K", "OldEnableAutodial", *c.to);

    // The old name is given in lower case on purpose: it must find the value stored as
    // EnableAutodial.
    EXPECT_EQ(store_->RenameValue("K", "enableautodial", "OldEnableAutodial"), c.renamed) << c.what;
    auto moved = store_->ReadValue("K", "OldEnableAutodial");
    auto left = store_->ReadValue("K", "EnableAutodial");
    if (c.renamed) {
      ASSERT_TRUE(moved) << c.what;
      EXPECT_EQ(moved->Type, c.from->Type);
      EXPECT_EQ(moved->Data, c.from->Data);
      EXPECT_FALSE(left) << c.what;
    } else {
      // A refused rename changes nothing: each name is present afterwards exactly if it was
      // before.
      EXPECT_EQ(left.has_value(), c.from.has_value()) << c.what;
      EXPECT_EQ(moved.has_value(), c.to.has_value()) << c.what;
      if (c.to) {
        EXPECT_EQ(moved->Data, "kept");
      }
    }
  }
}

TEST_F(SettingsStoreTest, DeleteKeyTreeRemovesTheKeyAndEverythingBelowOnly) {
  // TasksOld and ZulTasks resemble the deleted path Zul\Tasks but do not lie below it, so a
  // deletion that merely matched the start of the text would wrongly take TasksOld along.
  for (const char* key : {"Zul\\Tasks\\0", "Zul\\Tasks\\1", "Zul\\TasksOld", "ZulTasks"}) {
    ASSERT_TRUE(store_->CreateKey(key));
    ASSERT_TRUE(store_->WriteValue(key, "Name", Sz(key)));
  }
  ASSERT_TRUE(store_->WriteValue("Zul\\Tasks", "Count", Sz("2")));

  EXPECT_TRUE(store_->DeleteKeyTree("zul\\TASKS"));
  EXPECT_FALSE(store_->KeyExists("Zul\\Tasks"));
  EXPECT_FALSE(store_->KeyExists("Zul\\Tasks\\0"));
  EXPECT_EQ(store_->SubKeyNames("Zul"), std::vector<std::string>{"TasksOld"});
  EXPECT_TRUE(store_->ReadValue("ZulTasks", "Name"));
  EXPECT_TRUE(store_->ReadValue("Zul\\TasksOld", "Name"));

  // A key made again under the old name starts empty.
  ASSERT_TRUE(store_->CreateKey("Zul\\Tasks\\0"));
  // Values of the deleted key must not reappear, which would happen if they had stayed in the
  // database under the same path.
  EXPECT_TRUE(store_->ValueNames("Zul\\Tasks\\0").empty());
  EXPECT_FALSE(store_->ReadValue("Zul\\Tasks", "Count"));

  EXPECT_FALSE(store_->DeleteKeyTree("Missing"));
  // The empty path is the root, and deleting it would clear the whole store, so it is refused.
  EXPECT_FALSE(store_->DeleteKeyTree(""));
}

TEST_F(SettingsStoreTest, RefusesAFileThatIsNotADatabaseAndLeavesItAlone) {
  const std::string path = PathIn("broken/settings.db");
  ASSERT_EQ(mkdir(PathIn("broken").c_str(), 0700), 0);
  const std::string junk = "[Settings]\nUsername=someone\n" + std::string(5000, 'x');
  std::ofstream(path, std::ios::binary) << junk;

  std::string error;
  EXPECT_FALSE(SettingsStore::Open(path, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("not a database"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(test::FileContents(path), junk);
  // The file is turned down before a write-ahead log is created beside it.
  EXPECT_NE(access((path + "-wal").c_str(), F_OK), 0);
}

// The desktop and the service open the store at every start; a store whose schema is current
// is only read, down to the file's change counter.
TEST_F(SettingsStoreTest, AnExistingStoreIsOpenedWithoutAWrite) {
  ASSERT_TRUE(store_->CreateKey("K"));
  ASSERT_TRUE(store_->WriteValue("K", "v", Sz("kept")));
  // Closed before the file is read, so that the bytes kept for comparison are those of a store at
  // rest.
  store_.reset();
  const std::string path = PathIn("store/settings.db");
  const std::string before = test::FileContents(path);

  store_ = Open();
  ASSERT_TRUE(store_);
  EXPECT_EQ(store_->ReadValue("K", "v")->Data, "kept");
  // Looked at while the store is still open, because closing it may remove the log.
  EXPECT_EQ(test::FileContents(path + "-wal"), "") << "no write went to the write-ahead log";
  store_.reset();
  EXPECT_EQ(test::FileContents(path), before);
}

TEST_F(SettingsStoreTest, CreatesAMissingFolderAndAPrivateFile) {
  std::string error;
  const std::string path = PathIn("new/deeper/settings.db");
  ASSERT_TRUE(SettingsStore::Open(path, error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(PathIn("new/deeper").c_str(), &info), 0);
  // Group and others must have no rights on the folder; the owner's bits are left out of the
  // check.
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

// Two processes that open one fresh store at the same moment and write into the same key at the
// same time: every write of both must survive.
TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  const std::string path = PathIn("shared/settings.db");
  constexpr int kWrites = 500;
  auto writer = [&path](int p) {
    // Each child opens a store of its own, since a database connection must not be carried over
    // into another process.
    return [&path, p] {
      std::string error;
      auto store = SettingsStore::Open(path, error);
      bool ok = store && store->CreateKey("Software\\Hollenby\\Zul");
      // The first failed write ends the loop and turns into exit code 1, so a write rejected
      // because the other process held the database shows up as well.
      for (int i = 0; ok && i < kWrites; ++i)
        ok = store->WriteValue("Software\\Hollenby\\Zul",
                               "p" + std::to_string(p) + "_" + std::to_string(i),
                               Sz(std::to_string(i)));
      return ok ? 0 : 1;
    };
  };
  ASSERT_EQ(test::RunChildren({writer(0), writer(1)}), (std::vector<int>{0, 0}));
  std::string error;
  auto store = SettingsStore::Open(path, error);
  ASSERT_TRUE(store) << error;
  auto names = store->ValueNames("Software\\Hollenby\\Zul");
  // The names run from p0_0 to p1_499 and never collide, so 2 times 500 writes must leave 1000
  // distinct names; a lost write lowers the count.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 2u * kWrites);
  EXPECT_EQ(store->ReadValue("Software\\Hollenby\\Zul", "p1_499")->Data, "499");
}

}  // namespace
}  // namespace zul
