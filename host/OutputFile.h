// Writes a whole file or nothing: the bytes go to a temporary file in the
// same folder, which is renamed into place only when it is complete, so a
// failure never leaves a half-written file nor clobbers an existing one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A path from UTF-8 text, on every platform.
std::filesystem::path PathFromUtf8(const std::string& utf8);

// Writes bytes to path (UTF-8). On failure returns false and sets error to
// one line naming the file and the reason.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Reads a whole file; on failure returns false with a one-line reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
