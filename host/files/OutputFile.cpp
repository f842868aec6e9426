// What the platforms' output files share; each platform's file stages,
// writes and puts in place (OutputFilePosix.cpp, OutputFileWin.cpp).
#include "host/files/OutputFile.h"

#include "host/common/Failure.h"
#include "host/files/TemporaryFiles.h"

OutputFiles::OutputFiles() = default;
OutputFiles::~OutputFiles() = default;

bool OutputFiles::UsesStandardOutput() const {
  for (const auto& item : Items)
    if (item->Stdout) return true;
  return false;
}

void OutputFiles::AddStandardOutput(std::unique_ptr<Pending> item, std::string bytes) {
  if (UsesStandardOutput()) throw UsageFailure("output -: only one output can go to standard output");
  item->Stdout = true;
  item->Bytes = std::move(bytes);
  Items.push_back(std::move(item));
}

void OutputFiles::CheckDistinct(const Pending& item) const {
  for (const Input& input : Inputs)
    if (item.File == input.File)
      throw UsageFailure("output " + item.Path + ": is the " + input.What + " " + input.Path +
                         ", which the command reads");
  for (const auto& other : Items) {
    if (other->Stdout) continue;
    if (item.File == other->File || item.Place == other->Place)
      throw UsageFailure("output " + item.Path + ": is the same file as output " + other->Path +
                         " (one file cannot take two outputs)");
  }
}

void OutputFiles::Commit() {
  // What cannot be taken back goes first, so that a failure there still
  // leaves every replaced file as it was.
  for (const auto& item : Items) {
    if (item->Stdout) output_platform::WriteStandardOutput(item->Bytes);
    else if (item->InPlace) output_platform::WriteInPlace(*item);
    item->Bytes.clear();
  }

  // The replacements and their undoing are not cut short by a signal.
  const SignalBlock block;
  // Every target is still what was checked (the same file, unchanged, or
  // none) before the first is replaced.
  for (const auto& item : Items)
    if (!item->Temporary.empty() && !output_platform::StillAsChecked(*item))
      throw Failure("output " + item->Path + ": changed while the outputs were written; no file was replaced");
  size_t placed = 0;
  std::string failure;
  for (; placed < Items.size(); ++placed) {
    Pending& item = *Items[placed];
    if (item.Temporary.empty()) continue;
    failure = output_platform::PutInPlace(item);
    if (!failure.empty()) break;
  }
  if (failure.empty()) {
    Items.clear();  // and with them the kept files
    return;
  }
  // Every target as it was: the kept files back, the new ones gone. A file
  // that cannot be put back is never lost: it is named with where it is.
  std::string lost;
  const auto keptAs = [&](Pending& item) {
    lost += item.Backup.empty() ? "; the new " + item.Target + " could not be removed"
                                : "; the old " + item.Target + " could not be put back and is kept as " + item.Backup;
    item.Backup.clear();
  };
  if (!Items[placed]->Backup.empty()) keptAs(*Items[placed]);
  for (size_t k = placed; k-- > 0;) {
    Pending& item = *Items[k];
    if (item.Stdout || item.InPlace) continue;
    if (!output_platform::PutBack(item)) keptAs(item);
    item.Backup.clear();
  }
  throw Failure("output " + Items[placed]->Path + ": " + failure + (lost.empty() ? "; no file was replaced" : lost));
}

void WriteOutput(const std::string& path, std::string bytes) {
  OutputFiles files;
  files.Add(path, std::move(bytes));
  files.Commit();
}
