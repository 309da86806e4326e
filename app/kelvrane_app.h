// CKelvraneApp: the application object. InitInstance runs the main window
// modally and returns false, which ends the program.
#ifndef KELVRANE_APP_KELVRANE_APP_H_
#define KELVRANE_APP_KELVRANE_APP_H_

#include "platform/app_object.h"

namespace kelvrane {

class CKelvraneApp : public CWinApp {
 public:
  CKelvraneApp();
  ~CKelvraneApp() override;

  bool InitInstance() override;
};

}  // namespace kelvrane

#endif  // KELVRANE_APP_KELVRANE_APP_H_
