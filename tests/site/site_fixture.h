// A site served on 127.0.0.1 from a thread, on its own SQLite file in a
// folder of its own, with a client that reaches it.
#ifndef KELVRANE_TESTS_SITE_SITE_FIXTURE_H_
#define KELVRANE_TESTS_SITE_SITE_FIXTURE_H_

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "site/server.h"
#include "site/store.h"

namespace kelvrane::site {

class SiteFixture : public testing::Test {
 protected:
  // Serves `settings` on a free port and waits (bounded) until it answers.
  // The folder is named after `name` and this process.
  void StartSite(const std::string& name, const SiteSettings& settings) {
    folder_ = std::filesystem::temp_directory_path() /
              ("kelvrane-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    store_ = std::make_unique<Store>("sqlite:" + (folder_ / "r.db").string(), 4);
    site_ = std::make_unique<Site>(*store_, settings);
    ASSERT_TRUE(site_->Bind("127.0.0.1", 0));
    thread_ = std::thread([this] { site_->Serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", site_->port());
    client_->set_read_timeout(10);
    for (int i = 0; i < 500; ++i) {
      if (auto r = client_->Get("/healthz"); r && r->status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the site did not come up";
  }

  void StopSite() {
    client_.reset();
    site_->Stop();
    thread_.join();
    site_.reset();
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  void TearDown() override { StopSite(); }

  std::filesystem::path folder_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Site> site_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_TESTS_SITE_SITE_FIXTURE_H_
