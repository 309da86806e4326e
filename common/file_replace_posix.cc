#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/file_replace.h"

namespace kelvrane {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  // Closes now, for the error a late write may only report here.
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MakeFolders(const std::string& dir) {
  if (dir.empty()) return true;
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (!part.empty()) {
      if (mkdir(part.c_str(), 0700) == 0) {
        // Root making the user's settings folder makes it the user's.
        struct stat parent {};
        if (geteuid() == 0 && stat(FolderOf(part).c_str(), &parent) == 0 &&
            chown(part.c_str(), parent.st_uid, parent.st_gid) != 0) {
          return false;
        }
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFolder(const std::string& folder) {
  return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const uid_t me = geteuid();
  std::string target = path;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
      return errno == ENOENT ? ReplaceStatus::kDanglingLink : ReplaceStatus::kFailed;
    // A link someone else planted must not make us replace what it names.
    if (entry.st_uid != named.st_uid || (me != 0 && entry.st_uid != me))
      return ReplaceStatus::kNotOwned;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return ReplaceStatus::kFailed;
    target = resolved;
    std::free(resolved);
  }

  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  int folder_fd = OpenFolder(folder);
  if (folder_fd < 0 && errno == ENOENT && MakeFolders(folder)) folder_fd = OpenFolder(folder);
  const FileDescriptor dir(folder_fd);
  if (dir.get() < 0) return ReplaceStatus::kFailed;

  // What the new file will be: the old one's owner and mode, or a private
  // file of the folder's owner.
  struct stat old {};
  bool exists = false;
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  mode_t mode = 0600;
  if (fstatat(dir.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    exists = true;
    if (S_ISLNK(old.st_mode)) return ReplaceStatus::kFailed;  // swapped for a link since we looked
    if (!S_ISREG(old.st_mode)) return ReplaceStatus::kNotRegular;
    if (me != 0 && old.st_uid != me) return ReplaceStatus::kNotOwned;
    if ((old.st_mode & S_IWUSR) == 0) return ReplaceStatus::kReadOnly;
    if (old.st_nlink > 1) return ReplaceStatus::kHardLinked;
    owner = old.st_uid;
    group = old.st_gid;
    mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    return ReplaceStatus::kFailed;
  } else if (me == 0) {
    struct stat folder_info {};
    if (fstat(dir.get(), &folder_info) != 0) return ReplaceStatus::kFailed;
    owner = folder_info.st_uid;
    group = folder_info.st_gid;
  }

  std::string temp = folder + "/" + name + ".XXXXXX";
  FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return ReplaceStatus::kFailed;
  const std::string temp_name = NameOf(temp);
  bool ok = true;
  if (me == 0) {
    ok = fchown(fd.get(), owner, group) == 0;
  } else if (exists && old.st_gid != getegid()) {
    // A group of a set-group-ID folder, or one the user moved it to; when the
    // user is not in that group the file takes the user's own.
    (void)fchown(fd.get(), static_cast<uid_t>(-1), group);
  }
  // After the change of owner, which clears set-ID bits.
  ok = ok && fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (ok) ok = renameat(dir.get(), temp_name.c_str(), dir.get(), name.c_str()) == 0;
  if (!ok) {
    unlinkat(dir.get(), temp_name.c_str(), 0);
    return ReplaceStatus::kFailed;
  }
  (void)fsync(dir.get());  // the rename itself survives a crash
  return ReplaceStatus::kReplaced;
}

}  // namespace kelvrane
