/*
 * Checks how TGlobals turns stored values into settings and back: defaults, value types, sealed
 * passwords, the scramble key and the choice of root. The tests place raw values through Reg() or
 * the store below it, read them with the TGlobals getters and look at the type and bytes left
 * behind. A getter gives the default for a missing or wrongly typed value, and for some settings
 * the read of a missing one also stores that default. The password tests depend on the file
 * secret.key, which some of them remove or change between calls.
 */
#include "foundation/globals.h"

#include "foundation/constants.h"
#include "foundation/encodings.h"
#include "tests/unit/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <fstream>
#include <functional>
#include <vector>

namespace zul {
namespace {

std::string Flag(bool on) {
  return on ? "1" : "0";
}

class GlobalsReadTest : public test::GlobalsTest {
 protected:
  TRegistry& Reg() { return globals_->Registry; }

  // Everything the store's folder holds, the WAL included.
  std::string AllStoreBytes() {
    std::string all;
    // A value just written may still be in the WAL and not in the main file, so a search of
    // settings.db alone could miss it.
    for (const QString& name :
         QDir(QString::fromStdString(PathIn("machine"))).entryList(QDir::Files))
      all += test::FileContents(PathIn("machine/" + name.toStdString()));
    return all;
  }
};

TEST_F(GlobalsReadTest, EachSettingFollowsItsReadRule) {
  struct Row {
    const char* name;
    std::function<std::string(TGlobals&)> read;
    std::string fallback;
    // Type of the default that the first read stores for a missing value.
    RegType createdAs;  // None: a read on an empty key writes nothing
    RegValue stored;
    // Can differ from the raw value: cHc= is Base64 and reads as pw.
    std::string readsStored;
  };
  // The number 2 in little-endian order, to show that a flag is on for more than the value 1. The
  // length is given because the literal has zero bytes inside.
  const std::string dword2("\2\0\0\0", 4);
  const Row rows[] = {
      {"AltPort",
       [](TGlobals& g) { return Flag(g.AltPort()); },
       "0",
       RegType::DWord,
       {RegType::DWord, dword2},
       "1"},
      {"UseProxy",
       [](TGlobals& g) { return Flag(g.UseProxy()); },
       "0",
       RegType::DWord,
       {RegType::DWord, dword2},
       "1"},
      {"ProxyAuth",
       [](TGlobals& g) { return Flag(g.ProxyAuth()); },
       "0",
       RegType::DWord,
       {RegType::DWord, dword2},
       "1"},
      {"ProxyAddress",
       &TGlobals::ProxyAddress,
       "",
       RegType::Sz,
       {RegType::Sz, "127.0.0.1"},
       "127.0.0.1"},
      {"ProxyPort", &TGlobals::ProxyPort, "8080", RegType::Sz, {RegType::Sz, "3128"}, "3128"},
      {"ProxyUsername", &TGlobals::ProxyUsername, "", RegType::Sz, {RegType::Sz, "p"}, "p"},
      {"ProxyPassword",
       [](TGlobals& g) { return g.ProxyPassword().Text(); },
       "",
       RegType::Binary,
       {RegType::Sz, "cHc="},
       "pw"},
      {"Username", &TGlobals::Username, "", RegType::None, {RegType::Sz, "a@b"}, "a@b"},
      {"Password",
       [](TGlobals& g) { return g.Password().Text(); },
       "",
       RegType::None,
       {RegType::Sz, "cHc="},
       "pw"},
      {"TrayPassword", &TGlobals::TrayPassword, "", RegType::None, {RegType::Sz, "cHc="}, "pw"},
      {"Hidden",
       [](TGlobals& g) { return Flag(g.ReadBool(Setting::Hidden)); },
       "0",
       RegType::DWord,
       {RegType::DWord, dword2},
       "1"},
      {"Hosts",
       [](TGlobals& g) { return g.ReadText(Setting::Hosts); },
       "",
       RegType::None,
       {RegType::Sz, "office,pc1|"},
       "office,pc1|"},
      {"UpdateServer",
       &TGlobals::UpdateServer,
       kDefaultUpdateServer,
       RegType::None,
       {RegType::Sz, "http://127.0.0.1:1"},
       "http://127.0.0.1:1"},
      {"WebSite",
       &TGlobals::WebSite,
       kDefaultWebSite,
       RegType::None,
       {RegType::Sz, "w.test"},
       "w.test"},
      {"SupportEmail",
       &TGlobals::SupportEmail,
       kDefaultSupportEmail,
       RegType::None,
       {RegType::Sz, "s@w.test"},
       "s@w.test"},
      {"ScrambleKey",
       &TGlobals::ScrambleKey,
       kDefaultScrambleKey,
       RegType::None,
       {RegType::Sz, "abc"},
       "abc"},
  };
  for (const Row& row : rows) {
    // The value has to be missing at first, or the fallback and the type stored by the read could
    // not be seen.
    Reg().DeleteValue(row.name);
    EXPECT_EQ(row.read(*globals_), row.fallback) << row.name;
    EXPECT_EQ(Reg().GetDataType(row.name), row.createdAs) << row.name;
    // This read may find the default that the first one stored, and must give the same result.
    EXPECT_EQ(row.read(*globals_), row.fallback) << row.name << ", read again";

    // Written straight to the store so that the row decides the type: the password rows need a
    // text value, where SetPassword would write a binary one.
    ASSERT_TRUE(Reg().Store()->WriteValue(Reg().CurrentPath(), row.name, row.stored));
    EXPECT_EQ(row.read(*globals_), row.readsStored) << row.name;
  }
}

TEST_F(GlobalsReadTest, AValueOfAnotherTypeReadsAsTheDefaultAndIsKept) {
  Reg().WriteString("AltPort", "1");
  Reg().WriteInteger("ProxyPort", 3128);
  // The text 1 is not converted to a flag, nor the number 3128 to a port. Unlike the read of a
  // missing value, these reads write nothing.
  EXPECT_FALSE(globals_->AltPort());
  EXPECT_EQ(globals_->ProxyPort(), "8080");
  EXPECT_EQ(Reg().ReadString("AltPort"), "1");
  EXPECT_EQ(Reg().ReadInteger("ProxyPort"), 3128);
}

TEST_F(GlobalsReadTest, SetUsernameEmptiesTheTicksOnlyForAnotherName) {
  struct Case {
    const char* stored;  // nullptr: no Username yet
    const char* name;
    bool ticksKept;
  };
  // Names are compared exactly, so Alice in place of alice empties the ticks. A missing name
  // counts as empty, so setting an empty one then keeps them.
  const Case cases[] = {
      {"alice@example.test", "alice@example.test", true},
      {"alice@example.test", "Alice@example.test", false},
      {"alice@example.test", "bob@example.test", false},
      {"alice@example.test", "", false},
      {nullptr, "", true},
      {nullptr, "bob@example.test", false},
  };
  for (const Case& c : cases) {
    Reg().DeleteValue("Username");
    if (c.stored) Reg().WriteString("Username", c.stored);
    Reg().WriteString("Checked", "host.example.test|");

    globals_->SetUsername(c.name);
    EXPECT_EQ(globals_->Username(), c.name);
    EXPECT_EQ(Reg().ReadString("Checked"), c.ticksKept ? "host.example.test|" : "") << c.name;
    // An empty name does not create the value where none was stored; over a stored name it leaves
    // an empty value.
    EXPECT_EQ(Reg().ValueExists("Username"), c.stored || *c.name) << c.name;
  }
}

TEST_F(GlobalsReadTest, PasswordsAreSealedAndNeverStoredInTheClear) {
  const std::string plain = "Kennwort-\xe5\xaf\x86-4711";
  globals_->SetPassword(plain);
  globals_->SetProxyPassword(plain + "p");
  globals_->SetTrayPassword(plain + "t");

  EXPECT_EQ(Reg().GetDataType("Password"), RegType::Binary);
  EXPECT_EQ(Reg().GetDataType("TrayPassword"), RegType::Binary);
  EXPECT_EQ(globals_->Password().Text(), plain);
  EXPECT_EQ(globals_->ProxyPassword().Text(), plain + "p");
  EXPECT_EQ(globals_->TrayPassword(), plain + "t");
  const std::string files = AllStoreBytes();
  // The other two passwords begin with the same text, so this search covers all three. The next
  // one looks for the older Base64 form of the first.
  EXPECT_EQ(files.find(plain), std::string::npos);
  EXPECT_EQ(files.find(Base64Encode(plain)), std::string::npos);
}

TEST_F(GlobalsReadTest, TheOldBase64FormIsReadAndReplacedOnTheNextWrite) {
  Reg().WriteString("Password", Base64Encode("old secret"));
  EXPECT_EQ(globals_->Password().Text(), "old secret");
  // Reading leaves the old text form in place; the change to a sealed binary value comes with the
  // next SetPassword.
  EXPECT_EQ(Reg().GetDataType("Password"), RegType::Sz);

  globals_->SetPassword("old secret");
  EXPECT_EQ(Reg().GetDataType("Password"), RegType::Binary);
  EXPECT_EQ(globals_->Password().Text(), "old secret");
}

TEST_F(GlobalsReadTest, ABlobThatDoesNotOpenReadsAsEmpty) {
  globals_->SetPassword("sealed with the first key");
  std::string sealed = Reg().ReadBinary("Password");
  // One changed bit is enough to spoil the copy, and the getter must then give empty text instead
  // of damaged text.
  sealed.back() ^= 1;
  Reg().WriteBinary("ProxyPassword", sealed);
  EXPECT_EQ(globals_->ProxyPassword().Text(), "");

  // A store copied to another computer: the key file there is another one.
  ASSERT_EQ(unlink(PathIn("machine/secret.key").c_str()), 0);
  EXPECT_EQ(globals_->Password().Text(), "");
  // The write works with a new key, as the zero byte below reads back. The old password was sealed
  // with the lost key and stays unreadable.
  globals_->WriteProtected("TrayPassword", std::string(1, '\0'));
  EXPECT_EQ(globals_->Password().Text(), "");
  EXPECT_EQ(globals_->ReadProtected("TrayPassword").Text(), std::string(1, '\0'));
}

TEST_F(GlobalsReadTest, AKeyFileProblemIsReportedOnceAndThePasswordReadsAsEmpty) {
  std::vector<std::string> lines;
  // Set before the key is first used, so a report during SetPassword would be counted as well.
  globals_->OnSecretProblem = [&lines](const std::string& line) { lines.push_back(line); };
  globals_->SetPassword("secret");
  const std::string key = PathIn("machine/secret.key");
  // Mode 0644 lets other users read the key file, and a file with that mode is refused.
  ASSERT_EQ(chmod(key.c_str(), 0644), 0);

  EXPECT_EQ(globals_->Password().Text(), "");
  EXPECT_EQ(globals_->Password().Text(), "");
  // Both reads failed, but the second added no line. The one line names the setting, the key file
  // and its mode.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Password"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(key + " is refused: mode 0644"), std::string::npos) << lines[0];

  // Without a usable key nothing can be sealed. The setter then reports the problem under its own
  // setting and stores no value at all, neither sealed nor plain.
  globals_->SetProxyPassword("not saved");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("ProxyPassword"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(key), std::string::npos) << lines[1];
  EXPECT_FALSE(Reg().ValueExists("ProxyPassword"));
}

TEST_F(GlobalsReadTest, ScramblingUsesTheScrambleKeySetting) {
  const std::string url = "http://127.0.0.1:1/zulupdate.php?username=a&pass=b";
  Reg().DeleteValue("ScrambleKey");
  EXPECT_EQ(globals_->ScrambleRequest(url), ScrambleRequest(url, kDefaultScrambleKey));
  Reg().WriteString("ScrambleKey", "k3y");
  EXPECT_EQ(globals_->ScrambleRequest(url), ScrambleRequest(url, "k3y"));
  // An empty setting is treated like a missing one, so the default key is used.
  Reg().WriteString("ScrambleKey", "");
  EXPECT_EQ(globals_->ScrambleRequest(url), ScrambleRequest(url, kDefaultScrambleKey));
}

using GlobalsCreateTest = test::SandboxedTest;

TEST_F(GlobalsCreateTest, CreatesTheSettingsKeyUnderTheRootOfTheEffectiveUser) {
  std::string error;
  auto globals = TGlobals::Create(error);
  ASSERT_TRUE(globals) << error;
  // The root follows the effective user: the machine's store for root, the user's own store for
  // others. The test therefore holds under both.
  EXPECT_EQ(globals->Root(),
            geteuid() == 0 ? RootKey::HKEY_LOCAL_MACHINE : RootKey::HKEY_CURRENT_USER);
  EXPECT_EQ(globals->Registry.CurrentPath(), "Software\\Hollenby\\Zul");
  // The key was created with capitals, so this also shows that key names are found without regard
  // to case.
  EXPECT_TRUE(globals->Registry.KeyExists("software\\hollenby\\zul"));
}

TEST_F(GlobalsCreateTest, AStoreThatIsNotADatabaseStopsCreation) {
  const std::string path = PathIn("user/settings.db");
  // The temporary stream is closed at the end of the statement, so Create finds the complete text.
  std::ofstream(path, std::ios::binary) << "not a database";
  std::string error;
  EXPECT_FALSE(TGlobals::Create(RootKey::HKEY_CURRENT_USER, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // Creation must fail without replacing or emptying the file it could not read.
  EXPECT_EQ(test::FileContents(path), "not a database");
}

}  // namespace
}  // namespace zul
