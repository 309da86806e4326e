/*
 * Runs the main window: it loads the handle name, fills in the machine's facts, starts benchmark
 * runs and hands result addresses to the link opener. Values typed by the user reach the members
 * only through UpdateData(true), which a run and a submission both call first. The score on
 * display is m_nScore explained by the run object's last report, so the two must stay a pair. A
 * failed run changes neither, which is why the old score can be shown again afterwards.
 */
#include "app/kelvrane_dlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/link_opener.h"
#include "app/resource.h"
#include "app/templates.h"
#include "bench/kernel_path.h"
#include "common/file_read.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/profile_path.h"
#include "common/thread_count.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/data_exchange.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/wait_cursor.h"
#include "publish/result_url.h"
#include "sysinfo/core_types.h"
#include "sysinfo/cpu_info.h"

namespace kelvrane {
namespace {

// A tooltip of a run on all of a big machine's processors stays readable.
constexpr size_t kMaxWorkersListed = 16;

// Rounds to whole percents: a share of 0.987 becomes 98.7 and then "99%".
CString PercentText(double share) { return DecimalText(std::llround(share * 100.0)) + u"%"; }

// "%.1f%%" whatever the user's locale makes of a decimal point.
CString SpreadText(double percent) {
  char digits[64];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1);
  // to_chars writes no terminating zero, so the text's end is taken from written.ptr.
  return FromUtf8(std::string(digits, written.ptr)) + u"%";
}

bool HasReason(const RunReport& report, const char* reason) {
  return std::find(report.disturbed_reasons.begin(), report.disturbed_reasons.end(), reason) !=
         report.disturbed_reasons.end();
}

}  // namespace

// Builds the field's text and the tooltip together from one report. The tooltip starts with a line
// for each reason of a disturbed run, followed by the spread and the workers' shares, which are
// given for undisturbed runs too.
ScoreDisplay DescribeScore(int32_t score, const RunReport& report) {
  ScoreDisplay display;
  display.disturbed = report.disturbed;
  display.text = DecimalText(score);
  CString& tip = display.tooltip;
  if (report.disturbed) {
    // A mark that fits beside the score in its field; the tooltip says why.
    display.text += u" ※";
    const bool by_spread = HasReason(report, kReasonSpread);
    const bool by_core_types = HasReason(report, kReasonCoreTypes);
    // This line is also the fallback: a disturbed report with none of the known reasons still gets
    // an explanation for its mark.
    if (HasReason(report, kReasonCpuShare) || (!by_spread && !by_core_types)) {
      tip = u"※ 計測中にほかのプログラムが動いていました。このスコアは信用できません。\n";
    }
    if (by_spread) tip += u"※ 計測中に処理の速さが大きく揺れました。このスコアは信用できません。\n";
    if (by_core_types) {
      tip +=
          u"※ "
          u"性能ｺｱと高効率ｺｱにまたがって計測されました。このスコアはどちらの速さでもありません。\n";
    }
  }
  tip += u"速さのばらつき: " + SpreadText(report.spread) + u" (" + SpreadText(kMaxSpreadPercent) +
         u" 以上で ※)\n";
  tip += u"各ｽﾚｯﾄﾞが得たﾌﾟﾛｾｯｻ時間:";
  // With 20 workers the first 16 get a line each, and one closing line stands for the other 4.
  const size_t listed = std::min(report.workers.size(), kMaxWorkersListed);
  for (size_t i = 0; i < listed; ++i) {
    tip += u"\nｽﾚｯﾄﾞ " + DecimalText(static_cast<long long>(i)) + u": " +
           PercentText(report.workers[i].cpu_share);
  }
  if (listed < report.workers.size()) {
    // The minimum is taken over all the workers, listed ones included, as the closing line's
    // wording says. Starting at 1.0 keeps the figure at 100% or below.
    double lowest = 1.0;
    for (const WorkerReport& worker : report.workers) lowest = std::min(lowest, worker.cpu_share);
    tip += u"\nほか " + DecimalText(static_cast<long long>(report.workers.size() - listed)) +
           u" ｽﾚｯﾄﾞ (全体の最低 " + PercentText(lowest) + u")";
  }
  return display;
}

// The services are bound by reference, so the DialogServices struct itself may be a temporary
// while the objects it points to may not.
CKelvraneDlg::CKelvraneDlg(CDialog* parent, const DialogServices& services)
    : CDialog(MainDialogTemplate(), parent),
      m_run(*services.clock, *services.launcher),
      m_machine(*services.machine) {
  m_hIcon = LoadIconResource(IDR_MAINFRAME);
  // Without a known profile path the default comes back and a write fails.
  ProfileStatus status = ProfileStatus::kOk;
  const std::string path = ProfileFilePath();
  std::string head;
  // Only the returned status counts here; head is not used again. A missing profile is what allows
  // the look at the earlier location below.
  const bool profile_missing = ReadFileHead(path, 0, &head) == FileReadStatus::kMissing;
  m_strHandleName =
      ReadProfileString(path, kProfileSection, kProfileHandleNameKey, kDefaultHandleName, &status);
  m_bProfileReadCleanly = status == ProfileStatus::kOk;
  // The earlier location is consulted only when the profile is missing, so a name in an existing
  // profile is never marked as taken over.
  m_bNameTakenOver =
      profile_missing &&
      ReadEarlierProfileValue(path, kProfileSection, kProfileHandleNameKey).has_value();
  // The baseline for the destructor, which compares it with the name at closing to see whether the
  // user changed it.
  m_strStoredHandleName = m_strHandleName;
}

CKelvraneDlg::~CKelvraneDlg() {
  // A file that was not read cleanly (another encoding, say) is never
  // rewritten; with the name unchanged there is nothing to tell. A failed
  // write leaves the old file whole; the user is told, because the name typed
  // is not what the next start will show.
  if ((!m_bProfileReadCleanly || m_bNameTakenOver) && m_strHandleName == m_strStoredHandleName)
    return;
  // A name that was read cleanly from the profile itself gets here even when it is unchanged, so
  // closing normally writes the file.
  const std::string path = ProfileFilePath();
  ProfileStatus status = ProfileStatus::kOk;
  if (!WriteProfileString(path, kProfileSection, kProfileHandleNameKey, m_strHandleName, &status)) {
    AfxMessageBox(
        FormatMessageText(kMsgProfileNotSaved, {FromUtf8(path), ProfileStatusWords(status)}));
  }
}

// Serves both directions: UpdateData(true) moves the controls' values into the members,
// UpdateData(false) does the reverse. Each DDV check comes after the DDX transfer of the same
// field, because it tests the member just filled.
void CKelvraneDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_THREADS, m_nThreads);
  DDV_MinMaxInt(pDX, m_nThreads, kMinThreads, kMaxThreads);
  DDX_Text(pDX, IDC_HANDLE_NAME, m_strHandleName);
  DDV_MaxChars(pDX, m_strHandleName, kMaxHandleNameChars);
}

// Collects the machine's facts before anything is displayed, since UpdateData(false) copies
// m_nThreads into its box. The box therefore starts with one thread for each logical processor.
bool CKelvraneDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  m_strClock = FormatClockEstimate(m_machine.MeasureCpuClockMHz());
  m_strCpuName = m_machine.GetCpuName();
  m_nProcessors = m_machine.LogicalProcessorCount();
  m_nThreads = m_nProcessors;
  m_strOsName = m_machine.GetOsName();
  const CoreTopology cores = m_machine.CoreTypes();
  // The run object needs the core types before the first run, to tell whether workers were
  // measured across different kinds of cores.
  m_run.SetProcessorCoreTypes(cores.types);

  UpdateData(false);
  SetDlgItemText(IDC_CPU_NAME, m_strCpuName);
  SetDlgItemText(IDC_OS_NAME, m_strOsName);
  SetDlgItemText(IDC_CLOCK, m_strClock);
  SetDlgItemText(IDC_PROCESSORS, DecimalText(m_nProcessors));
  // Only a machine that mixes kinds of cores has something to add.
  if (cores.Mixed()) SetDlgItemToolTip(IDC_PROCESSORS, FromUtf8(cores.Description()));

  const CString about_item = LoadStringResource(IDS_ABOUTBOX);
  // Without a text the separator is left out as well, so the menu doesn't end in a bare line.
  if (!about_item.empty()) {
    AppendSystemMenuSeparator();
    AppendSystemMenuItem(IDM_ABOUTBOX, about_item);
  }

  SetIcon(m_hIcon);
  return true;
}

void CKelvraneDlg::OnCommand(int id) {
  switch (id) {
    case IDC_BENCHMARK_START:
      OnBenchmarkStart();
      break;
    case IDC_SEND_RESULT:
      OnSendResult();
      break;
    case IDC_SHOW_ABOUT:
      OnShowAbout();
      break;
    case IDC_VIEW_RESULTS:
      OnViewResults();
      break;
    default:
      // Ids without a case above, such as the close button's IDCANCEL, are left to the base class.
      CDialog::OnCommand(id);
      break;
  }
}

void CKelvraneDlg::OnSysCommand(unsigned id, long param) {
  // The mask drops the low four bits: 0x0013 becomes 0x0010 and still opens the About window.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
  } else {
    CDialog::OnSysCommand(id, param);
  }
}

void CKelvraneDlg::OnShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

// Validates the input, runs the benchmark and then takes over the report. The members that
// describe the score change only after a completed run; each earlier return leaves them as they
// were.
void CKelvraneDlg::OnBenchmarkStart() {
  if (!UpdateData(true)) return;
  // The exchange above checked the fixed range only; this check also takes the machine's processor
  // count into account.
  if (const Status status = CheckThreadCount(m_nThreads, m_nProcessors); !status.ok()) {
    AfxMessageBox(UserMessage(status));
    return;
  }

  // The old score must not pass for this run's, and the field tells a user
  // whose pointer (and wait cursor) is elsewhere that a run is on.
  ShowScore(ScoreDisplay{kTextMeasuring, CString(), false});
  // Declared outside the inner scope so that the wait cursor and the input block are gone before a
  // message box opens below. With the block still active, the user's input to that box would be
  // discarded.
  Status completed;
  {
    CWaitCursor wait;
    CInputBlock block(this);
    // Run calls this after each of its short sleeps, which is what keeps the window painting while
    // this thread is busy here.
    completed = m_run.Run(m_nThreads, [](int64_t) { CInputBlock::KeepPainting(); });
  }
  if (!completed.ok()) {
    // Replaces the "measuring" text with the previous score, or with "?" if no run has completed
    // yet.
    ShowScore(LastScoreDisplay());
    AfxMessageBox(UserMessage(completed));
    return;
  }

  // Score, thread count and clock are copied together, because a submission sends them as the
  // facts of one run.
  const RunReport& report = m_run.LastReport();
  m_nScore = report.score;
  m_nScoreThreads = report.threads;
  m_strClock = report.clock;
  ShowScore(LastScoreDisplay());
  SetDlgItemText(IDC_CLOCK, m_strClock);
  UpdateData(false);
}

ScoreDisplay CKelvraneDlg::LastScoreDisplay() const {
  // Before the first completed run there is no report to describe, so this case must be handled
  // before DescribeScore.
  if (m_nScore == -1) return ScoreDisplay{u"?", CString(), false};
  return DescribeScore(m_nScore, m_run.LastReport());
}

// Sets text, tooltip and colour on every call, so that nothing of an earlier, disturbed score
// stays behind on the new one.
void CKelvraneDlg::ShowScore(const ScoreDisplay& display) {
  SetDlgItemText(IDC_SCORE, display.text);
  SetDlgItemToolTip(IDC_SCORE, display.tooltip);
  SetDlgItemTextColor(IDC_SCORE,
                      display.disturbed ? std::optional<COLORREF>(RGB(192, 0, 0)) : std::nullopt);
}

void CKelvraneDlg::OnSendResult() {
  if (!UpdateData(true)) return;
  ResultNumbers numbers;
  numbers.score = m_nScore;
  numbers.processors = m_nProcessors;
  // The count of the run that made the score; the box's value was only
  // validated above.
  numbers.threads = m_nScoreThreads;
  const RunReport& report = m_run.LastReport();
  const MeasurementFacts facts{kProgramVersion,  kWorkloadRevision, ActiveKernelName(),
                               report.disturbed, report.spread,     m_machine.IsVirtualMachine()};
  CString url;
  // The address is built before the question further down, so the user isn't asked to confirm a
  // submission that can't be put together.
  if (const Status status = BuildSubmissionUrl(m_strHandleName, m_strCpuName, m_strOsName,
                                               m_strClock, numbers, facts, &url);
      !status.ok()) {
    AfxMessageBox(UserMessage(status));
    return;
  }
  // Unlike a disturbed run, a narrowed kernel path leaves the user no choice: the message is shown
  // and nothing is sent.
  if (KernelPathNarrowed()) {
    AfxMessageBox(FormatMessageText(kMsgKernelNarrowed, {FromUtf8(ActiveKernelName())}));
    return;
  }
  // The second button, No, is the default, and any answer except Yes cancels, so pressing Enter by
  // reflex doesn't send a doubtful score.
  if (report.disturbed &&
      AfxMessageBox(kMsgSendDisturbed, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  OpenLinkOrShowIt(url);
}

void CKelvraneDlg::OnViewResults() { OpenLinkOrShowIt(BuildViewingUrl()); }

}  // namespace kelvrane
