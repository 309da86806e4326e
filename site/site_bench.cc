// site_bench: the result site under load with a million results.
//
// Seeds a database (default 1,000,000 results from 100,000 senders on 2,000
// processor models), serves it on 127.0.0.1 and reports the latency of the
// list page, api/cpus and the per-processor page (median and p99 of
// sequential requests) and the rate of confirmed submissions with 8
// concurrent clients. Each figure is also given against the same server's
// /healthz, so machines of different speed can be compared.
//
//   site_bench [--database URL] [--rows N] [--senders N] [--models N]
//              [--requests N] [--submissions N] [--reuse 1]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/utf.h"
#include "common/version.h"
#include "publish/result_url.h"
#include "site/server.h"
#include "site/store.h"
#include "tests/site/confirmation_form.h"

using namespace kelvrane;
using namespace kelvrane::site;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::string database;
  int64_t rows = 1000000, senders = 100000, models = 2000, requests = 300, submissions = 2000;
  bool reuse = false;  // measure a database seeded by an earlier run
};

std::string Model(int64_t m) {
  char name[64];
  std::snprintf(name, sizeof name, "Bench Processor Model %04lld", static_cast<long long>(m));
  return name;
}

int64_t Processors(int64_t model) { return int64_t{4} << (model % 4); }  // 4, 8, 16, 32

// Fills the database in batches, then rebuilds the summaries once. The random engine starts from a
// fixed seed, so runs with the same options and the same standard library produce the same rows.
void Seed(Store& store, const Options& o) {
  std::mt19937_64 random(42);
  std::normal_distribution<double> noise(1.0, 0.1);
  const int64_t batch = 20000;
  std::vector<StoredResult> rows;
  std::vector<std::string> senders;
  for (int64_t i = 0; i < o.rows; ++i) {
    const int64_t sender = static_cast<int64_t>(random() % static_cast<uint64_t>(o.senders));
    const int64_t model = sender % o.models;  // a sender keeps its machine
    const int64_t processors = Processors(model);
    const int64_t threads = random() % 2 == 0 ? 1 : processors;
    // The per-thread base lies between 1000 and 3988 and depends on the model alone. Model 1000
    // gives 1000 % 997 = 3, so 1009.
    const double per_thread = 1000.0 + static_cast<double>(model % 997) * 3.0;
    StoredResult r;
    r.id = i;
    r.handle = "user" + std::to_string(sender);
    r.cpu = Model(model) + "   ";
    r.os = "Debian GNU/Linux 12 (bookworm)";
    r.clock = "3.000GHz";
    r.processors = processors;
    r.threads = threads;
    // Normally distributed noise has no lower bound, so the floor of 1 keeps zero and negative
    // scores out.
    r.score = std::max<int64_t>(1, static_cast<int64_t>(per_thread * static_cast<double>(threads) * noise(random)));
    r.received_at = 1700000000 + i;
    // Groups of every kind: a tenth on another workload revision, an eighth
    // of the senders on virtual machines, half of the rest from programs
    // that did not say; some runs disturbed or too spread to count.
    if (sender % 2 == 0 || sender % 8 == 1) {
      // Sender numbers that leave 0, 1, 2, 4 or 6 when divided by 8 come here, and those that
      // leave 1 are the virtual machines. The others, with 3, 5 or 7, set only the revision of
      // this group of fields.
      r.version = "1.0.0";
      r.kernel = "avx2";
      r.revision = random() % 10 == 0 ? kWorkloadRevision + 1 : kWorkloadRevision;
      r.virtual_machine = sender % 8 == 1;
      r.disturbed = random() % 33 == 0;
      r.spread_tenths = static_cast<int64_t>(random() % 60);
    } else {
      r.revision = kWorkloadRevision;
    }
    rows.push_back(std::move(r));
    senders.push_back("bench-sender-" + std::to_string(sender));
    // The second condition flushes the last, partly filled batch: 50,000 rows go in as 20,000,
    // 20,000 and 10,000. Both vectors are cleared together because senders[k] belongs to rows[k].
    if (static_cast<int64_t>(rows.size()) == batch || i + 1 == o.rows) {
      store.BulkInsert(rows, senders);
      rows.clear();
      senders.clear();
    }
  }
  const auto summaries = Clock::now();
  store.RebuildSummaries();
  std::printf("summaries rebuilt in %.1f s\n", std::chrono::duration<double>(Clock::now() - summaries).count());
}

struct Latency {
  double median_ms, p99_ms;
};

// Sends the requests one after another over one client, going round the paths in turn. An answer
// other than 200 ends the whole program, so a figure never mixes in error pages.
Latency Measure(httplib::Client& client, const std::vector<std::string>& paths, int64_t requests) {
  std::vector<double> ms;
  for (int64_t i = 0; i < requests; ++i) {
    const auto start = Clock::now();
    auto r = client.Get(paths[static_cast<size_t>(i) % paths.size()]);
    const auto end = Clock::now();
    if (!r || r->status != 200) {
      std::fprintf(stderr, "site_bench: %s failed (%d)\n", paths[static_cast<size_t>(i) % paths.size()].c_str(),
                   r ? r->status : -1);
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 300 sorted samples the median is the one at index 150 and the p99 the one at index 297,
  // the third slowest.
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// Requests per second from 8 clients, each running `work` `per_client` times.
template <typename Work>
double Rate(int port, int64_t per_client, Work work) {
  std::atomic<int64_t> done{0};
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    // The client number is captured by value because the loop goes on changing c. The rest is
    // captured by reference, which holds since every thread is joined before Rate returns.
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30);
      for (int64_t i = 0; i < per_client; ++i) {
        if (!work(client, c, i)) {
          std::fprintf(stderr, "site_bench: a request failed\n");
          std::exit(1);
        }
        ++done;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  return static_cast<double>(done.load()) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Submits one result in two steps: fetches the confirmation page, then posts the form found in it.
// Rate calls this from eight threads at once, each with its own client.
bool Submit(httplib::Client& client, int c, int64_t i) {
  CString url;
  // Spreads the scores over 3000 to 4999 without a random generator: client 1 at step 1 gives
  // (7919 + 104729) % 2000 = 648, so 3648.
  const int32_t score = 3000 + static_cast<int32_t>((c * 7919 + i * 104729) % 2000);
  BuildSubmissionUrl(u"bench" + FromUtf8(std::to_string(c)), FromUtf8(Model(i % 2000)), u"Debian", u"3.000GHz",
                     {score, 8, 8}, &url);
  const std::string encoded = EncodeUrlForHandOver(url);
  auto page = client.Get(encoded.substr(encoded.find("/kelvrane/")));
  if (!page || page->status != 200) return false;
  auto stored = client.Post("/kelvrane/fftsend2.cgi", ConfirmationForm(page->body));
  // Success is the redirect itself; httplib does not follow redirects unless told to, so the 303
  // arrives here.
  return stored && stored->status == 303;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--database") o.database = value;
    else if (name == "--rows") o.rows = std::stoll(value);
    else if (name == "--senders") o.senders = std::stoll(value);
    else if (name == "--models") o.models = std::stoll(value);
    else if (name == "--requests") o.requests = std::stoll(value);
    else if (name == "--submissions") o.submissions = std::stoll(value);
    else if (name == "--reuse") o.reuse = value == "1";
  }
  std::filesystem::path folder;
  // Only a run that names no database and reuses none gets a temporary folder. An empty folder
  // variable later means there is nothing to delete, so a database given by URL is kept.
  if (o.database.empty() && !o.reuse) {
    folder = std::filesystem::temp_directory_path() / "kelvrane-site-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    o.database = "sqlite:" + (folder / "bench.db").string();
  }
  const bool sqlite = o.database.rfind("sqlite:", 0) == 0;
  std::printf("database: %s\n", sqlite ? "SQLite" : "PostgreSQL");
  Store store(o.database, 16);
  if (!o.reuse) {
    std::printf("seeding %lld results, %lld senders, %lld models\n", static_cast<long long>(o.rows),
                static_cast<long long>(o.senders), static_cast<long long>(o.models));
    const auto seed_start = Clock::now();
    Seed(store, o);
    std::printf("seeded in %.1f s\n", std::chrono::duration<double>(Clock::now() - seed_start).count());
  }

  SiteSettings settings;
  settings.secret = "site-bench-secret-0123456789abcdef";
  // Zero lifts the hourly cap per sender; its default of 30 is far below the 2,000 submissions of
  // a default run.
  settings.rate_limit = 0;
  settings.check = BuiltInCheckSettings(1000000);
  Site site(store, settings);
  if (!site.Bind("127.0.0.1", 0)) return 1;
  // Serve blocks until Stop, so it gets a thread of its own. Bind comes first because the client
  // needs the port it picked.
  std::thread server([&] { site.Serve(); });
  httplib::Client client("127.0.0.1", site.port());
  client.set_read_timeout(30);
  while (!client.Get("/healthz")) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  std::vector<std::string> cpu_pages;
  // Steps of 37 spread the 50 pages over the models: with 2,000 of them they are 0, 37, 74 and so
  // on to 1813, none twice.
  for (int64_t m = 0; m < 50; ++m) {
    std::string name;
    for (char ch : Model(m * 37 % o.models)) name += ch == ' ' ? std::string("%20") : std::string(1, ch);
    cpu_pages.push_back("/kelvrane/cpu?name=" + name);
  }
  const Latency health = Measure(client, {"/healthz"}, o.requests);
  struct Row {
    const char* name;
    Latency latency;
  };
  // A braced list is evaluated in order, so the requests run one row after another here, before
  // the submissions below add results.
  const Row rows[] = {
      {"list page", Measure(client, {"/kelvrane/fftentry2.cgi?ACTION=noregist"}, o.requests)},
      {"list page, 1 thread, page 3", Measure(client, {"/kelvrane/fftentry2.cgi?ACTION=noregist&threads=1&page=3"}, o.requests)},
      {"api/cpus?threads=1", Measure(client, {"/kelvrane/api/cpus?threads=1"}, o.requests)},
      {"api/cpus (all)", Measure(client, {"/kelvrane/api/cpus"}, o.requests)},
      {"ranking page (all processors)", Measure(client, {"/kelvrane/ranking"}, o.requests)},
      {"ranking page, 1 thread, VMs", Measure(client, {"/kelvrane/ranking?threads=1&virtual=1"}, o.requests)},
      {"per-processor page", Measure(client, cpu_pages, o.requests)},
      {"api/results?limit=50", Measure(client, {"/kelvrane/api/results?limit=50"}, o.requests)},
  };
  std::printf("\n%-32s %10s %10s %14s\n", "request (sequential)", "median ms", "p99 ms", "p99 / healthz");
  std::printf("%-32s %10.3f %10.3f %14s\n", "/healthz", health.median_ms, health.p99_ms, "1");
  for (const Row& r : rows) {
    std::printf("%-32s %10.3f %10.3f %14.1f\n", r.name, r.latency.median_ms, r.latency.p99_ms,
                r.latency.p99_ms / health.p99_ms);
  }
  const double health_rate =
      Rate(site.port(), 2000, [](httplib::Client& c, int, int64_t) { auto r = c.Get("/healthz"); return r && r->status == 200; });
  // Each client submits an eighth of the total, rounded down but at least one: 2,000 gives 250
  // each, 5 still gives 8 altogether. A submission counts once although it takes two requests.
  const double ingest = Rate(site.port(), std::max<int64_t>(1, o.submissions / 8), Submit);
  std::printf("\n8 concurrent clients: /healthz %.0f requests/s; confirmed submissions (GET + POST) %.0f/s = %.3f of "
              "the /healthz rate\n",
              health_rate, ingest, ingest / health_rate);
  // The server thread uses site and must have ended before site is destroyed, so Stop lets Serve
  // return and join waits for it.
  site.Stop();
  server.join();
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}
