#include <gtest/gtest.h>
#include <QCoreApplication>

// Every unit test runs with a Qt application object, so timers, socket notifiers and queued
// calls work as they do in the program.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
