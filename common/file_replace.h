// Replacing a small file that belongs to the user (the profile) without ever
// leaving it half written, and without being turned against another file:
// the new text goes to a temporary file beside the old one, which is flushed
// and renamed over it.
//
// The replaced file keeps its owner, group and permission bits; a read-only
// file, another user's file and a file with further hard links are refused.
// A symbolic link (settings kept in a repository of one's own, say) is written
// through, to the file it names, and stays a link, but only when link and
// file have one owner and that owner is the effective user or root runs us:
// whoever can plant a link must not make us replace someone else's file. A
// program running as root (sudo keeping HOME) writes the user's file as the
// user's, and a file or folder it creates takes the owner of the folder it
// is made in, so the user can still change it afterwards.
#ifndef KELVRANE_COMMON_FILE_REPLACE_H_
#define KELVRANE_COMMON_FILE_REPLACE_H_

#include <string>
#include <string_view>

namespace kelvrane {

enum class ReplaceStatus {
  kReplaced,
  kReadOnly,      // the file has no write permission for its owner
  kNotOwned,      // the file, or a link to it, belongs to another user
  kDanglingLink,  // a symbolic link to nothing: where to write is unclear
  kHardLinked,    // a rename would split the file's other names from it
  kNotRegular,    // a folder, a device, a pipe...
  kFailed,        // the system refused (full disk, no permission on the folder...)
};

// Replaces the file at `path` with `bytes`, or creates it (mode 0600) and the
// folders above it that are missing (mode 0700: settings are private). On any
// status but kReplaced the file is as it was and no temporary file remains.
ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_FILE_REPLACE_H_
