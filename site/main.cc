// kelvrane-site: the result web site that the benchmark's send and view
// buttons open.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "site/options.h"
#include "site/secret.h"
#include "site/server.h"
#include "site/store.h"

namespace kelvrane::site {
namespace {

int Main(int argc, char** argv) {
  SiteOptions options;
  std::string error;
  if (!ParseSiteOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "kelvrane-site: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << SiteUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "kelvrane-site " << KELVRANE_SITE_VERSION << "\n";
    return 0;
  }
  // Signals are taken by one thread with sigwait: no request thread is ever
  // interrupted, and the stop runs outside a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Idle kept-open connections cost a descriptor each, nothing more: allow
  // as many as the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Start-up may wait (a secret file that is a pipe, a database that does
  // not answer): a stop signal then ends the process at once, since
  // nothing has been served yet.
  std::atomic<bool> stopping{false}, finished{false};
  Site* running_site = nullptr;
  std::mutex site_mutex;
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    stopping = true;
    std::lock_guard lock(site_mutex);
    if (finished) return;
    if (!running_site) {
      static const char kMessage[] = "kelvrane-site: stopped during start-up\n";
      [[maybe_unused]] const ssize_t written = ::write(2, kMessage, sizeof kMessage - 1);
      std::_Exit(1);
    }
    running_site->Stop();
  });
  // Wakes the stopper when the site ends by itself, so it can be joined.
  auto finish = [&] {
    if (!stopper.joinable()) return;
    {
      std::lock_guard lock(site_mutex);
      finished = true;
      running_site = nullptr;
    }
    // The stopper waits for SIGTERM in sigwait with the signal blocked: this
    // wakes it, it does not end it.
    if (!stopping)
      pthread_kill(stopper.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    stopper.join();
  };

  try {
    const std::string folder = DefaultDataFolder();
    if (!options.command.empty()) {
      // Hiding changes an existing database; it never makes one.
      if (options.database.empty()) options.database = "sqlite:" + folder + "/results.db";
      if (options.database.rfind("sqlite:", 0) == 0 &&
          !std::filesystem::exists(options.database.substr(7))) {
        std::cerr << "kelvrane-site: no database at " << options.database.substr(7) << "\n";
        finish();
        return 1;
      }
    }
    if (options.database.empty() || options.secret_file.empty()) {
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
    }
    if (options.database.empty()) options.database = "sqlite:" + folder + "/results.db";

    if (!options.command.empty()) {
      Store store(options.database, 1);
      if (!store.SetHidden(options.result_id, options.command == "hide")) {
        std::cerr << "kelvrane-site: no result " << options.result_id << "\n";
        finish();
        return 1;
      }
      std::cout << (options.command == "hide" ? "hidden: " : "shown again: ") << options.result_id
                << "\n";
      finish();
      return 0;
    }

    SiteSettings settings;
    settings.secret = LoadOrCreateSecret(options.secret_file.empty() ? folder + "/site-secret"
                                                                     : options.secret_file);
    settings.rate_limit = options.rate_limit;
    settings.trusted_proxies = options.trusted_proxies;
    settings.check = BuiltInCheckSettings(options.max_score_per_thread);
    settings.log = [](const std::string& line) {
      const std::string text = "kelvrane-site: " + line + "\n";
      [[maybe_unused]] const ssize_t written =
          ::write(2, text.data(), text.size());  // one line, one write
    };
    Store store(options.database, settings.threads);
    Site site(store, settings);
    std::string bind_error;
    if (!site.Bind(options.host, options.port, &bind_error)) {
      std::cerr << "kelvrane-site: cannot listen on " << options.host << ":" << options.port << ": "
                << bind_error << "\n";
      finish();
      return 1;
    }
    {
      std::lock_guard lock(site_mutex);
      running_site = &site;  // from here a stop signal stops the serving
    }
    std::cerr << "kelvrane-site: serving http://" << options.host << ":" << site.port()
              << "/kelvrane/ from "
              << (options.database.rfind("sqlite:", 0) == 0 ? options.database
                                                            : std::string("PostgreSQL"))
              << "\n";
    const bool served = site.Serve();
    const bool asked = stopping.load();
    finish();
    if (!served && !asked) {
      std::cerr << "kelvrane-site: the listening socket failed\n";
      return 1;
    }
    std::cerr << "kelvrane-site: stopped\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kelvrane-site: " << e.what() << "\n";
    finish();
    return 1;
  }
}

}  // namespace
}  // namespace kelvrane::site

int main(int argc, char** argv) { return kelvrane::site::Main(argc, argv); }
