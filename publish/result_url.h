// The URLs through which results reach the result web site.
//
// Everything between the values a submission carries and the hand-over to a
// browser: the character passes that keep the query's structure, the check
// value that carries the score, the text of both URLs, and the encoding of a
// URL text for the hand-over. No platform call happens here.
//
// The passes work on copies: the caller's texts (the window's fields, the
// handle name that the profile keeps) are never rewritten, so every
// submission of the same values sends the same query.
#ifndef KELVRANE_PUBLISH_RESULT_URL_H_
#define KELVRANE_PUBLISH_RESULT_URL_H_

#include <cstdint>
#include <string>

#include "common/cstring.h"
#include "common/messages.h"
#include "common/status.h"

namespace kelvrane {

// The longest handle name the window accepts, in UTF-16 code units.
inline constexpr int kMaxHandleNameChars = 32;

// The score while nothing has been measured.
inline constexpr int32_t kScoreNotMeasured = -1;

// The numbers of a submission.
struct ResultNumbers {
  int32_t score = kScoreNotMeasured;  // the last run's score; -1 before the first run
  int32_t processors = 0;             // logical processors found at start-up
  // The thread count of the run that produced the score: sending another
  // count beside it would publish a result nobody measured.
  int32_t threads = 0;
};

// "http://" + the result server's host (a build setting) + "/kelvrane/".
// Also the result site's top page.
CString ResultServerBaseAddress();

// The processor-name pass (also used for the OS name): each "&", "=" or "!"
// becomes a blank, each "+" becomes "!"; every other code unit, full-width
// forms and Japanese included, stays. The length never changes.
CString ApplyNamePass(const CString& text);

// Whether `handle_name` can be submitted, the checks in the order every
// front end applies them: kTooLong above kMaxHandleNameChars units, then
// kForbiddenCharacter at the first "&", "=" or "!".
Status CheckHandleName(const CString& handle_name);

// The handle-name pass: each "+" becomes "!". Returns false (and leaves
// *out unspecified) when the text holds "&", "=" or "!".
bool ApplyHandleNamePass(const CString& handle_name, CString* out);

// score * multiplier + addend in wrapping signed 32-bit arithmetic; the
// multiplier and addend are build settings that the result server shares.
int32_t CheckValue(int32_t score);

// The submission URL text: the base address, "fftsend2.cgi" and the query
//   ?ACTION=regist&HANDLE=h&CPU=c&OS=o&FREQ=clock&PROCESSER=p&THREAD=t&1354WC=check
// with h, c and o after their passes and clock unchanged. Nothing is
// encoded (see EncodeUrlForHandOver). Refusals, in this order: a score of -1
// gives kNotMeasured, then CheckHandleName's; *url is then left alone. (The
// window checks the length earlier, when it takes the name from its field,
// so there only the characters can still be refused here.)
Status BuildSubmissionUrl(const CString& handle_name, const CString& cpu_name,
                          const CString& os_name, const CString& clock_text,
                          const ResultNumbers& numbers, CString* url);

// How the score was measured: what lets the site keep apart scores that do
// not compare (another workload revision, another kernel path, a virtual
// machine) and leave disturbed runs out of its medians.
struct MeasurementFacts {
  std::string version;  // the program's version, e.g. "2.2.0"
  int revision = 0;     // the workload revision
  std::string kernel;   // "avx512", "avx2", "neon" or "portable"
  bool disturbed = false;
  double spread = 0.0;           // percent
  bool virtual_machine = false;  // false also when it is not known
};

// The same URL followed by, in this order,
//   &VERSION=v&REVISION=r&KERNEL=k&DISTURBED=0|1&SPREAD=s&VM=0|1
// with the spread as "%.1f". The check value is unchanged. Same refusals.
Status BuildSubmissionUrl(const CString& handle_name, const CString& cpu_name,
                          const CString& os_name, const CString& clock_text,
                          const ResultNumbers& numbers, const MeasurementFacts& facts,
                          CString* url);

// The viewing URL text: the base address + "fftentry2.cgi?ACTION=noregist".
CString BuildViewingUrl();

// The URL text as a browser must receive it: UTF-8, with every code unit
// that a URL cannot carry as itself percent-encoded ("%XX", upper-case hex):
// blanks, "#", "%", controls, non-ASCII and every other character outside
// the unreserved ones (A-Z a-z 0-9 - . _ ~), the sub-delimiters
// (! $ & ' ( ) * + , ; =) and ":", "@", "/", "?". Before the first "?" the
// brackets of an IP literal host are kept too. A server that decodes the
// query sees exactly the values that BuildSubmissionUrl put into it. An
// unpaired surrogate is encoded as U+FFFD. The result is pure ASCII.
std::string EncodeUrlForHandOver(const CString& url);

}  // namespace kelvrane

#endif  // KELVRANE_PUBLISH_RESULT_URL_H_
