#include "common/status.h"

#include <cstdio>
#include <system_error>

namespace kelvrane {

Status Status::NotInteger(std::string_view text) {
  return Status(Code::kNotInteger, "must be a whole number, not \"" + std::string(text) + "\"");
}

Status Status::OutOfRange(int64_t lower, int64_t upper) {
  Status s(Code::kOutOfRange,
           "must be from " + std::to_string(lower) + " to " + std::to_string(upper));
  s.m_lower = lower;
  s.m_upper = upper;
  return s;
}

Status Status::TooLong(int64_t max_chars) {
  Status s(Code::kTooLong, "at most " + std::to_string(max_chars) + " characters (UTF-16 units)");
  s.m_upper = max_chars;
  return s;
}

Status Status::ForbiddenCharacter(char16_t c) {
  char text[80];
  std::snprintf(text, sizeof text,
                "contains \"%c\"; \"&\", \"=\" and \"!\" would break the result URL",
                static_cast<char>(c));
  return Status(Code::kForbiddenCharacter, text);
}

Status Status::NotMeasured() { return Status(Code::kNotMeasured, "nothing has been measured yet"); }

Status Status::ThreadCreationFailed(int error_number) {
  Status s(Code::kThreadCreationFailed, "a worker thread could not be created: " +
                                            std::generic_category().message(error_number));
  s.m_errorNumber = error_number;
  return s;
}

Status Status::Interrupted() {
  return Status(Code::kInterrupted, "interrupted before the run was over");
}

Status Status::Refused(const char* reason, std::string message, int64_t lower, int64_t upper) {
  Status s(Code::kRefused, std::move(message));
  s.m_reason = reason;
  s.m_lower = lower;
  s.m_upper = upper;
  return s;
}

const char* Status::CodeName() const {
  switch (m_code) {
    case Code::kOk:
      return "ok";
    case Code::kNotInteger:
      return "not_integer";
    case Code::kOutOfRange:
      return "out_of_range";
    case Code::kTooLong:
      return "too_long";
    case Code::kForbiddenCharacter:
      return "forbidden_character";
    case Code::kNotMeasured:
      return "not_measured";
    case Code::kThreadCreationFailed:
      return "thread_creation_failed";
    case Code::kInterrupted:
      return "interrupted";
    case Code::kRefused:
      return m_reason;
  }
  return "unknown";
}

}  // namespace kelvrane
