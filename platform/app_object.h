// CWinApp: the one application object and the program's entry.
//
// The program defines exactly one object of a class derived from CWinApp,
// with static storage; its constructor registers it. main() calls
// AfxWinMain, which starts the window system, installs the font mappings and
// calls the object's InitInstance; InitInstance runs the program's windows
// and returns false, and the program ends.
#ifndef KELVRANE_PLATFORM_APP_OBJECT_H_
#define KELVRANE_PLATFORM_APP_OBJECT_H_

#include "common/cstring.h"

namespace kelvrane {

class CDialog;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Runs the program; true would mean "enter a message loop of our own",
  // which a dialog-based program never asks for.
  virtual bool InitInstance() { return false; }

  // The window that stands for the program while it runs (the main dialog).
  CDialog* m_pMainWnd = nullptr;
};

// The registered application object, or null.
CWinApp* AfxGetApp();

// The title of message boxes: the program's name.
CString AfxGetAppTitle();

// Starts the window system for argc/argv, installs the font mappings, runs
// AfxGetApp()->InitInstance() and returns the process's exit code (0).
// Without a display to show windows on, it prints one line that says what is
// missing and what works instead, and returns 1.
int AfxWinMain(int argc, char** argv);

// What AfxWinMain does before InitInstance; tests that start the window
// system themselves call it too.
void InitPlatform();

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_APP_OBJECT_H_
