// The bound on the storage of one matrix. A damaged header can announce any
// size; a matrix beyond the bound ends the run with a clean matrix error
// before anything is allocated, instead of exhausting the machine.
#pragma once

#include <cstddef>

namespace tarvona {

/// Bytes one matrix may take: its values and its labels. Default 8 GiB.
std::size_t matrix_memory_limit();
void set_matrix_memory_limit(std::size_t bytes);
/// True when a rows x cols matrix stays within the limit (no overflow).
bool fits_memory_limit(long long rows, long long cols);

}  // namespace tarvona
