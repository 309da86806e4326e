#include "platform/dialog.h"

#include <deque>
#include <utility>

#include "platform/data_exchange.h"
#include "platform/dialog_window.h"

namespace kelvrane {

CDialog::CDialog(const DialogTemplate& dialog_template, CDialog* parent)
    : m_pWindow(CreateDialogWindow(*this, dialog_template, parent)) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() { return m_pWindow->RunModal(); }

void CDialog::EndDialog(int result) { m_pWindow->EndModal(result); }

bool CDialog::IsWindowVisible() const { return m_pWindow->IsVisible(); }

bool CDialog::UpdateData(bool save_and_validate) {
  CDataExchange exchange(this, save_and_validate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

CString CDialog::GetDlgItemText(int id) const { return m_pWindow->ItemText(id); }

void CDialog::SetDlgItemText(int id, const CString& text) { m_pWindow->SetItemText(id, text); }

void CDialog::GotoDlgCtrl(int id) { m_pWindow->FocusItem(id); }

void CDialog::LimitDlgItemText(int id, int max_chars) { m_pWindow->LimitItemText(id, max_chars); }

void CDialog::SetIcon(HICON icon) { m_pWindow->SetIcon(icon); }

void CDialog::SetDlgItemToolTip(int id, const CString& text) {
  m_pWindow->SetItemToolTip(id, text);
}

void CDialog::SetDlgItemTextColor(int id, std::optional<COLORREF> color) {
  m_pWindow->SetItemTextColor(id, color);
}

void CDialog::AppendSystemMenuSeparator() { m_pWindow->AppendSystemMenuItem(0, CString()); }

void CDialog::AppendSystemMenuItem(unsigned id, const CString& text) {
  m_pWindow->AppendSystemMenuItem(id, text);
}

void CDialog::SendCommand(int id) {
  if (!m_bInputBlocked) OnCommand(id);
}

void CDialog::SendSysCommand(unsigned id, long param) {
  if (!m_bInputBlocked) OnSysCommand(id, param);
}

bool CDialog::OnInitDialog() { return UpdateData(false); }

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void CDialog::OnSysCommand(unsigned id, long param) {
  // The system adds its own bits to the low four.
  if ((id & 0xFFF0) == SC_CLOSE) {
    SendCommand(IDCANCEL);
  } else {
    m_pWindow->DefaultSysCommand(id, param);
  }
}

namespace {

int g_inputBlocks = 0;

std::deque<std::function<void()>>& WaitingTasks() {
  static auto* tasks = new std::deque<std::function<void()>>;
  return *tasks;
}

}  // namespace

CInputBlock::CInputBlock(CDialog* dialog)
    : m_pDialog(dialog), m_bDialogWasBlocked(dialog->IsInputBlocked()) {
  if (g_inputBlocks++ == 0) SetUserInputDropped(true);
  m_pDialog->SetInputBlocked(true);
}

CInputBlock::~CInputBlock() {
  // Input that reached the window system during the command is still
  // queued: drop it now, or it would act once the command is over.
  DropQueuedUserInput();
  m_pDialog->SetInputBlocked(m_bDialogWasBlocked);
  if (--g_inputBlocks > 0) return;
  SetUserInputDropped(false);
  // A task may open a modal window: the command that held the program
  // finishes first. A task that finds the program held again waits for
  // that block instead.
  std::deque<std::function<void()>> tasks = std::exchange(WaitingTasks(), {});
  for (std::function<void()>& task : tasks)
    PostToEventLoop([task = std::move(task)]() mutable { RunWhenInputAllowed(std::move(task)); });
}

void CInputBlock::KeepPainting() { ProcessEventsExceptInput(); }

void RunWhenInputAllowed(std::function<void()> task) {
  if (g_inputBlocks == 0) {
    task();
  } else {
    WaitingTasks().push_back(std::move(task));
  }
}

}  // namespace kelvrane
