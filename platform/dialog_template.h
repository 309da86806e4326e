// Dialog templates as data: the controls of a window, in tab order, with
// positions and sizes in dialog units of the template's font.
#ifndef KELVRANE_PLATFORM_DIALOG_TEMPLATE_H_
#define KELVRANE_PLATFORM_DIALOG_TEMPLATE_H_

#include <span>

namespace kelvrane {

enum class ControlKind {
  kStaticText,  // left-aligned label or value field
  kStaticIcon,  // an icon resource at its own size
  kEdit,        // single-line edit box, scrolling horizontally
  kPushButton,
  kOwnerDrawButton,  // a button the dialog draws itself (OnDrawItem)
};

// Style bits beyond "visible child".
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kTabStop = 1u << 0,
  kGroup = 1u << 1,
  kSunkenEdge = 1u << 2,  // value fields: a thin sunken frame
  kNoPrefix = 1u << 3,    // "&" is shown as it is
  kBorder = 1u << 4,
  kDefaultButton = 1u << 5,
};

struct ControlTemplate {
  int id;  // -1 for a control the code never addresses
  ControlKind kind;
  const char16_t* text;
  int x, y, cx, cy;
  unsigned style;
  int icon = 0;  // icon resource of a kStaticIcon
};

struct DialogTemplate {
  int id;
  const char16_t* caption;
  const char16_t* font_face;
  int font_points;
  int cx, cy;  // the client area, in dialog units
  std::span<const ControlTemplate> controls;
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_TEMPLATE_H_
