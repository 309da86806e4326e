// kelvrane: the desktop program.
#include <cstdio>
#include <cstring>

#include "app/kelvrane_app.h"
#include "bench/kernel_path.h"
#include "common/version.h"

namespace {

kelvrane::CKelvraneApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window-system set-up, so it works without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(kelvrane::VersionText("kelvrane", kelvrane::ActiveKernelName()).c_str(), stdout);
      return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
  }
  return kelvrane::AfxWinMain(argc, argv);
}
