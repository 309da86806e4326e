// Dialog units: how a template's coordinates become pixels.
//
// A template measures in dialog units of its font: a quarter of the font's
// average letter width horizontally and an eighth of its line height
// vertically, so a dialog keeps its proportions at every resolution.
#ifndef KELVRANE_PLATFORM_DIALOG_UNITS_H_
#define KELVRANE_PLATFORM_DIALOG_UNITS_H_

namespace kelvrane {

// number * numerator / denominator, rounded to the nearest integer with
// halves away from zero, the product formed in 64 bits. -1 when denominator
// is 0 (the classic contract, kept so callers need no special case).
int MulDiv(int number, int numerator, int denominator);

struct DialogBaseUnits {
  int cx = 0;  // pixels per 4 horizontal dialog units
  int cy = 0;  // pixels per 8 vertical dialog units
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_UNITS_H_
