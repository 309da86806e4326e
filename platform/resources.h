// Icons compiled into the program, by resource id.
#ifndef KELVRANE_PLATFORM_RESOURCES_H_
#define KELVRANE_PLATFORM_RESOURCES_H_

#include "platform/win_defs.h"

#if defined(_WIN32)
// The system's icon handle, as <windows.h> declares it (STRICT).
struct HICON__;
#endif

namespace kelvrane {

#if defined(_WIN32)
using HICON = ::HICON__*;
#else
// An icon loaded from the program's resources. Shared and never freed, like
// the system's shared icons.
struct IconResource;
using HICON = const IconResource*;
#endif

// The icon resource `id` in every size the program has; null when there is
// none.
HICON LoadIconResource(int id);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_RESOURCES_H_
