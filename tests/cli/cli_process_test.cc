// kelvrane-cli as users and scripts meet it: a process with arguments, an
// environment, exit status, stdout and stderr.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bench/benchmark_run.h"
#include "bench/kernel_path.h"
#include "common/processors.h"
#include "common/processors_current.h"
#include "common/version.h"
#include "sysinfo/core_types.h"

extern char** environ;

namespace kelvrane {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory with the child's output files and an empty profile
// location, so no run reads or writes the user's own.
class ScratchDir {
 public:
  ScratchDir() {
    char dir[] = "/tmp/kelvrane_cli_process_XXXXXX";
    if (mkdtemp(dir) != nullptr) path_ = dir;
  }
  ~ScratchDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The words that start a program of this build: none natively, the emulator
// in a cross build.
std::vector<std::string> Launcher() {
  std::vector<std::string> words;
#ifdef KELVRANE_CLI_LAUNCHER
  const std::string text = KELVRANE_CLI_LAUNCHER;
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find('|', begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
#endif
  return words;
}

// A started kelvrane-cli. stdout goes to a file (or `stdout_path`), stderr
// to another; the profile location is the scratch directory.
class CliProcess {
 public:
  CliProcess(const ScratchDir& scratch, const std::vector<std::string>& args,
             std::string stdout_path = {}, const std::vector<std::string>& extra_env = {})
      : out_path_(stdout_path.empty() ? scratch.path() + "/out" : stdout_path),
        err_path_(scratch.path() + "/err") {
    std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + scratch.path(),
                                         "HOME=" + scratch.path(), "PATH=/usr/bin:/bin"};
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    std::vector<std::string> launcher = Launcher();
    std::vector<char*> argv;
    for (std::string& word : launcher) argv.push_back(word.data());
    argv.push_back(const_cast<char*>(KELVRANE_CLI_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    spawned_ = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CliProcess() {
    if (spawned_ && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  bool spawned() const { return spawned_; }

  // The exit status, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Polls until stderr or stdout holds `text`; false after `limit`.
  // Until the process has a handler of its own for `signal_number`.
  bool AwaitSignalHandler(int signal_number, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        if ((caught >> (signal_number - 1)) & 1) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  bool AwaitOutput(bool on_stderr, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if ((on_stderr ? Err() : Out()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Signal(int signal_number) { kill(pid_, signal_number); }
  std::string Out() const { return ReadWhole(out_path_); }
  std::string Err() const { return ReadWhole(err_path_); }

 private:
  std::string out_path_;
  std::string err_path_;
  pid_t pid_ = -1;
  bool spawned_ = false;
  bool waited_ = false;
};

struct QuickCase {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  std::string in_stdout;  // each must appear; empty: no check
  std::string in_stderr;
  bool stdout_empty = false;
};

void PrintTo(const QuickCase& c, std::ostream* os) { *os << c.name; }

class CliQuickCases : public testing::TestWithParam<QuickCase> {};

// Everything that ends before a run: a few milliseconds each.
TEST_P(CliQuickCases, ExitStatusAndOutput) {
  const QuickCase& c = GetParam();
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  CliProcess cli(scratch, c.args);
  ASSERT_TRUE(cli.spawned());
  EXPECT_EQ(cli.Wait(), c.exit_status);
  const std::string out = cli.Out(), err = cli.Err();
  if (!c.in_stdout.empty()) {
    EXPECT_NE(out.find(c.in_stdout), std::string::npos) << out;
  }
  if (!c.in_stderr.empty()) {
    EXPECT_NE(err.find(c.in_stderr), std::string::npos) << err;
  }
  if (c.stdout_empty) {
    EXPECT_EQ(out, "");
  }
  // Nothing the program prints may carry a raw escape to the terminal.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  if (c.exit_status == 2) {
    EXPECT_EQ(err.rfind("kelvrane-cli: ", 0), 0u) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliQuickCases,
    testing::Values(
        QuickCase{"version",
                  {"--version"},
                  0,
                  std::string("kelvrane-cli ") + kProgramVersion + "\nworkload revision ",
                  ""},
        QuickCase{"help", {"--help"}, 0, "Usage: kelvrane-cli", ""},
        QuickCase{"view_url", {"--view", "--print-url"}, 0, "/fftentry2.cgi?ACTION=noregist\n", ""},
        QuickCase{"view_url_json",
                  {"--view", "--print-url", "--json"},
                  0,
                  "{\"viewing_url\":\"http://",
                  ""},
        QuickCase{"threads_range",
                  {"--threads", "0"},
                  2,
                  "",
                  "kelvrane-cli: --threads: must be from 1 to 1024 (1 から 1024 "
                  "までの整数を入力してください。)\n",
                  true},
        QuickCase{"threads_no_number",
                  {"--threads", "four"},
                  2,
                  "",
                  "--threads: must be a whole number",
                  true},
        QuickCase{"threads_refusal_as_json",
                  {"--threads", "0", "--json"},
                  2,
                  "{\"error\":\"must be from 1 to "
                  "1024\",\"option\":\"--threads\",\"code\":\"out_of_range\"",
                  "--threads: must be from 1 to 1024"},
        QuickCase{"unknown_option_json_after_it",
                  {"--frobnicate", "--json"},
                  2,
                  "\"option\":\"--frobnicate\"",
                  ""},
        QuickCase{
            "unknown_option_escaped", {"--a\x1b[2J"}, 2, "", "--a\\x1B[2J: unknown option", true},
        QuickCase{"handle_takes_no_option",
                  {"--handle", "--json"},
                  2,
                  "\"option\":\"--handle\"",
                  "--handle: needs a value"},
        QuickCase{"send_with_print_url",
                  {"--send", "--print-url"},
                  2,
                  "",
                  "--print-url: cannot be combined",
                  true},
        QuickCase{"send_with_view",
                  {"--send", "--view"},
                  2,
                  "",
                  "--send: cannot be combined with --view",
                  true},
        QuickCase{"view_with_threads",
                  {"--view", "--threads", "3"},
                  2,
                  "",
                  "--threads: has no effect",
                  true},
        QuickCase{"view_with_json",
                  {"--view", "--json"},
                  2,
                  "\"option\":\"--json\"",
                  "--json: has no effect"},
        QuickCase{"per_processor_sends_nothing",
                  {"--per-processor", "--send"},
                  2,
                  "",
                  "--send: cannot be combined with --per-processor",
                  true},
        QuickCase{"handle_characters_refused_before_the_run",
                  {"--handle", "a&b", "--print-url"},
                  2,
                  "",
                  "--handle: contains \"&\"",
                  true},
        QuickCase{"handle_length_refused_before_the_run",
                  {"--handle", std::string(33, 'x'), "--send"},
                  2,
                  "",
                  "(32 文字以内で入力してください。)",
                  true}),
    [](const testing::TestParamInfo<QuickCase>& tested) { return std::string(tested.param.name); });

// The refusal gives the limit of this machine, which the window's sentence
// leaves out.
TEST(CliProcess, TooManyThreadsNamesTheLimit) {
  ScratchDir scratch;
  const int processors = LogicalProcessorCount();
  CliProcess cli(scratch, {"--threads", std::to_string(processors * 2 + 1)});
  ASSERT_TRUE(cli.spawned());
  EXPECT_EQ(cli.Wait(), 2);
  EXPECT_EQ(cli.Err(),
            "kelvrane-cli: --threads: at most " + std::to_string(processors * 2) +
                " on this machine (twice its " + std::to_string(processors) +
                " logical processors) (ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。)\n");
  EXPECT_EQ(cli.Out(), "");
}

TEST(CliProcess, RefusedStoredHandleNameSaysWhereItIsKept) {
  // A stored name the query can't carry, and one from a file in another
  // encoding (Shift-JIS "\x83\x5e\x83\x8d" for タロ), which reads as U+FFFD
  // and must never be published.
  struct Case {
    const char* what;
    std::string file_text;
    const char* code;
  };
  for (const Case& c :
       {Case{"forbidden character", "[Kelvrane]\nHandleName=Taro!\n", "forbidden_character"},
        Case{"not UTF-8", "[Kelvrane]\nHandleName=\x83\x5e\x83\x8d\n", "profile_not_clean"}}) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_EQ(std::system(("mkdir -p '" + scratch.path() + "/kelvrane'").c_str()), 0);
    const std::string profile = scratch.path() + "/kelvrane/kelvrane.INI";
    std::ofstream(profile) << c.file_text;
    CliProcess cli(scratch, {"--print-url", "--json"});
    ASSERT_TRUE(cli.spawned());
    EXPECT_EQ(cli.Wait(), 2);
    const std::string err = cli.Err();
    EXPECT_NE(err.find(profile), std::string::npos) << err;
    EXPECT_NE(err.find("--handle NAME"), std::string::npos) << err;
    const auto json = nlohmann::json::parse(cli.Out());
    EXPECT_EQ(json.at("profile"), profile);
    EXPECT_EQ(json.at("code"), c.code);
    EXPECT_EQ(json.at("option"), "--handle");
  }
}

TEST(CliProcess, FailedWriteToStdoutIsAFailure) {
  ScratchDir scratch;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--view", "--print-url"}}) {
    SCOPED_TRACE(args.front());
    CliProcess cli(scratch, args, "/dev/full");
    ASSERT_TRUE(cli.spawned());
    EXPECT_EQ(cli.Wait(), 1);
    EXPECT_NE(cli.Err().find("could not write"), std::string::npos) << cli.Err();
  }
}

// Stopped before any run completed: the workers are joined and the status
// says which signal stopped it. No full run is needed.
TEST(CliProcess, TerminationBeforeAnyRunCompletes) {
  ScratchDir scratch;
  CliProcess cli(scratch, {"--threads", "1", "--runs", "3", "--handle", "Taro\x1b]2;x\x07"});
  ASSERT_TRUE(cli.spawned());
  ASSERT_TRUE(cli.AwaitOutput(false, "Threads: 1", std::chrono::seconds(30))) << cli.Err();
  cli.Signal(SIGTERM);
  EXPECT_EQ(cli.Wait(), 143);
  EXPECT_NE(cli.Err().find("stopped by SIGTERM after 0 of 3 runs"), std::string::npos) << cli.Err();
  const std::string out = cli.Out();
  EXPECT_EQ(out.find("Score:"), std::string::npos);
  EXPECT_NE(out.find("Handle name: Taro\\x1B]2;x\\x07\n"), std::string::npos) << out;
}

// --json stopped before the first run ends still gives its reader one object.
TEST(CliProcess, JsonInterruptedBeforeAnyRunCompletes) {
#ifdef KELVRANE_CLI_LAUNCHER
  // An emulator catches every signal itself, so the program's own handler
  // cannot be awaited from outside.
  GTEST_SKIP() << "the program runs under an emulator";
#endif
  ScratchDir scratch;
  CliProcess cli(scratch, {"--threads", "1", "--runs", "3", "--json"});
  ASSERT_TRUE(cli.spawned());
  ASSERT_TRUE(cli.AwaitSignalHandler(SIGINT, std::chrono::seconds(30)));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  const auto json = nlohmann::json::parse(cli.Out());
  EXPECT_EQ(json.at("runs"), nlohmann::json::array());
  EXPECT_EQ(json.at("interrupted"), true);
  EXPECT_EQ(json.at("epoch_ms"), CBenchmarkRun::kEpochMs);
  EXPECT_TRUE(json.contains("virtual_machine"));
  EXPECT_FALSE(json.contains("score"));
}

// A score from a kernel path narrowed below this processor's best is for
// comparing paths: the command line refuses to send it before a run.
TEST(CliProcess, NarrowedKernelIsNotSent) {
  if (!KernelPathSupported(KernelPath::kAvx2) && !KernelPathSupported(KernelPath::kNeon)) {
    GTEST_SKIP() << "portable is this processor's best path";
  }
  ScratchDir scratch;
  for (const char* option : {"--send", "--print-url"}) {
    SCOPED_TRACE(option);
    CliProcess cli(scratch, {"--threads", "1", option, "--json"}, {}, {"KELVRANE_KERNEL=portable"});
    ASSERT_TRUE(cli.spawned());
    EXPECT_EQ(cli.Wait(), 2);
    EXPECT_NE(cli.Err().find("KELVRANE_KERNEL"), std::string::npos) << cli.Err();
    const auto json = nlohmann::json::parse(cli.Out());
    EXPECT_EQ(json.at("option"), "KELVRANE_KERNEL");
  }
}

// The one real run: its JSON carries every key the README lists, and Ctrl-C
// during the second run keeps the first.
TEST(CliProcess, InterruptKeepsTheCompletedRunAndItsJson) {
  ScratchDir scratch;
  CliProcess cli(scratch, {"--threads", "1", "--runs", "2", "--json", "--handle", "Taro+\x1b"});
  ASSERT_TRUE(cli.spawned());
  ASSERT_TRUE(cli.AwaitOutput(true, "run 1/2: score ", std::chrono::seconds(60))) << cli.Err();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_NE(cli.Err().find("stopped by SIGINT after 1 of 2 runs"), std::string::npos) << cli.Err();

  const std::string out = cli.Out();
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  const auto json = nlohmann::json::parse(out);
  for (const char* key : {"version",
                          "kernel",
                          "threads",
                          "processors",
                          "cpu_name",
                          "os_name",
                          "clock_estimate_mhz",
                          "clock_estimate",
                          "handle",
                          "score",
                          "transforms",
                          "elapsed_ms",
                          "clock",
                          "workers",
                          "cpu_share",
                          "disturbed",
                          "median_score",
                          "cv",
                          "runs",
                          "interrupted",
                          "spread",
                          "epochs",
                          "epoch_ms",
                          "disturbed_reasons",
                          "virtual_machine"}) {
    EXPECT_TRUE(json.contains(key)) << key;
  }
  for (const char* key : {"spread", "epochs", "disturbed_reasons"}) {
    EXPECT_TRUE(json.at("runs").at(0).contains(key)) << key;
  }
  EXPECT_GE(json.at("runs").at(0).at("epochs").size(), 3u);
  // Where the worker ran: its shares by processor add up to all of its work.
  const auto& where = json.at("runs").at(0).at("processors");
  ASSERT_EQ(where.size(), 1u);
  double shares = 0.0;
  for (const auto& share : where.at(0)) shares += share.at("share").get<double>();
  EXPECT_NEAR(shares, 1.0, 0.001);
  EXPECT_EQ(json.at("version").at("program"), kProgramVersion);
  EXPECT_EQ(json.at("version").at("workload"), kWorkloadRevision);
  EXPECT_EQ(json.at("handle"), "Taro+\x1b");  // escaped in the text, exact in the value
  EXPECT_EQ(json.at("threads"), 1);
  EXPECT_EQ(json.at("runs").size(), 1u);
  EXPECT_EQ(json.at("interrupted"), true);
  EXPECT_GT(json.at("score").get<int>(), 0);
  EXPECT_FALSE(json.contains("submission_url"));
}

// Each of the process's processors once, its worker pinned there: every one
// of the worker's own processor samples names that processor.
TEST(CliProcess, PerProcessorRunsOneWorkerOnEachProcessor) {
  ScratchDir scratch;
  CliProcess cli(scratch, {"--per-processor", "--json"});
  ASSERT_TRUE(cli.spawned());
  ASSERT_EQ(cli.Wait(), 0) << cli.Err();
  const auto json = nlohmann::json::parse(cli.Out());
  const std::vector<int> processors = ProcessProcessorNumbers();
  ASSERT_EQ(json.at("per_processor").size(), processors.size());
  for (size_t i = 0; i < processors.size(); ++i) {
    SCOPED_TRACE(processors[i]);
    const auto& run = json.at("per_processor").at(i);
    EXPECT_EQ(run.at("processor"), processors[i]);
    EXPECT_GT(run.at("score").get<int>(), 0);
    const auto& samples = run.at("processors");
    ASSERT_EQ(samples.size(), 1u) << samples;
    EXPECT_EQ(samples.at(0).at("processor"), processors[i]);
    EXPECT_EQ(samples.at(0).at("share"), 1.0);
  }
  EXPECT_EQ(json.contains("core_types"), MachineCoreTopology().Mixed());
  EXPECT_EQ(json.at("per_processor_spread").is_null(), processors.size() < 2);
  EXPECT_EQ(json.at("interrupted"), false);
  EXPECT_FALSE(json.contains("submission_url"));
}

// Stopped during the second processor's run: the first is still reported.
TEST(CliProcess, PerProcessorStopsWithTheProcessorsMeasured) {
  if (ProcessProcessorNumbers().size() < 2) GTEST_SKIP() << "one processor";
  ScratchDir scratch;
  CliProcess cli(scratch, {"--per-processor"});
  ASSERT_TRUE(cli.spawned());
  // The first processor's row: the second processor's run is under way.
  const std::string first_row =
      "\n" + std::string(8, ' ') + std::to_string(ProcessProcessorNumbers()[0]) + "  ";
  ASSERT_TRUE(cli.AwaitOutput(false, first_row, std::chrono::seconds(60))) << cli.Out();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_NE(cli.Err().find("stopped by SIGINT after 1 of "), std::string::npos) << cli.Err();
  const std::string out = cli.Out();
  EXPECT_NE(out.find("CPU share\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Spread:"), std::string::npos) << out;  // one processor has no spread
}

}  // namespace
}  // namespace kelvrane
