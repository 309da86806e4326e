// Texts between CString and Qt. Both are UTF-16, so nothing is converted:
// every code unit, an unpaired surrogate included, passes as it is.
#ifndef KELVRANE_PLATFORM_QT_TEXT_H_
#define KELVRANE_PLATFORM_QT_TEXT_H_

#include <QString>

#include "common/cstring.h"

namespace kelvrane {

inline QString ToQString(const CString& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A template's text; null is the empty text.
inline QString ToQString(const char16_t* text) {
  return text ? QString::fromUtf16(text) : QString();
}

inline CString ToCString(const QString& text) {
  return CString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_QT_TEXT_H_
