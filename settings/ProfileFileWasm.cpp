#include "settings/ProfileFile.h"
#include "settings/ProfileFileWasm.h"

namespace {
std::string_view Provided;
}  // namespace

void ProvideProfileBytes(std::string_view bytes) { Provided = bytes; }

// The bytes in pieces of the size a file is read in elsewhere, so that the
// parser's memory stays bounded whatever the caller hands over.
void ParseProfileFile(std::u16string_view, ProfileParser& parser) {
  constexpr size_t piece = 64 * 1024;
  for (size_t at = 0; at < Provided.size(); at += piece)
    if (!parser.Feed(Provided.substr(at, piece))) break;
  parser.Finish();
}
