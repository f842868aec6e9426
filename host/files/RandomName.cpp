/*
 * Fills a string up to length characters by drawing 32 random bytes at a time from the system
 * generator and turning each accepted byte into one of 36 characters by its remainder mod 36; a
 * length of zero or less returns an empty string at once.
 */
#include "host/files/RandomName.h"

#include <cstdint>

#include "host/common/Failure.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

std::string RandomName(int length) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  while (static_cast<int>(name.size()) < length) {
    uint8_t bytes[32];
#ifdef _WIN32
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw Failure("the system gave no random numbers for a temporary name");
#else
    const ssize_t n = getrandom(bytes, sizeof bytes, 0);
    // An interrupted call draws again; an error or a zero-byte read throws instead of looping
    // forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failure("the system gave no random numbers for a temporary name");
#endif
    // 252 is the largest multiple of 36 below 256: no letter is likelier.
#ifdef _WIN32
    const size_t n = sizeof bytes;
#endif
    for (size_t k = 0; k < static_cast<size_t>(n); ++k)
      if (bytes[k] < 252 && static_cast<int>(name.size()) < length) name += Letters[bytes[k] % 36];
  }
  return name;
}
