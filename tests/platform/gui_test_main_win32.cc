// Test main of the Win32 window tests: the window system's side started as
// the program starts it.
#include <gtest/gtest.h>

#include "platform/app_object.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kelvrane::InitPlatform();
  return RUN_ALL_TESTS();
}
