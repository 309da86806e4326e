// site_bench: the result site under load with a million results.
//
// Seeds a database (default 1,000,000 results from 100,000 senders on 2,000
// processor models), serves it on 127.0.0.1 and measures with kept-open
// (keep-alive) connections, as browsers use:
//  - each page's throughput with 8 concurrent clients, against /healthz's
//    in the same run (machines of different speed compare by the ratio);
//  - the rate of confirmed submissions with 8 clients;
//  - the median and p99 latency of each page while 1,000 idle kept-open
//    connections and 200 clients sending a byte a second are held.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "common/utf.h"
#include "common/version.h"
#include "publish/result_url.h"
#include "site/confirmation_form.h"
#include "site/held_connections.h"
#include "site/server.h"
#include "site/store.h"

namespace kelvrane::site {
namespace {

using Clock = std::chrono::steady_clock;

// The defaults hold unless the command line replaces them. senders and models are divisors in
// Seed, and Measure picks its percentiles from the gathered times, so these two and requests must
// be at least 1.
struct Options {
  std::string database;
  int64_t rows = 1000000, senders = 100000, models = 2000, requests = 300, submissions = 2000;
  int64_t idle = 1000, slow = 200;
  double seconds = 1.5;  // each throughput measurement
  bool reuse = false;    // measure a database seeded by an earlier run
};

constexpr char kUsage[] =
    "Usage: site_bench [--database URL] [--rows N] [--senders N] [--models N] [--reuse 1]\n"
    "                  [--requests N] [--seconds S] [--submissions N] [--idle N] [--slow N]\n"
    "\n"
    "Seeds a database with --rows results (default 1000000) from --senders senders\n"
    "(100000) on --models processor models (2000), serves it on 127.0.0.1 and prints,\n"
    "with kept-open connections:\n"
    "  each page's requests/s with 8 clients for --seconds (1.5), and its ratio to\n"
    "  /healthz's in the same run;\n"
    "  confirmed submissions/s with 8 clients (--submissions in all, 2000);\n"
    "  each page's median and p99 latency over --requests sequential requests (300)\n"
    "  while --idle idle kept-open connections (1000) and --slow clients sending a\n"
    "  byte a second (200) are held.\n"
    "--database sqlite:PATH or postgresql://... (default: a temporary SQLite file);\n"
    "--reuse 1 measures a database seeded by an earlier run.\n";

// Without TCP_NODELAY, small writes could wait for an acknowledgement and show up as latency that
// isn't the server's. The read timeout, in seconds, turns a stuck server into a failed request
// instead of a hang.
std::unique_ptr<httplib::Client> KeepAliveClient(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  client->set_read_timeout(30);
  return client;
}

// Seeding, the per-processor pages and the submissions take their names from here, so they agree
// on the spelling: 37 becomes "Bench Processor Model 0037".
std::string Model(int64_t m) {
  char name[64];
  std::snprintf(name, sizeof name, "Bench Processor Model %04lld", static_cast<long long>(m));
  return name;
}

int64_t Processors(int64_t model) { return int64_t{4} << (model % 4); }  // 4, 8, 16, 32

void Seed(Store& store, const Options& o) {
  // A fixed seed makes the generator's sequence the same in each run. The draws below depend on
  // one another's order: adding one shifts the data of the rows after it.
  std::mt19937_64 random(42);
  std::normal_distribution<double> noise(1.0, 0.1);
  const int64_t batch = 20000;
  std::vector<StoredResult> rows;
  std::vector<std::string> senders;
  for (int64_t i = 0; i < o.rows; ++i) {
    const int64_t sender = static_cast<int64_t>(random() % static_cast<uint64_t>(o.senders));
    // For example, sender 12345 of the defaults has model 345, which has 8 processors (345 % 4 is
    // 1) and a pace of 1000 + 345 * 3 = 2035 per thread. With 8 threads its scores lie around
    // 16280.
    const int64_t model = sender % o.models;  // a sender keeps its machine
    const int64_t processors = Processors(model);
    const int64_t threads = random() % 2 == 0 ? 1 : processors;
    const double per_thread = 1000.0 + static_cast<double>(model % 997) * 3.0;
    StoredResult r;
    r.id = i;
    r.handle = "user" + std::to_string(sender);
    r.cpu = Model(model) + "   ";
    r.os = "Debian GNU/Linux 12 (bookworm)";
    r.clock = "3.000GHz";
    r.processors = processors;
    r.threads = threads;
    // The noise is normally distributed and so has no lower bound; the floor keeps a score
    // positive.
    r.score = std::max<int64_t>(
        1, static_cast<int64_t>(per_thread * static_cast<double>(threads) * noise(random)));
    // One second apart, so that a higher id is also a later result.
    r.received_at = 1700000000 + i;
    // Groups of every kind: a tenth on another workload revision, an eighth
    // of the senders on virtual machines, half of the rest from programs
    // that did not say; some runs disturbed or too spread to count.
    if (sender % 2 == 0 || sender % 8 == 1) {
      // Of eight senders in a row, numbers 0, 1, 2, 4 and 6 come here, 1 being the virtual
      // machine; 3, 5 and 7 get the revision alone.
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
    // rows and senders run in parallel, entry for entry, and are filled and cleared together. The
    // second condition writes the last, shorter batch: 30,000 rows go in as 20,000 and 10,000.
    if (static_cast<int64_t>(rows.size()) == batch || i + 1 == o.rows) {
      store.BulkInsert(rows, senders);
      rows.clear();
      senders.clear();
    }
  }
  const auto summaries = Clock::now();
  // Once, after the last batch, instead of after each insert. The time is printed on its own and
  // is also part of the "seeded in" figure.
  store.RebuildSummaries();
  std::printf("summaries rebuilt in %.1f s\n",
              std::chrono::duration<double>(Clock::now() - summaries).count());
}

struct Latency {
  double median_ms, p99_ms;
};

// Sends one request at a time and cycles through the paths. One failure ends the program, since a
// fast error page would flatter the figures.
Latency Measure(httplib::Client& client, const std::vector<std::string>& paths, int64_t requests) {
  std::vector<double> ms;
  for (int64_t i = 0; i < requests; ++i) {
    const auto start = Clock::now();
    auto r = client.Get(paths[static_cast<size_t>(i) % paths.size()]);
    const auto end = Clock::now();
    if (!r || r->status != 200) {
      std::fprintf(stderr, "site_bench: %s failed (%d)\n",
                   paths[static_cast<size_t>(i) % paths.size()].c_str(), r ? r->status : -1);
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // The times are sorted, so a position is a percentile: of 300, the median is entry 150 and the
  // p99 entry 297, counted from 0.
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// Requests per second from 8 kept-open clients, each running `work` for
// `seconds`, or `per_client` times when that is given.
template <typename Work>
double Rate(int port, double seconds, int64_t per_client, Work work) {
  std::atomic<int64_t> done{0};
  const auto start = Clock::now();
  // The clock counts in whole ticks, and fractional seconds don't convert to those without the
  // cast.
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    // c is captured by value, because the loop goes on changing it while the thread starts. The
    // rest may be references: the threads are joined before this function returns.
    clients.emplace_back([&, c] {
      // A connection of its own for each thread, opened inside the measured time.
      auto client = KeepAliveClient(port);
      // The deadline is looked at only between requests, so the last one may end after it. The
      // rate is therefore divided by the time that really passed until the last join, not by
      // `seconds`.
      for (int64_t i = 0; per_client > 0 ? i < per_client : Clock::now() < end; ++i) {
        if (!work(*client, c, i)) {
          std::fprintf(stderr, "site_bench: a request failed\n");
          std::exit(1);
        }
        ++done;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  return static_cast<double>(done.load()) /
         std::chrono::duration<double>(Clock::now() - start).count();
}

// Fits Rate's `work`: c is the client's number and i its request's. One call makes two requests,
// the confirmation page and then the form it holds.
bool Submit(httplib::Client& client, int c, int64_t i) {
  CString url;
  // Varies the score between 3000 and 4999: client 1, request 1 gives 112648 % 2000 = 648, so
  // 3648.
  const int32_t score = 3000 + static_cast<int32_t>((c * 7919 + i * 104729) % 2000);
  BuildSubmissionUrl(u"bench" + FromUtf8(std::to_string(c)), FromUtf8(Model(i % 2000)), u"Debian",
                     u"3.000GHz", {score, 8, 8}, &url);
  const std::string encoded = EncodeUrlForHandOver(url);
  // The encoded URL names a host; only the part from "/kelvrane/" on is kept, so the request goes
  // to the server under test.
  auto page = client.Get(encoded.substr(encoded.find("/kelvrane/")));
  if (!page || page->status != 200) return false;
  auto stored = client.Post("/kelvrane/fftsend2.cgi", ConfirmationForm(page->body));
  // Success is the redirect itself (303 See Other), which this client does not follow; a page
  // answered with 200 counts as a failure.
  return stored && stored->status == 303;
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    // Apart from help, an option is always followed by a value, so a bare --reuse is refused too.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "site_bench: %s needs a value (see --help)\n", name.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    try {
      if (name == "--database")
        o.database = value;
      else if (name == "--rows")
        o.rows = std::stoll(value);
      else if (name == "--senders")
        o.senders = std::stoll(value);
      else if (name == "--models")
        o.models = std::stoll(value);
      else if (name == "--requests")
        o.requests = std::stoll(value);
      else if (name == "--submissions")
        o.submissions = std::stoll(value);
      else if (name == "--idle")
        o.idle = std::stoll(value);
      else if (name == "--slow")
        o.slow = std::stoll(value);
      else if (name == "--seconds")
        o.seconds = std::stod(value);
      else if (name == "--reuse")
        o.reuse = value == "1";
      else {
        std::fprintf(stderr, "site_bench: unknown option %s (see --help)\n", name.c_str());
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "site_bench: %s takes a number, not %s\n", name.c_str(), value.c_str());
      return 2;
    }
  }
  // Stays empty unless the temporary database is used. The cleanup at the end goes by that, so a
  // database given by --database is never removed.
  std::filesystem::path folder;
  if (o.database.empty() && !o.reuse) {
    folder = std::filesystem::temp_directory_path() / "kelvrane-site-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    o.database = "sqlite:" + (folder / "bench.db").string();
  }
  // rfind with position 0 can only match at the start, which makes this a prefix test.
  const bool sqlite = o.database.rfind("sqlite:", 0) == 0;
  std::printf("database: %s\n", sqlite ? "SQLite" : "PostgreSQL");
  Store store(o.database, 16);
  if (!o.reuse) {
    std::printf("seeding %lld results, %lld senders, %lld models\n", static_cast<long long>(o.rows),
                static_cast<long long>(o.senders), static_cast<long long>(o.models));
    const auto seed_start = Clock::now();
    Seed(store, o);
    std::printf("seeded in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - seed_start).count());
  }

  SiteSettings settings;
  settings.secret = "site-bench-secret-0123456789abcdef";
  settings.rate_limit = 0;
  settings.check = BuiltInCheckSettings(1000000);
  std::atomic<int64_t> logged{0};
  settings.log = [&](const std::string& line) {
    logged += static_cast<int64_t>(line.size());
  };  // formatted, not written
  Site site(store, settings);
  // Port 0 lets the system pick a free one, which site.port() then tells. Binding comes before the
  // thread starts, so the port is known to the clients.
  if (!site.Bind("127.0.0.1", 0)) return 1;
  // Serve() occupies its thread until Stop(). The loop below waits for the first answer, so
  // start-up isn't measured.
  std::thread server([&] { site.Serve(); });
  auto client = KeepAliveClient(site.port());
  while (!client->Get("/healthz")) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  std::vector<std::string> cpu_pages;
  // Steps of 37 spread the pages over the models: with 2,000 of them, 0, 37, 74 and so on up to
  // 1813, all different.
  for (int64_t m = 0; m < 50; ++m) {
    std::string name;
    for (char ch : Model(m * 37 % o.models))
      name += ch == ' ' ? std::string("%20") : std::string(1, ch);
    cpu_pages.push_back("/kelvrane/cpu?name=" + name);
  }
  const std::string confirm = [&] {
    CString url;
    BuildSubmissionUrl(u"bench", FromUtf8(Model(1)), u"Debian", u"3.000GHz", {4000, 8, 8}, &url);
    const std::string encoded = EncodeUrlForHandOver(url);
    return encoded.substr(encoded.find("/kelvrane/"));
  }();
  struct Page {
    const char* name;
    std::vector<std::string> paths;
  };
  // /healthz must stay first: its rate is what the others are divided by.
  const std::vector<Page> pages = {
      {"/healthz", {"/healthz"}},
      {"list page", {"/kelvrane/fftentry2.cgi?ACTION=noregist"}},
      {"list, 1 thread, page 3", {"/kelvrane/fftentry2.cgi?ACTION=noregist&threads=1&page=3"}},
      {"list, result marked", {"/kelvrane/fftentry2.cgi?ACTION=noregist&threads=1&mark=1000"}},
      {"ranking (all processors)", {"/kelvrane/ranking"}},
      {"ranking?threads=1", {"/kelvrane/ranking?threads=1"}},
      {"ranking, 1 thread, VMs", {"/kelvrane/ranking?threads=1&virtual=1"}},
      {"api/cpus?threads=1", {"/kelvrane/api/cpus?threads=1"}},
      {"api/cpus (all)", {"/kelvrane/api/cpus"}},
      {"per-processor page (50)", cpu_pages},
      {"result?id=", {"/kelvrane/result?id=12345"}},
      {"api/results?limit=50", {"/kelvrane/api/results?limit=50"}},
      {"confirmation page", {confirm}},
  };

  std::printf("\n8 kept-open clients, %.1f s each:\n%-28s %12s %14s\n", o.seconds, "request",
              "requests/s", "/ healthz");
  double health_rate = 0;
  for (const Page& p : pages) {
    const double rate = Rate(site.port(), o.seconds, 0, [&](httplib::Client& c, int, int64_t i) {
      auto r = c.Get(p.paths[static_cast<size_t>(i) % p.paths.size()]);
      return r && r->status == 200;
    });
    // Set by the first page alone, whose own ratio is therefore 1.00.
    if (health_rate == 0) health_rate = rate;
    std::printf("%-28s %12.0f %14.2f\n", p.name, rate, rate / health_rate);
  }
  // Shared out evenly: 2000 makes 250 a client. At least 1, because 0 would switch Rate to its
  // timed mode, here with no time at all.
  const double ingest = Rate(site.port(), 0, std::max<int64_t>(1, o.submissions / 8), Submit);
  std::printf("confirmed submissions (GET + POST) %.0f/s = %.3f of the /healthz rate\n", ingest,
              ingest / health_rate);

  std::printf(
      "\nholding %lld idle kept-open connections and %lld clients sending a byte a second...\n",
      static_cast<long long>(o.idle), static_cast<long long>(o.slow));
  {
    // Lives in a block of its own, so the held connections are gone before the server is stopped.
    HeldConnections held(site.port(), static_cast<int>(o.idle), static_cast<int>(o.slow));
    std::printf("held: %d idle, %d slow\n", held.idle_open(), held.slow_open());
    std::printf("%-28s %10s %10s\n", "request (sequential)", "median ms", "p99 ms");
    for (const Page& p : pages) {
      const Latency l = Measure(*client, p.paths, o.requests);
      std::printf("%-28s %10.3f %10.3f\n", p.name, l.median_ms, l.p99_ms);
    }
    // Counted again after the measurements, to show whether the load was still there at their end.
    std::printf("still held: %d idle, %d slow (%ld reopened after the server closed them)\n",
                held.idle_open(), held.slow_open(), held.reopened());
  }
  // Has to come before join(), which waits for Serve() to return.
  site.Stop();
  server.join();
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace kelvrane::site

int main(int argc, char** argv) { return kelvrane::site::Main(argc, argv); }
