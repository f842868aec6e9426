// The files one command writes, all or nothing, as careful Unix tools write
// them. Each output is written in full to a temporary file beside its target
// (a short name, whatever the target's length), and only when every output
// of the command is complete are they renamed into place; a failure, or
// SIGINT, SIGTERM, SIGHUP or SIGPIPE, leaves no new output and no temporary
// file behind.
// - A symlink is followed: its final target is replaced, beside that target.
// - A target that is not a regular file (a device, a FIFO) is written in
//   place, never replaced.
// - An existing file keeps its mode (and its owner, where the user may set
//   it); a new file gets 0666 less the umask.
// - A file the user could not open for writing is not replaced.
// - "-" is standard output. Every write error is a failure, standard
//   output's included.
#pragma once

#include <memory>
#include <string>
#include <vector>

class OutputFiles {
 public:
  OutputFiles();
  ~OutputFiles();  // removes every temporary file not yet renamed
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Stages the bytes of the output at path (UTF-8 on Windows, the bytes of
  // the name elsewhere; "-" for standard output). Throws a Failure that
  // names the path and the reason.
  void Add(const std::string& path, std::string bytes);

  // Writes standard output and the targets written in place, then renames
  // every temporary file into place. Throws a Failure; the outputs not yet
  // written are then left as they were.
  void Commit();

  // Whether an output goes to standard output (messages then go to stderr).
  bool UsesStandardOutput() const;

  // One output until it is in place.
  struct Pending {
    std::string Path;       // as the user named it
    std::string Target;     // the file it finally names
    std::string Temporary;  // empty when written in place or to standard output
    std::string Bytes;      // kept only until written
    bool InPlace = false;   // a device or FIFO, written, not replaced
    bool Stdout = false;
    ~Pending();             // removes the temporary file, if any
  };

 private:
  void AddStandardOutput(std::unique_ptr<Pending> item, std::string bytes);
  std::vector<std::unique_ptr<Pending>> Items;
};

// Writes one output on its own: Add and Commit.
void WriteOutput(const std::string& path, std::string bytes);
