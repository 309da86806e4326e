/*
 * Turns the command-line words into a SiteOptions in one pass from left to right, and supplies the
 * usage text and the default data folder. ParseSiteOptions splits a word into a name and, where
 * the name takes one, a value, then writes the matching field; numbers pass through ParseInt,
 * which holds them to the range its caller gives. Parsing stops at the first word it cannot take,
 * with a message in *error, and fields set before that word keep their new values. A repeated
 * option replaces the earlier value, except --trusted-proxy, which adds to a list.
 */
#include "site/options.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "site/whole_number.h"

namespace kelvrane::site {
namespace {

// Writes *value only on success, so a refused text leaves the field's default in place.
bool ParseInt(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  const std::optional<int64_t> v = ParseWholeNumber(text, min, max);
  if (v) *value = *v;
  return v.has_value();
}

}  // namespace

bool ParseSiteOptions(const std::vector<std::string>& args, SiteOptions* o, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    const size_t eq = arg.find('=');
    static const char* const kValued[] = {
        "--listen",       "--database", "--secret-file", "--rate-limit", "--max-score-per-thread",
        "--trusted-proxy"};
    // Without an '=' eq is npos and substr gives the whole word, so "--listen=h:80" and "--listen"
    // both give the name --listen. The first '=' is the one that splits, so a value may hold more
    // of them, as a database URI can.
    const std::string name = arg.substr(0, eq);
    const bool takes_value =
        std::find(std::begin(kValued), std::end(kValued), name) != std::end(kValued);
    // Help and version are compared with the whole word, so "--help=x" is refused here. Words
    // without a leading dash pass on to the branches below.
    if (!takes_value && arg.rfind('-', 0) == 0 && arg != "--help" && arg != "-h" &&
        arg != "--version") {
      *error = "unknown option \"" + name + "\" (see --help)";
      return false;
    }
    if (takes_value) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
      } else if (i + 1 < args.size()) {
        // The next word is the value whatever it looks like, and ++i keeps the loop from reading
        // it again as an option.
        value = args[++i];
      } else {
        *error = arg + " needs a value";
        return false;
      }
    }
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--listen") {
      // The last colon divides host from port, so the colons of an IPv6 address stay with the
      // host: "[::1]:8080" gives "[::1]" and 8080, and the brackets are then taken off to leave
      // "::1".
      const size_t colon = value.rfind(':');
      int64_t port = 0;
      if (colon == std::string::npos || colon == 0 ||
          !ParseInt(value.substr(colon + 1), 0, 65535, &port)) {
        *error = "--listen takes HOST:PORT, not \"" + value + "\"";
        return false;
      }
      o->host = value.substr(0, colon);
      if (o->host.size() > 2 && o->host.front() == '[' && o->host.back() == ']')
        o->host = o->host.substr(1, o->host.size() - 2);
      o->port = static_cast<int>(port);
    } else if (arg == "--database") {
      o->database = value;
    } else if (arg == "--secret-file") {
      o->secret_file = value;
    } else if (arg == "--rate-limit") {
      if (!ParseInt(value, 0, 1000000000, &o->rate_limit)) {
        *error = "--rate-limit takes a whole number (0 = no limit), not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--max-score-per-thread") {
      if (!ParseInt(value, 1, 2147483647, &o->max_score_per_thread)) {
        *error = "--max-score-per-thread takes a positive whole number, not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--trusted-proxy") {
      o->trusted_proxies.push_back(value);
    } else if ((arg == "hide" || arg == "unhide") && o->command.empty()) {
      // A second command finds this field filled and ends in the unknown-argument branch. The
      // number must be the very next word, so options go before the command or after its number.
      o->command = arg;
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], 1, INT64_MAX / 2, &o->result_id)) {
        *error = arg + " takes the number of a result";
        return false;
      }
      ++i;
    } else {
      *error = "unknown argument \"" + arg + "\" (see --help)";
      return false;
    }
  }
  return true;
}

std::string SiteUsage() {
  return "Usage: kelvrane-site [--listen HOST:PORT] [--database URL] [--rate-limit N]\n"
         "                     [--secret-file PATH] [--trusted-proxy ADDR]... "
         "[--max-score-per-thread N]\n"
         "       kelvrane-site hide ID [--database URL]\n"
         "       kelvrane-site unhide ID [--database URL]\n"
         "\n"
         "The Kelvrane result site: receives results sent by the benchmark and ranks\n"
         "processors by the median score of their senders.\n"
         "\n"
         "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8080)\n"
         "  --database URL       sqlite:PATH (default sqlite:<data>/kelvrane/results.db,\n"
         "                       <data> being $XDG_DATA_HOME or ~/.local/share) or a\n"
         "                       PostgreSQL URI postgresql://user@host/db\n"
         "  --rate-limit N       results stored per sender per hour (default 30; 0 = no limit)\n"
         "  --secret-file PATH   key of confirmation tokens and sender keys, created with\n"
         "                       mode 0600 when missing (default <data>/kelvrane/site-secret);\n"
         "                       every process of one site needs the same file\n"
         "  --trusted-proxy ADDR a reverse proxy's address: its X-Forwarded-For names the\n"
         "                       sender (repeat for several proxies)\n"
         "  --max-score-per-thread N  highest plausible score per thread (default 1000000)\n"
         "  hide ID / unhide ID  take a result off every page, or put it back (the\n"
         "                       database must exist already)\n"
         "  --help, --version    this text, or the version\n"
         "\n"
         "Each request and each failure is logged to standard error in one line,\n"
         "with a keyed hash of the sender's address (never the address itself).\n"
         "GET /healthz answers 503 while the database cannot be written.\n"
         "SIGTERM or SIGINT stops the site after the requests in flight.\n";
}

std::string DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
  if (xdg && *xdg == '/') return std::string(xdg) + "/kelvrane";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the folder falls under the current directory.
  return std::string(home && *home ? home : ".") + "/.local/share/kelvrane";
}

}  // namespace kelvrane::site
