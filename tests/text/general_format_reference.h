// The general-notation formatter as it was before its fast path.
#pragma once

#include "text/number_text.h"

namespace tarvona {

/// The text format_general gave for `value` before its fast path.
number_text reference_format_general(double value, int digits);

}  // namespace tarvona
