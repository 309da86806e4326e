// Text from outside the program (the processor's name, the system's name, a
// stored handle name, the command line itself) on its way to a terminal.
#ifndef KELVRANE_CLI_TERMINAL_TEXT_H_
#define KELVRANE_CLI_TERMINAL_TEXT_H_

#include <string>
#include <string_view>

namespace kelvrane {

// `bytes` (meant to be UTF-8) with everything a terminal would act on instead
// of showing made visible: C0 controls and DEL become \xNN, C1 controls
// (U+0080..U+009F) \u00NN, and bytes that are no UTF-8 \xNN. Everything
// else, non-ASCII characters included, is kept.
std::string TerminalSafe(std::string_view bytes);

}  // namespace kelvrane

#endif  // KELVRANE_CLI_TERMINAL_TEXT_H_
