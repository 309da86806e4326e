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

Status Status::TooManyThreads(int64_t processors) {
  const int64_t limit = processors * 2;
  Status s(Code::kTooManyThreads, "at most " + std::to_string(limit) +
                                      " on this machine (twice its " + std::to_string(processors) +
                                      " logical processors)");
  s.m_lower = processors;
  s.m_upper = limit;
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

Status Status::Usage(std::string message) { return Status(Code::kUsage, std::move(message)); }
Status Status::ProfileNotClean(std::string reason) {
  return Status(Code::kProfileNotClean, std::move(reason));
}

const char* Status::CodeName() const {
  switch (m_code) {
    case Code::kOk:
      return "ok";
    case Code::kNotInteger:
      return "not_integer";
    case Code::kOutOfRange:
      return "out_of_range";
    case Code::kTooManyThreads:
      return "too_many_threads";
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
    case Code::kUsage:
      return "usage";
    case Code::kProfileNotClean:
      return "profile_not_clean";
  }
  return "unknown";
}

}  // namespace kelvrane
