// Fills the execution's settings from the "Setup" section of the host's
// settings file. Every field starts at its default, and a key that is
// missing, empty or does not convert keeps it.
#pragma once

#include <string_view>

#include "uCSType/RingSettings.h"

void ReadSettings(std::u16string_view path, RingSettings& settings);
