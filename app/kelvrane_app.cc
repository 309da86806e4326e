#include "app/kelvrane_app.h"

#include "app/kelvrane_dlg.h"

namespace kelvrane {

CKelvraneApp::CKelvraneApp() = default;

CKelvraneApp::~CKelvraneApp() = default;

bool CKelvraneApp::InitInstance() {
  {
    // The dialog's destructor writes the handle name to the profile.
    CKelvraneDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }
  return false;
}

}  // namespace kelvrane
