// What the platforms' output files share; each platform's file stages,
// writes and puts in place (OutputFilePosix.cpp, OutputFileWin.cpp).
#include "host/files/OutputFile.h"

#include "host/common/Failure.h"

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
    if (item.File == other->File || item.Target == other->Target)
      throw UsageFailure("output " + item.Path + ": is the same file as output " + other->Path +
                         " (one file cannot take two outputs)");
  }
}

void WriteOutput(const std::string& path, std::string bytes) {
  OutputFiles files;
  files.Add(path, std::move(bytes));
  files.Commit();
}
