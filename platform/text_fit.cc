/*
 * Widens a control's span in integer pixels and picks a dialog face, keeping no state; a null face
 * comes back as it is, before `installed` is asked.
 */
#include "platform/text_fit.h"

#include <algorithm>

namespace kelvrane {

TextSpan FitSpanToText(TextSpan span, int needed, int left_limit, int right_limit) {
  if (span.right - span.left >= needed) return span;
  // The outer max keeps the right edge when the limit lies inside the span. {10, 60} needing 80
  // within 0 and 70 becomes {0, 70}.
  span.right = std::max(span.right, std::min(right_limit, span.left + needed));
  if (span.right - span.left < needed)
    span.left = std::min(span.left, std::max(left_limit, span.right - needed));
  return span;
}

const char16_t* ChooseDialogFace(const char16_t* face,
                                 const std::function<bool(std::u16string_view)>& installed) {
  if (face == nullptr || installed(face)) return face;
  for (const char16_t* fallback : kDialogFaceFallbacks) {
    if (installed(fallback)) return fallback;
  }
  return face;
}

}  // namespace kelvrane
