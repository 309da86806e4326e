// Resource and control ids of the windows.
#ifndef KELVRANE_APP_RESOURCE_H_
#define KELVRANE_APP_RESOURCE_H_

namespace kelvrane {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_KELVRANE_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// The About item of the window menu. The low four bits of a window-menu
// command are not part of its identity.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Template 102.
inline constexpr int IDC_HANDLE_NAME = 1000;
inline constexpr int IDC_BENCHMARK_START = 1001;
inline constexpr int IDC_SEND_RESULT = 1002;
inline constexpr int IDC_VIEW_RESULTS = 1003;
inline constexpr int IDC_SCORE = 1004;
inline constexpr int IDC_SHOW_ABOUT = 1007;
inline constexpr int IDC_THREADS = 1012;
inline constexpr int IDC_CPU_NAME = 1013;
inline constexpr int IDC_OS_NAME = 1014;
inline constexpr int IDC_CLOCK = 1015;
inline constexpr int IDC_PROCESSORS = 1016;

// Template 100.
inline constexpr int IDC_WEB_LINK = 1008;
inline constexpr int IDC_MAIL_LINK = 1009;

}  // namespace kelvrane

#endif  // KELVRANE_APP_RESOURCE_H_
