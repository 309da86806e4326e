/*
 * Qt's stack of override cursors does the nesting: one push per object, one pop.
 */
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace kelvrane {

CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace kelvrane
