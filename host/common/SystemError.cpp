/*
 * Turns errno values and Windows error codes into one line of text. On Windows, FormatMessageW
 * allocates the system's message, which is converted to UTF-8, freed, and trimmed; a code with no
 * message becomes "error N".
 */
#include "host/common/SystemError.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "host/common/Utf16Text.h"
#endif

std::string ErrnoText(int error) { return std::strerror(error); }

#ifdef _WIN32
std::string WindowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text != nullptr ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(text))
                                        : "error " + std::to_string(code);
  LocalFree(text);
  // Trims trailing CR, LF, spaces and periods, so "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

std::string LastErrorText() { return WindowsErrorText(GetLastError()); }
#endif
