// What the host reads: the settings file it hands to the module, and keep
// masks. Anything readable will do, not only regular files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/setup/SettingsCheck.h"

struct stat;

// Settings that do not come from a regular file are read up to this size.
constexpr size_t MaxSettingsBytes = size_t{16} << 20;

// The settings file, read once: what the module will make of it (the
// findings of velorn check, the settings it uses), and the name to give the
// module. A regular file is handed on as the file the host opened and
// checked (on Linux through its descriptor, /proc/self/fd/N), or by its own
// name where that opens the same file; never as a name the module cannot
// open. A regular file the module can reach neither way, and anything else
// readable (a pipe, /dev/stdin, a process substitution, a FIFO, a device)
// is read up to MaxSettingsBytes into a private temporary file that goes to
// the module instead and is removed with this object (or by a signal, see
// TemporaryFiles.h). "-" is standard input, always copied. Throws a Failure
// when the file cannot be read or is too long.
class SettingsInput {
 public:
  explicit SettingsInput(const std::string& path);
  ~SettingsInput();
  SettingsInput(const SettingsInput&) = delete;
  SettingsInput& operator=(const SettingsInput&) = delete;

  // The name to give the module.
  const std::string& Path() const { return !Copy.empty() ? Copy : !Descriptor.empty() ? Descriptor : Given; }
  // What the module makes of the file, as velorn check says it.
  const SettingsFindings& Findings() const { return Found; }

 private:
  // Whether the module, given a name for the regular file open as fd,
  // opens that file; sets Descriptor where it is given the descriptor's.
  bool ModuleOpens(int fd, const struct stat& file);
  std::string Given, Copy, Descriptor;
  int Held = -1;  // the file's descriptor that Descriptor names
  SettingsFindings Found;
};

// The 257 by 257 keep-mask bytes from path, read from any readable file;
// throws a Failure unless it holds exactly that many bytes.
std::vector<uint8_t> ReadKeepMask(const std::string& path);
