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
// wholly in double quotes is taken from inside them, escapes undone. Only
// what UTF-8 cannot hold is lost: an unpaired surrogate comes back as U+FFFD.
//
// Nothing here throws; all functions are safe to call from any thread
// (concurrent writers of one file: the last rename wins, and the file is
// always one writer's whole text).
#ifndef KELVRANE_COMMON_PROFILE_H_
#define KELVRANE_COMMON_PROFILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/cstring.h"

// <windows.h> names WriteProfileString as a macro for its own
// WriteProfileStringW; a file that includes it first still calls ours.
#ifdef WriteProfileString
#undef WriteProfileString
#endif

namespace kelvrane {

// Where the program keeps the handle name, and what it is without one.
inline constexpr char16_t kProfileSection[] = u"Kelvrane";
inline constexpr char16_t kProfileHandleNameKey[] = u"HandleName";
inline constexpr char16_t kDefaultHandleName[] = u"nameless";

// A profile file larger than this is not read (the default is returned) and
// not rewritten.
inline constexpr size_t kProfileMaxBytes = 256 * 1024;

// How reading or writing the profile went. Whatever is not kOk leaves the file
// as it was; ProfileStatusText says why, for a caller that shows it.
enum class ProfileStatus {
  kOk,            // read (or missing: the default), written, or already held the value
  kNoPath,        // no place for the profile is known
  kBadName,       // a section or key name that could not be found again once written
  kUnreadable,    // could not be read, or is no regular file
  kTooLarge,      // over kProfileMaxBytes
  kNotText,       // holds a zero byte, or is UTF-16: no profile of ours
  kNotUtf8,       // text in another encoding (Shift-JIS, say): rewriting would lose it
  kReadOnly,      // the user took the write permission away
  kNotOwned,      // the file, or a link to it, belongs to another user
  kDanglingLink,  // a symbolic link to a file that is not there
  kHardLinked,    // the file has other names that a replacement would cut off
  kWriteFailed,   // the system refused the write (full disk, folder not writable...)
};

// One English sentence for `status` ("" for kOk).
const char* ProfileStatusText(ProfileStatus status);

// The same reason in Japanese, for the window's messages, which say
// themselves that the file was left as it was ("" for kOk).
const char16_t* ProfileStatusWords(ProfileStatus status);

// $XDG_CONFIG_HOME/kelvrane/kelvrane.INI when that variable holds an absolute
// path, else $HOME/.config/kelvrane/kelvrane.INI; on Windows
// %APPDATA%\kelvrane\kelvrane.INI. In UTF-8; empty when no place is known.
std::string ProfileFilePath();

// The value of `key` in `section`, or `default_value` when the file is
// missing (on Windows a missing profile first takes the value from the
// kelvrane.INI that earlier versions kept in the Windows folder), empty,
// unreadable, too large or not text (a zero byte, UTF-16), or has no such
// key. A key present with an empty value gives the empty text.
// Bytes that are no UTF-8 read as U+FFFD (and *status says kNotUtf8).
CString ReadProfileString(const std::string& path, std::u16string_view section,
                          std::u16string_view key, std::u16string_view default_value,
                          ProfileStatus* status = nullptr);

// Sets `key` in `section` to `value`, keeping every other line of the file as
// it was (the section and key are added at the end when missing). Creates the
// directory when needed. Blanks around the names are dropped, as on reading;
// a name that is empty, holds a control character, "]" or "=", or (a key)
// starts with "[", ";" or "#" is refused. Returns true when the file holds
// the value afterwards; a file that already holds it is not touched. A file
// that ReadProfileString could not read cleanly is never rewritten: false.
// The file is replaced whole and atomically, keeping its owner and mode (see
// common/file_replace.h for links and for running as root).
bool WriteProfileString(const std::string& path, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value,
                        ProfileStatus* status = nullptr);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROFILE_H_
