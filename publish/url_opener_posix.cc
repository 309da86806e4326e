#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "publish/url_opener.h"

extern char** environ;

namespace kelvrane {

OpenUrlResult OpenUrlInBrowser(const std::string& encoded_url, const char* opener) {
  if (!IsOpenableUrl(encoded_url) || opener == nullptr || *opener == '\0')
    return OpenUrlResult::kRefused;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return OpenUrlResult::kNotStarted;
  // The opener's chatter goes to stderr, never into our own output.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

  std::string program = opener;
  std::string argument = encoded_url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return OpenUrlResult::kNotStarted;

  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return OpenUrlResult::kOpenerFailed;
  // glibc's posix_spawnp reports a missing program as exit status 127 of the
  // child where it cannot report it as an error.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return OpenUrlResult::kNotStarted;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OpenUrlResult::kOpened
                                                       : OpenUrlResult::kOpenerFailed;
}

}  // namespace kelvrane
