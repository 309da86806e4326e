#include "app/kelvrane_dlg.h"

#include "app/about_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "bench/thread_count.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/utf.h"
#include "platform/data_exchange.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/url_opener.h"
#include "platform/wait_cursor.h"
#include "publish/result_url.h"
#include "sysinfo/cpu_info.h"

namespace kelvrane {
namespace {

void OpenUrlText(const CString& url) { OpenUrl(WidenLatin1(EncodeUrlForHandOver(url))); }

// Holds the window for the length of a long command: commands, the window
// menu and closing are refused while it lives.
class InputBlock {
 public:
  explicit InputBlock(CDialog* dialog) : m_pDialog(dialog) { m_pDialog->SetInputBlocked(true); }
  ~InputBlock() { m_pDialog->SetInputBlocked(false); }
  InputBlock(const InputBlock&) = delete;
  InputBlock& operator=(const InputBlock&) = delete;

 private:
  CDialog* m_pDialog;
};

}  // namespace

CKelvraneDlg::CKelvraneDlg(QWidget* parent, const DialogServices& services)
    : CDialog(MainDialogTemplate(), parent),
      m_run(*services.clock, *services.launcher),
      m_machine(*services.machine) {
  m_hIcon = LoadIconResource(IDR_MAINFRAME);
  // Without a known profile path the default comes back and a write fails.
  m_strHandleName = ReadProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, kDefaultHandleName);
}

CKelvraneDlg::~CKelvraneDlg() {
  // A failed write is not reported and leaves the old file whole.
  WriteProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, m_strHandleName);
}

void CKelvraneDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_THREADS, m_nThreads);
  DDV_MinMaxInt(pDX, m_nThreads, kMinThreads, kMaxThreads);
  DDX_Text(pDX, IDC_HANDLE_NAME, m_strHandleName);
  DDV_MaxChars(pDX, m_strHandleName, kMaxHandleNameChars);
}

bool CKelvraneDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  m_strClock = FormatClockEstimate(m_machine.MeasureCpuClockMHz());
  m_strCpuName = m_machine.GetCpuName();
  m_nProcessors = m_machine.LogicalProcessorCount();
  m_nThreads = m_nProcessors;
  m_strOsName = m_machine.GetOsName();

  UpdateData(false);
  SetDlgItemText(IDC_CPU_NAME, m_strCpuName);
  SetDlgItemText(IDC_OS_NAME, m_strOsName);
  SetDlgItemText(IDC_CLOCK, m_strClock);
  SetDlgItemText(IDC_PROCESSORS, DecimalText(m_nProcessors));

  const CString about_item = LoadStringResource(IDS_ABOUTBOX);
  if (!about_item.empty()) {
    AppendSystemMenuSeparator();
    AppendSystemMenuItem(IDM_ABOUTBOX, about_item);
  }

  SetIcon(m_hIcon);
  return true;
}

void CKelvraneDlg::OnCommand(int id) {
  switch (id) {
    case IDC_BENCHMARK_START: OnBenchmarkStart(); break;
    case IDC_SEND_RESULT: OnSendResult(); break;
    case IDC_SHOW_ABOUT: OnShowAbout(); break;
    case IDC_VIEW_RESULTS: OnViewResults(); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CKelvraneDlg::OnSysCommand(unsigned id, long param) {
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

void CKelvraneDlg::OnBenchmarkStart() {
  if (!UpdateData(true)) return;
  if (const Status status = CheckThreadCount(m_nThreads, m_nProcessors); !status.ok()) {
    AfxMessageBox(UserMessage(status));
    return;
  }

  Status completed;
  {
    CWaitCursor wait;
    InputBlock block(this);
    // The window keeps painting while the run holds the UI thread; input
    // waits in the queue until the run is over.
    completed = m_run.Run(m_nThreads, [](int64_t) { ProcessEventsExceptInput(); });
  }
  if (!completed.ok()) {
    AfxMessageBox(UserMessage(completed));
    return;
  }

  m_nScore = m_run.m_nScore;
  m_strClock = m_run.m_strClock;
  SetDlgItemText(IDC_SCORE, DecimalText(m_nScore));
  SetDlgItemText(IDC_CLOCK, m_strClock);
  UpdateData(false);
}

void CKelvraneDlg::OnSendResult() {
  if (!UpdateData(true)) return;
  ResultNumbers numbers;
  numbers.score = m_nScore;
  numbers.processors = m_nProcessors;
  numbers.threads = m_nThreads;
  CString url;
  if (const Status status = BuildSubmissionUrl(m_strHandleName, m_strCpuName, m_strOsName, m_strClock, numbers, &url);
      !status.ok()) {
    AfxMessageBox(UserMessage(status));
    return;
  }
  OpenUrlText(url);
}

void CKelvraneDlg::OnViewResults() { OpenUrlText(BuildViewingUrl()); }

}  // namespace kelvrane
