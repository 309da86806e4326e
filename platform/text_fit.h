// Fitting the templates' texts to the font the system really draws them in.
//
// The templates were drawn for one font at 96 dpi. Another face (the
// template's is missing), another resolution or another renderer makes some
// texts wider than the control laid out for them, and a static control cuts
// what does not fit. The arithmetic here is free of system calls, so both
// backends share it and tests run it anywhere.
#ifndef KELVRANE_PLATFORM_TEXT_FIT_H_
#define KELVRANE_PLATFORM_TEXT_FIT_H_

#include <functional>
#include <string_view>

namespace kelvrane {

// A control's horizontal extent in pixels, right edge exclusive.
struct TextSpan {
  int left = 0;
  int right = 0;
  bool operator==(const TextSpan&) const = default;
};

// The extent a one-line control takes to show `needed` pixels: its own when
// wide enough; else it grows to the right up to `right_limit` (the next
// control on its line, or the window's edge), then to the left down to
// `left_limit`. It never shrinks; when even both limits don't give the room,
// it takes all of it.
TextSpan FitSpanToText(TextSpan span, int needed, int left_limit, int right_limit);

// Japanese faces that ship with every Windows since Vista, for a template
// whose face is not installed (ＭＳ Ｐゴシック is an optional feature on
// non-Japanese Windows 10 and 11).
inline constexpr const char16_t* kDialogFaceFallbacks[] = {u"Meiryo UI", u"Yu Gothic UI"};

// `face` when `installed` says it is; else the first installed fallback;
// else `face` after all (the system substitutes what it can).
const char16_t* ChooseDialogFace(const char16_t* face,
                                 const std::function<bool(std::u16string_view)>& installed);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_TEXT_FIT_H_
