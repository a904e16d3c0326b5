/*
 * Formats one fixed date and time while LC_TIME changes, first under the C family of locales, then
 * under a Taiwanese locale compiled on the spot. LC_TIME and LOCPATH belong to the whole process,
 * so the teardown resets both for the tests that follow.
 */
#include "platform/locale_time.h"

#include "tests/unit/support/sandbox.h"

#include <QProcess>

#include <clocale>
#include <cstdlib>

namespace zul::test {
namespace {

// The one-digit hour parts of kTime show the zero padding: 5 and 7 become 05 and 07.
const QDate kDate(2026, 12, 21);
const QTime kTime(21, 5, 7);

class LocaleTimeTest : public SandboxedTest {
 protected:
  void TearDown() override {
    std::setlocale(LC_TIME, "C");
    unsetenv("LOCPATH");
    SandboxedTest::TearDown();
  }

  // Compiles a locale into the sandbox, so the test needs no locale installed on the machine;
  // false when this machine has no locale sources to compile.
  bool UseCompiledLocale(const QString& source, const std::string& name) {
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), source, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     QString::fromStdString(PathIn(name))});
    // The exit code is not looked at, since localedef also returns 1 after mere warnings. Whether
    // the result is usable is settled by setlocale below.
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
      return false;
    // Must come before setlocale, which searches this folder for the name just compiled.
    setenv("LOCPATH", Dir().c_str(), 1);
    return std::setlocale(LC_TIME, name.c_str()) != nullptr;
  }
};

TEST_F(LocaleTimeTest, TheCAndPosixLocalesKeepTheSortableForms) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_TIME, name), nullptr) << name;
    EXPECT_EQ(LocaleDateText(kDate), "2026-12-21") << name;
    EXPECT_EQ(LocaleTimeText(kTime), "21:05:07") << name;
    EXPECT_EQ(LocaleTimeText(QTime(0, 0, 0)), "00:00:00") << name;
  }
}

TEST_F(LocaleTimeTest, AnyOtherLocaleGivesItsOwnDateAndTimeForms) {
  if (!UseCompiledLocale(QStringLiteral("zh_TW"), "zh_TW.UTF-8"))
    GTEST_SKIP() << "localedef cannot compile zh_TW here (the locales package is missing)";
  EXPECT_EQ(LocaleDateText(kDate), "2026年12月21日");
  EXPECT_EQ(LocaleTimeText(kTime), "21時05分07秒");
}

}  // namespace
}  // namespace zul::test
