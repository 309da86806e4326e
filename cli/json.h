// A minimal JSON writer for the command line's one output object.
#ifndef KELVRANE_CLI_JSON_H_
#define KELVRANE_CLI_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvrane {

class JsonWriter {
 public:
  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Int(int64_t value);
  // Finite numbers only; NaN and infinities become null.
  JsonWriter& Double(double value, int decimals = 6);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  const std::string& Text() const { return m_text; }

 private:
  JsonWriter& Open(char c);
  JsonWriter& Close(char c);
  void Separate();
  std::string m_text;
  bool m_needComma = false;
};

}  // namespace kelvrane

#endif  // KELVRANE_CLI_JSON_H_
