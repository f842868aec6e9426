// The files one command writes, as one transaction. Each output is written
// in full to a temporary file beside its target (a short name, whatever the
// target's length); only when every output is complete, and every target
// has been found replaceable, are they put in place. Each replaced file is
// kept (a hard link beside it, or the file itself renamed aside) until
// every output is in place, and put back when one fails, so a failed run
// leaves every target exactly as it was. A failure, or SIGINT, SIGTERM,
// SIGHUP, SIGQUIT or SIGPIPE, leaves no new output and no temporary file.
// - Outputs are files, not names: two outputs that are one file (by a
//   symlink, "./", "..", a hard link) are refused, and so is an output that
//   is one of the command's inputs (see Keep).
// - A symlink, on the way or at the end, is followed as the system lets the
//   user follow it (PathWalk.h): in a folder that is sticky and writable by
//   everyone (such as /tmp), only a link the user owns, or the folder's
//   owner owns; any other is refused. Its final target is replaced, beside
//   that target. Each folder is held by a descriptor from then on, so a
//   link planted later changes nothing.
// - A target that is not a regular file (a device, a FIFO) is written in
//   place, never replaced, through a descriptor opened without following a
//   link and checked to be the file that was checked; in a shared folder,
//   only one the user or the folder's owner owns. A directory is no target.
// - A file is replaced only by a user who could open it for writing, and
//   who may remove it from its folder: in a sticky folder, its owner or the
//   folder's. In a shared folder, as for a device or FIFO, only a file the
//   user or the folder's owner owns, root included: the replacement keeps
//   the old file's owner. The replacement is made in the target's folder,
//   which the user must be able to write.
// - An existing file keeps its mode (and its owner, where the user may set
//   it); a new file gets 0666 less the umask.
// - "-" is standard output. Every write error is a failure, standard
//   output's included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OutputFiles {
 public:
  OutputFiles();
  ~OutputFiles();  // removes every temporary file not yet put in place
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // An input of the command that no output may be (what: "settings file",
  // "keep mask"). Call before Add; "-" and names of no file are ignored.
  void Keep(const std::string& path, const std::string& what);

  // Stages the bytes of the output at path (UTF-8 on Windows, the bytes of
  // the name elsewhere; "-" for standard output). Throws a Failure that
  // names the path and the reason.
  void Add(const std::string& path, std::string bytes);

  // Writes standard output and the targets written in place, then puts
  // every temporary file in place. Throws a Failure; every replaced target
  // is then as it was.
  void Commit();

  // Whether an output goes to standard output (messages then go to stderr).
  bool UsesStandardOutput() const;

  // Which file a name is: equal identities are one file.
  struct Identity {
    uint64_t Device = 0, Index = 0;
    bool Known = false;
    uint64_t Version = 0;  // its kind and last change: an equal identity made anew differs here
    bool operator==(const Identity& o) const { return Known && o.Known && Device == o.Device && Index == o.Index; }
  };

  // One output until it is in place.
  struct Pending {
    std::string Path;       // as the user named it
    std::string Target;     // the file it finally names, its folder canonical
    std::string Temporary;  // empty when written in place or to standard output
    std::string Backup;     // the replaced file, kept beside it while committing
    std::string Bytes;      // kept only until written
    std::string Place;      // the folder and name it takes: equal places are one file
    Identity File;          // of the existing target
    bool Exists = false;
    bool InPlace = false;   // a device or FIFO, written, not replaced
    bool Stdout = false;
    struct System;          // the platform's hold on the target (its folder, a descriptor)
    std::unique_ptr<System> Os;
    Pending();
    ~Pending();             // removes the temporary file and the kept old file, if any
  };

  struct Input {
    std::string Path, What;
    Identity File;
  };

 private:
  void AddStandardOutput(std::unique_ptr<Pending> item, std::string bytes);
  // Refuses item when it is an input or another output.
  void CheckDistinct(const Pending& item) const;
  std::vector<std::unique_ptr<Pending>> Items;
  std::vector<Input> Inputs;
};

// What each platform gives the transaction (OutputFilePosix.cpp,
// OutputFileWin.cpp); OutputFile.cpp commits over these.
namespace output_platform {
// Writes bytes to standard output, or throws a Failure.
void WriteStandardOutput(const std::string& bytes);
// Writes a device or FIFO through the descriptor or handle that was checked,
// or throws a Failure.
void WriteInPlace(OutputFiles::Pending& item);
// Whether a target to be replaced is still the file that was checked,
// unchanged, or still absent.
bool StillAsChecked(const OutputFiles::Pending& item);
// Puts the temporary file in place, the old file kept as item.Backup.
// Returns "" or why not; then the target is as it was, unless item.Backup
// still names where the old file's bytes are kept.
std::string PutInPlace(OutputFiles::Pending& item);
// Takes back what PutInPlace did: the old file back, or the new one gone.
// Returns false when the old file stays under item.Backup.
bool PutBack(OutputFiles::Pending& item);
}  // namespace output_platform

// Writes one output on its own: Add and Commit.
void WriteOutput(const std::string& path, std::string bytes);
