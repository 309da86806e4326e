// Texts of the messages the user sees, shared by the window and the command
// line so that both refuse the same input with the same words.
#ifndef KELVRANE_COMMON_MESSAGES_H_
#define KELVRANE_COMMON_MESSAGES_H_

#include <cstdio>
#include <string>
#include <system_error>

#include "common/cstring.h"
#include "common/status.h"
#include "common/utf.h"

namespace kelvrane {

// Validation of typed values (data exchange).
inline constexpr char16_t kMsgEnterInteger[] = u"整数を入力してください。";
inline constexpr char16_t kMsgIntegerRange[] = u"%1 から %2 までの整数を入力してください。";
inline constexpr char16_t kMsgMaxChars[] = u"%1 文字以内で入力してください。";

// The benchmark run.
inline constexpr char16_t kMsgTooManyThreads[] =
    u"ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。";
inline constexpr char16_t kMsgThreadCreationFailed[] =
    u"ｽﾚｯﾄﾞを作成できませんでした。計測を中止しました。";

// Refusals of a submission.
inline constexpr char16_t kMsgNotMeasured[] = u"まだ、計測されていません。";
inline constexpr char16_t kMsgHandleNameChars[] = u"ﾊﾝﾄﾞﾙﾈｰﾑに & = ! の文字を入れないでください。";
// Sending a disturbed score asks first; No is the default.
inline constexpr char16_t kMsgSendDisturbed[] =
    u"このスコアは計測が乱れた回のもの（※）です。\n送ると結果サイトに表示されますが、順位や中央値に"
    u"は数えられません。\n送りますか？";
// A run whose transform kernel an environment variable narrowed compares
// kernels and is not sent.
inline constexpr char16_t kMsgKernelNarrowed[] =
    u"環境変数 KELVRANE_KERNEL で変換カーネルを %1 に絞った計測は送れません。"
    u"KELVRANE_KERNEL を外して計測し直してください。";
// The window's own addition: the profile file (%1) was left as it was, for
// the reason %2 (ProfileStatusWords).
inline constexpr char16_t kMsgProfileNotSaved[] =
    u"ﾊﾝﾄﾞﾙﾈｰﾑを保存できませんでした。ファイル %1 は変更していません。\n%2";

// Replaces %1, %2, ... (up to %9) with the given texts.
inline CString FormatMessageText(const char16_t* pattern, std::initializer_list<CString> args) {
  CString out;
  for (const char16_t* p = pattern; *p; ++p) {
    if (p[0] == u'%' && p[1] >= u'1' && p[1] <= u'9') {
      const size_t index = static_cast<size_t>(p[1] - u'1');
      if (index < args.size()) {
        out += *(args.begin() + index);
        ++p;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

inline CString DecimalText(long long value) {
  const std::string s = std::to_string(value);
  return CString(s.begin(), s.end());
}

// The window's words for a refusal or failure; empty for a reason the
// window never meets (an interrupted run, a command-line usage error).
inline CString UserMessage(const Status& status) {
  switch (status.code()) {
    case Status::Code::kNotInteger:
      return kMsgEnterInteger;
    case Status::Code::kOutOfRange:
      return FormatMessageText(kMsgIntegerRange,
                               {DecimalText(status.lower()), DecimalText(status.upper())});
    case Status::Code::kTooManyThreads:
      return kMsgTooManyThreads;
    case Status::Code::kTooLong:
      return FormatMessageText(kMsgMaxChars, {DecimalText(status.upper())});
    case Status::Code::kForbiddenCharacter:
      return kMsgHandleNameChars;
    case Status::Code::kNotMeasured:
      return kMsgNotMeasured;
    case Status::Code::kThreadCreationFailed:
      // The system's own reason follows the window's sentence.
      return CString(kMsgThreadCreationFailed) + u" (" +
             FromUtf8(std::generic_category().message(status.error_number())) + u")";
    case Status::Code::kOk:
    case Status::Code::kInterrupted:
    case Status::Code::kUsage:
    case Status::Code::kProfileNotClean:
      break;
  }
  return {};
}

// A clock rate as the window shows it: "%.3lfGHz".
inline CString GigahertzText(double ghz) {
  char text[512];  // room for any double with three decimals
  std::snprintf(text, sizeof text, "%.3lfGHz", ghz);
  return CString(text, text + std::char_traits<char>::length(text));
}

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_MESSAGES_H_
