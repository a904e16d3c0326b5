/*
 * Exercises TRegistry, which keeps the keys and values of each root in a database file of its own.
 * A test picks a root, opens a key and then reads or writes values in it. The open key is state
 * shared by these calls, and the tests follow what happens to it when the root changes, an open
 * fails or the key is deleted.
 */
#include "foundation/registry.h"

#include "tests/unit/support/sandbox.h"

#include <unistd.h>

namespace zul {
namespace {

using RegistryTest = test::SandboxedTest;

TEST_F(RegistryTest, EachRootHasItsOwnStoreFile) {
  TRegistry registry;
  registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey("Software\\Hollenby\\Zul", true));
  registry.WriteString("Username", "machine");
  // Changing the root drops the open key, so a key has to be opened again before values are read
  // or written.
  registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  EXPECT_FALSE(registry.HasCurrentKey());
  ASSERT_TRUE(registry.OpenKey("Software\\Hollenby\\Zul", true));
  // The same path under another root is a separate key, so the name written for the machine is not
  // seen here.
  EXPECT_EQ(registry.ReadString("Username"), "");
  registry.WriteString("Username", "user");

  EXPECT_EQ(access(PathIn("machine/settings.db").c_str(), F_OK), 0);
  EXPECT_EQ(access(PathIn("user/settings.db").c_str(), F_OK), 0);
  EXPECT_EQ(registry.RootDir(), PathIn("user"));
  registry.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey("Software\\Hollenby\\Zul", false));
  EXPECT_EQ(registry.ReadString("Username"), "machine");
}

TEST_F(RegistryTest, OpeningAKeyWithoutCreatingItCreatesNoStore) {
  TRegistry registry;
  registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  EXPECT_FALSE(
      registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", false));
  // A lookup that finds nothing must not leave an empty store file behind.
  EXPECT_NE(access(PathIn("user/settings.db").c_str(), F_OK), 0);
}

TEST_F(RegistryTest, OpenKeyIsRelativeToTheRootAndKeepsTheKeyOnFailure) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey("Software\\Hollenby\\Zul", false));
  EXPECT_FALSE(registry.HasCurrentKey());
  ASSERT_TRUE(registry.OpenKey("Software\\Hollenby\\Zul", true));
  ASSERT_TRUE(registry.OpenKey("\\Software\\Hollenby\\Zul\\Tasks\\0", true));
  registry.WriteString("Name", "first");
  // Paths start at the root, not at the open key, so this does not mean a key below the current
  // one. The failed call leaves the earlier key open.
  EXPECT_FALSE(registry.OpenKey("Tasks\\1", false));
  // The leading backslash is optional when opening and stays in the path reported here.
  EXPECT_EQ(registry.CurrentPath(), "\\Software\\Hollenby\\Zul\\Tasks\\0");
  EXPECT_TRUE(registry.KeyExists("Software\\Hollenby\\Zul\\Tasks\\0"));
  EXPECT_FALSE(registry.KeyExists("Tasks"));
}

TEST_F(RegistryTest, TypedReadsOfMissingOrOtherTypedValuesGiveEmptyOrZero) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("K", true));
  registry.WriteInteger("Minus", -7);
  registry.WriteInteger("Zero", 0);
  registry.WriteString("Text", "1");
  registry.WriteBinary("Bytes", std::string("\0\1", 2));

  EXPECT_EQ(registry.ReadInteger("Minus"), -7);
  // Numbers other than 0 are true, negative ones too. The text 1 further down is false, since no
  // type is converted.
  EXPECT_TRUE(registry.ReadBool("Minus"));
  EXPECT_FALSE(registry.ReadBool("Zero"));
  EXPECT_EQ(registry.GetDataType("Zero"), RegType::DWord);
  EXPECT_EQ(registry.ReadBinary("Bytes"), std::string("\0\1", 2));

  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_EQ(registry.ReadInteger("Missing"), 0);
  EXPECT_EQ(registry.GetDataType("Missing"), RegType::None);
  EXPECT_FALSE(registry.ReadBool("Text"));
  EXPECT_EQ(registry.ReadString("Bytes"), "");
  EXPECT_EQ(registry.ReadBinary("Text"), "");
}

TEST_F(RegistryTest, DeleteKeyRemovesSubkeysAndLeavesTheOpenKeyWritingNowhere) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("Zul\\Tasks\\0", true));
  registry.WriteString("Name", "a");
  ASSERT_TRUE(registry.OpenKey("Zul", false));
  EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{"Tasks"});
  // Makes the key open that the next call removes along with its parent Tasks.
  ASSERT_TRUE(registry.OpenKey("Zul\\Tasks\\0", false));

  EXPECT_TRUE(registry.DeleteKey("Zul\\Tasks"));
  EXPECT_FALSE(registry.KeyExists("Zul\\Tasks\\0"));
  // The open key no longer exists. The write is dropped without creating the key again, so a
  // deleted task cannot come back through it.
  registry.WriteString("Name", "b");
  EXPECT_FALSE(registry.KeyExists("Zul\\Tasks\\0"));
  EXPECT_TRUE(registry.KeyExists("Zul"));
}

}  // namespace
}  // namespace zul
