/*
 * Resolves a path one component at a time with calls relative to a held O_PATH folder descriptor,
 * so the folder a name ends in is the one that was checked and is never looked up again by path.
 * Components wait in a deque; a symbolic link's target is split and pushed onto its front, and an
 * absolute target restarts the walk at "/". A shown path is built alongside for messages, with
 * ".." handled by Up. Each link must pass LinkRefusal first, and a relative /proc link whose
 * target cannot be found ends the walk as a magic name. OpenWalked opens the last name through the
 * result.
 */
#include "host/files/PathWalk.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "host/common/Failure.h"
#include "host/common/SystemError.h"

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int MaxLinks = 40;
constexpr long ProcFileSystem = 0x9fa0;

[[noreturn]] void Fail(const std::string& what, const std::string& reason) { throw Failure(what + ": " + reason); }

// Splits on every "/" and keeps empty parts: "a//b/" gives "a", "", "b", "", and "/x" gives "",
// "x".
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  size_t at = 0;
  // The "<=" pushes one more part after a final slash, so a trailing "/" leaves an empty last
  // component that the walk refuses as a folder name.
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder part of a shown path, after ".." ("" stands for the start).
std::string Up(const std::string& shown) {
  const size_t slash = shown.find_last_of('/');
  const std::string last = slash == std::string::npos ? shown : shown.substr(slash + 1);
  // ".." cannot be undone textually past the start or another "..": "" becomes "./..", and "a/.."
  // becomes "a/../..". Otherwise "a/b" gives "a", "b" gives "." and "/a" gives "/".
  if (shown.empty() || shown == "." || last == "..") return Join(shown.empty() ? "." : shown, "..");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : shown.substr(0, slash);
}

HeldFd OpenRoot(bool absolute) {
  return HeldFd(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

// Needs both the sticky bit and write permission for others; a sticky folder only its group may
// write is not shared.
bool SharedFolder(const struct stat& folder) { return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH); }

HeldFd::~HeldFd() {
  if (Fd >= 0) close(Fd);
}

HeldFd& HeldFd::operator=(HeldFd&& o) noexcept {
  if (this != &o) {
    if (Fd >= 0) close(Fd);
    Fd = o.Fd;
    o.Fd = -1;
  }
  return *this;
}

std::string LinkRefusal(const struct stat& link, const struct stat& folder, const std::string& linkShown,
                        const std::string& folderShown) {
  // A link passes when the folder is not shared, or when the link's owner is the effective user or
  // the folder's owner.
  if (!SharedFolder(folder) || link.st_uid == geteuid() || link.st_uid == folder.st_uid) return "";
  return "is a symbolic link " + linkShown + " that another user (uid " + std::to_string(link.st_uid) +
         ") owns in the shared folder " + folderShown + "; such links are not followed, as the system would not "
         "follow them";
}

WalkedName WalkPath(const std::string& path, const std::string& what) {
  if (path.empty()) Fail(what, "an empty file name");
  std::deque<std::string> rest = Components(path);
  const bool absolute = path.front() == '/';
  if (absolute) rest.pop_front();
  WalkedName walked;
  walked.Folder = OpenRoot(absolute);
  std::string shown = absolute ? "/" : "";
  if (walked.Folder.Get() < 0) Fail(what, "its folder cannot be reached: " + ErrnoText(errno));
  int links = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    const int folder = walked.Folder.Get();
    // Empty parts from doubled slashes and "." keep the current folder; as the last part they mean
    // the path named a folder.
    if (name.empty() || name == ".") {
      if (last) Fail(what, "names a folder, not a file");
      continue;
    }
    if (name == "..") {
      if (last) Fail(what, "names a folder, not a file");
      // Opened relative to the held descriptor, so ".." goes up from the folder actually reached,
      // which after a link need not be the textual parent.
      HeldFd up(openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (up.Get() < 0) Fail(what, "its folder " + Up(shown) + " cannot be reached: " + ErrnoText(errno));
      walked.Folder = std::move(up);
      shown = Up(shown);
      continue;
    }
    const std::string here = Join(shown.empty() ? "" : shown, name);
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Only a missing last name is accepted, with the folder held, so an output can be created
      // there; a missing folder on the way fails.
      if (last && errno == ENOENT) {
        walked.Name = name;
        walked.Shown = here;
        break;
      }
      Fail(what, (last ? "" : "its folder ") + here + " cannot be reached: " + ErrnoText(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > MaxLinks) Fail(what, "cannot be reached: too many levels of symbolic links");
      struct stat holder {};
      if (fstat(folder, &holder) != 0) Fail(what, here + " cannot be reached: " + ErrnoText(errno));
      const std::string folderShown = shown.empty() ? "." : shown;
      if (const std::string refusal = LinkRefusal(st, holder, here, folderShown); !refusal.empty())
        Fail(what, refusal);
      // One byte more than the reported size, so a full buffer would show a link that grew; where
      // the size is reported as zero, 4096 bytes are offered.
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
      const ssize_t n = readlinkat(folder, name.c_str(), target.data(), target.size());
      if (n < 0) Fail(what, "the symbolic link " + here + " cannot be read: " + ErrnoText(errno));
      target.resize(static_cast<size_t>(n));
      if (target.empty()) Fail(what, "is an empty symbolic link " + here);
      struct statfs fs {};
      struct stat named {};
      // A magic name needs a relative target, a folder on the /proc file system, and a target that
      // cannot be looked up from that folder.
      if (target.front() != '/' && fstatfs(folder, &fs) == 0 && fs.f_type == ProcFileSystem &&
          fstatat(folder, target.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        // A link of /proc to what has no path (a pipe, a socket): only the
        // kernel can follow it, and only the last name may be one.
        if (!last) Fail(what, here + " names no folder");
        walked.Name = name;
        walked.Shown = here;
        walked.Magic = true;
        break;
      }
      // The target's parts run before what remains, so "a/l/b" with l pointing to "x/y" continues
      // as "x", "y", "b" from the same folder.
      std::deque<std::string> parts = Components(target);
      if (target.front() == '/') {
        parts.pop_front();
        walked.Folder = OpenRoot(true);
        shown = "/";
        if (walked.Folder.Get() < 0) Fail(what, "/ cannot be reached: " + ErrnoText(errno));
      }
      // A link that ends in "/" names a folder; so does one to "." or "..".
      rest.insert(rest.begin(), parts.begin(), parts.end());
      continue;
    }
    if (last) {
      walked.Name = name;
      walked.Shown = here;
      break;
    }
    // The part was just seen not to be a link; O_NOFOLLOW makes the open fail if a link replaced
    // it meanwhile.
    HeldFd next(openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) Fail(what, "its folder " + here + " cannot be reached: " + ErrnoText(errno));
    walked.Folder = std::move(next);
    shown = here;
  }
  // Taken last, so FolderStat describes the folder that holds Name, after any links and "..".
  if (fstat(walked.Folder.Get(), &walked.FolderStat) != 0) Fail(what, "its folder cannot be reached: " + ErrnoText(errno));
  return walked;
}

int OpenWalked(const std::string& path, const std::string& what, int flags) {
  const WalkedName walked = WalkPath(path, what);
  // O_NOFOLLOW is dropped only for a magic name, which the kernel must follow; any other last name
  // that became a link fails to open.
  return openat(walked.Folder.Get(), walked.Name.c_str(),
                O_RDONLY | O_CLOEXEC | O_NOCTTY | flags | (walked.Magic ? 0 : O_NOFOLLOW));
}
