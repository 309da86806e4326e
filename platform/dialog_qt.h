// QtDialogWindow: CDialog's window over Qt Widgets. The controls are made
// from the template when the dialog is constructed, in pixels of the
// template's font (dialog_units_qt.h); Qt has no window menu of its own on
// Linux, so the window keeps one (a QMenu that starts with Close).
//
// For the Qt side of the program and the tests that drive a dialog with Qt
// Test: the window and its controls as widgets.
#ifndef KELVRANE_PLATFORM_DIALOG_QT_H_
#define KELVRANE_PLATFORM_DIALOG_QT_H_

#include <QDialog>
#include <QMenu>
#include <map>

#include "platform/dialog.h"
#include "platform/dialog_units_qt.h"
#include "platform/dialog_window.h"

namespace kelvrane {

class QtDialogWindow final : public QDialog, public DialogWindow {
 public:
  QtDialogWindow(CDialog& owner, const DialogTemplate& dialog_template, QWidget* parent);
  ~QtDialogWindow() override;

  CDialog& Owner() const { return m_owner; }
  QWidget* Item(int id) const;
  QMenu* SystemMenu() { return &m_systemMenu; }
  // Opens the window menu at `global_pos` (as a right click would); not
  // while the dialog is blocked.
  void ShowSystemMenu(const QPoint& global_pos);
  const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

  // DialogWindow.
  int RunModal() override;
  void EndModal(int result) override { done(result); }
  bool IsVisible() const override { return isVisible(); }
  CString ItemText(int id) const override;
  void SetItemText(int id, const CString& text) override;
  void FocusItem(int id) override;
  void LimitItemText(int id, int max_chars) override;
  void SetIcon(HICON icon) override;
  void SetItemToolTip(int id, const CString& text) override;
  void SetItemTextColor(int id, std::optional<COLORREF> color) override;
  void AppendSystemMenuItem(unsigned id, const CString& text) override;
  void DefaultSysCommand(unsigned /*id*/, long /*param*/) override {}

  // QDialog: OK and Cancel as the dialog's commands.
  void accept() override { m_owner.SendCommand(IDOK); }
  void reject() override { m_owner.SendCommand(IDCANCEL); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls(const DialogTemplate& dialog_template);
  int FittedLabelWidth(const DialogTemplate& dialog_template, const ControlTemplate& label,
                       const QRect& rect, int text_width) const;

  CDialog& m_owner;
  DialogBaseUnits m_baseUnits;
  std::map<int, QWidget*> m_controls;
  QMenu m_systemMenu;
};

// The dialog's window and its control `id` (null when it has none).
QtDialogWindow* QtWindow(const CDialog& dialog);
QWidget* QtDlgItem(const CDialog& dialog, int id);
// The dialog whose window `widget` is; null for any other widget.
CDialog* DialogOfWidget(QWidget* widget);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_QT_H_
