// kelvrane_win32_screenshots main|about READY DONE: shows the main window
// with this machine's facts after one run on all its processors, or the
// About window; writes the file READY once the window has been painted (for
// the main window: once the run's score is shown), and closes it when the
// file DONE appears. The pictures themselves are taken from outside
// (scripts/windows-screenshots.sh).
#include <cstdio>
#include <string>

#include "app/about_dlg.h"
#include "app/kelvrane_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "platform/app_object.h"
#include "platform/dialog_win32.h"

namespace kelvrane {
namespace {

std::string g_ready;
std::string g_done;
// The main window while its run has not scored: not ready to be pictured.
CKelvraneDlg* g_running = nullptr;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CALLBACK Poll(HWND hwnd, UINT, UINT_PTR, DWORD) {
  if (g_running != nullptr && (g_running->m_nScore < 0 || g_running->IsInputBlocked())) return;
  if (!Exists(g_ready)) {
    if (FILE* f = std::fopen(g_ready.c_str(), "w")) std::fclose(f);
  }
  if (Exists(g_done)) EndDialog(hwnd, IDOK);
}

template <typename Base>
class Shown : public Base {
 public:
  using Base::Base;
  bool start_run = false;

 protected:
  bool OnInitDialog() override {
    const bool focus = Base::OnInitDialog();
    this->SetIcon(LoadIconResource(IDR_MAINFRAME));
    if (start_run) {
      HWND start = Win32DlgItem(*this, IDC_BENCHMARK_START);
      PostMessageW(Win32Hwnd(*this), WM_COMMAND, MAKEWPARAM(IDC_BENCHMARK_START, BN_CLICKED),
                   reinterpret_cast<LPARAM>(start));
    }
    // The first tick comes after the window has painted.
    SetTimer(Win32Hwnd(*this), 1, 500, Poll);
    return focus;
  }
};

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  using namespace kelvrane;
  if (argc != 4) {
    std::fprintf(stderr, "usage: kelvrane_win32_screenshots main|about READY DONE\n");
    return 2;
  }
  g_ready = argv[2];
  g_done = argv[3];
  InitPlatform();
  if (std::string(argv[1]) == "about") {
    Shown<CAboutDlg> about;
    about.DoModal();
  } else {
    Shown<CKelvraneDlg> main_window;
    g_running = &main_window;
    main_window.start_run = true;
    main_window.DoModal();
  }
  return 0;
}
