// kelvrane-site's command line.
#ifndef KELVRANE_SITE_OPTIONS_H_
#define KELVRANE_SITE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelvrane::site {

struct SiteOptions {
  std::string command;  // "" (serve), "hide" or "unhide"
  int64_t result_id = 0;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;     // empty: the default file under the data folder
  std::string secret_file;  // empty: beside the default database
  int64_t rate_limit = 30;
  int64_t max_score_per_thread = 1000000;
  std::vector<std::string> trusted_proxies;
  bool help = false;
  bool version = false;
};

// False with *error set on anything it does not understand.
bool ParseSiteOptions(const std::vector<std::string>& args, SiteOptions* options,
                      std::string* error);
std::string SiteUsage();

// $XDG_DATA_HOME/kelvrane, else ~/.local/share/kelvrane.
std::string DefaultDataFolder();

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_OPTIONS_H_
