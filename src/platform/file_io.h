// Whole-file reads and safe file writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fnw::platform {

enum class ReadStatus { Ok, CannotRead, TooLarge };

// Reads the whole file into `out`, followed by `extraZeros` zero bytes. Only
// a regular file is read: a pipe, device or folder is CannotRead, at once,
// without waiting for a writer. A file larger than `maxSize` bytes is
// TooLarge without being read. After CannotRead, errno holds the reason
// (EISDIR for a folder, EINVAL for another special file).
ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                         std::size_t extraZeros = 0, std::size_t maxSize = SIZE_MAX);

// Whether `path` is a regular file this process can open for reading; a
// pipe, device or folder is not, and is answered at once.
bool regularFileReadable(const std::string& path);

// Writes a file in pieces without ever leaving a partial one: the bytes go to
// a temporary file in the target's folder, which commit() renames into place.
// A writer that is abandoned (abort() or its destructor) removes the
// temporary file, so a failed write never harms an existing target.
//
// The rules of the target:
// - a symbolic link keeps pointing where it did; the file it names is the one
//   replaced (a dangling link is itself replaced);
// - a replaced file keeps its permissions; a new one gets the ordinary ones;
// - a file the user may not write is left alone and the write fails, as
//   writing it in place would (the folder's permission alone would let the
//   rename replace it, and making a file read-only is how users protect it);
// - a device, pipe or other special file cannot be replaced by a rename, so
//   it is written directly; what went into it cannot be taken back;
// - the data reaches the disk before an existing file is replaced, so a crash
//   leaves the one version or the other; a new file is not flushed.
//
// Every failure is reported as false with a reason (see error()). Once a call
// has failed, the writer stays failed: further writes do nothing and commit()
// removes the temporary file and reports the first reason.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter() { abort(); }
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Opens the temporary file for `path` (or `path` itself if it is a special
  // file). A writer opens once.
  bool open(const std::string& path, std::string* error = nullptr);
  // Appends `size` bytes.
  bool write(const uint8_t* data, std::size_t size);
  // Finishes the file: flush, permissions, rename. The writer is closed after
  // it, whatever the outcome.
  bool commit(std::string* error = nullptr);
  // Drops the temporary file; nothing happens to the target. Harmless when
  // already closed.
  void abort();

  // Why the last failing call failed; empty while all is well.
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what, int errorNumber);

  int fd_ = -1;
  bool failed_ = false;
  bool inPlace_ = false;
  std::string target_;  // the file replaced: links followed
  std::string temp_;    // the temporary file; empty when writing in place
  std::string error_;
};

// Writes `size` bytes to `path` in one go with AtomicFileWriter. Returns false
// (with `error` set) on any failure.
bool writeFileAtomically(const std::string& path, const uint8_t* data, std::size_t size,
                         std::string* error = nullptr);

// True when both paths name the same existing file (same device and inode),
// whatever their spelling.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace fnw::platform
