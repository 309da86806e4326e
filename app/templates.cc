/*
 * Holds the two windows' layouts and their texts. The main window's template is constant data,
 * while the About window's is put together at first use because some of its texts are CString
 * objects. Its controls keep bare pointers into those strings, so strings, control array and
 * template all stay alive until the program ends.
 */
#include "app/templates.h"

#include "app/resource.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/win_defs.h"
#include "publish/result_url.h"

namespace kelvrane {
namespace {

constexpr char16_t kTemplateFont[] = u"ＭＳ Ｐゴシック";
// Stands in the value fields until OnInitDialog sets the real texts.
constexpr char16_t kValuePlaceholder[] = u"スタティック";

// Each row gives id, kind, text, position, size and style. The id -1 marks labels that no code
// addresses; the other ids tie a row to the dialog's exchange, its setters or its command switch.
constexpr ControlTemplate kMainControls[] = {
    {-1, ControlKind::kStaticText, u"ﾊﾝﾄﾞﾙﾈｰﾑ", 11, 8, 33, 8, kStyleNone},
    {IDC_HANDLE_NAME, ControlKind::kEdit, u"", 49, 5, 235, 14, kBorder | kTabStop},
    {-1, ControlKind::kStaticText, u"CPU の名前", 6, 25, 38, 8, kStyleNone},
    {IDC_CPU_NAME, ControlKind::kStaticText, kValuePlaceholder, 49, 23, 236, 11, kSunkenEdge},
    {-1, ControlKind::kStaticText, u"OS の種類", 12, 40, 32, 8, kStyleNone},
    {IDC_OS_NAME, ControlKind::kStaticText, kValuePlaceholder, 49, 38, 236, 11, kSunkenEdge},
    {-1, ControlKind::kStaticText, u"動作周波数（GHｚ）", 7, 57, 55, 8, kStyleNone},
    {IDC_CLOCK, ControlKind::kStaticText, kValuePlaceholder, 66, 55, 33, 11, kSunkenEdge},
    {-1, ControlKind::kStaticText, u"ﾌﾟﾛｾｯｻの数", 109, 56, 37, 8, kStyleNone},
    {IDC_PROCESSORS, ControlKind::kStaticText, kValuePlaceholder, 150, 54, 33, 11, kSunkenEdge},
    {-1, ControlKind::kStaticText, u"ｽﾚｯﾄﾞの数", 191, 56, 34, 8, kStyleNone},
    {IDC_THREADS, ControlKind::kEdit, u"", 229, 53, 33, 14, kBorder | kTabStop},
    {-1, ControlKind::kStaticText, u"スコア", 35, 73, 26, 8, kStyleNone},
    {IDC_SCORE, ControlKind::kStaticText, u"?", 66, 71, 43, 11, kSunkenEdge},
    {IDC_BENCHMARK_START, ControlKind::kPushButton, u"ﾍﾞﾝﾁﾏｰｸｽﾀｰﾄ(&S)", 10, 88, 59, 14, kTabStop},
    {IDC_SEND_RESULT, ControlKind::kPushButton, u"結果を送る(&E)", 77, 88, 49, 14, kTabStop},
    {IDC_VIEW_RESULTS, ControlKind::kPushButton, u"結果を見る(&R)", 133, 88, 50, 14, kTabStop},
    {IDC_SHOW_ABOUT, ControlKind::kPushButton, u"ﾊﾞｰｼﾞｮﾝ情報", 190, 88, 43, 14, kTabStop},
    {IDCANCEL, ControlKind::kPushButton, u"閉じる", 242, 88, 31, 14, kTabStop},
};

// The 297 by 109 area has to hold all the rows above: the buttons end at 88 + 14 = 102 and the
// widest fields at 49 + 236 = 285.
constexpr DialogTemplate kMainTemplate = {
    IDD_KELVRANE_DIALOG, u"Kelvrane Ver." KELVRANE_VERSION_SHORT, kTemplateFont, 9, 297, 109,
    kMainControls,
};

// The About texts come from the build settings, so the template is filled
// once at first use; the texts live as long as the program.
struct AboutTexts {
  // The About controls point into these strings through c_str(), so they must not be modified once
  // the template exists.
  CString notice = AboutNoticeText();
  CString web = AboutWebAddress();
  CString mail = AboutMailAddress();
};

const AboutTexts& TheAboutTexts() {
  // Created once and never deleted, so no destructor at program exit can invalidate the pointers
  // taken from it.
  static const AboutTexts* texts = new AboutTexts();
  return *texts;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMainTemplate; }

const DialogTemplate& AboutDialogTemplate() {
  // The lambda runs on the first call only. The size 8 is repeated in the span below, and both
  // must change when a control is added or removed, or the window would miss a row or read past
  // the array.
  static const ControlTemplate* controls = [] {
    const AboutTexts& texts = TheAboutTexts();
    return new ControlTemplate[8]{
        {-1, ControlKind::kStaticIcon, u"", 11, 17, 20, 20, kStyleNone, IDR_MAINFRAME},
        {-1, ControlKind::kStaticText, u"Kelvrane Version " KELVRANE_VERSION_SHORT, 44, 10, 119, 8,
         kGroup | kNoPrefix},
        {-1, ControlKind::kStaticText, texts.notice.c_str(), 44, 25, 119, 8, kGroup},
        {IDC_WEB_LINK, ControlKind::kOwnerDrawButton, texts.web.c_str(), 39, 40, 120, 13,
         kStyleNone},
        {-1, ControlKind::kStaticText, u"URL", 16, 43, 15, 8, kGroup},
        {-1, ControlKind::kStaticText, u"E-mail", 15, 60, 20, 8, kGroup},
        {IDC_MAIL_LINK, ControlKind::kOwnerDrawButton, texts.mail.c_str(), 39, 56, 70, 14,
         kStyleNone},
        {IDOK, ControlKind::kPushButton, u"OK", 67, 76, 40, 14, kGroup | kTabStop | kDefaultButton},
    };
  }();
  static const DialogTemplate about = {
      IDD_ABOUTBOX, u"ﾊﾞｰｼﾞｮﾝ情報 Kelvrane", kTemplateFont, 9, 170, 97, std::span(controls, 8),
  };
  return about;
}

CString LoadStringResource(int id) {
  // An ampersand marks the next letter as the keyboard shortcut, here A.
  if (id == IDS_ABOUTBOX) return u"ﾊﾞｰｼﾞｮﾝ情報(Kelvrane) (&A)...";
  return CString();
}

CString AboutNoticeText() { return FromUtf8(KELVRANE_ABOUT_NOTICE); }

CString AboutWebAddress() { return ResultServerBaseAddress(); }

// Returned without "mailto:", because this text is also the visible caption; the click handler
// adds the scheme.
CString AboutMailAddress() { return WidenLatin1(KELVRANE_CONTACT_EMAIL); }

}  // namespace kelvrane
