// The module's two exports, with what uCSType.h promises of them. An
// execution reads the settings file at the host's path into a settings
// record of its own and sweeps the ring into the host's buffer.
#include <string_view>

#include "Velorn/FloatingPointState.h"
#include "settings/ReadSettings.h"
#include "surface/SweepRing.h"
#include "uCSType/RingSettings.h"
#include "uCSType/uCSType.h"

#ifdef _WIN32
#define VELORN_EXPORT  // Velorn.def names the exports
#else
#define VELORN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr char16_t DisplayName[] = u"\"Velorn\",9";
static_assert(sizeof DisplayName / sizeof DisplayName[0] == VELORN_DISPLAY_NAME_UNITS + 1);

}  // namespace

extern "C" VELORN_EXPORT const char16_t* PluginNameKX7() { return DisplayName; }

extern "C" VELORN_EXPORT void PluginExecKX7(const char16_t* const* pathRef, void* buffer) {
  if (buffer == nullptr) return;
  const ModuleFloatingPointState state;
  const char16_t* hostPath = pathRef != nullptr ? *pathRef : nullptr;
  const std::u16string_view path = hostPath != nullptr ? std::u16string_view(hostPath) : std::u16string_view();
  RingSettings settings;
  ReadSettings(path, settings);
  SweepRing(settings, buffer);
}
