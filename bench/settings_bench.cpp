// Median time of one settings read and one settings write on a fresh store in a temporary
// folder, as the program does them: through the settings object, on the open settings key; and
// of opening that store again, as every start of the program does.
#include "foundation/globals.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double MedianMicros(int rounds, F&& work) {
  std::vector<double> samples;
  samples.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    work(i);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(samples.begin(), samples.begin() + rounds / 2, samples.end());
  return samples[rounds / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  setenv("ZUL_MACHINE_DIR", (dir.path() + "/machine").toUtf8().constData(), 1);
  setenv("ZUL_USER_DIR", (dir.path() + "/user").toUtf8().constData(), 1);
  std::string error;
  auto globals = zul::TGlobals::Create(zul::RootKey::HKEY_LOCAL_MACHINE, error);
  if (!globals) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  constexpr int kRounds = 2000;
  globals->SetProxyAddress("proxy.example");
  double read = MedianMicros(kRounds, [&](int) { (void)globals->ProxyAddress(); });
  double write =
      MedianMicros(kRounds, [&](int i) { globals->SetProxyPort(std::to_string(8000 + i % 100)); });
  constexpr int kOpens = 200;
  double open = MedianMicros(kOpens, [&](int) {
    std::string openError;
    (void)zul::TGlobals::Create(zul::RootKey::HKEY_LOCAL_MACHINE, openError);
  });
  std::printf("settings read (median of %d)\t%.1f\tus\n", kRounds, read);
  std::printf("settings write (median of %d)\t%.1f\tus\n", kRounds, write);
  std::printf("settings store open, existing (median of %d)\t%.1f\tus\n", kOpens, open);
  return 0;
}
