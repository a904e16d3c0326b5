// Medians of the desktop program's pieces that grow with the account and the log: loading a host
// list of 1000 rows into the host rows (and ticking them all from the stored ticks), and adding
// one line to the log view once it holds its 500 messages. With ZUL_BENCH_SERVER (a reference
// server on 127.0.0.1 whose account ZUL_BENCH_USER / ZUL_BENCH_PASSWORD holds the hosts named in
// ZUL_BENCH_HOSTS, "|"-separated), also an update round of those hosts ticked, and the longest
// time the event loop went without running a timer during it. On a sandboxed store in a
// temporary folder, offscreen unless QT_QPA_PLATFORM says otherwise.
#include "desktop/log_view.h"
#include "desktop/status_images.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "tools/sandboxed_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = 100;
constexpr int kMembersPerGroup = 3;
constexpr int kHostRows = 900;  // with the group rows: 1000 rows that carry an item
constexpr int kLoadRounds = 21;
constexpr int kTickRounds = 5;  // each tick writes Checked to the store: seconds a round
constexpr int kLogLines = 10000;

double Median(std::vector<double> samples) {
  const auto middle = samples.begin() + static_cast<long>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

template <typename F>
double Micros(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A host-list text with kGroups groups of kMembersPerGroup hosts and kHostRows hosts of their
// own, and the Checked text that ticks every one of those rows.
struct THostListText {
  std::string Hosts, Checked;
};

THostListText ThousandRows() {
  THostListText text;
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "group" + std::to_string(g);
    for (int m = 0; m < kMembersPerGroup; ++m)
      text.Hosts += group + ",member" + std::to_string(g * kMembersPerGroup + m) + "|";
    text.Checked += group + "|";
  }
  for (int h = 0; h < kHostRows; ++h) {
    const std::string host = "host" + std::to_string(h) + ".example.net";
    text.Hosts += host + "|";
    text.Checked += host + "|";
  }
  return text;
}

void BenchHostList() {
  zul::TZulController controller;
  const THostListText text = ThousandRows();
  zul::Globals->Registry.WriteString("Checked", text.Checked);
  std::vector<double> load, tick;
  for (int i = 0; i < kLoadRounds; ++i) {
    load.push_back(Micros([&] { controller.LoadHosts(text.Hosts); }));
    if (i < kTickRounds) tick.push_back(Micros([&] { controller.ApplyChecked(); }));
  }
  std::printf("desktop LoadHosts of 1000 rows (median of %d)\t%.2f\tms\n", kLoadRounds,
              Median(load) / 1000);
  std::printf("desktop ApplyChecked of 1000 stored ticks (median of %d)\t%.2f\tms\n", kTickRounds,
              Median(tick) / 1000);
}

// A line as the update of one host writes it: an image, the host's name and a link.
std::string LogLine(int i) {
  return "<img index=7> host" + std::to_string(i) +
         ".example.net: 沒有如此的主機, 按  <a name=\"refreshhosts\" "
         "hint=\"按這裡可以重新整理主機清單"
         "         \">這裡</a> 重新整理主機清單.    ";
}

void BenchLogView() {
  zul::TLogView view;
  view.SetImageProvider(zul::StatusPixmap);
  view.resize(361, 120);
  view.show();
  QCoreApplication::processEvents();  // exposed, so that a repaint really paints
  std::vector<double> add, shown;
  add.reserve(kLogLines);
  shown.reserve(kLogLines);
  for (int i = 0; i < kLogLines; ++i) {
    const std::string line = LogLine(i);
    add.push_back(Micros([&] { view.AddMessage(line); }));
    shown.push_back(Micros([&] { view.viewport()->repaint(); }));
  }
  const int count = view.MessageCount();
  if (count != zul::TLogView::kMaxMessages)
    std::fprintf(stderr, "zul-bench-desktop: the log view kept %d messages\n", count);
  std::printf("desktop log view: add one line at the 500-message cap (median of %d)\t%.1f\tus\n",
              kLogLines, Median(add));
  std::printf("desktop log view: paint after each line (median of %d)\t%.1f\tus\n", kLogLines,
              Median(shown));
}

// Counts the rows whose update was answered (image 3 or 4).
int AnsweredRows(zul::TZulController& controller) {
  int answered = 0;
  for (int row = 0; row < controller.HostList().rowCount(); ++row) {
    const int image = controller.HostList().StatusImage(row);
    if (image == 3 || image == 4) ++answered;
  }
  return answered;
}

qint64 ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A 1 ms timer runs through the round; the longest gap between two of its ticks, less its
// interval, is the longest the loop went without turning (in a nested wait's sleep, say). On a
// busy machine a gap also holds the time the thread waited for a processor, so the thread's own
// CPU time within the gaps is given too: what the handlers themselves took.
void BenchRound(const std::string& server) {
  const std::string hosts = qEnvironmentVariable("ZUL_BENCH_HOSTS").toStdString() + "|";
  zul::Globals->Registry.WriteString("UpdateServer", server);
  zul::Globals->Registry.WriteString("Username",
                                     qEnvironmentVariable("ZUL_BENCH_USER").toStdString());
  zul::Globals->SetPassword(qEnvironmentVariable("ZUL_BENCH_PASSWORD").toStdString());
  zul::Globals->Registry.WriteString("Checked", hosts);
  zul::TZulController controller;
  controller.LoadHosts(hosts);
  controller.ApplyChecked();
  const int rows = controller.HostList().rowCount() - 2;  // less the two header rows

  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0, lastCpu = 0, longestGap = 0, longestBusy = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
    longestGap = std::max(longestGap, now - lastTick);
    longestBusy = std::max(longestBusy, cpu - lastCpu);
    lastTick = now;
    lastCpu = cpu;
  });
  QEventLoop loop;
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (AnsweredRows(controller) >= rows || clock.elapsed() > 120000) loop.quit();
  });
  done.start(5);
  probe.start(1);
  lastTick = clock.nsecsElapsed();
  lastCpu = ThreadCpuNs();
  const qint64 start = lastTick;
  controller.UpdateNow1Click();
  loop.exec();
  const double roundMs = static_cast<double>(clock.nsecsElapsed() - start) / 1e6;
  std::printf("desktop update round of %d ticked hosts: start to last reply shown\t%.0f\tms\n",
              rows, roundMs);
  std::printf("desktop event loop longest block during that round (1 ms timer probe)\t%.1f\tms\n",
              static_cast<double>(longestGap) / 1e6 - 1.0);
  std::printf("desktop event loop longest block: the thread's CPU time in it\t%.1f\tms\n",
              static_cast<double>(longestBusy) / 1e6);
  if (AnsweredRows(controller) < rows)
    std::fprintf(stderr, "zul-bench-desktop: %d of %d rows answered\n", AnsweredRows(controller),
                 rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  zul::TSandboxedStore store;
  QApplication application(argc, argv);
  std::string error;
  if (!store.Open(error)) {
    std::fprintf(stderr, "zul-bench-desktop: %s\n", error.c_str());
    return 1;
  }
  // Requests of the controller would only ever go here; the benchmark sends none.
  zul::Globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:9");
  zul::TZulGlobals engine(zul::TZulGlobals::Mode::Desktop);
  zul::ZulGlobals = &engine;
  BenchHostList();
  BenchLogView();
  const QString server = qEnvironmentVariable("ZUL_BENCH_SERVER");
  if (!server.isEmpty()) BenchRound(server.toStdString());
  zul::ZulGlobals = nullptr;
  return 0;
}
