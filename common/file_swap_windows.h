// The last step of replacing a file on Windows: the written temporary file
// takes the target's name, and whatever goes wrong the target's name keeps a
// whole file, the old or the new.
//
// ReplaceFileW fails in ways that leave the old file under another name or
// under none (antivirus or the indexer holding a file, a network share), so
// the old file is kept under a backup name until the replacement is
// confirmed, a file held by another program is tried again for a short while,
// and on every failure the backup goes back to the target's name. The call is
// a parameter so that tests can make it fail as the system does.
#ifndef KELVRANE_COMMON_FILE_SWAP_WINDOWS_H_
#define KELVRANE_COMMON_FILE_SWAP_WINDOWS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace kelvrane {

// ReplaceFileW's shape: replaces `target` by `replacement`, keeping the old
// file as `backup`; returns 0 or the system's error code.
using ReplaceFileCall = std::function<uint32_t(
    const std::wstring& target, const std::wstring& replacement, const std::wstring& backup)>;

// The system's own ReplaceFileW.
uint32_t SystemReplaceFile(const std::wstring& target, const std::wstring& replacement,
                           const std::wstring& backup);

// Puts the existing `target`'s place to `replacement` through `replace`.
// Returns 0 when `target` holds the replacement; else the last error, with
// `target` holding the old file and `replacement` still there for the caller
// to delete. No backup file remains in either case.
uint32_t SwapInReplacement(const std::wstring& target, const std::wstring& replacement,
                           const ReplaceFileCall& replace);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_FILE_SWAP_WINDOWS_H_
