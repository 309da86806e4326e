/*
 * Runs one table of store scenarios against both SQLite and PostgreSQL, so that the two backends
 * must give the same answers. A scenario gets a Store on a database of its own, submits results
 * through Insert or Add, then reads them back as lists, groups, ranks and scores. Clock times are
 * passed in as plain numbers, which lets the one-hour rules be tested at their exact edges without
 * waiting. After the scenario the same database is opened a second time and must still hold the
 * same number of results. Smaller tests at the end cover column access by name, the quartile
 * arithmetic and URLs that cannot be opened.
 */
#include "site/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/run_quality.h"

namespace kelvrane::site {
namespace {

// The spread limit in the tenths of a percent that a submission carries.
constexpr int32_t kLimitTenths = static_cast<int32_t>(kMaxSpreadPercent * 10);

// A fresh database per case: a SQLite file, or a schema of its own on the
// PostgreSQL server that KELVRANE_TEST_POSTGRES_URL names (started by
// scripts/test-site.sh; those cases are skipped without it).
class TestDatabase {
 public:
  // Leaves the URL empty when PostgreSQL is asked for but no server is configured; the tests take
  // an empty URL as the sign to skip.
  explicit TestDatabase(const std::string& kind) {
    if (kind == "sqlite") {
      // The process id keeps test programs running side by side apart, and the counter does the
      // same for cases within one process. Process ids are reused, so a folder left by an aborted
      // run is removed first.
      m_folder =
          std::filesystem::temp_directory_path() /
          ("kelvrane-store-" + std::to_string(::getpid()) + "-" + std::to_string(m_nCounter++));
      std::filesystem::remove_all(m_folder);
      std::filesystem::create_directories(m_folder);
      m_strUrl = "sqlite:" + (m_folder / "results.db").string();
      return;
    }
    const char* server = std::getenv("KELVRANE_TEST_POSTGRES_URL");
    if (!server || !*server) return;
    // A database per case keeps cases apart without dropping anything shared.
    const std::string name =
        "store_" + std::to_string(::getpid()) + "_" + std::to_string(m_nCounter++);
    // This connection stays open for the destructor, because PostgreSQL refuses to drop the
    // database a session is connected to. The name is joined into the statement since identifiers
    // cannot be bound as parameters.
    m_pAdmin = OpenSqlConnection(server);
    m_pAdmin->Query("DROP DATABASE IF EXISTS " + name, {});
    m_pAdmin->Query("CREATE DATABASE " + name, {});
    m_strName = name;
    std::string url = server;
    // Swaps the database name and keeps the rest: server/main?host=/tmp becomes
    // server/store_12_0?host=/tmp. Searching backwards from the question mark keeps a slash among
    // the options from being taken for the one before the name. Without options both searches
    // cover the whole URL.
    const size_t query = url.find('?');
    const size_t slash = url.rfind('/', query);
    m_strUrl =
        url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
  }
  ~TestDatabase() {
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail. For SQLite there is no admin connection and nothing to drop.
    if (m_pAdmin) m_pAdmin->Query("DROP DATABASE IF EXISTS " + m_strName + " WITH (FORCE)", {});
  }
  const std::string& url() const { return m_strUrl; }

 private:
  // Shared by all test suites in the process, so no two databases get the same number, whichever
  // kind they are.
  static inline int m_nCounter = 0;
  std::filesystem::path m_folder;
  std::unique_ptr<SqlConnection> m_pAdmin;
  std::string m_strName, m_strUrl;
};

// Sets none of the fields that Run fills in, so the result stands for an older program's
// submission: it is read back with revision 1 and the rest unknown.
Submission Result(const std::string& cpu, int32_t threads, int32_t score,
                  const std::string& handle = "h") {
  Submission s;
  s.handle = handle;
  s.cpu = cpu;
  s.os = "Debian";
  s.clock = "3.000GHz";
  s.processors = 8;
  s.threads = threads;
  s.score = score;
  s.check = 0;
  return s;
}

// Revision 1, not on a virtual machine. Results whose machine is unknown match this filter too.
const GroupFilter kBareMetal{1, false};

// A newer program's submission: how the run went.
Submission Run(Submission s, int32_t revision, std::optional<bool> on_vm, bool disturbed = false,
               int32_t spread_tenths = 8) {
  s.version = "1.4.0";
  s.revision = revision;
  s.kernel = "avx2";
  s.disturbed = disturbed;
  // In tenths of a percent: the default of 8 means 0.8 percent.
  s.spread_tenths = spread_tenths;
  s.virtual_machine = on_vm;
  return s;
}

// Looks at neither processor nor threads, so the list passed in should hold a single processor
// with a single thread count.
std::optional<CpuSummary> Kind(const std::vector<CpuSummary>& groups, int64_t revision,
                               bool on_vm) {
  for (const CpuSummary& g : groups) {
    if (g.revision == revision && g.virtual_machine == on_vm) return g;
  }
  return std::nullopt;
}

std::optional<StoredResult> ById(Store& store, int64_t id) { return store.GetResult(id); }

// Takes a new token on each call, so the repeated-token rule never applies here. The time is the
// same by default, though, so the same result from the same sender would count as a repeat and
// fail the expectation; callers vary the score or the sender. The 0 after the time switches the
// hourly limit off.
int64_t Add(Store& store, const Submission& s, const std::string& sender, int64_t now = 1000000) {
  static int tokens = 0;
  int64_t id = 0;
  EXPECT_EQ(store.Insert(s, sender, "fftsend2", "token-" + std::to_string(++tokens), now, 0, &id),
            InsertOutcome::kStored);
  return id;
}

// Returns the first match by processor and threads, whatever its revision or machine. The summary
// is copied out because callers pass the temporary list straight from ListCpus.
std::optional<CpuSummary> Group(const std::vector<CpuSummary>& groups, const std::string& cpu,
                                int64_t threads) {
  for (const CpuSummary& g : groups) {
    if (g.cpu == cpu && g.threads == threads) return g;
  }
  return std::nullopt;
}

// The name also becomes part of the test's name, with characters other than letters and digits
// replaced, so two cases must still differ after that.
struct StoreCase {
  const char* name;
  std::function<void(Store&)> run;
};

// A failing ASSERT in one of these functions leaves only that function; the test around it goes on
// to reopen the database.
const StoreCase kCases[] = {
    {"same token stores once",
     [](Store& store) {
       int64_t first = 0, second = 0;
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "fftsend2", "tok", 1000, 0, &first),
                 InsertOutcome::kStored);
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "fftsend2", "tok", 1001, 0, &second),
                 InsertOutcome::kAlreadyStored);
       // The repeat reports the id of the row already there, so a client that missed the first
       // answer still learns its result's id.
       EXPECT_EQ(first, second);
       EXPECT_EQ(store.ListResults({}).size(), 1u);
       EXPECT_EQ(store.ListCpus(1).at(0).results, 1);
     }},
    {"rate limit per sender and hour",
     [](Store& store) {
       int64_t id = 0;
       for (int i = 0; i < 2; ++i) {
         EXPECT_EQ(store.Insert(Result("A", 1, 100 + i), "s", "p", "t" + std::to_string(i),
                                10000 + i, 2, &id),
                   InsertOutcome::kStored);
       }
       // The limit is 2, and the results from seconds 10000 and 10001 have used it up.
       EXPECT_EQ(store.Insert(Result("A", 1, 102), "s", "p", "t2", 10002, 2, &id),
                 InsertOutcome::kRateLimited);
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "other", "p", "t3", 10002, 2, &id),
                 InsertOutcome::kStored);
       // At second 13601 the earlier two are 3601 and 3600 seconds old, so at least the first has
       // left the hour and there is room again.
       EXPECT_EQ(store.Insert(Result("A", 1, 104), "s", "p", "t4", 10000 + 3601, 2, &id),
                 InsertOutcome::kStored);
       // The limit does not turn a repeated confirmation into a refusal.
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "p", "t0", 10003, 2, &id),
                 InsertOutcome::kAlreadyStored);
       // Stored are t0, t1, t3 and t4. Neither the refused t2 nor the repeated t0 added a row.
       EXPECT_EQ(store.ListResults({}).size(), 4u);
     }},
    {"each sender counts once with its own median",
     [](Store& store) {
       // One sender floods B with high scores; three senders agree on ~100.
       for (int i = 0; i < 9; ++i) Add(store, Result("B", 4, 500 + i), "flooder");
       Add(store, Result("B", 4, 90), "a");
       Add(store, Result("B", 4, 100), "b");
       // Two runs of one sender merge into one value, (110 + 120) / 2 = 115, so c weighs no more
       // than a or b.
       Add(store, Result("B", 4, 110), "c");
       Add(store, Result("B", 4, 120), "c");
       const std::optional<CpuSummary> g = Group(store.ListCpus(4), "B", 4);
       ASSERT_TRUE(g);
       EXPECT_EQ(g->results, 13);
       EXPECT_EQ(g->senders, 4);
       EXPECT_EQ(g->median, 107);  // medians 90, 100, 115, 504: (100 + 115) / 2
       // With four senders the quartiles are the lowest and the highest median. Best, in contrast,
       // is a single score: 508 is the flooder's top run, while its median is 504.
       EXPECT_EQ(g->q1, 90);
       EXPECT_EQ(g->q3, 504);
       EXPECT_EQ(g->best, 508);
     }},
    {"ranking by median, best only a column",
     [](Store& store) {
       // Appended, not "s" + std::to_string(i): GCC 12 warns falsely (-Wrestrict) of that here.
       for (int i = 0; i < 5; ++i) {
         Add(store, Result("Steady", 1, 200), std::string("s").append(std::to_string(i)));
       }
       for (int i = 0; i < 4; ++i) Add(store, Result("Lucky", 1, 150), "l" + std::to_string(i));
       // Four of Lucky's five sender medians are 150, so the median absolute deviation is 0. The
       // 900 is still counted, as the best column shows, but the median stays at 150 and Lucky
       // ranks below Steady's 200.
       Add(store, Result("Lucky", 1, 900), "l9");
       Add(store, Result("Other threads", 2, 1000), "x");
       const std::vector<CpuSummary> ranked = store.ListCpus(1);
       ASSERT_EQ(ranked.size(), 2u);
       EXPECT_EQ(ranked[0].cpu, "Steady");
       EXPECT_EQ(ranked[1].cpu, "Lucky");
       EXPECT_EQ(ranked[1].best, 900);
       EXPECT_EQ(store.ListCpus(std::nullopt).size(), 3u);
     }},
    {"processor names grouped without padding",
     [](Store& store) {
       Add(store, Result("  Intel(R)  Core(TM) i7   ", 1, 10), "a");
       Add(store, Result("Intel(R) Core(TM) i7", 1, 30), "b");
       // Groups are looked up by the cleaned name: blanks at the ends removed, runs of blanks
       // inside reduced to one. Both spellings therefore fall into one group.
       const std::vector<CpuSummary> groups = store.CpuGroups("Intel(R) Core(TM) i7");
       ASSERT_EQ(groups.size(), 1u);
       EXPECT_EQ(groups[0].results, 2);
       EXPECT_EQ(groups[0].senders, 2);
       EXPECT_EQ(store.ListResults({}).at(0).cpu, "Intel(R) Core(TM) i7");  // raw text kept
     }},
    {"hidden results appear nowhere and leave the summaries",
     [](Store& store) {
       const int64_t keep = Add(store, Result("H", 2, 100), "a");
       const int64_t hide = Add(store, Result("H", 2, 300), "b");
       ASSERT_TRUE(store.SetHidden(hide, true));
       // A hidden result cannot be fetched even by its id, so a direct request finds nothing.
       EXPECT_FALSE(store.GetResult(hide));
       EXPECT_TRUE(store.GetResult(keep));
       ASSERT_EQ(store.ListResults({}).size(), 1u);
       EXPECT_EQ(store.CpuScores("H", 2, kBareMetal), std::vector<int64_t>{100});
       const std::optional<CpuSummary> g = Group(store.ListCpus(2), "H", 2);
       ASSERT_TRUE(g);
       EXPECT_EQ(g->senders, 1);
       EXPECT_EQ(g->best, 100);
       int64_t place = 0, total = 0;
       store.RankOf(*store.GetResult(keep), true, &place, &total);
       EXPECT_EQ(total, 1);
       ASSERT_TRUE(store.SetHidden(hide, false));
       // Showing the result again must bring the summary back too: best returns from 100 to 300.
       EXPECT_EQ(Group(store.ListCpus(2), "H", 2)->best, 300);
       // No result has this id, and SetHidden reports that by returning false.
       EXPECT_FALSE(store.SetHidden(hide + 100, true));
     }},
    {"a group whose results are all hidden is not listed",
     [](Store& store) {
       const int64_t id = Add(store, Result("Gone", 1, 50), "a");
       ASSERT_TRUE(store.SetHidden(id, true));
       // The group disappears altogether, unlike one with only disturbed runs, which stays listed
       // with a ranked count of 0.
       EXPECT_TRUE(store.ListCpus(1).empty());
       EXPECT_TRUE(store.CpuGroups("Gone").empty());
     }},
    {"filters, order, paging and rank",
     [](Store& store) {
       const int64_t a = Add(store, Result("X", 1, 10), "a");
       const int64_t b = Add(store, Result("X", 2, 30), "a");
       const int64_t c = Add(store, Result("Y", 1, 20), "b");
       const int64_t d = Add(store, Result("Y", 1, 20), "c");
       auto ids = [&](ResultFilter f) {
         std::vector<int64_t> out;
         for (const StoredResult& r : store.ListResults(f)) out.push_back(r.id);
         return out;
       };
       // Highest score first. At equal scores the later id leads, so d comes before c, both with
       // 20.
       EXPECT_EQ(ids({}), (std::vector<int64_t>{b, d, c, a}));
       // The leading filter fields are processor, threads, newest first, page size and the number
       // of results to skip.
       EXPECT_EQ(ids({std::nullopt, 1, false, 50, 0, std::nullopt}),
                 (std::vector<int64_t>{d, c, a}));
       EXPECT_EQ(ids({std::string("Y"), std::nullopt, false, 50, 0, std::nullopt}),
                 (std::vector<int64_t>{d, c}));
       // All four carry the same time from Add, so newest first comes down to descending ids.
       EXPECT_EQ(ids({std::nullopt, std::nullopt, true, 50, 0, std::nullopt}),
                 (std::vector<int64_t>{d, c, b, a}));
       // Skips b, the top result, and takes the next two.
       EXPECT_EQ(ids({std::nullopt, std::nullopt, false, 2, 1, std::nullopt}),
                 (std::vector<int64_t>{d, c}));
       int64_t place = 0, total = 0;
       // c shares its 20 points with d, and a tie does not lower its place. The 30 of b was run
       // with two threads and is left out, hence place 1 of 3.
       store.RankOf(*store.GetResult(c), true, &place, &total);
       EXPECT_EQ(place, 1);
       EXPECT_EQ(total, 3);
       store.RankOf(*store.GetResult(a), false, &place, &total);
       EXPECT_EQ(place, 3);
     }},
    {"search finds processors by part of the name, ignoring case and blanks",
     [](Store& store) {
       Add(store, Result("Bench Processor 3000", 1, 10), "a");
       Add(store, Result("Other 100% CPU", 1, 20), "b");
       Add(store, Result("Other 1000 CPU", 1, 30), "c");
       auto cpus = [&](const std::string& text) {
         ResultFilter f;
         f.search = text;
         std::vector<std::string> out;
         for (const StoredResult& r : store.ListResults(f)) out.push_back(r.cpu_key);
         return out;
       };
       EXPECT_EQ(cpus("bench processor"), std::vector<std::string>{"Bench Processor 3000"});
       EXPECT_EQ(cpus("  BENCH   processor "), std::vector<std::string>{"Bench Processor 3000"});
       EXPECT_EQ(cpus("100%"), std::vector<std::string>{"Other 100% CPU"});  // % is no wildcard
       // An underscore taken as a wildcard would match both names that begin with Other.
       EXPECT_EQ(cpus("o_her").size(), 0u);
       EXPECT_EQ(cpus("other").size(), 2u);
       EXPECT_TRUE(cpus("nothing like it").empty());
     }},
    {"texts come back byte for byte and sort byte-wise",
     [](Store& store) {
       const std::string names[] = {"Zen", "Écru", "CPU B", "cpu a", "ＣＰＵ Ｃ"};
       for (const std::string& n : names) Add(store, Result(n, 1, 100, n + " 😀"), n);
       std::vector<std::string> order;
       for (const CpuSummary& g : store.ListCpus(1))
         order.push_back(g.cpu);  // equal medians: by name
       // The first bytes decide: C is 0x43, Z 0x5A, c 0x63, É starts with 0xC3 and the full-width
       // C with 0xEF. A language-aware collation would order these names differently, and the two
       // databases could then disagree.
       EXPECT_EQ(order, (std::vector<std::string>{"CPU B", "Zen", "cpu a", "Écru", "ＣＰＵ Ｃ"}));
       for (const StoredResult& r : store.ListResults({})) EXPECT_EQ(r.handle, r.cpu + " 😀");
     }},
    {"revisions and virtual machines are groups apart; an unknown machine is bare metal",
     [](Store& store) {
       Add(store, Result("K", 1, 100), "old");  // an older program: revision 1, machine unknown
       Add(store, Run(Result("K", 1, 110), 1, false), "bare");
       Add(store, Run(Result("K", 1, 300), 2, false), "new");
       Add(store, Run(Result("K", 1, 60), 1, true), "guest");
       const std::vector<CpuSummary> all = store.ListCpus(1);
       ASSERT_EQ(all.size(), 3u);
       const auto bare = Kind(all, 1, false), next = Kind(all, 2, false),
                  guest = Kind(all, 1, true);
       ASSERT_TRUE(bare && next && guest);
       // The old result of 100 with no known machine joins the bare metal 110: (100 + 110) / 2 =
       // 105.
       EXPECT_EQ(std::tie(bare->results, bare->senders, bare->median), std::make_tuple(2, 2, 105));
       EXPECT_EQ(std::tie(next->results, next->median), std::make_tuple(1, 300));
       EXPECT_EQ(std::tie(guest->results, guest->median), std::make_tuple(1, 60));
       const std::vector<CpuSummary> only_guests =
           store.ListCpus(std::nullopt, GroupFilter{1, true});
       ASSERT_EQ(only_guests.size(), 1u);
       EXPECT_EQ(only_guests[0].median, 60);
       // An empty machine field accepts either kind, so only the revision narrows the list here.
       EXPECT_EQ(store.ListCpus(1, GroupFilter{2, std::nullopt}).size(), 1u);
       EXPECT_EQ(store.CpuGroups("K").size(), 3u);
       // The kinds are pairs of revision and machine: 1 on bare metal, 2 on bare metal and 1 on a
       // guest.
       EXPECT_EQ(store.GroupKinds().size(), 3u);
       EXPECT_EQ(store.CpuScores("K", 1, kBareMetal), (std::vector<int64_t>{100, 110}));
     }},
    {"the run's fields come back, unknown ones as nothing",
     [](Store& store) {
       const int64_t old = Add(store, Result("F", 1, 100), "a");
       const int64_t run = Add(store, Run(Result("F", 1, 100), 3, true, true, 62), "a");
       const std::optional<StoredResult> o = ById(store, old), r = ById(store, run);
       ASSERT_TRUE(o && r);
       EXPECT_EQ(o->revision, 1);
       // These are optionals, so the check is that no value is present, not that a value is false
       // or 0. The machine stays unknown in the result itself even though grouping treats it as
       // bare metal.
       EXPECT_FALSE(o->version || o->kernel || o->disturbed || o->spread_tenths ||
                    o->virtual_machine);
       EXPECT_TRUE(o->ranked);
       EXPECT_EQ(r->version, "1.4.0");
       EXPECT_EQ(r->revision, 3);
       EXPECT_EQ(r->kernel, "avx2");
       EXPECT_EQ(r->disturbed, true);
       EXPECT_EQ(r->spread_tenths, 62);
       EXPECT_EQ(r->virtual_machine, true);
       EXPECT_FALSE(r->ranked);
     }},
    {"disturbed and too spread runs are stored and shown but never counted",
     [](Store& store) {
       Add(store, Run(Result("D", 2, 100), 1, false), "a");
       Add(store, Run(Result("D", 2, 104), 1, false, false, kLimitTenths - 1),
           "b");  // just under the limit
       const int64_t disturbed = Add(store, Run(Result("D", 2, 900), 1, false, true), "c");
       const int64_t spread = Add(store, Run(Result("D", 2, 800), 1, false, false, kLimitTenths),
                                  "d");                           // at the limit
       Add(store, Run(Result("D", 2, 10), 1, false, true), "a");  // the same sender's disturbed run
       // Only the 100 from a and the 104 from b count. Were a's disturbed 10 included, that
       // sender's median would drop from 100 to 55.
       const std::optional<CpuSummary> g = Group(store.ListCpus(2), "D", 2);
       ASSERT_TRUE(g);
       EXPECT_EQ(g->results, 5);
       EXPECT_EQ(g->ranked, 2);
       EXPECT_EQ(g->senders, 2);
       EXPECT_EQ(std::tie(g->median, g->q1, g->q3, g->best), std::make_tuple(102, 100, 104, 104));
       EXPECT_FALSE(ById(store, disturbed)->ranked);
       EXPECT_FALSE(ById(store, spread)->ranked);
       EXPECT_EQ(store.ListResults({}).size(), 5u);
       // A group with nothing counted is listed, with nothing to rank it by.
       Add(store, Run(Result("E", 2, 700), 1, false, true), "a");
       const std::optional<CpuSummary> e = Group(store.ListCpus(2), "E", 2);
       ASSERT_TRUE(e);
       // The group has one result, but no ranked result and no counted sender.
       EXPECT_EQ(std::tie(e->results, e->ranked, e->senders), std::make_tuple(1, 0, 0));
     }},
    {"an outlying sender leaves the median, judged again as the group grows",
     [](Store& store) {
       for (int score : {100, 102, 104, 106})
         Add(store, Result("O", 1, score), "s" + std::to_string(score));
       const int64_t high = Add(store, Result("O", 1, 150), "early");
       Add(store, Result("O", 1, 151), "early");  // a second run of the same sender
       // Medians 100..106 and 150: center 104, MAD 2, limit 3.5 x 1.4826 x 2 = 10.4.
       std::optional<CpuSummary> g = Group(store.ListCpus(1), "O", 1);
       ASSERT_TRUE(g);
       // The early sender's median is (150 + 151) / 2, cut to 150, which lies 46 from the center
       // and far past 10.4. Both of its runs go, leaving 4 of 6 results, a median of (102 + 104) /
       // 2 = 103 and a best of 106.
       EXPECT_EQ(std::tie(g->results, g->ranked, g->senders), std::make_tuple(6, 4, 4));
       EXPECT_EQ(std::tie(g->median, g->best), std::make_tuple(103, 106));
       EXPECT_FALSE(ById(store, high)->ranked);
       // More senders near 150: the early one was not an outlier after all.
       for (int score : {140, 145, 150, 155, 160, 150})
         Add(store, Result("O", 1, score),
             "t" + std::to_string(score) + "-" + std::to_string(store.ListResults({}).size()));
       // The number of stored results in the sender's name keeps the two scores of 150 apart as
       // two senders. The eleven medians now have their center at 145 and a MAD of 10, so the
       // limit is about 51.9. Even the 100, at a distance of 45, is within it and everyone counts.
       g = Group(store.ListCpus(1), "O", 1);
       ASSERT_TRUE(g);
       EXPECT_EQ(std::tie(g->results, g->ranked, g->senders), std::make_tuple(12, 12, 11));
       EXPECT_EQ(g->best, 160);
       EXPECT_TRUE(ById(store, high)->ranked);
       // Fewer than 5 senders: nobody is judged.
       for (int score : {100, 101, 500})
         Add(store, Result("Q", 1, score), "q" + std::to_string(score));
       EXPECT_EQ(Group(store.ListCpus(1), "Q", 1)->ranked, 3);
     }},
    {"one sender's same result within an hour is stored once",
     [](Store& store) {
       int64_t first = 0, again = 0, other = 0, later = 0, changed = 0;
       const Submission s = Run(Result("S", 1, 100), 1, false);
       EXPECT_EQ(store.Insert(s, "me", "p", "t1", 5000, 0, &first), InsertOutcome::kStored);
       // The token is new, so it is the equal content from the same sender, 3599 seconds later,
       // that makes this a repeat.
       EXPECT_EQ(store.Insert(s, "me", "p", "t2", 5000 + 3599, 0, &again),
                 InsertOutcome::kAlreadyStored);
       EXPECT_EQ(again, first);
       EXPECT_EQ(store.Insert(s, "you", "p", "t3", 5001, 0, &other), InsertOutcome::kStored);
       // Differs only in the disturbed flag, which is enough to make it another result.
       Submission disturbed = s;
       disturbed.disturbed = true;
       EXPECT_EQ(store.Insert(disturbed, "me", "p", "t4", 5002, 0, &changed),
                 InsertOutcome::kStored);
       // Exactly 3600 seconds later the hour is over and the same result is stored again.
       EXPECT_EQ(store.Insert(s, "me", "p", "t5", 5000 + 3600, 0, &later), InsertOutcome::kStored);
       EXPECT_EQ(store.ListResults({}).size(), 4u);
     }},
    {"summaries rebuilt from scratch equal those kept on insert",
     [](Store& store) {
       // The sender repeats every 11 steps, the processor every 3 and the threads every 2, so the
       // same combination would return only after 66. With 60 steps no sender appears twice for
       // one processor and thread count.
       for (int i = 0; i < 60; ++i) {
         const std::string cpu(1, static_cast<char>('P' + i % 3)),
             sender(1, static_cast<char>('a' + i % 11));
         // Sender e gets 400 points on top, which puts outliers into the data.
         Submission s = Result(cpu, 1 + i % 2, 100 + (i * 37) % 50 + (i % 11 == 4 ? 400 : 0));
         // Every fifth result also carries run details, mixing revisions, guests, disturbed runs
         // and spreads from 0 to 69 tenths into the groups.
         if (i % 5 == 0) s = Run(s, 1 + i % 2, i % 3 == 0, i % 7 == 0, (i * 13) % 70);
         Add(store, s, sender);
       }
       // Must be read before the rebuild, which replaces the summaries that the inserts
       // maintained.
       const std::vector<CpuSummary> kept = store.ListCpus(std::nullopt);
       store.RebuildSummaries();
       const std::vector<CpuSummary> rebuilt = store.ListCpus(std::nullopt);
       ASSERT_EQ(kept.size(), rebuilt.size());
       // Pairs the lists by position, so the order of ListCpus has to survive the rebuild as well.
       for (size_t i = 0; i < kept.size(); ++i) {
         EXPECT_EQ(std::tie(kept[i].cpu, kept[i].threads, kept[i].revision, kept[i].virtual_machine,
                            kept[i].results, kept[i].ranked, kept[i].senders, kept[i].median,
                            kept[i].q1, kept[i].q3, kept[i].best),
                   std::tie(rebuilt[i].cpu, rebuilt[i].threads, rebuilt[i].revision,
                            rebuilt[i].virtual_machine, rebuilt[i].results, rebuilt[i].ranked,
                            rebuilt[i].senders, rebuilt[i].median, rebuilt[i].q1, rebuilt[i].q3,
                            rebuilt[i].best));
       }
     }},
};

class StoreTest : public testing::TestWithParam<std::tuple<std::string, size_t>> {};

TEST_P(StoreTest, Case) {
  const auto& [kind, index] = GetParam();
  // Declared before the stores and so destroyed after them: their connections are closed by the
  // time the database is deleted.
  TestDatabase db(kind);
  if (db.url().empty()) GTEST_SKIP() << "KELVRANE_TEST_POSTGRES_URL is not set";
  Store store(db.url(), 2);
  kCases[index].run(store);
  // Opening again finds the schema up to date and the data in place.
  const size_t count = store.ListResults({}).size();
  Store again(db.url(), 1);
  EXPECT_EQ(again.ListResults({}).size(), count);
}

// Pairs each database kind with each index into the table, so a new entry in kCases is run on both
// without further changes.
INSTANTIATE_TEST_SUITE_P(BothDatabases, StoreTest,
                         testing::Combine(testing::Values("sqlite", "postgresql"),
                                          testing::Range<size_t>(0, std::size(kCases))),
                         [](const auto& tested) {
                           std::string name = std::get<0>(tested.param) + "_";
                           for (const char* p = kCases[std::get<1>(tested.param)].name; *p; ++p) {
                             // GoogleTest allows only letters, digits and underscores here: the
                             // first case becomes sqlite_same_token_stores_once. The cast is
                             // needed because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Both databases name a column as the store reads it: a table's column by
// its own name, an expression by its AS name.
class SqlRowTest : public testing::TestWithParam<std::string> {};

TEST_P(SqlRowTest, ColumnsAreReadByName) {
  TestDatabase db(GetParam());
  if (db.url().empty()) GTEST_SKIP() << "KELVRANE_TEST_POSTGRES_URL is not set";
  const std::unique_ptr<SqlConnection> c = OpenSqlConnection(db.url());
  c->Query("CREATE TABLE t (id BIGINT NOT NULL, name TEXT)");
  c->Query("INSERT INTO t (id, name) VALUES (7, 'seven')");
  const SqlRows rows = c->Query("SELECT t.name, t.id, COALESCE(NULL, 3) AS fallback FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(AsInt(rows[0]["id"]), 7);
  EXPECT_EQ(AsText(rows[0]["name"]), "seven");
  EXPECT_EQ(AsInt(rows[0]["fallback"]), 3);
  // A misspelled column name raises an error instead of passing for a NULL value.
  EXPECT_THROW(rows[0]["missing"], SqlError);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, SqlRowTest, testing::Values("sqlite", "postgresql"));

TEST(QuartilesTest, IntegerMedianAndNearestRankQuartiles) {
  // No values give 0 rather than an error or a read past the end.
  EXPECT_EQ(QuartilesOfSorted({}).median, 0);
  const Quartiles one = QuartilesOfSorted({7});
  EXPECT_EQ(std::tie(one.q1, one.median, one.q3), std::make_tuple(7, 7, 7));
  // The median of an even count is the mean of the middle two with the fraction cut: (1 + 4) / 2 =
  // 2.
  const Quartiles two = QuartilesOfSorted({1, 4});
  EXPECT_EQ(std::tie(two.q1, two.median, two.q3), std::make_tuple(1, 2, 4));
  const Quartiles five = QuartilesOfSorted({1, 2, 3, 4, 5});
  EXPECT_EQ(std::tie(five.q1, five.median, five.q3), std::make_tuple(2, 3, 4));
}

TEST(StoreOpenTest, UnknownUrlAndUnopenableFileThrow) {
  EXPECT_THROW(Store("mysql://x", 1), SqlError);
  // SQLite creates a missing database file but not the folders above it, so this open fails.
  EXPECT_THROW(Store("sqlite:/nonexistent-folder/x/y.db", 1), SqlError);
}

}  // namespace
}  // namespace kelvrane::site
