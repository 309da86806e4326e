// CWaitCursor: the busy cursor for as long as the object lives, over every
// window of the program. Nested objects stack; each takes away only its own.
// UI thread only.
#ifndef KELVRANE_PLATFORM_WAIT_CURSOR_H_
#define KELVRANE_PLATFORM_WAIT_CURSOR_H_

namespace kelvrane {

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_WAIT_CURSOR_H_
