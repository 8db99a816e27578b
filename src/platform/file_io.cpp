#include "platform/file_io.h"

#include "platform/memory.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace fnw::platform {

namespace {

// Opening a pipe for reading waits for a writer, perhaps for ever; without
// waiting, the type of what was opened is checked on the descriptor itself,
// so nothing can be swapped in between the check and the read. -1 for
// anything but a regular file.
int openRegular(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // errno tells the caller why: a folder is EISDIR, any other special
    // file "not a regular file" as EINVAL; close() must not overwrite it.
    int why = errno;
    if (S_ISDIR(st.st_mode)) why = EISDIR;
    else if (!S_ISREG(st.st_mode) && st.st_mode != 0) why = EINVAL;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

}  // namespace

bool regularFileReadable(const std::string& path) {
  struct stat st {};
  const int fd = openRegular(path, st);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                         std::size_t extraZeros, std::size_t maxSize) {
  out.clear();
  struct stat st {};
  int fd = openRegular(path, st);
  if (fd < 0) return ReadStatus::CannotRead;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return ReadStatus::CannotRead;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  if (size > maxSize) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  // A file larger than the memory there is would otherwise be read until the
  // system kills the program.
  if (size > SIZE_MAX - extraZeros || !canCommit(size + extraZeros)) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  try {
    out.assign(size + extraZeros, 0);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return ReadStatus::TooLarge;
  } catch (const std::length_error&) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  std::size_t got = 0;
  int why = EIO;  // a file that shrank while being read
  while (got < size) {
    ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < size) {
    out.clear();
    errno = why;
    return ReadStatus::CannotRead;
  }
  return ReadStatus::Ok;
}

namespace {

// The rename needs only the folder's permission; the user's right to change
// the existing file itself is asked here, as the effective user (root may, as
// with any write). 0 when it may be replaced, else the reason.
int refusal(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  // Gone meanwhile: nothing to protect, the rename makes a new file.
  if (errno == ENOENT) return 0;
  return errno ? errno : EACCES;
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool AtomicFileWriter::fail(const std::string& what, int errorNumber) {
  failed_ = true;
  error_ = what + ": " + std::strerror(errorNumber ? errorNumber : EIO);
  return false;
}

bool AtomicFileWriter::open(const std::string& requestedPath, std::string* error) {
  auto done = [&](bool ok) {
    if (!ok && error) *error = error_;
    return ok;
  };
  if (fd_ >= 0 || failed_) return done(fail("cannot write " + requestedPath, EBUSY));
  target_ = requestedPath;
  struct stat st {};
  if (::stat(requestedPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return done(fail("cannot write " + requestedPath, EISDIR));
    if (!S_ISREG(st.st_mode)) {
      // A device, pipe or other special file cannot be replaced by a rename
      // (that would put a regular file in its place); it is written directly.
      fd_ = ::open(requestedPath.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return done(fail("cannot open " + requestedPath, errno));
      inPlace_ = true;
      return done(true);
    }
    // Replace the file a symbolic link points at, not the link itself.
    if (char* real = ::realpath(requestedPath.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
    // Refused now, before the caller does the work of the file's contents.
    if (const int why = refusal(target_); why != 0) {
      return done(fail("cannot write " + requestedPath, why));
    }
  }
  std::string tmpl = folderOf(target_) + "/.fnw-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) return done(fail("cannot create a file in " + folderOf(target_), errno));
  temp_ = name.data();
  return done(true);
}

bool AtomicFileWriter::write(const uint8_t* data, std::size_t size) {
  if (failed_) return false;
  if (fd_ < 0) return fail("cannot write " + target_, EBADF);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop for ever; count it as a fault.
    if (n <= 0) return fail("cannot write " + target_, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::commit(std::string* error) {
  auto finish = [&](bool ok) {
    if (!ok) {
      abort();
      if (error) *error = error_;
    }
    return ok;
  };
  if (failed_) return finish(false);
  if (fd_ < 0) return finish(fail("cannot write " + target_, EBADF));
  if (inPlace_) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return finish(fail("cannot write " + target_, errno));
    return finish(true);
  }
  // A replaced file keeps its permissions; a new one gets the ordinary ones.
  struct stat existing {};
  const bool replacing = ::stat(target_.c_str(), &existing) == 0;
  // The file may have appeared, or lost its write permission, since open().
  if (const int why = replacing ? refusal(target_) : 0; why != 0) {
    return finish(fail("cannot write " + target_, why));
  }
  if (replacing) {
    ::fchmod(fd_, existing.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  // Before a rename replaces an existing file, the new data must be on the
  // disk, or a crash could leave neither version. A new file puts nothing at
  // risk, and skipping the flush keeps batches of new files fast.
  if (replacing && ::fsync(fd_) != 0) return finish(fail("cannot write " + target_, errno));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return finish(fail("cannot write " + target_, errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    return finish(fail("cannot replace " + target_, errno));
  }
  temp_.clear();
  return finish(true);
}

void AtomicFileWriter::abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool writeFileAtomically(const std::string& path, const uint8_t* data, std::size_t size,
                         std::string* error) {
  AtomicFileWriter file;
  if (!file.open(path, error)) return false;
  file.write(data, size);
  return file.commit(error);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fnw::platform
