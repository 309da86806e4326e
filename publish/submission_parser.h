// Reading a submission query back into its fields: the exact inverse of
// BuildSubmissionUrl followed by EncodeUrlForHandOver, so the result site and
// the program can never disagree on what a submission says.
//
// The reading is strict: anything the program cannot have produced is
// refused with the name of the field at fault, and nothing is guessed.
#ifndef KELVRANE_PUBLISH_SUBMISSION_PARSER_H_
#define KELVRANE_PUBLISH_SUBMISSION_PARSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/thread_count.h"

namespace kelvrane {

// The longest processor name the program sends: CPUID's 48-byte brand text.
inline constexpr size_t kMaxCpuNameUnits = 48;
// The longest operating-system name the program composes.
inline constexpr size_t kMaxOsNameUnits = 255;
// Largest processor count accepted; thread counts are those the program
// accepts (kMinThreads..kMaxThreads).
inline constexpr int32_t kMaxProcessors = 65536;

// A submission as the program measured it. Texts are UTF-8 with the passes
// undone where they can be ("!" back to "+"); a blank that stood for "&", "="
// or "!" stays a blank.
struct Submission {
  std::string handle;
  std::string cpu;
  std::string os;
  std::string clock;  // FREQ as sent, "3.400GHz"
  int32_t processors = 0;
  int32_t threads = 0;
  int32_t check = 0;
  int32_t score = 0;  // decoded from the check value
  // How the run went, from the fields a newer program appends. A query
  // without them is from an older program: revision 1, the rest unknown.
  std::optional<std::string> version;  // "1.2.3"
  int32_t revision = 1;                // the workload revision
  std::optional<std::string> kernel;   // "avx512", "avx2", "neon" or "portable"
  std::optional<bool> disturbed;
  std::optional<int32_t> spread_tenths;  // SPREAD in tenths of a percent
  std::optional<bool> virtual_machine;
};

struct SubmissionError {
  std::string field;    // the query key at fault ("" for the query as a whole)
  std::string message;  // Japanese, for the page that refuses it
};

// The check value's constants and the plausibility ceiling of a score.
struct CheckSettings {
  uint32_t multiplier = 0;
  uint32_t addend = 0;
  int64_t max_score_per_thread = 0;
};

// The constants the program itself was built with.
CheckSettings BuiltInCheckSettings(int64_t max_score_per_thread);

// The score whose check value is `check`, or nothing when no score in
// 0..INT32_MAX gives it.
std::optional<int32_t> DecodeCheckValue(int32_t check, uint32_t multiplier, uint32_t addend);

// Undoes every "%XX" escape (hex digits of either case); anything else,
// "+" included, stays as it is. False on a "%" without two hex digits.
// The one decoder of URL text, for the submission query and the site's forms.
bool PercentDecode(std::string_view text, std::string* out);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// `query` is the raw query text after "?", still percent-encoded. Returns
// false with *error filled when the query is not one the program can send.
//
// The run's fields (VERSION, REVISION, KERNEL, DISTURBED, SPREAD, VM) come
// all six or none: a program writes either all of them or, when older, none,
// so a partial set was edited by hand and is refused under the first missing
// field's name. The processor name is CPUID's or the system's: printable
// ASCII only, so that no look-alike character can make a second group of
// one model. The other texts may hold any character but control and format
// characters (zero-width or direction marks that hide or reorder text).
bool ParseSubmissionQuery(std::string_view query, const CheckSettings& settings, Submission* out,
                          SubmissionError* error);

}  // namespace kelvrane

#endif  // KELVRANE_PUBLISH_SUBMISSION_PARSER_H_
