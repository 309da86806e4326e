#include <cstdlib>
#include <string>

#include "common/profile.h"
#include "common/profile_path.h"

namespace kelvrane {

const char kProfileNoPathText[] = "neither XDG_CONFIG_HOME nor HOME names a folder for the profile";

std::string ProfileFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // A relative value counts as unset, so the path never depends on the current directory.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The root becomes empty, or the result would start with two slashes.
  if (folder == "/") folder.clear();
  return folder + "/kelvrane/kelvrane.INI";
}

std::optional<CString> ReadEarlierProfileValue(const std::string&, std::u16string_view,
                                               std::u16string_view) {
  return std::nullopt;  // the profile has always lived in the user's config folder here
}

}  // namespace kelvrane
