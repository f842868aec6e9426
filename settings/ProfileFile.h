// Feeds a profile file to a parser as a stream, in pieces of bounded size,
// and stops reading as soon as the parser has been stopped. A file that
// cannot be read (missing, a directory, a FIFO without a writer) gives no
// bytes; a file that is not a regular file (a device, a FIFO) is read with
// one read of at most 4096 bytes, and gives no bytes when that read fills
// the buffer: an endless device is no settings file. Always ends with
// parser.Finish(). One implementation per platform.
#pragma once

#include <string_view>

#include "settings/ProfileParser.h"

void ParseProfileFile(std::u16string_view path, ProfileParser& parser);
