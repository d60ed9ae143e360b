#pragma once

#include <cstddef>
#include <string>

#include "Tools/BundleBuilder/BundleSource.h"

// Numbers of the builder's own source kinds (drawings, sound scripts): one number, or a tuple of
// minCount to maxCount numbers. Returns how many were read (0 after failing), with a message
// naming the field and the shape it takes; every number is finite.
size_t ReadSourceNumbers(const SourceField& field, size_t minCount, size_t maxCount, float* out, std::string& message);

// A text field: false with a message when the value is not a string.
bool ReadSourceString(const SourceField& field, std::string& out, std::string& message);
