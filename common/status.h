// Status: why an operation refused its input or failed, as a reason code with
// the figures behind it and an English text, in the manner of LevelDB's
// Status. The code says what happened, so callers decide by it and never by
// comparing texts. The codes here are the generic ones; a reason that only
// one layer knows (too many threads, a command-line usage error) is that
// layer's own, carried as kRefused under the name the layer gives it. How
// the reason is worded for the user (the window's Japanese messages, the
// command line's English) is the front end's affair (see common/messages.h
// for the window's words).
#ifndef KELVRANE_COMMON_STATUS_H_
#define KELVRANE_COMMON_STATUS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvrane {

class Status {
 public:
  enum class Code : uint8_t {
    kOk = 0,
    kNotInteger,            // the text is no decimal integer
    kOutOfRange,            // outside [lower(), upper()]
    kTooLong,               // more than upper() characters
    kForbiddenCharacter,    // a character the query cannot carry
    kNotMeasured,           // nothing measured yet, so there is nothing to send
    kThreadCreationFailed,  // error_number() says why
    kInterrupted,           // stopped on request before the run was over
    kRefused,               // a layer's own reason: reason() names it, message() says it
  };

  // Success.
  Status() = default;

  static Status NotInteger(std::string_view text);
  static Status OutOfRange(int64_t lower, int64_t upper);
  static Status TooLong(int64_t max_chars);
  static Status ForbiddenCharacter(char16_t c);
  static Status NotMeasured();
  static Status ThreadCreationFailed(int error_number);
  static Status Interrupted();
  // A refusal for a reason of the caller's layer, which declares `reason` as
  // a string constant beside the function that refuses (e.g.
  // common/thread_count.h); the figures behind it go in lower and upper.
  static Status Refused(const char* reason, std::string message, int64_t lower = 0,
                        int64_t upper = 0);

  bool ok() const { return m_code == Code::kOk; }
  Code code() const { return m_code; }
  // The bounds of kOutOfRange, the limit of kTooLong, a refusal's figures;
  // 0 otherwise.
  int64_t lower() const { return m_lower; }
  int64_t upper() const { return m_upper; }
  // The errno value of kThreadCreationFailed; 0 otherwise.
  int error_number() const { return m_errorNumber; }
  // The reason in English with its figures, e.g. "must be from 1 to 1024";
  // empty on success.
  const std::string& message() const { return m_message; }
  // The layer's name of a kRefused reason ("too_many_threads"); empty
  // otherwise.
  std::string_view reason() const { return m_reason; }
  // Whether this is the refusal the layer names `reason`.
  bool Is(std::string_view reason) const { return m_code == Code::kRefused && m_reason == reason; }
  // A stable lower-case name of the code ("out_of_range"), or of the reason
  // for kRefused, for machine readers of the command line's JSON.
  const char* CodeName() const;

 private:
  Status(Code code, std::string message) : m_code(code), m_message(std::move(message)) {}

  Code m_code = Code::kOk;
  int64_t m_lower = 0;
  int64_t m_upper = 0;
  int m_errorNumber = 0;
  const char* m_reason = "";
  std::string m_message;
};

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_STATUS_H_
