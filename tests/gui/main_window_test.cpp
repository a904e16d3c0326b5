#include "desktop/main_window.h"

#include "desktop/zul_controller.h"
#include "engine/main_window.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "platform/paths.h"
#include "platform/window_identity.h"
#include "tests/gui/gui_sandbox.h"

#include <QPlainTextEdit>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace zul::test {

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Another process's synchronous send, answered by this thread's event loop.
  static intptr_t SendFromOtherThread(uint32_t message, intptr_t wParam, intptr_t lParam) {
    intptr_t result = -1;
    std::atomic<bool> done{false};
    std::thread sender([&] {
      SendZulMessage(kMainWindowClass, kMainWindowCaption, message, wParam, lParam, &result);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    return result;
  }

  std::unique_ptr<GuiSandbox> sandbox_;

 private slots:
  void init() { sandbox_ = std::make_unique<GuiSandbox>(); }
  void cleanup() { sandbox_.reset(); }

  void carriesTheIdentityWhileItExists() {
    {
      TZulController controller;
      QVERIFY(MainWindow);
      {
        TZul window(controller);
        QCOMPARE(window.windowTitle(), QString("Tovira Zul v2.1.4"));
        QVERIFY(window.IsListening());
        QVERIFY(FindZulWindow(kMainWindowClass, kMainWindowCaption));
      }
      QVERIFY(!FindZulWindow(kMainWindowClass, kMainWindowCaption));
    }
    QCOMPARE(MainWindow, nullptr);
  }

  void updateNowStartsOneUpdateRound() {
    TZulController controller;
    TZul window(controller);
    int rounds = 0;
    auto round = controller.UpdateAll->OnTimer;
    controller.UpdateAll->OnTimer = [&] {
      ++rounds;
      round();
    };
    QVERIFY(!controller.UpdateAll->Enabled());
    QCOMPARE(window.HandleMessage(WM_ZUL_UPDATE_NOW, 0, 0), intptr_t{1});
    QVERIFY(controller.UpdateAll->Enabled());
    QCOMPARE(controller.UpdateAll->Interval(), 1);
    QTRY_COMPARE(rounds, 1);
    QVERIFY(!controller.UpdateAll->Enabled());
    QCOMPARE(controller.UpdateAll->Tag, 1);

    // The same through the window identity, as a second copy sends it.
    QCOMPARE(SendFromOtherThread(WM_ZUL_UPDATE_NOW, 0, 0), intptr_t{1});
    QTRY_COMPARE(rounds, 2);
    QVERIFY(!controller.UpdateAll->Enabled());  // so no third round can follow
  }

  void serviceNoticesReachLogAndLogView_data() {
    QTest::addColumn<int>("wParam");
    QTest::addColumn<int>("lParam");
    QTest::addColumn<QString>("expected");
    const QString started =
        "SERVICE: Started sucessfully.  Service will log to <font color=clGreen>%HOME%"
        "Service.log</font> and will not process updates while graphical version is running.";
    QTest::newRow("started") << 1 << 1 << started;
    QTest::newRow("stopped") << 1 << 2 << QString("SERVICE: Stopped sucessfully.");
    QTest::newRow("wParam 0") << 0 << 1 << QString();
    QTest::newRow("lParam 3") << 1 << 3 << QString();
  }

  void serviceNoticesReachLogAndLogView() {
    QFETCH(int, wParam);
    QFETCH(int, lParam);
    QFETCH(QString, expected);
    // The data rows are made before the sandbox of the row exists.
    expected.replace("%HOME%", QString::fromStdString(ProgramHome()));
    TZulController controller;
    TZul window(controller);
    const std::string before = sandbox_->LogText();
    QCOMPARE(SendFromOtherThread(WM_ZUL_SERVICE_NOTICE, wParam, lParam), intptr_t{1});
    const std::string added = sandbox_->LogText().substr(before.size());
    auto* console = window.findChild<QPlainTextEdit*>("Console");
    QVERIFY(console);
    if (expected.isEmpty()) {
      QCOMPARE(added, std::string());
      QCOMPARE(console->toPlainText(), QString());
    } else {
      QVERIFY(added.find("] " + expected.toStdString() + "\r\n") != std::string::npos);
      QCOMPARE(console->toPlainText(), expected);
    }
  }

  void closeMessageEndsTheApplication() {
    TZulController controller;
    TZul window(controller);
    QVERIFY(!controller.Terminating());
    QCOMPARE(SendFromOtherThread(WM_ZUL_CLOSE, 0, 0), intptr_t{1});
    QVERIFY(controller.Terminating());
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::MainWindowTest)
#include "main_window_test.moc"
