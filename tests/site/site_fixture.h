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
    m_folder = std::filesystem::temp_directory_path() /
               ("kelvrane-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_pStore = std::make_unique<Store>("sqlite:" + (m_folder / "r.db").string(), 4);
    m_pSite = std::make_unique<Site>(*m_pStore, settings);
    ASSERT_TRUE(m_pSite->Bind("127.0.0.1", 0));
    m_thread = std::thread([this] { m_pSite->Serve(); });
    m_pClient = std::make_unique<httplib::Client>("127.0.0.1", m_pSite->port());
    m_pClient->set_read_timeout(10);
    for (int i = 0; i < 500; ++i) {
      if (auto r = m_pClient->Get("/healthz"); r && r->status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the site did not come up";
  }

  void StopSite() {
    m_pClient.reset();
    m_pSite->Stop();
    m_thread.join();
    m_pSite.reset();
    m_pStore.reset();
    std::filesystem::remove_all(m_folder);
  }

  void TearDown() override { StopSite(); }

  std::filesystem::path m_folder;
  std::unique_ptr<Store> m_pStore;
  std::unique_ptr<Site> m_pSite;
  std::thread m_thread;
  std::unique_ptr<httplib::Client> m_pClient;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_TESTS_SITE_SITE_FIXTURE_H_
