/*
 * Gives six shader channels a one-bit mask each, shifted by the channel's own index, so that tests
 * can write a vertex layout by or-ing names.
 */
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"

// Channel mask bits, as the tests spell layouts.
inline constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
inline constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
inline constexpr uint32_t kColor = 1u << kShaderChannelColor;
inline constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
inline constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
inline constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
