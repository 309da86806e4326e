/*
 * Makes or reads the site's key file and computes keyed hashes. LoadOrCreateSecret returns the key
 * as text, and callers pass it to the hashing functions, since nothing here stores it.
 * ConfirmationToken and SenderKey both go through HmacHex, each with its own prefix so that one
 * can't stand in for the other. Trouble with the file is thrown as std::runtime_error naming the
 * path.
 */
#include "site/secret.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelvrane::site {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Refuses anything but a plain file before opening it: a link could point
// anywhere, and opening a pipe would wait for a writer for ever.
void CheckIsPlainFile(const std::string& path) {
  // lstat describes a link itself; stat would follow it and the first test below could never
  // match.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;  // missing: created below
  std::string what;
  if (S_ISLNK(st.st_mode))
    what = "is a symbolic link; give the file it points to";
  else if (S_ISDIR(st.st_mode))
    what = "is a directory, not a file";
  else if (S_ISFIFO(st.st_mode))
    what = "is a named pipe (FIFO), not a file";
  else if (!S_ISREG(st.st_mode))
    what = "is not a regular file";
  if (!what.empty()) throw std::runtime_error("the secret key file " + path + " " + what);
}

}  // namespace

std::string LoadOrCreateSecret(const std::string& path) {
  CheckIsPlainFile(path);
  // O_NONBLOCK: should it have become a pipe since, opening must not wait.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1)
      throw std::runtime_error("no random bytes for the secret key");
    // 32 bytes become 64 hex digits, 65 characters with the newline.
    const std::string text = Hex(raw, sizeof raw) + "\n";
    // O_EXCL: when another process made it first, read that one instead.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
      const bool written =
          ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      // Flushed before use: tokens signed with a key lost in a crash could not be checked after
      // the next start.
      const bool synced = ::fsync(out) == 0;
      ::close(out);
      // A partly written file is removed, or the next start would take it for the key or refuse it
      // as too short.
      if (!written || !synced) {
        ::unlink(path.c_str());
        Fail("cannot write the secret key file", path);
      }
    } else if (errno != EEXIST) {
      Fail("cannot create the secret key file", path);
    }
    CheckIsPlainFile(path);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  }
  if (fd < 0 && errno == ELOOP) {
    throw std::runtime_error("the secret key file " + path +
                             " is a symbolic link; give the file it points to");
  }
  if (fd < 0) Fail("cannot open the secret key file", path);
  struct stat st {};
  // fstat looks at the opened file itself, so a path swapped after the earlier check makes no
  // difference here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("the secret key file " + path + " is not a regular file");
  }
  // Any group or other bit refuses the file: 0640 leaves 0040 here, 0600 leaves 0.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    throw std::runtime_error("the secret key file " + path +
                             " must be readable by its owner only (chmod 600)");
  }
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  // The key is the text without its line end, so an editor's added newline does not change it. The
  // hex digits are not decoded: a file made above gives a 64-character key.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.size() < 32)
    throw std::runtime_error("the secret key file " + path + " holds less than 32 characters");
  return text;
}

std::string HmacHex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return Hex(digest, length);
}

bool SameText(std::string_view a, std::string_view b) {
  // Sizes are compared first because CRYPTO_memcmp reads the same count from both; a difference in
  // length therefore shows at once.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string ConfirmationToken(std::string_view key, std::string_view query, int64_t issued) {
  // The newline after the number keeps 12 with "3" apart from 1 with "23". The same `issued` is
  // needed to compute the token again.
  return HmacHex(key, "confirm\n" + std::to_string(issued) + "\n" + std::string(query));
}

std::string SenderKey(std::string_view key, std::string_view address) {
  // The first 32 of 64 digits keep 128 bits. A new secret changes the sender keys.
  return HmacHex(key, "sender\n" + std::string(address)).substr(0, 32);
}

}  // namespace kelvrane::site
