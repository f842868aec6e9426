// What the platforms' output files share; each platform's file stages,
// writes and renames (OutputFilePosix.cpp, OutputFileWin.cpp).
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

void WriteOutput(const std::string& path, std::string bytes) {
  OutputFiles files;
  files.Add(path, std::move(bytes));
  files.Commit();
}
