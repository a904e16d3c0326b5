#include <gtest/gtest.h>
#include <QCoreApplication>

#include <clocale>

// Every unit test runs with a Qt application object, so timers, socket notifiers and queued
// calls work as they do in the program.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The application takes the locale from the environment; the tests compare log lines byte for
  // byte in the plain time forms, whatever locale the developer works in.
  std::setlocale(LC_TIME, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
