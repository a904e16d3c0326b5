#pragma once

#include "platform/timer.h"

#include <QMainWindow>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QWheelEvent;

namespace Ui {
class TZul;
}

namespace zul {

class THostListDelegate;
class TMemberHint;
class TOptions;
class TPassword;
class TSplitterBar;
class TTrayIcon;
class TUser;
class TWindowListener;
class TZulController;

// The desktop main window: the account line, the host list over the controller's rows, the
// splitter bar with the address and the Options button, and the log view. It draws what the
// controller reports and hands the user's input and the other processes' window messages to it;
// it holds no logic of the engine. It answers on the window identity (class TZul and its
// caption), which is how the service, a second copy and the uninstaller find it.
//
// The constructor runs the whole creation, dialogs included: the splash screen, the retired
// version's refusal and the first start's account prompt. When one of them ends the program,
// Ended() is true once the constructor returns and the caller does not enter the event loop.
// Tests find every control by its object name (Label1 … Label10, ListView1, Button1, Button2,
// SpeedButton3, RxSplitter1, Panel3, Console, MemberHint, PopupMenu1/3/4 and their entries).
// The controller outlives the window. GUI thread only.
class TZul : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kBottomLimit = 50;  // the log panel never gets less

  explicit TZul(TZulController& controller, QWidget* parent = nullptr);
  ~TZul() override;

  bool Ended() const { return ended_; }
  // Ends the program at once: the open dialogs close, the geometry is not saved and the event
  // loop ends. The answer to WM_ZUL_CLOSE and the last step of a closing that is allowed.
  void EndApplication();
  // Shows the window once the creation is done, or leaves the program in the tray.
  void ShowAtStart();

  // --- the tray and the hidden state (main_window_tray.cpp)
  // Minimised, the program lives in the tray only (no window, no taskbar entry) where a tray
  // exists, and as a minimised taskbar window where none does. Both write Hidden.
  void MinimizeApplication();
  void RestoreApplication();
  void SetHidden(bool hidden);
  // The tray menu's entries.
  void Show1Click();
  void Hide1Click();
  void About1Click();
  void LogExit1Click();
  TTrayIcon* TrayIcon = nullptr;  // RxTrayIcon1 and PopupMenu2

  // --- the end of the session (main_window_session.cpp)
  // The session manager's question before it ends the session (commitDataRequest).
  void WMQueryEndSession();
  // The session manager's end of the session, SIGTERM, SIGINT and SIGHUP all come here: the
  // program ends as through the tray's Exit entry.
  void EndSession();

  // The window messages; the result goes back to the sender.
  intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
  bool IsListening() const;

  std::unique_ptr<TTimer> Startup;  // started last in the creation; runs once
  void StartupTimer();

  bool AllowClose = false;         // closing ends the program; until then it minimises the window
  int Button2Tag = 0;              // the Options page that the next Button2Click asks for
  TUser* AccountDialog = nullptr;  // while Button1Click shows it
  TPassword* PasswordDialog = nullptr;  // while Show1Click asks for the tray password
  TOptions* OptionsDialog = nullptr;    // while Button2Click shows it

  // The splitter bar's top never goes above this (client y): three rows of the list stay.
  int TopLimit() const { return top_limit_; }

  // The user's commands, as the controls and the log links give them.
  void Button1Click();
  // The Options dialog on the page of Button2Tag; its OK is applied once it has closed.
  void Button2Click();
  void ConsoleLink(const QString& name);
  void PopupMenu1Popup();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- creation and life (main_window.cpp)
  void ConnectController();
  void ListenOnIdentity();
  void RetireAtStart();
  bool AskAccountAtFirstStart();
  void ShowRetirementMessage(const QString& text);
  void ServiceNotice(intptr_t wParam, intptr_t lParam);
  void SaveGeometry();
  void RestoreGeometry();

  // --- the tray (main_window_tray.cpp)
  void CreateTrayIcon();
  void BringForward();
  void AskTrayPassword(const std::string& password);

  // --- the end of the session (main_window_session.cpp)
  void ListenForSessionEnd();

  // --- sizes and places (main_window_layout.cpp)
  void RefreshLayouts();
  int NeededWidth();
  void FitWidthToFonts();
  void LimitSplitter();
  void DockPanels();
  void CentreOnScreen();
  void SetLabelText(QLabel* label, const QString& text);

  // --- the host list and the wheel (main_window_list.cpp)
  void SetUpList();
  int RowHeight() const;
  void ListView1MouseMove(const QPoint& point);
  void ListView1MouseUp(Qt::MouseButton button, const QPoint& point, const QPoint& screenPoint);
  void ListView1Enter();
  void FormMouseWheel(const QWheelEvent& event);

  // --- menus and links (main_window_menus.cpp)
  void CreateMenus();
  QAction* AddEntry(QMenu* menu, const char* name, const char* caption, const char* hint);
  void Label6Click();
  void SpeedButton3Click();
  void CopyIPtoclipboard1Click();
  void ConsoleTextAdded(int lineCount, bool scrolledUp);

  std::unique_ptr<Ui::TZul> ui_;
  TZulController& controller_;
  TSplitterBar* bar_ = nullptr;  // RxSplitter1
  THostListDelegate* delegate_ = nullptr;
  TMemberHint* MemberHint = nullptr;
  QPoint HintOrigin;  // list coordinates of the click that showed MemberHint
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu3 = nullptr;
  QMenu* PopupMenu4 = nullptr;
  QAction* UpdateNow1 = nullptr;
  QAction* RefreshHostList1 = nullptr;
  QAction* CheckAllItems1 = nullptr;
  QAction* UncheckAllItems1 = nullptr;
  TWindowListener* listener_ = nullptr;
  int top_limit_ = 0;
  bool ended_ = false;
};

}  // namespace zul
