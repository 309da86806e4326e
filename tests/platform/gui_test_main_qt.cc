// Test main of the window tests: an offscreen display unless the caller chose
// one, and a profile directory of its own so no test can touch the user's
// profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/app_object.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config_home;
  if (!config_home.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", config_home.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  kelvrane::InitPlatform();
  return RUN_ALL_TESTS();
}
