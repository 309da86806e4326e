# The Windows build while common/, bench/, sysinfo/, publish/ and cli/ still
# call POSIX directly: the dialog layer's Win32 backend, the windows' parts
# that need nothing else, and their tests under Wine.
# Wide (UTF-16) Windows calls throughout.
add_compile_definitions(UNICODE _UNICODE)

add_library(kelvrane_common STATIC common/utf.cc common/decimal.cc)
add_subdirectory(platform)

if(BUILD_TESTING)
  enable_testing()
  # Debian ships GoogleTest as sources only for other targets.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  add_subdirectory(tests/win32)
endif()
