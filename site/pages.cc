// The site's pages: each reads its query, asks the store and fills its
// template. The links a page puts in are built apart from the page, from
// the view they lead to.
#include <kainjow/mustache.hpp>

#include <algorithm>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "bench/run_quality.h"
#include "common/version.h"
#include "site/error_page.h"
#include "site/secret.h"
#include "site/server.h"
#include "site/templates.h"
#include "site/whole_number.h"

namespace kelvrane::site {
namespace {

using kainjow::mustache::data;
using kainjow::mustache::mustache;
using kainjow::mustache::partial;

constexpr int64_t kPageSize = 50;
constexpr int64_t kRankingPageSize = 100;
constexpr char kHtml[] = "text/html; charset=utf-8";
// Already carries a query, so further parameters are appended with '&'.
constexpr char kListPath[] = "/kelvrane/fftentry2.cgi?ACTION=noregist";

// Renders the shared layout with the page's own template plugged in as the partial "content", so
// layout and content read the same set of values. Title and content are set last and would replace
// a page's own values of those names.
std::string Render(const std::string& title, const char* content, data values) {
  values.set("title", title);
  values.set("content", partial([content] { return std::string(content); }));
  mustache page{std::string(kLayoutTemplate)};
  return page.render(values);
}

// Everything but the unreserved characters percent-encoded, for values
// put into the site's own links.
std::string UrlEncode(std::string_view text) {
  // The cast matters: isalnum on a negative char is undefined. A name in UTF-8 is escaped byte by
  // byte, so "é" (C3 A9) becomes %C3%A9, and a space becomes %20 rather than '+'.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Formats in UTC. gmtime_r fills the caller's own tm, where gmtime would share one buffer between
// request threads. The longer of the two formats used takes 20 characters for a four-digit year,
// well within the 32 bytes.
std::string FormatTime(int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string Iso8601(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%dT%H:%M:%SZ"); }
std::string DateText(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%d %H:%M"); }

// Ends in a parameter, so callers add a kind or a thread count with '&'.
std::string CpuLink(const std::string& cpu_key) {
  return "/kelvrane/cpu?name=" + UrlEncode(cpu_key);
}

// A form or query number has at most twelve digits.
constexpr size_t kParamDigits = 12;

// An optional integer parameter; false (and a 400 page) when present but
// not a whole number in [min, max].
bool IntParam(const http::Request& req, http::Response& res, const char* name, int64_t min,
              int64_t max, std::optional<int64_t>* value) {
  // Absent and empty are the same: *value stays as it was and the caller's default applies, so a
  // form may be sent with a field left blank.
  if (!req.has_param(name)) return true;
  const std::string text = req.get_param_value(name);
  if (text.empty()) return true;
  const std::optional<int64_t> v = ParseWholeNumber(text, min, max, kParamDigits);
  if (!v) {
    // The response is complete once this is set, so a caller that gets false must return without
    // writing to it.
    ErrorPage(res, 400,
              std::string("項目 ") + name + " は " + std::to_string(min) + " から " +
                  std::to_string(max) + " までの整数で指定してください。");
    return false;
  }
  *value = v;
  return true;
}

// A processor-name parameter, normalised; false (and a 400 page) when it is
// not text the site could have stored.
bool CpuParam(const http::Request& req, http::Response& res, const char* name,
              std::optional<std::string>* cpu) {
  if (!req.has_param(name)) return true;
  const std::string text = req.get_param_value(name);
  if (text.empty()) return true;
  // Length and encoding are tested on the raw text, before NormaliseCpuName sees it. The limit
  // counts bytes, not characters.
  if (text.size() > 1024 || !IsValidUtf8(text)) {
    ErrorPage(res, 400, std::string("項目 ") + name + " のプロセッサ名が正しくありません。");
    return false;
  }
  *cpu = NormaliseCpuName(text);
  return true;
}

// A revision= and virtual=0|1 pair; false (and a 400 page) when malformed.
bool KindParams(const http::Request& req, http::Response& res, GroupFilter* kind) {
  std::optional<int64_t> revision, virtual_machine;
  if (!IntParam(req, res, "revision", 1, 1000000, &revision) ||
      !IntParam(req, res, "virtual", 0, 1, &virtual_machine)) {
    return false;
  }
  // Written after both parameters have passed. One that was left out stays unset: PageKind fills
  // it in for the pages, while CpusApi hands it to the store unset.
  kind->revision = revision;
  if (virtual_machine) kind->virtual_machine = *virtual_machine == 1;
  return true;
}

// Pages compare this build's workload on bare metal unless asked otherwise.
GroupFilter PageKind(GroupFilter asked) {
  // Each half is filled in by itself, so virtual=1 alone keeps this build's revision. The result
  // has both fields set, and the ranking, processor and comparison pages dereference them on the
  // strength of that.
  return GroupFilter{asked.revision.value_or(kWorkloadRevision),
                     asked.virtual_machine.value_or(false)};
}

std::string KindName(const GroupFilter& k) {
  return "リビジョン " + std::to_string(k.revision.value_or(1)) + "・" +
         (k.virtual_machine.value_or(false) ? "仮想マシン" : "実機");
}

// Writes the same two parameters that KindParams reads, so a link made from a kind leads back to
// that kind.
std::string KindQuery(const GroupFilter& k) {
  return "revision=" + std::to_string(k.revision.value_or(1)) +
         "&virtual=" + (k.virtual_machine.value_or(false) ? "1" : "0");
}

// Links to the other (revision, machine kind) views that have results;
// nothing when there is only the one shown.
data KindSelector(const std::vector<GroupFilter>& kinds, const GroupFilter& shown,
                  const std::string& link) {
  // The link passed in must end in '?' or '&', since KindQuery is appended to it as it is.
  data list{data::type::list};
  if (kinds.size() < 2) return list;
  for (const GroupFilter& k : kinds) {
    data d;
    d.set("label", KindName(k));
    d.set("link", link + KindQuery(k));
    d.set("current", k.revision == shown.revision && k.virtual_machine == shown.virtual_machine);
    list.push_back(d);
  }
  return list;
}

// 1234567 as "1,234,567".
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits still to come, this one included, are a multiple
    // of three: for 1234567 at i = 1 (6 left) and i = 4 (3 left). The test i > 0 keeps 123456 from
    // starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Tenths of a percent as "0.8", and with its sign as "0.8%".
std::string SpreadNumber(int64_t tenths) {
  // 8 gives "0.8" and 123 gives "12.3". The value is put together from integers, so the separator
  // is a point in any locale, which RunJson needs as it writes this text as a JSON number.
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
std::string SpreadText(int64_t tenths) { return SpreadNumber(tenths) + "%"; }

// Judged by the number of senders, not of results: one sender with a hundred results still gets
// the lowest mark, and 12 senders get the middle one.
std::string ConfidenceMark(const CpuSummary& s) {
  if (s.senders >= 20) return "◎";
  if (s.senders >= 10) return "○";
  return "△";
}

data SummaryData(const CpuSummary& s) {
  data d;
  // A group without ranked results has no meaningful median, quartiles or best score, so these
  // show a dash instead of a number. The counts are shown either way.
  const bool counted = s.ranked > 0;
  const GroupFilter kind{s.revision, s.virtual_machine};
  d.set("cpu", s.cpu);
  // The link names the group's kind, so the processor's page opens on the same revision and
  // machine kind as this row.
  d.set("cpu_link", CpuLink(s.cpu) + "&" + KindQuery(kind));
  d.set("threads", std::to_string(s.threads));
  d.set("kind", KindName(kind));
  d.set("median", counted ? Grouped(s.median) : "—");
  d.set("q1", counted ? Grouped(s.q1) : "—");
  d.set("q3", counted ? Grouped(s.q3) : "—");
  d.set("results", Grouped(s.results));
  d.set("ranked", Grouped(s.ranked));
  d.set("senders", Grouped(s.senders));
  d.set("best", counted ? Grouped(s.best) : "—");
  d.set("mark", ConfidenceMark(s));
  return d;
}

// Serves both a row of the list and the page of a single result; the values ending in _text are
// the worded forms of the same fields.
data ResultData(const StoredResult& r) {
  data d;
  d.set("id", std::to_string(r.id));
  d.set("handle", r.handle);
  d.set("cpu", r.cpu_key);
  // Names no kind, unlike the link in SummaryData, so CpuPage chooses which kind to show.
  d.set("cpu_link", CpuLink(r.cpu_key));
  d.set("os", r.os);
  d.set("clock", r.clock);
  d.set("processors", std::to_string(r.processors));
  d.set("threads", std::to_string(r.threads));
  d.set("score", Grouped(r.score));
  d.set("date", DateText(r.received_at));
  // The marks of the list: ※ disturbed, VM, the kernel.
  d.set("disturbed", r.disturbed.value_or(false));
  // A flag the program did not report counts as not set here, while the worded values below tell
  // "unknown" apart from "no".
  d.set("virtual", r.virtual_machine.value_or(false));
  d.set("kernel", r.kernel.value_or(""));
  d.set("unranked", !r.ranked);
  // The reasons are tried in this order and the first that fits is shown, so a result both
  // disturbed and widely spread is explained as disturbed. The last text is reached by
  // elimination: neither disturbed nor spread too far, yet not ranked.
  d.set("ranked_text",
        r.ranked                      ? std::string("はい")
        : r.disturbed.value_or(false) ? std::string("いいえ (測定中にほかの処理に妨げられた結果)")
        : SpreadTooLarge(r.spread_tenths)
            ? std::string("いいえ (測定のばらつきが大きい結果)")
            : std::string("いいえ (同じプロセッサのほかの送信者から大きく外れた結果)"));
  const std::string unknown = "不明";
  d.set("version", r.version.value_or(unknown));
  d.set("revision", std::to_string(r.revision));
  d.set("kernel_text", r.kernel.value_or(unknown));
  d.set("disturbed_text", r.disturbed ? (*r.disturbed ? "あり ※" : "なし") : unknown);
  d.set("spread_text", r.spread_tenths ? SpreadText(*r.spread_tenths) : unknown);
  d.set("virtual_text", r.virtual_machine ? (*r.virtual_machine ? "仮想マシン" : "実機") : unknown);
  return d;
}

// A JSON string literal. Whole documents are assembled from these and
// numbers: a tree of json values for thousands of rows costs more than the
// query behind them.
std::string JsonString(const std::string& text) {
  // Quotes, backslashes and control characters are escaped by the library. The replace handler
  // puts U+FFFD in place of invalid UTF-8, where the default handler would throw and lose the
  // whole answer because of one row.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// {"key":[row,row,...]} from rows that are already JSON objects.
std::string JsonList(const char* key, const std::vector<std::string>& rows) {
  // The key goes in unescaped, so it must be a plain literal. No rows give an empty array, not a
  // missing key.
  std::string out = std::string("{\"") + key + "\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    out += rows[i];
  }
  return out + "]}";
}

// The run's fields of an api/results row, null where the program did not say.
std::string RunJson(const StoredResult& r) {
  const auto flag = [](const std::optional<bool>& v) {
    return v ? (*v ? "true" : "false") : "null";
  };
  // Starts with a comma because ResultsApi splices it in after its own last field; it cannot stand
  // first in an object.
  return ",\"version\":" + (r.version ? JsonString(*r.version) : "null") +
         ",\"revision\":" + std::to_string(r.revision) +
         ",\"kernel\":" + (r.kernel ? JsonString(*r.kernel) : "null") +
         ",\"disturbed\":" + flag(r.disturbed) +
         ",\"spread\":" + (r.spread_tenths ? SpreadNumber(*r.spread_tenths) : "null") +
         ",\"virtual\":" + flag(r.virtual_machine) + ",\"ranked\":" + (r.ranked ? "true" : "false");
}

struct Bar {
  // The corner with the smallest x and y, then the size. y grows downwards: a taller bar has a
  // smaller y.
  double x, y, w, h;
};

// Bars for `values` side by side over the chart's 590 x 180 plot area.
std::vector<Bar> Bars(const std::vector<int64_t>& values, double gap) {
  std::vector<Bar> bars;
  if (values.empty()) return bars;
  // At least 1, so a set of zeros gives flat bars instead of a division by zero.
  const int64_t top = std::max<int64_t>(1, *std::max_element(values.begin(), values.end()));
  const double slot = 590.0 / static_cast<double>(values.size());
  // A bar is between 1 and 80 wide and centred in its slot. The 20 bins of a histogram with a gap
  // of 2 have slots of 29.5 and bars of 27.5, while two values with a gap of 8 have slots of 295
  // and bars held to 80.
  const double width = std::max(1.0, std::min(80.0, slot - gap));
  for (size_t i = 0; i < values.size(); ++i) {
    // The largest value takes the full 180. Bars stand on y = 210, so the tallest starts at y =
    // 30, and the plot area begins at x = 40.
    const double h = 180.0 * static_cast<double>(values[i]) / static_cast<double>(top);
    bars.push_back(
        Bar{40.0 + slot * static_cast<double>(i) + (slot - width) / 2, 210.0 - h, width, h});
  }
  return bars;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// A bar's place for a chart template, with its label and value.
data BarData(const Bar& bar, const std::string& label, const std::string& value) {
  data d;
  d.set("x", Num(bar.x));
  d.set("y", Num(bar.y));
  d.set("w", Num(bar.w));
  d.set("h", Num(bar.h));
  // The text position is the middle of the bar, 3 units above its top.
  d.set("tx", Num(bar.x + bar.w / 2));
  d.set("ty", Num(bar.y - 3));
  d.set("label", label);
  d.set("value", value);
  return d;
}

// What the list page shows, as its query asks.
struct ListView {
  // An unset field was not asked for, and ListPageLink leaves it out of the address.
  std::optional<int64_t> threads, page, mark;
  std::optional<std::string> cpu, search;
  bool newest = false;
};

// Another page of the same list.
std::string ListPageLink(const ListView& view, int64_t page) {
  std::string link = std::string(kListPath);
  if (view.cpu) link += "&cpu=" + UrlEncode(*view.cpu);
  if (view.search) link += "&q=" + UrlEncode(*view.search);
  if (view.threads) link += "&threads=" + std::to_string(*view.threads);
  if (view.newest) link += "&sort=new";
  // The mark travels along so that its row can still be picked out on the other pages. It does not
  // pull the reader back, because the link names a page and ListPage looks for the marked result's
  // page only when none is named.
  if (view.mark) link += "&mark=" + std::to_string(*view.mark);
  return link + "&page=" + std::to_string(page);
}

// The box above the list about a result just stored: its place among the
// results of its kind, and its group's median when there is one.
data MarkedData(Store& store, const StoredResult& r) {
  int64_t place = 0, total = 0;
  // True counts within the result's own kind, while ListPage passes false to count across kinds.
  // The place shown in the box can therefore differ from the position in the list below it.
  store.RankOf(r, true, &place, &total);
  data marked;
  marked.set("id", std::to_string(r.id));
  marked.set("threads", std::to_string(r.threads));
  marked.set("kind", KindName(GroupFilter{r.revision, r.virtual_machine.value_or(false)}));
  marked.set("place", Grouped(place));
  marked.set("total", Grouped(total));
  marked.set("has_median", false);
  marked.set("unranked", !r.ranked);
  for (const CpuSummary& g : store.CpuGroups(r.cpu_key)) {
    // A processor has a group for each thread count, revision and machine kind, so all three must
    // agree. A result that did not report its machine kind is matched as bare metal. If the group
    // has no ranked results, has_median stays false.
    if (g.threads == r.threads && g.revision == r.revision &&
        g.virtual_machine == r.virtual_machine.value_or(false) && g.ranked > 0) {
      marked.set("has_median", true);
      marked.set("median", Grouped(g.median));
    }
  }
  return marked;
}

// The ranking of one thread count (or of every processor at its own count),
// before its kind and page are added.
std::string RankingLink(std::optional<int64_t> threads) {
  // Ends in '?' or '&' either way, ready for KindQuery to be appended.
  return "/kelvrane/ranking?" + (threads ? "threads=" + std::to_string(*threads) + "&" : "");
}

std::string RankingPageLink(std::optional<int64_t> threads, const GroupFilter& kind, int64_t page) {
  return RankingLink(threads) + KindQuery(kind) + "&page=" + std::to_string(page);
}

// The rows of one page of a ranking: the groups ranked there, with bars
// against the first, and apart those with too few senders to rank; each
// list numbered from its own first row. Counts are of every group.
struct RankingLists {
  data ranked{data::type::list}, few{data::type::list};
  // These run on past the page shown, and RankingPage compares them with the page's last row to
  // learn whether another page follows.
  int64_t rank = 0, others = 0;      // rows of either kind, on every page
  int64_t results = 0, counted = 0;  // results, and those in a median
};

RankingLists RankingListsOf(const std::vector<CpuSummary>& groups, int64_t first, int64_t last) {
  RankingLists lists;
  // The scale has to be known before the first row is built, hence a pass of its own. It is the
  // highest third quartile of the ranked groups on every page, so bars can be compared across
  // pages and a quartile range ends at 100 percent at most.
  int64_t top = 0;
  for (const CpuSummary& g : groups) {
    if (g.senders >= kMinRankedSenders) top = std::max(top, g.q3);
  }
  // Bars against the first: the median and the quartile range.
  const auto percent = [&](int64_t v) {
    // With a top of 2000 a median of 1500 gives "75.0". The floor of 1 avoids dividing by zero
    // when no group is ranked.
    return Num(100.0 * static_cast<double>(v) / static_cast<double>(std::max<int64_t>(1, top)));
  };
  for (const CpuSummary& g : groups) {
    lists.results += g.results;
    lists.counted += g.ranked;
    if (g.senders >= kMinRankedSenders) {
      // The increment sits in the condition so that groups off the page are counted too. first is
      // excluded and last included: page 2 has first = 100 and last = 200 and keeps ranks 101 to
      // 200. Ranks follow the order in which the groups were passed in; nothing is sorted here.
      if (++lists.rank > first && lists.rank <= last) {
        data d = SummaryData(g);
        d.set("rank", std::to_string(lists.rank));
        d.set("bar", percent(g.median));
        // The range bar starts at q1 and is as long as q3 - q1, so it ends at q3 on the same scale
        // as the median bar.
        d.set("bar_q1", percent(g.q1));
        d.set("bar_iqr", percent(g.q3 - g.q1));
        lists.ranked.push_back(d);
      }
    } else if (++lists.others > first && lists.others <= last) {
      lists.few.push_back(SummaryData(g));
    }
  }
  return lists;
}

// One group of a processor's page, and the list of the processor's results.
std::string CpuGroupLink(const std::string& cpu_key, const GroupFilter& kind, int64_t threads) {
  return CpuLink(cpu_key) + "&" + KindQuery(kind) + "&threads=" + std::to_string(threads);
}
std::string ListPageOf(const std::string& cpu_key) {
  return std::string(kListPath) + "&cpu=" + UrlEncode(cpu_key);
}

// The (revision, machine kind) pairs of a processor's groups, in their order.
std::vector<GroupFilter> KindsOf(const std::vector<CpuSummary>& groups) {
  std::vector<GroupFilter> kinds;
  for (const CpuSummary& g : groups) {
    const GroupFilter k{g.revision, g.virtual_machine};
    // Only neighbours are compared, so groups of one kind must arrive next to each other;
    // otherwise a kind would appear twice in the selector.
    if (kinds.empty() || kinds.back().revision != k.revision ||
        kinds.back().virtual_machine != k.virtual_machine) {
      kinds.push_back(k);
    }
  }
  return kinds;
}

// The distribution of a group's sorted scores: 20 equal bins from the
// lowest to the highest score, a count axis and the median the ranking uses.
void SetHistogram(const std::vector<int64_t>& scores, bool has_median, int64_t median,
                  data* values) {
  data histogram{data::type::list};
  if (!scores.empty()) {
    // The first and last scores are the extremes only because the scores come in sorted.
    const int64_t low = scores.front(), high = scores.back();
    // The + 1 counts both ends, which keeps the highest score inside the last bin. For scores from
    // 1000 to 1999 the span is 1000, and 1999 falls into bin 999 * 20 / 1000 = 19; with a span of
    // 999 it would land in bin 20, past the end of the vector.
    const int64_t bins = 20, span = std::max<int64_t>(1, high - low + 1);
    std::vector<int64_t> counts(bins, 0);
    for (int64_t s : scores) ++counts[static_cast<size_t>((s - low) * bins / span)];
    const std::vector<Bar> bars = Bars(counts, 2);
    for (size_t i = 0; i < bars.size(); ++i) {
      // In the same example the first bin is labelled 1,000–1,049 and the next starts at 1,050:
      // each upper bound is one below the following lower bound.
      const int64_t from = low + span * static_cast<int64_t>(i) / bins;
      const int64_t to = low + span * static_cast<int64_t>(i + 1) / bins - 1;
      histogram.push_back(BarData(bars[i], Grouped(from) + "–" + Grouped(to), Grouped(counts[i])));
    }
    const int64_t most = *std::max_element(counts.begin(), counts.end());
    values->set("count_top", Grouped(most));
    // Left blank when the tallest bin holds a single result, where half would be written as 0.
    values->set("count_half", most >= 2 ? Grouped(most / 2) : "");
    values->set("low", Grouped(low));
    values->set("high", Grouped(high));
    if (has_median) {
      // Places the median on the same axis as the bars, 590 wide from x = 40: with scores from
      // 1000 to 1999 a median of 1500 lies at 335. The median is the one the caller took from the
      // group's summary, not one worked out from these scores.
      const double x = 40.0 + 590.0 * static_cast<double>(median - low) / static_cast<double>(span);
      values->set("median_x", Num(x));
      values->set("median_label", "中央値 " + Grouped(median));
    }
  }
  values->set("histogram", histogram);
}

}  // namespace

// Fills in both status and body, so it has to be the last thing a handler does with the response:
// a later set_content would put another body under the error status.
void ErrorPage(http::Response& res, int status, const std::string& message) {
  res.status = status;
  data values;
  values.set("message", message);
  res.set_content(Render("エラー", kErrorTemplate, values), kHtml);
}

void Site::HealthPage(const http::Request&, http::Response& res) {
  m_store.Ping();
  if (!Writable()) {
    res.status = 503;
    // In seconds, for monitors and proxies that heed it.
    res.set_header("Retry-After", "30");
    res.set_content("the database cannot be written\n", "text/plain");
    return;
  }
  res.set_content("ok\n", "text/plain");
}

void Site::TopPage(const http::Request&, http::Response& res) { res.set_redirect(kListPath); }

void Site::ConfirmationPage(const http::Request& req, http::Response& res) {
  // Taken raw from the request target rather than from the decoded parameters. The token is
  // computed over this exact text, and StoreConfirmed computes it again over the text the form
  // sends back, so any re-encoding in between would make the two differ.
  const size_t mark = req.target.find('?');
  const std::string query = mark == std::string::npos ? "" : req.target.substr(mark + 1);
  Submission s;
  SubmissionError error;
  if (!ParseSubmissionQuery(query, m_settings.check, &s, &error)) {
    ErrorPage(res, 400, "この結果は登録できません。" + error.message);
    return;
  }
  // Read once, so that the time in the form and the time in the token are the same. Nothing is
  // stored by this page: the form carries the query, the time and the token to StoreConfirmed.
  const int64_t issued = Now();
  data values;
  values.set("handle", s.handle);
  values.set("cpu", s.cpu);
  values.set("os", s.os);
  values.set("clock", s.clock);
  values.set("processors", std::to_string(s.processors));
  values.set("threads", std::to_string(s.threads));
  values.set("score", Grouped(s.score));
  // The version stands for the whole group of run fields: without one, none of the others are
  // passed to the page.
  if (s.version) {
    data run;
    run.set("version", *s.version);
    run.set("revision", std::to_string(s.revision));
    run.set("kernel", s.kernel.value_or(""));
    run.set("disturbed", s.disturbed.value_or(false));
    run.set("spread", SpreadText(s.spread_tenths.value_or(0)));
    run.set("virtual", s.virtual_machine.value_or(false));
    values.set("run", run);
  }
  values.set("query", query);
  values.set("issued", std::to_string(issued));
  // Depends on the secret, the query and the time together, so a change to the query or the time
  // in the form no longer matches the token.
  values.set("token", ConfirmationToken(m_settings.secret, query, issued));
  // The token lives for a limited time, so a copy of this page kept by a browser or proxy would
  // offer a form that is refused.
  res.set_header("Cache-Control", "no-store");
  res.set_content(Render("結果の登録", kConfirmTemplate, values), kHtml);
}

// Second half of the registration begun by ConfirmationPage. The checks run in a fixed order,
// token, age, then content, and the store is not touched until all three have passed.
void Site::StoreConfirmed(const http::Request& req, http::Response& res) {
  const std::string query = req.get_param_value("q");
  const std::string token = req.get_param_value("token");
  // A missing or malformed time becomes -1, which the next test refuses before any token is
  // computed.
  const int64_t issued =
      ParseWholeNumber(req.get_param_value("t"), 0, INT64_MAX, kParamDigits).value_or(-1);
  const int64_t now = Now();
  // Comes before the age test because the token covers the time: once it matches, the time is
  // known to be the one the token was issued with, not one written into the form.
  if (issued < 0 || !SameText(token, ConfirmationToken(m_settings.secret, query, issued))) {
    ErrorPage(res, 403, "確認ページを通っていない送信です。プログラムからもう一度送ってください。");
    return;
  }
  // The second half refuses a time more than 60 seconds ahead, which leaves room for small clock
  // differences between processes sharing one secret: with now = 1000 a time of 1060 passes and
  // 1061 does not.
  if (now - issued > m_settings.token_max_age || issued - now > 60) {
    ErrorPage(res, 403, "確認ページの有効期限が切れました。プログラムからもう一度送ってください。");
    return;
  }
  Submission s;
  SubmissionError error;
  // The form brings back the query text alone, so the submission is built anew from it under the
  // same check settings as on the confirmation page.
  if (!ParseSubmissionQuery(query, m_settings.check, &s, &error)) {
    ErrorPage(res, 400, "この結果は登録できません。" + error.message);
    return;
  }
  int64_t id = 0;
  // The token is handed to the store along with the result. Every outcome except kRateLimited goes
  // on to the redirect, which relies on id naming the row to show.
  const InsertOutcome outcome = m_store.Insert(s, SenderKey(m_settings.secret, ClientAddress(req)),
                                               "fftsend2", token, now, m_settings.rate_limit, &id);
  if (outcome == InsertOutcome::kRateLimited) {
    // One hour in seconds, the period the rate limit counts over.
    res.set_header("Retry-After", "3600");
    ErrorPage(res, 429,
              "送信が多すぎます。1 時間に " + std::to_string(m_settings.rate_limit) +
                  " 件までです。しばらくしてから送ってください。");
    return;
  }
  // The list opens at the page and row of the result (the anchor).
  res.set_redirect(std::string(kListPath) + "&threads=" + std::to_string(s.threads) +
                       "&mark=" + std::to_string(id) + "#result-" + std::to_string(id),
                   303);
}

void Site::ListPage(const http::Request& req, http::Response& res) {
  if (req.get_param_value("ACTION") != "noregist") {
    ErrorPage(res, 400, "ACTION=noregist を指定してください。");
    return;
  }
  ListView view;
  // The tests stop at the first bad parameter, whose error page is then the whole response.
  if (!IntParam(req, res, "threads", 1, kMaxThreads, &view.threads) ||
      !IntParam(req, res, "page", 1, 1000000, &view.page) ||
      !IntParam(req, res, "mark", 1, INT64_MAX / 2, &view.mark) ||
      !CpuParam(req, res, "cpu", &view.cpu) || !CpuParam(req, res, "q", &view.search)) {
    return;
  }
  // Any other sort value, or none, means by score.
  view.newest = req.get_param_value("sort") == "new";
  data values;
  if (view.mark) {
    // A mark that names no result is not an error: the list is shown without the box.
    if (const std::optional<StoredResult> r = m_store.GetResult(*view.mark)) {
      values.set("marked", MarkedData(m_store, *r));
      // Open the page that holds the marked result: the list mixes
      // revisions and machine kinds, so its page is found by the place
      // among all results of the thread count.
      if (!view.page && !view.cpu && !view.search && !view.newest && view.threads == r->threads) {
        // The place counts positions by score among results of one thread count, so it points to
        // the right row only in that very list. With a processor, a search, another order or other
        // threads the list opens at its first page instead, and a page named in the query is kept.
        int64_t place = 0, total = 0;
        m_store.RankOf(*r, false, &place, &total);
        // Place 50 is still on page 1, as 49 / 50 + 1 = 1, and place 51 opens page 2.
        view.page = (place - 1) / kPageSize + 1;
      }
    }
  }
  const int64_t page_number = view.page.value_or(1);
  // Asks for one row more than a page holds. If it comes back, there is a next page, which saves a
  // counting query; the extra row is dropped below before the rows are shown.
  const ResultFilter filter{
      view.cpu,   view.threads, view.newest, kPageSize + 1, (page_number - 1) * kPageSize,
      view.search};
  std::vector<StoredResult> rows = m_store.ListResults(filter);
  const bool more = static_cast<int64_t>(rows.size()) > kPageSize;
  if (more) rows.pop_back();
  data list{data::type::list};
  for (size_t i = 0; i < rows.size(); ++i) {
    data row = ResultData(rows[i]);
    row.set("row_mark", view.mark && *view.mark == rows[i].id);
    // Counts on from earlier pages: the third row of page 2 is 50 + 2 + 1 = 53. Ordered by date, a
    // row number would say nothing about the score, so it stays blank.
    row.set("position", view.newest ? "" : Grouped(filter.offset + static_cast<int64_t>(i) + 1));
    list.push_back(row);
  }
  values.set("rows", list);
  values.set("cpu", view.cpu.value_or(""));
  values.set("search", view.search.value_or(""));
  values.set("threads", view.threads ? std::to_string(*view.threads) : "");
  values.set("by_score", !view.newest);
  values.set("by_new", view.newest);
  values.set("page", std::to_string(page_number));
  if (page_number > 1) values.set("prev", ListPageLink(view, page_number - 1));
  if (more) values.set("next", ListPageLink(view, page_number + 1));
  res.set_content(Render("結果一覧", kListTemplate, values), kHtml);
}

void Site::RankingPage(const http::Request& req, http::Response& res) {
  std::optional<int64_t> threads, page;
  GroupFilter asked;
  if (!IntParam(req, res, "threads", 1, kMaxThreads, &threads) ||
      !IntParam(req, res, "page", 1, 100000, &page) || !KindParams(req, res, &asked)) {
    return;
  }
  // Both fields are set from here on, whatever the query left out.
  const GroupFilter kind = PageKind(asked);
  const std::vector<CpuSummary> groups =
      threads ? m_store.ListCpus(threads, kind) : m_store.ListCpusAllProcessors(kind);
  // A page of the ranked and of the others each, so the page stays light
  // with thousands of models.
  const int64_t page_number = page.value_or(1);
  // One window for both lists, so page 2 shows ranks 101 to 200 and, beside them, rows 101 to 200
  // of the groups with too few senders.
  const int64_t first = (page_number - 1) * kRankingPageSize, last = first + kRankingPageSize;
  const RankingLists lists = RankingListsOf(groups, first, last);
  const data& ranked = lists.ranked;
  const data& few = lists.few;
  data values;
  if (page_number > 1) values.set("prev", RankingPageLink(threads, kind, page_number - 1));
  // There is a next page while either list runs on; the shorter one is simply empty there.
  if (lists.rank > last || lists.others > last)
    values.set("next", RankingPageLink(threads, kind, page_number + 1));
  values.set("ranked", ranked);
  values.set("few", few);
  // Speaks of all the groups of this kind, while has_few and has_ranked below speak of the rows on
  // this page. A page past the end of both lists is therefore not "empty".
  values.set("empty", groups.empty());
  const data kinds = KindSelector(m_store.GroupKinds(), kind, RankingLink(threads));
  values.set("has_kinds", !kinds.list_value().empty());
  values.set("kinds", kinds);
  values.set("has_few", !few.list_value().empty());
  values.set("has_ranked", !ranked.list_value().empty());
  values.set("kind", KindName(kind));
  values.set("revision", std::to_string(*kind.revision));
  values.set("virtual", *kind.virtual_machine ? "1" : "0");
  values.set("counted", Grouped(lists.counted));
  values.set("results", Grouped(lists.results));
  values.set("threads", threads ? std::to_string(*threads) : "");
  values.set("view",
             threads ? std::to_string(*threads) + " スレッドでの順位"
                     : std::string("全論理プロセッサ (スレッド数 = 論理プロセッサ数) での順位"));
  values.set("spread_limit", std::to_string(static_cast<int>(kMaxSpreadPercent)));
  res.set_content(Render("プロセッサ順位", kRankingTemplate, values), kHtml);
}

// Narrows down in three steps: all groups of the processor, those of one kind, and one thread
// count whose scores make up the histogram.
void Site::CpuPage(const http::Request& req, http::Response& res) {
  std::optional<std::string> cpu;
  std::optional<int64_t> threads;
  GroupFilter asked;
  if (!CpuParam(req, res, "name", &cpu) ||
      !IntParam(req, res, "threads", 1, kMaxThreads, &threads) || !KindParams(req, res, &asked)) {
    return;
  }
  // A request without a name gets the same 404 as an unknown processor, and past that check *cpu
  // can be dereferenced.
  const std::vector<CpuSummary> all = cpu ? m_store.CpuGroups(*cpu) : std::vector<CpuSummary>{};
  if (all.empty()) {
    ErrorPage(res, 404, "このプロセッサの結果はありません。");
    return;
  }
  // This build's workload on bare metal unless asked, or else the kind
  // this processor has results of.
  const std::vector<GroupFilter> kinds = KindsOf(all);
  GroupFilter kind = PageKind(asked);
  // Holds kind by reference, so the copy below filters by the kind as the fallback has left it.
  auto of_kind = [&](const CpuSummary& g) {
    return g.revision == *kind.revision && g.virtual_machine == *kind.virtual_machine;
  };
  // Falls back only when the query named neither part. A kind asked for, even in part, is kept,
  // and having no results of it leads to the 404 below. kinds has a first element because the
  // processor has at least one group.
  if (!asked.revision && !asked.virtual_machine && std::none_of(all.begin(), all.end(), of_kind))
    kind = kinds.front();
  std::vector<CpuSummary> groups;
  std::copy_if(all.begin(), all.end(), std::back_inserter(groups), of_kind);
  if (groups.empty()) {
    ErrorPage(res, 404, "このプロセッサの " + KindName(kind) + " の結果はありません。");
    return;
  }
  // A thread count that was not given, or that this kind has no group for, gives way to the group
  // with the most results; on a tie max_element takes the first. threads is set from here on.
  if (!threads || std::none_of(groups.begin(), groups.end(),
                               [&](const CpuSummary& g) { return g.threads == *threads; })) {
    threads = std::max_element(
                  groups.begin(), groups.end(),
                  [](const CpuSummary& a, const CpuSummary& b) { return a.results < b.results; })
                  ->threads;
  }
  data values;
  std::vector<int64_t> medians;
  data table{data::type::list};
  int64_t shown_results = 0, shown_ranked = 0, shown_median = 0;
  for (const CpuSummary& g : groups) {
    // A group without a median still gets an entry, a bar of height zero, because the loop over
    // the bars reads medians and groups by the same index.
    medians.push_back(g.ranked > 0 ? g.median : 0);
    data d = SummaryData(g);
    d.set("link", CpuGroupLink(g.cpu, kind, g.threads));
    table.push_back(d);
    if (g.threads == *threads)
      shown_results = g.results, shown_ranked = g.ranked, shown_median = g.median;
  }
  data median_bars{data::type::list};
  const std::vector<Bar> bars = Bars(medians, 8);
  for (size_t i = 0; i < bars.size(); ++i) {
    median_bars.push_back(BarData(bars[i], std::to_string(groups[i].threads), Grouped(medians[i])));
  }
  // The median line is left out when the shown group has no ranked results, as its median would
  // mean nothing; the scores are still drawn.
  SetHistogram(m_store.CpuScores(*cpu, *threads, kind), shown_ranked > 0, shown_median, &values);
  values.set("medians", median_bars);
  values.set("groups", table);
  values.set("kind", KindName(kind));
  // Made from the kinds of all the processor's groups, not just the filtered ones, so the other
  // views can be reached.
  const data selector = KindSelector(kinds, kind, CpuLink(*cpu) + "&");
  values.set("has_kinds", !selector.list_value().empty());
  values.set("kinds", selector);
  values.set("shown_threads", std::to_string(*threads));
  values.set("shown_results", Grouped(shown_results));
  values.set("shown_ranked", Grouped(shown_ranked));
  values.set("list_link", ListPageOf(*cpu));
  res.set_content(Render(*cpu, kCpuTemplate, values), kHtml);
}

void Site::ComparePage(const http::Request& req, http::Response& res) {
  GroupFilter asked;
  if (!KindParams(req, res, &asked)) return;
  const GroupFilter kind = PageKind(asked);
  // The parameter is repeated, once for each processor: name=A&name=B.
  const size_t count = req.get_param_value_count("name");
  if (count < 2 || count > 4) {
    ErrorPage(res, 400, "比べるプロセッサを 2 から 4 個選んでください。");
    return;
  }
  // Processors side by side: a row per thread count, a column each.
  std::vector<std::string> names;
  // The map keeps rows in rising order of threads. Slot i of a row belongs to names[i] and stays
  // empty where that processor has no group at that count.
  std::map<int64_t, std::vector<std::optional<CpuSummary>>> by_threads;
  for (size_t i = 0; i < count; ++i) {
    const std::string text = req.get_param_value("name", i);
    if (text.empty() || text.size() > 1024 || !IsValidUtf8(text)) {
      ErrorPage(res, 400, "項目 name のプロセッサ名が正しくありません。");
      return;
    }
    names.push_back(NormaliseCpuName(text));
    // A processor without groups of this kind is not refused: its column stays, with dashes.
    for (const CpuSummary& g : m_store.CpuGroups(names.back())) {
      if (g.revision != *kind.revision || g.virtual_machine != *kind.virtual_machine) continue;
      auto& row = by_threads[g.threads];
      // Gives a new row its empty slots before one is filled, and changes nothing on a row that
      // already has them.
      row.resize(count);
      row[i] = g;
    }
  }
  data heads{data::type::list}, rows{data::type::list};
  for (const std::string& n : names) {
    data d;
    d.set("cpu", n);
    d.set("cpu_link", CpuLink(n) + "&" + KindQuery(kind));
    heads.push_back(d);
  }
  for (auto& [threads, groups] : by_threads) {
    groups.resize(count);
    data cells{data::type::list};
    for (const std::optional<CpuSummary>& g : groups) {
      data cell;
      // Keeps two cases apart: a group without ranked results shows a dash and its counts, while a
      // missing group shows a dash and no counts.
      const bool known = g && g->ranked > 0;
      cell.set("median", known ? Grouped(g->median) : "—");
      cell.set("range", known ? Grouped(g->q1) + " – " + Grouped(g->q3) : "");
      cell.set("ranked", g ? Grouped(g->ranked) + " / " + Grouped(g->results) + " 件" : "");
      cells.push_back(cell);
    }
    data row;
    row.set("threads", std::to_string(threads));
    row.set("cells", cells);
    rows.push_back(row);
  }
  data values;
  values.set("heads", heads);
  values.set("rows", rows);
  values.set("kind", KindName(kind));
  res.set_content(Render("プロセッサの比較", kCompareTemplate, values), kHtml);
}

void Site::ResultPage(const http::Request& req, http::Response& res) {
  std::optional<int64_t> id;
  if (!IntParam(req, res, "id", 1, INT64_MAX / 2, &id)) return;
  // A request without an id ends in the same 404 as an id that is not found.
  const std::optional<StoredResult> r = id ? m_store.GetResult(*id) : std::nullopt;
  if (!r) {
    ErrorPage(res, 404, "この結果はありません。");
    return;
  }
  res.set_content(Render("結果 #" + std::to_string(r->id), kResultTemplate, ResultData(*r)), kHtml);
}

void Site::ResultsApi(const http::Request& req, http::Response& res) {
  std::optional<int64_t> limit, offset, threads;
  std::optional<std::string> cpu;
  if (!IntParam(req, res, "limit", 1, 1000, &limit) ||
      !IntParam(req, res, "offset", 0, INT64_MAX / 2, &offset) ||
      !IntParam(req, res, "threads", 1, kMaxThreads, &threads) ||
      !CpuParam(req, res, "cpu", &cpu)) {
    return;
  }
  std::vector<std::string> results;
  // Ordered by score, with 50 rows unless asked otherwise and 1000 at most; a client reads further
  // by raising offset.
  for (const StoredResult& r : m_store.ListResults(ResultFilter{
           cpu, threads, false, limit.value_or(50), offset.value_or(0), std::nullopt})) {
    // Text fields go through JsonString. The numbers and the formatted time need no escaping, so
    // they are written directly.
    results.push_back(
        "{\"id\":" + std::to_string(r.id) + ",\"handle\":" + JsonString(r.handle) +
        ",\"cpu\":" + JsonString(r.cpu_key) + ",\"os\":" + JsonString(r.os) +
        ",\"clock\":" + JsonString(r.clock) + ",\"processors\":" + std::to_string(r.processors) +
        ",\"threads\":" + std::to_string(r.threads) + ",\"score\":" + std::to_string(r.score) +
        ",\"received_at\":\"" + Iso8601(r.received_at) + "\"" + RunJson(r) + "}");
  }
  res.set_content(JsonList("results", results), "application/json");
}

void Site::CpusApi(const http::Request& req, http::Response& res) {
  std::optional<int64_t> threads;
  GroupFilter kind;
  if (!IntParam(req, res, "threads", 1, kMaxThreads, &threads) || !KindParams(req, res, &kind))
    return;
  std::vector<std::string> cpus;
  // The kind is used as asked, without PageKind: unlike the ranking page, a request that names no
  // revision or machine kind is not narrowed to this build's workload on bare metal. Each row
  // carries its own revision and virtual fields to tell them apart.
  for (const CpuSummary& g : m_store.ListCpus(threads, kind)) {
    const auto counted = [&](int64_t v) {
      // Where the pages show a dash for a group without ranked results, the API gives null, so a
      // client cannot take a placeholder for a score.
      return g.ranked > 0 ? std::to_string(v) : std::string("null");
    };
    cpus.push_back("{\"cpu\":" + JsonString(g.cpu) + ",\"threads\":" + std::to_string(g.threads) +
                   ",\"revision\":" + std::to_string(g.revision) +
                   ",\"virtual\":" + (g.virtual_machine ? "true" : "false") + ",\"results\":" +
                   std::to_string(g.results) + ",\"ranked\":" + std::to_string(g.ranked) +
                   ",\"median\":" + counted(g.median) + ",\"q1\":" + counted(g.q1) +
                   ",\"q3\":" + counted(g.q3) + ",\"best\":" + counted(g.best) + "}");
  }
  res.set_content(JsonList("cpus", cpus), "application/json");
}

}  // namespace kelvrane::site
