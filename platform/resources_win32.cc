#include "platform/os_win32.h"

#include "platform/resources.h"

namespace kelvrane {

// LoadIcon's icons are shared: the system frees them with the program.
HICON LoadIconResource(int id) {
  return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

}  // namespace kelvrane
