// kelvrane-site: the result web site that the benchmark's send and view
// buttons open.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "site/options.h"
#include "site/secret.h"
#include "site/server.h"
#include "site/store.h"

using namespace kelvrane;
using namespace kelvrane::site;

int main(int argc, char** argv) {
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
  // Signals are taken by one thread with sigwait: no request thread is ever
  // interrupted, and the stop runs outside a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    const std::string folder = DefaultDataFolder();
    if (options.database.empty() || options.secret_file.empty()) {
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    if (options.database.empty()) options.database = "sqlite:" + folder + "/results.db";

    if (!options.command.empty()) {
      Store store(options.database, 1);
      if (!store.SetHidden(options.result_id, options.command == "hide")) {
        std::cerr << "kelvrane-site: no result " << options.result_id << "\n";
        return 1;
      }
      std::cout << (options.command == "hide" ? "hidden: " : "shown again: ") << options.result_id << "\n";
      return 0;
    }

    SiteSettings settings;
    settings.secret = LoadOrCreateSecret(options.secret_file.empty() ? folder + "/site-secret" : options.secret_file);
    settings.rate_limit = options.rate_limit;
    settings.trusted_proxies = options.trusted_proxies;
    settings.check = BuiltInCheckSettings(options.max_score_per_thread);
    Store store(options.database, settings.threads);
    Site site(store, settings);
    if (!site.Bind(options.host, options.port)) {
      std::cerr << "kelvrane-site: cannot listen on " << options.host << ":" << options.port << "\n";
      return 1;
    }
    std::atomic<bool> stopping{false}, finished{false};
    std::thread stopper([&] {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
      stopping = true;
      // A signal during start-up comes before there is a loop to stop.
      while (!finished) {
        if (site.IsRunning()) {
          site.Stop();
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    std::cerr << "kelvrane-site: serving http://" << options.host << ":" << site.port() << "/kelvrane/ from "
              << (options.database.rfind("sqlite:", 0) == 0 ? options.database : std::string("PostgreSQL")) << "\n";
    const bool served = site.Serve();
    finished = true;
    // Serve() also returns when listening fails; wake the stopper then.
    const bool asked = stopping.load();
    if (!asked) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    if (!served && !asked) {
      std::cerr << "kelvrane-site: the listening socket failed\n";
      return 1;
    }
    std::cerr << "kelvrane-site: stopped\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kelvrane-site: " << e.what() << "\n";
    return 1;
  }
}
