// The profile: the one setting Kelvrane keeps between uses (the handle name),
// shared by the desktop program and the command line.
//
// An INI text in UTF-8: "[Section]" lines and "Key=Value" lines; ";" and "#"
// lines are comments. Section and key names match without regard to ASCII
// letter case, blanks around them are ignored, and the first matching key of
// the first matching section counts.
//
// Values read back exactly as they were written. A value with blanks or tabs
// at either end, a control character (a line break, say) or a leading double
// quote is written in double quotes with backslash escapes (\" \\ \n \r \t,
// and \xHH for other controls); any other value is written bare. On reading,
// a bare value is taken without the blanks around it, and a value that is
// wholly in double quotes is taken from inside them, escapes undone. Only what UTF-8 cannot hold is lost: an unpaired surrogate
// comes back as U+FFFD.
//
// Nothing here throws or fails loudly; all functions are safe to call from
// any thread (concurrent writers of one file: the last rename wins, and the
// file is always one writer's whole text).
#ifndef KELVRANE_COMMON_PROFILE_H_
#define KELVRANE_COMMON_PROFILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/cstring.h"

namespace kelvrane {

// Where the program keeps the handle name, and what it is without one.
inline constexpr char16_t kProfileSection[] = u"Kelvrane";
inline constexpr char16_t kProfileHandleNameKey[] = u"HandleName";
inline constexpr char16_t kDefaultHandleName[] = u"nameless";

// A profile file larger than this is not read (the default is returned) and
// not rewritten (the write fails and leaves it as it is).
inline constexpr size_t kProfileMaxBytes = 256 * 1024;

// $XDG_CONFIG_HOME/kelvrane/kelvrane.INI when that variable holds an absolute
// path, else $HOME/.config/kelvrane/kelvrane.INI; empty when neither is known.
std::string ProfileFilePath();

// The value of `key` in `section`, or `default_value` when the file is
// missing, empty, unreadable, too large or not text (it holds a zero byte),
// or has no such key. A key present with an empty value gives the empty text.
// Invalid UTF-8 reads as U+FFFD.
CString ReadProfileString(const std::string& path, std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value);

// Sets `key` in `section` to `value`, keeping every other line of the file as
// it was (the section and key are added at the end when missing). Creates the
// directory when needed. Writes a temporary file beside the profile, flushes
// it to disk and renames it over the profile, so a crash or a failed write
// leaves the old file whole. Returns false on failure (nothing is reported;
// callers may ignore it). An existing file that cannot be read in full (or is
// larger than kProfileMaxBytes) is not replaced: false. A file that is no
// text (it holds a zero byte) has nothing worth keeping and is replaced.
bool WriteProfileString(const std::string& path, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROFILE_H_
