/*
 * Moves values between a dialog's controls and its fields, with the CDataExchange object as the
 * state that the calls share. DDX_Text names its control through PrepareCtrl before it touches it,
 * so a DDV check has to follow the DDX_Text of the same control: Fail and LastControl point at
 * whatever was prepared last.
 */
#include "platform/data_exchange.h"

#include <cstdint>

#include "common/decimal.h"
#include "common/messages.h"
#include "platform/dialog.h"
#include "platform/message_box.h"

namespace kelvrane {

void CDataExchange::Fail() {
  m_bFailed = true;
  if (m_idLastControl != 0) m_pDlgWnd->GotoDlgCtrl(m_idLastControl);
}

void DDX_Text(CDataExchange* pDX, int id, int32_t& value) {
  if (pDX->Failed()) return;
  pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    int32_t scanned = 0;
    if (!ParseDecimalInt32(pDX->m_pDlgWnd->GetDlgItemText(id), &scanned)) {
      AfxMessageBox(kMsgEnterInteger);
      pDX->Fail();
      return;
    }
    value = scanned;
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(id, DecimalText(value));
  }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  if (pDX->Failed()) return;
  pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->GetDlgItemText(id);
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int32_t value, int32_t min_value, int32_t max_value) {
  if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
  // Both ends belong to the range: with 1 to 9, the values 1 and 9 pass, 0 and 10 are refused.
  if (value < min_value || value > max_value) {
    AfxMessageBox(
        FormatMessageText(kMsgIntegerRange, {DecimalText(min_value), DecimalText(max_value)}));
    pDX->Fail();
  }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max_chars) {
  if (pDX->Failed()) return;
  // max_chars must not be negative, since the cast would turn it into a huge limit.
  if (pDX->m_bSaveAndValidate && value.size() > static_cast<size_t>(max_chars)) {
    AfxMessageBox(FormatMessageText(kMsgMaxChars, {DecimalText(max_chars)}));
    pDX->Fail();
    return;
  }
  // The last prepared control is the edit box this text came from.
  if (pDX->LastControl() != 0) pDX->m_pDlgWnd->LimitDlgItemText(pDX->LastControl(), max_chars);
}

}  // namespace kelvrane
