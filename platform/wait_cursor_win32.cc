/*
 * Counts the live objects, so that the outermost one saves the earlier cursor and the last to go
 * restores it.
 */
#include "platform/os_win32.h"
#include "platform/wait_cursor.h"

namespace kelvrane {
namespace {

HCURSOR g_previous = nullptr;
int g_depth = 0;

}  // namespace

CWaitCursor::CWaitCursor() {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (g_depth++ == 0) g_previous = previous;
}

CWaitCursor::~CWaitCursor() {
  if (--g_depth == 0) SetCursor(g_previous);
}

}  // namespace kelvrane
