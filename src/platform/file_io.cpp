#include "platform/file_io.h"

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

ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                         std::size_t extraZeros) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadStatus::CannotRead;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::CannotRead;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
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
  while (got < size) {
    ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < size) {
    out.clear();
    return ReadStatus::CannotRead;
  }
  return ReadStatus::Ok;
}

namespace {

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

namespace {

// A device, pipe or other special file cannot be replaced by a rename (that
// would put a regular file in its place); such a target is written directly.
bool writeInPlace(const std::string& path, const uint8_t* data, std::size_t size, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::string& requestedPath, const uint8_t* data, std::size_t size,
                         std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::string path = requestedPath;
  struct stat st {};
  if (::stat(requestedPath.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return fail("cannot write " + requestedPath);
      }
      return writeInPlace(requestedPath, data, size, error);
    }
    // Replace the file a symbolic link points at, not the link itself.
    if (char* real = ::realpath(requestedPath.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  std::string tmpl = folderOf(path) + "/.fnw-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return fail("cannot create a file in " + folderOf(path));
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(name.data());
      errno = saved ? saved : EIO;
      return fail("cannot write " + path);
    }
    done += static_cast<std::size_t>(n);
  }
  // A replaced file keeps its permissions; a new one gets the ordinary ones.
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  if (replacing) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  // Before a rename replaces an existing file, the new data must be on the
  // disk, or a crash could leave neither version. A new file puts nothing at
  // risk, and skipping the flush keeps batches of new files fast.
  if ((replacing && ::fsync(fd) != 0) || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(name.data());
    errno = saved;
    return fail("cannot write " + path);
  }
  if (::rename(name.data(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(name.data());
    errno = saved;
    return fail("cannot replace " + path);
  }
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fnw::platform
