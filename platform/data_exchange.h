// Data exchange and validation between a dialog's controls and its fields.
//
// DoDataExchange calls these in order. From the controls, a refused value
// shows the framework's message, puts the focus (with the text selected)
// into the control that was exchanged last, and ends the exchange: every
// later call does nothing, and UpdateData returns false. A refused
// conversion leaves its field unchanged; a refused validation comes after the
// field has received the value, which stays there.
#ifndef KELVRANE_PLATFORM_DATA_EXCHANGE_H_
#define KELVRANE_PLATFORM_DATA_EXCHANGE_H_

#include <cstdint>

#include "common/cstring.h"

namespace kelvrane {

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool save_and_validate)
      : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}

  // The control `id` becomes the one a later refusal points at.
  void PrepareCtrl(int id) { m_idLastControl = id; }
  // Shows nothing itself: marks the exchange failed and moves the focus.
  void Fail();
  bool Failed() const { return m_bFailed; }
  int LastControl() const { return m_idLastControl; }

  const bool m_bSaveAndValidate;  // true: from the controls, with validation
  CDialog* const m_pDlgWnd;

 private:
  int m_idLastControl = 0;  // 0: none yet
  bool m_bFailed = false;
};

// A decimal integer ("%d"). From the control: optional blanks, an optional
// sign, digits, optional blanks, and a value that fits 32 bits; anything else
// is refused with "整数を入力してください。".
void DDX_Text(CDataExchange* pDX, int id, int32_t& value);
// A text, as it is.
void DDX_Text(CDataExchange* pDX, int id, CString& value);

// From the controls: refuses a value outside min..max with
// "%1 から %2 までの整数を入力してください。".
void DDV_MinMaxInt(CDataExchange* pDX, int32_t value, int32_t min_value, int32_t max_value);
// From the controls: refuses a text of more than max_chars UTF-16 code units
// with "%1 文字以内で入力してください。". In both directions it limits typing
// into the last exchanged edit box to max_chars (CDialog::LimitDlgItemText).
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max_chars);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DATA_EXCHANGE_H_
