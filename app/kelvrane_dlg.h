// CKelvraneDlg: the main window (template 102), and the program's state.
//
// It shows what the machine is, lets the user choose a thread count and a
// handle name, and runs the commands: a benchmark run, sending the result,
// viewing the result site and the About window. The handle name is read from
// the profile when the dialog is constructed and written back when it is
// destroyed: the value that the last exchange from the controls took (a run,
// a submission, Enter), never text that was only typed before closing.
//
// A run holds the window for about three seconds: the window keeps painting
// and its score field says that a run is on, but input is discarded (no
// second run, submission, About window or close can overlap it or follow it
// from a click made during it). Everything runs on the UI thread except the
// run's workers.
#ifndef KELVRANE_APP_KELVRANE_DLG_H_
#define KELVRANE_APP_KELVRANE_DLG_H_

#include <cstdint>

#include "app/machine.h"
#include "bench/benchmark_run.h"
#include "common/cstring.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace kelvrane {

// Where the dialog takes the machine's facts and a run's clock and threads
// from; each must outlive the dialog.
struct DialogServices {
  MachineProbe* machine = &RealMachine();
  RunClock* clock = &SystemRunClock();
  WorkerThreadLauncher* launcher = &SystemWorkerThreadLauncher();
};

// What the score field shows for a completed run: the score, marked when
// another program took processor time from the workers, and a tooltip with
// each worker's share of a processor.
struct ScoreDisplay {
  CString text;
  CString tooltip;
  bool disturbed = false;
};
ScoreDisplay DescribeScore(int32_t score, const RunReport& report);

inline constexpr char16_t kTextMeasuring[] = u"計測中…";

class CKelvraneDlg : public CDialog {
 public:
  explicit CKelvraneDlg(CDialog* parent = nullptr,
                        const DialogServices& services = DialogServices());
  ~CKelvraneDlg() override;

  // Command handlers (the message map's entries).
  void OnBenchmarkStart();
  void OnSendResult();
  void OnViewResults();
  void OnShowAbout();

  // The program's state. The run's flags, worker table and counts live in
  // m_run; m_nScore and m_strClock are copied from it after each completed
  // run.
  CBenchmarkRun m_run;
  int32_t m_nScore = -1;  // -1: nothing measured yet
  // The thread count of the run that produced m_nScore: what a submission
  // sends, whatever the thread-count box says by then.
  int32_t m_nScoreThreads = 0;
  HICON m_hIcon = nullptr;
  int32_t m_nProcessors = 0;
  CString m_strCpuName;
  CString m_strOsName;
  CString m_strClock;
  int32_t m_nThreads = 0;
  CString m_strHandleName;

 protected:
  // The name as read from the profile at start, and whether the file was
  // read cleanly (else it is never rewritten).
  CString m_strStoredHandleName;
  bool m_bProfileReadCleanly = true;
  // The name came from where an earlier version kept it, read in whatever
  // encoding that file had: it is written to the new profile only once the
  // user changes it, never by merely closing.
  bool m_bNameTakenOver = false;

  void DoDataExchange(CDataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSysCommand(unsigned id, long param) override;

 private:
  // m_nScore with the verdict of the run that produced it, or "?".
  ScoreDisplay LastScoreDisplay() const;
  void ShowScore(const ScoreDisplay& display);

  MachineProbe& m_machine;
};

}  // namespace kelvrane

#endif  // KELVRANE_APP_KELVRANE_DLG_H_
