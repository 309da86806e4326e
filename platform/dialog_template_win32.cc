#include <cstdint>
#include <vector>

#include "platform/dialog_win32.h"

namespace kelvrane {
namespace {

// Predefined window classes as atoms.
constexpr uint16_t kButtonAtom = 0x0080;
constexpr uint16_t kEditAtom = 0x0081;
constexpr uint16_t kStaticAtom = 0x0082;

class TemplateWriter {
 public:
  void Word(uint16_t w) { m_words.push_back(w); }
  // Low word first, as a little-endian DWORD lies in memory: 0x00010002 becomes 0x0002, 0x0001.
  void DWord(uint32_t d) {
    Word(static_cast<uint16_t>(d & 0xFFFF));
    Word(static_cast<uint16_t>(d >> 16));
  }
  void Text(const char16_t* text) {
    for (const char16_t* c = text ? text : u""; *c; ++c) Word(static_cast<uint16_t>(*c));
    Word(0);
  }
  // Counts from the start of the buffer: 31 words get one zero, 32 none. The buffer itself must
  // therefore start on a DWORD boundary.
  void AlignDWord() {
    if (m_words.size() % 2) Word(0);
  }
  std::vector<uint16_t> Take() { return std::move(m_words); }

 private:
  std::vector<uint16_t> m_words;
};

void StylesOf(const ControlTemplate& control, uint32_t* style, uint32_t* ex_style, uint16_t* atom) {
  *style = WS_CHILD | WS_VISIBLE;
  *ex_style = 0;
  if (control.style & kTabStop) *style |= WS_TABSTOP;
  if (control.style & kGroup) *style |= WS_GROUP;
  if (control.style & kBorder) *style |= WS_BORDER;
  switch (control.kind) {
    case ControlKind::kStaticText:
      *atom = kStaticAtom;
      *style |= SS_LEFT;
      if (control.style & kNoPrefix) *style |= SS_NOPREFIX;
      if (control.style & kSunkenEdge) *ex_style |= WS_EX_STATICEDGE;
      break;
    case ControlKind::kStaticIcon:
      *atom = kStaticAtom;
      *style |= SS_ICON;
      break;
    case ControlKind::kEdit:
      *atom = kEditAtom;
      *style |= ES_LEFT | ES_AUTOHSCROLL;
      break;
    case ControlKind::kPushButton:
      *atom = kButtonAtom;
      *style |= (control.style & kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    // kDefaultButton has no effect here, since BS_OWNERDRAW and BS_DEFPUSHBUTTON are alternative
    // button types.
    case ControlKind::kOwnerDrawButton:
      *atom = kButtonAtom;
      *style |= BS_OWNERDRAW;
      break;
  }
}

}  // namespace

std::vector<uint16_t> BuildDialogTemplate(const DialogTemplate& dialog_template) {
  TemplateWriter out;
  // DS_SETFONT announces the point size and face after the caption; without it they would be read
  // as part of the first control.
  out.DWord(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  out.DWord(0);  // the extended style is set when the window is created
  // Must equal the number of records the loop writes.
  out.Word(static_cast<uint16_t>(dialog_template.controls.size()));
  out.Word(0);
  out.Word(0);
  out.Word(static_cast<uint16_t>(dialog_template.cx));
  out.Word(static_cast<uint16_t>(dialog_template.cy));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(dialog_template.caption);
  out.Word(static_cast<uint16_t>(dialog_template.font_points));
  out.Text(dialog_template.font_face);
  for (const ControlTemplate& control : dialog_template.controls) {
    // The texts before it vary in length, so a record could otherwise start on an odd word.
    out.AlignDWord();
    uint32_t style = 0;
    uint32_t ex_style = 0;
    uint16_t atom = 0;
    StylesOf(control, &style, &ex_style, &atom);
    out.DWord(style);
    out.DWord(ex_style);
    out.Word(static_cast<uint16_t>(control.x));
    out.Word(static_cast<uint16_t>(control.y));
    out.Word(static_cast<uint16_t>(control.cx));
    out.Word(static_cast<uint16_t>(control.cy));
    out.Word(static_cast<uint16_t>(control.id));  // -1 becomes 0xFFFF, the dialog manager's "no id"
    // 0xFFFF says that an atom follows instead of a class name; for icons it announces a resource
    // number in the same way.
    out.Word(0xFFFF);
    out.Word(atom);
    if (control.kind == ControlKind::kStaticIcon) {
      out.Word(0xFFFF);
      out.Word(static_cast<uint16_t>(control.icon));
    } else {
      out.Text(control.text);
    }
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace kelvrane
