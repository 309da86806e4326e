// kelvrane_win32_screenshots main|about READY DONE: shows the main window's
// template (its placeholders as they are: the facts need the program's
// machine services) or the About window, writes the file READY once the
// window has been painted, and closes it when the file DONE appears. The
// pictures themselves are taken from outside (scripts/windows-screenshots.sh).
#include <cstdio>
#include <string>

#include "app/about_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "platform/app_object.h"
#include "platform/dialog.h"

namespace kelvrane {
namespace {

std::string g_ready;
std::string g_done;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void CALLBACK Poll(HWND hwnd, UINT, UINT_PTR, DWORD) {
  if (!Exists(g_ready)) {
    if (FILE* f = std::fopen(g_ready.c_str(), "w")) std::fclose(f);
  }
  if (Exists(g_done)) EndDialog(hwnd, IDOK);
}

template <typename Base>
class Shown : public Base {
 public:
  using Base::Base;

 protected:
  bool OnInitDialog() override {
    const bool focus = Base::OnInitDialog();
    this->SetIcon(LoadIconResource(IDR_MAINFRAME));
    // The first tick comes after the window has painted.
    SetTimer(this->GetSafeHwnd(), 1, 500, Poll);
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
    Shown<CDialog> main_window(MainDialogTemplate());
    main_window.DoModal();
  }
  return 0;
}
