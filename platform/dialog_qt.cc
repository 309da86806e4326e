#include "platform/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/data_exchange.h"
#include "platform/fonts.h"
#include "platform/gdi_qt.h"
#include "platform/owner_draw_button.h"
#include "platform/qt_text.h"
#include "platform/resources.h"

namespace kelvrane {
namespace {

int ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

int CDialog::FittedLabelWidth(const DialogTemplate& dialog_template, const ControlTemplate& label,
                              const QRect& rect, int text_width) const {
  if (text_width <= rect.width()) return rect.width();
  // The stand-in font can be a little wider than the one the template was
  // drawn for. A one-line label then grows into the free space to its right
  // (never over another control or out of the window) instead of losing its
  // last characters.
  int limit = width();
  for (const ControlTemplate& other : dialog_template.controls) {
    if (&other == &label) continue;
    const QRect other_rect =
        DialogUnitsToPixels(QRect(other.x, other.y, other.cx, other.cy), m_baseUnits);
    const bool beside = other_rect.top() <= rect.bottom() && other_rect.bottom() >= rect.top();
    if (beside && other_rect.left() >= rect.right()) limit = std::min(limit, other_rect.left() - 1);
  }
  return std::max(rect.width(), std::min(text_width, limit - rect.left()));
}

CDialog::CDialog(const DialogTemplate& dialog_template, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_systemMenu(this) {
  setWindowTitle(ToQString(dialog_template.caption));
  const QFont font =
      TemplateFont(ToQString(dialog_template.font_face), dialog_template.font_points, ScreenDpiY());
  setFont(font);
  m_baseUnits = ComputeDialogBaseUnits(font);
  const QRect client =
      DialogUnitsToPixels(QRect(0, 0, dialog_template.cx, dialog_template.cy), m_baseUnits);
  setFixedSize(client.size());
  CreateControls(dialog_template);

  QAction* close = m_systemMenu.addAction(QStringLiteral("閉じる(&C)"));
  close->setData(SC_CLOSE);
  connect(&m_systemMenu, &QMenu::triggered, this,
          [this](QAction* action) { SendSysCommand(action->data().toUInt(), 0); });
  auto* shift_f10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(shift_f10, &QShortcut::activated, this,
          [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

CDialog::~CDialog() = default;

void CDialog::CreateControls(const DialogTemplate& dialog_template) {
  for (const ControlTemplate& control : dialog_template.controls) {
    QRect rect =
        DialogUnitsToPixels(QRect(control.x, control.y, control.cx, control.cy), m_baseUnits);
    const QString text = ToQString(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::kStaticText: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setIndent(0);
        label->setWordWrap(rect.height() >= 2 * fontMetrics().height());
        if (control.style & kSunkenEdge) {
          label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
          label->setLineWidth(1);
        } else {
          rect.setWidth(FittedLabelWidth(dialog_template, control, rect,
                                         fontMetrics().horizontalAdvance(text)));
        }
        widget = label;
        break;
      }
      case ControlKind::kStaticIcon: {
        auto* label = new QLabel(this);
        label->setPixmap(ToQIcon(LoadIconResource(control.icon)).pixmap(32, 32));
        label->setGeometry(rect.x(), rect.y(), 32, 32);
        widget = label;
        break;
      }
      case ControlKind::kEdit: {
        auto* edit = new QLineEdit(text, this);
        edit->setFrame(true);
        widget = edit;
        break;
      }
      case ControlKind::kPushButton:
      case ControlKind::kOwnerDrawButton: {
        QPushButton* button = control.kind == ControlKind::kPushButton
                                  ? new QPushButton(text, this)
                                  : new COwnerDrawButton(text, control.id, this);
        button->setAutoDefault(false);
        button->setDefault((control.style & kDefaultButton) != 0);
        const int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
        widget = button;
        break;
      }
    }
    if (control.kind != ControlKind::kStaticIcon) widget->setGeometry(rect);
    if (control.kind == ControlKind::kStaticText || control.kind == ControlKind::kStaticIcon) {
      widget->setFocusPolicy(Qt::NoFocus);
    } else {
      widget->setFocusPolicy((control.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (control.id != -1) {
      widget->setObjectName(QStringLiteral("control%1").arg(control.id));
      m_controls[control.id] = widget;
    }
  }
}

int CDialog::DoModal() {
  if (OnInitDialog()) {
    // The first control that takes the focus gets it when the window shows.
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this;
         widget = widget->nextInFocusChain()) {
      if (widget->focusPolicy() & Qt::TabFocus) {
        widget->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  return exec();
}

void CDialog::EndDialog(int result) { done(result); }

bool CDialog::OnInitDialog() { return UpdateData(false); }

bool CDialog::UpdateData(bool save_and_validate) {
  CDataExchange exchange(this, save_and_validate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

CString CDialog::GetDlgItemText(int id) const {
  QWidget* widget = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToCString(edit->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return ToCString(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToCString(button->text());
  return CString();
}

void CDialog::SetDlgItemText(int id, const CString& text) {
  QWidget* widget = GetDlgItem(id);
  const QString qtext = ToQString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != qtext) edit->setText(qtext);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(qtext);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(qtext);
  }
}

namespace {

const char kLimitProperty[] = "kelvraneTextLimit";

void ApplyLimit(QLineEdit* edit) {
  const int limit = edit->property(kLimitProperty).toInt();
  // Qt cuts a text longer than its maximum; the limit only restrains typing,
  // so the maximum follows a longer text down as it is shortened.
  edit->setMaxLength(std::max(limit, static_cast<int>(edit->text().size())));
}

}  // namespace

void CDialog::GotoDlgCtrl(int id) {
  QWidget* widget = GetDlgItem(id);
  if (widget == nullptr) return;
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void CDialog::LimitDlgItemText(int id, int max_chars) {
  auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
  if (edit == nullptr) return;
  const bool connected = edit->property(kLimitProperty).isValid();
  edit->setProperty(kLimitProperty, max_chars);
  ApplyLimit(edit);
  if (!connected)
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { ApplyLimit(edit); });
}

void CDialog::SetIcon(HICON icon) { setWindowIcon(ToQIcon(icon)); }

void CDialog::SetDlgItemToolTip(int id, const CString& text) {
  QWidget* widget = GetDlgItem(id);
  if (!widget) return;
  widget->setToolTip(ToQString(text));
  // Screen readers get what the pointer would show.
  widget->setAccessibleDescription(ToQString(text));
}

void CDialog::SetDlgItemTextColor(int id, std::optional<COLORREF> color) {
  QWidget* widget = GetDlgItem(id);
  if (!widget) return;
  QPalette palette = widget->parentWidget()->palette();
  if (color) palette.setColor(QPalette::WindowText, ToQColor(*color));
  widget->setPalette(palette);
}

void CDialog::AppendSystemMenuSeparator() { m_systemMenu.addSeparator(); }

void CDialog::AppendSystemMenuItem(unsigned id, const CString& text) {
  m_systemMenu.addAction(ToQString(text))->setData(id);
}

void CDialog::ShowSystemMenu(const QPoint& global_pos) {
  if (m_bInputBlocked) return;
  m_systemMenu.popup(global_pos);
}

void CDialog::SendCommand(int id) {
  if (m_bInputBlocked) return;
  OnCommand(id);
}

void CDialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnSysCommand(unsigned id, long /*param*/) {
  if ((id & 0xFFF0) == SC_CLOSE) SendCommand(IDCANCEL);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
        focused && focused->window() == this) {
      focused->click();
      return;
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisible() && button->isEnabled()) {
        button->click();
        return;
      }
    }
    SendCommand(IDOK);
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  ShowSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                             : mapToGlobal(QPoint(0, 0)));
  event->accept();
}

void CDialog::closeEvent(QCloseEvent* event) {
  // The close box is the window menu's Close: the cancel command, or nothing
  // while a command holds the window.
  if (!isVisible()) {
    event->accept();
    return;
  }
  event->ignore();
  SendSysCommand(SC_CLOSE, 0);
}

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Installed on the application, so it sees every event before its window or
// widget does.
class InputDropper final : public QObject {
 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    return IsUserInput(event->type());
  }
};

bool g_bInputHeld = false;

std::vector<std::function<void()>>& TasksAfterBlock() {
  static std::vector<std::function<void()>> tasks;
  return tasks;
}

}  // namespace

CInputBlock::CInputBlock(CDialog* dialog) : m_pDialog(dialog), m_pFilter(new InputDropper()) {
  QCoreApplication::instance()->installEventFilter(m_pFilter);
  m_pDialog->SetInputBlocked(true);
  g_bInputHeld = true;
}

CInputBlock::~CInputBlock() {
  // Input that reached the window system during the command is still queued:
  // deliver it to the filter now, or it would act once the command is over.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::instance()->removeEventFilter(m_pFilter);
  delete m_pFilter;
  m_pDialog->SetInputBlocked(false);
  g_bInputHeld = false;
  // A task may open a modal window; the command that held the program
  // finishes first.
  for (std::function<void()>& task : TasksAfterBlock())
    QTimer::singleShot(0, QCoreApplication::instance(), task);
  TasksAfterBlock().clear();
}

void CInputBlock::KeepPainting() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void RunWhenInputAllowed(std::function<void()> task) {
  if (g_bInputHeld) {
    TasksAfterBlock().push_back(std::move(task));
  } else {
    task();
  }
}

}  // namespace kelvrane
