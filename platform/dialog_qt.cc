/*
 * Builds the dialog's window from its template as Qt widgets and turns Qt's events into the
 * framework's commands. The constructor converts dialog units to pixels and creates the controls,
 * which the item methods later find by id through m_controls. Clicks, menu choices, Enter and the
 * close box all end in the owner's SendCommand or SendSysCommand, where a held program drops them.
 * The functions at the end serve CInputBlock: an event filter on the application swallows user
 * input, and the two event-pumping functions rely on it being installed.
 */
#include "platform/dialog_qt.h"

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
#include <memory>

#include "platform/fonts_qt.h"
#include "platform/gdi_qt.h"
#include "platform/owner_draw_button_qt.h"
#include "platform/qt_text.h"
#include "platform/resources.h"

namespace kelvrane {
namespace {

// Without a screen the usual 96 dots per inch are assumed.
int ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

// Example: a label at x 10, 50 wide, with a text of 80 and a neighbour starting at 75 gets the
// limit 74 and the width min(80, 74 - 10) = 64. Without a neighbour in a window 200 wide it gets
// the full 80. The result is never narrower than the template's width.
int QtDialogWindow::FittedLabelWidth(const DialogTemplate& dialog_template,
                                     const ControlTemplate& label, const QRect& rect,
                                     int text_width) const {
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

QtDialogWindow::QtDialogWindow(CDialog& owner, const DialogTemplate& dialog_template,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_owner(owner),
      m_systemMenu(this) {
  // The order matters from here on: the base units are computed from the font, the window's size
  // from the base units, and CreateControls needs all three, since FittedLabelWidth reads the
  // window's width and the labels its font metrics.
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
  // One connection serves the whole menu, including items appended later, because each action
  // carries its command id as its data.
  connect(&m_systemMenu, &QMenu::triggered, this,
          [this](QAction* action) { m_owner.SendSysCommand(action->data().toUInt(), 0); });
  auto* shift_f10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(shift_f10, &QShortcut::activated, this,
          [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

QtDialogWindow::~QtDialogWindow() = default;

// Widgets are created in the template's order, which thereby becomes the order of the focus chain
// that Tab and RunModal follow.
void QtDialogWindow::CreateControls(const DialogTemplate& dialog_template) {
  for (const ControlTemplate& control : dialog_template.controls) {
    QRect rect =
        DialogUnitsToPixels(QRect(control.x, control.y, control.cx, control.cy), m_baseUnits);
    const QString text = ToQString(control.text);
    QWidget* widget = nullptr;
    // Each case must set widget, since the code after the switch uses it for every control.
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
        // An icon keeps 32 by 32 pixels whatever size the template gives, which is why the common
        // setGeometry below leaves icons out.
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
                                  : new COwnerDrawButton(text, control.id, this, &m_owner);
        // Qt makes the push buttons of a dialog auto-default, so that one with the focus becomes
        // the default button. Turned off, only the template's kDefaultButton decides what
        // isDefault reports to keyPressEvent.
        button->setAutoDefault(false);
        button->setDefault((control.style & kDefaultButton) != 0);
        // Copied because the click handler runs long after the loop's reference to the template
        // has ended.
        const int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { m_owner.SendCommand(id); });
        widget = button;
        break;
      }
    }
    if (control.kind != ControlKind::kStaticIcon) widget->setGeometry(rect);
    if (control.kind == ControlKind::kStaticText || control.kind == ControlKind::kStaticIcon) {
      widget->setFocusPolicy(Qt::NoFocus);
    } else {
      // A control without kTabStop can still be focused by a click, but Tab and the search in
      // RunModal pass it by.
      widget->setFocusPolicy((control.style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Controls with the id -1 can't be reached by id. Other ids should be unique, as a repeated
    // one leaves only the last control in the map.
    if (control.id != -1) {
      widget->setObjectName(QStringLiteral("control%1").arg(control.id));
      m_controls[control.id] = widget;
    }
  }
}

int QtDialogWindow::RunModal() {
  // A false result means that OnInitDialog has placed the focus itself or wants it left alone, so
  // no control is chosen here. The focus chain is a ring, and the walk ends when it comes back to
  // the window.
  if (InitDialog(m_owner)) {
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

// Null for an unknown id. qobject_cast passes null through, so the callers that only cast need no
// check of their own.
QWidget* QtDialogWindow::Item(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

CString QtDialogWindow::ItemText(int id) const {
  QWidget* widget = Item(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToCString(edit->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return ToCString(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToCString(button->text());
  return CString();
}

namespace {

// The limit is kept as a dynamic property of the edit box itself; whether the property exists also
// tells whether the box has been limited before.
const char kLimitProperty[] = "kelvraneTextLimit";

// Example with a limit of 10: a text of 14 gives the maximum 14, shortening it to 12 gives 12, and
// from 10 downwards the maximum stays 10.
void ApplyLimit(QLineEdit* edit) {
  const int limit = edit->property(kLimitProperty).toInt();
  // Qt cuts a text longer than its maximum; the limit only restrains typing,
  // so the maximum follows a longer text down as it is shortened.
  edit->setMaxLength(std::max(limit, static_cast<int>(edit->text().size())));
}

}  // namespace

void QtDialogWindow::SetItemText(int id, const CString& text) {
  QWidget* widget = Item(id);
  const QString qtext = ToQString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // Setting an equal text again would still move the cursor to the end and clear the undo
    // history.
    if (edit->text() == qtext) return;
    // A limited box takes a longer text set by the program whole.
    if (edit->property(kLimitProperty).isValid())
      edit->setMaxLength(std::max(edit->maxLength(), static_cast<int>(qtext.size())));
    // The maximum has to be raised before this call, or Qt would cut the text. In a limited box a
    // changed text then runs ApplyLimit, which settles the maximum for the new length.
    edit->setText(qtext);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(qtext);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(qtext);
  }
}

void QtDialogWindow::FocusItem(int id) {
  QWidget* widget = Item(id);
  if (widget == nullptr) return;
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void QtDialogWindow::LimitItemText(int id, int max_chars) {
  auto* edit = qobject_cast<QLineEdit*>(Item(id));
  if (edit == nullptr) return;
  // Read before the property is set, because afterwards it is valid in any case. DDV_MaxChars
  // comes here on each exchange, and without this test every call would add one more textChanged
  // connection.
  const bool connected = edit->property(kLimitProperty).isValid();
  edit->setProperty(kLimitProperty, max_chars);
  ApplyLimit(edit);
  if (!connected)
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { ApplyLimit(edit); });
}

void QtDialogWindow::SetIcon(HICON icon) { setWindowIcon(ToQIcon(icon)); }

void QtDialogWindow::SetItemToolTip(int id, const CString& text) {
  QWidget* widget = Item(id);
  if (!widget) return;
  widget->setToolTip(ToQString(text));
  // Screen readers get what the pointer would show.
  widget->setAccessibleDescription(ToQString(text));
}

void QtDialogWindow::SetItemTextColor(int id, std::optional<COLORREF> color) {
  QWidget* widget = Item(id);
  if (!widget) return;
  // Starting from the parent's palette rather than the widget's own lets nullopt undo a colour set
  // earlier.
  QPalette palette = widget->parentWidget()->palette();
  if (color) palette.setColor(QPalette::WindowText, ToQColor(*color));
  widget->setPalette(palette);
}

void QtDialogWindow::AppendSystemMenuItem(unsigned id, const CString& text) {
  // The id 0 stands for a separator, so no real menu item can use it.
  if (id == 0) {
    m_systemMenu.addSeparator();
  } else {
    m_systemMenu.addAction(ToQString(text))->setData(id);
  }
}

void QtDialogWindow::ShowSystemMenu(const QPoint& global_pos) {
  if (m_owner.IsInputBlocked()) return;
  // popup returns at once; the choice arrives later through the triggered signal.
  m_systemMenu.popup(global_pos);
}

// Only an unmodified Enter is handled here. The keypad's Enter carries KeypadModifier by itself
// and counts as unmodified, while Ctrl+Enter and other keys go on to QDialog.
void QtDialogWindow::keyPressEvent(QKeyEvent* event) {
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
        focused && focused->window() == this) {
      focused->click();
      return;
    }
    // A default button that is hidden or disabled is passed over, and Enter then sends IDOK
    // directly.
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisible() && button->isEnabled()) {
        button->click();
        return;
      }
    }
    m_owner.SendCommand(IDOK);
    return;
  }
  QDialog::keyPressEvent(event);
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  // A menu asked for by keyboard has no pointer position to open at, so it opens at the window's
  // top-left corner.
  ShowSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                             : mapToGlobal(QPoint(0, 0)));
  event->accept();
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
  // The close box is the window menu's Close: the cancel command, or nothing
  // while a command holds the window.
  if (!isVisible()) {
    event->accept();
    return;
  }
  // Refused first, so that Qt does not hide the window by itself: the dialog decides. SC_CLOSE
  // becomes IDCANCEL in OnSysCommand, and the base OnCancel then calls EndDialog.
  event->ignore();
  m_owner.SendSysCommand(SC_CLOSE, 0);
}

namespace {

// Paint, timer and plain mouse-move events are not listed and pass. Neither is Close, which
// closeEvent hands to SendSysCommand, where the dialog's own block stops it.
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
    // True tells Qt that the event is dealt with, so it goes no further.
    return IsUserInput(event->type());
  }
};

// Not null exactly while the filter is installed.
InputDropper* g_pInputDropper = nullptr;

}  // namespace

std::unique_ptr<DialogWindow> CreateDialogWindow(CDialog& dialog,
                                                 const DialogTemplate& dialog_template,
                                                 CDialog* parent) {
  return std::make_unique<QtDialogWindow>(dialog, dialog_template,
                                          parent ? QtWindow(*parent) : nullptr);
}

QtDialogWindow* QtWindow(const CDialog& dialog) {
  // The cast holds because CreateDialogWindow makes no other kind of window here.
  return static_cast<QtDialogWindow*>(&dialog.Window());
}

QWidget* QtDlgItem(const CDialog& dialog, int id) { return QtWindow(dialog)->Item(id); }

CDialog* DialogOfWidget(QWidget* widget) {
  // A null widget or one of another class gives null; the widget must be the dialog window itself,
  // not a control in it.
  auto* window = dynamic_cast<QtDialogWindow*>(widget);
  return window ? &window->Owner() : nullptr;
}

void SetUserInputDropped(bool dropped) {
  // Repeated calls with the same value change nothing. The application object must exist by then,
  // as the filter is installed on it.
  if (dropped && g_pInputDropper == nullptr) {
    g_pInputDropper = new InputDropper();
    QCoreApplication::instance()->installEventFilter(g_pInputDropper);
  } else if (!dropped && g_pInputDropper != nullptr) {
    QCoreApplication::instance()->removeEventFilter(g_pInputDropper);
    delete g_pInputDropper;
    g_pInputDropper = nullptr;
  }
}

// The filter is still installed: what the window system queued reaches it.
void DropQueuedUserInput() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The call lets all events through; leaving out the input is the filter's work, so this needs
// SetUserInputDropped(true) to be in force.
void ProcessEventsExceptInput() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PostToEventLoop(std::function<void()> task) {
  // A timer of 0 fires only when control is back in an event loop, so the caller finishes first.
  // The application is the context, so the task does not depend on any dialog still existing.
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

}  // namespace kelvrane
