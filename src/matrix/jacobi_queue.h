// The bound on the rotations the Jacobi decomposition queues within a sweep
// before it applies them (each takes 24 bytes). Matrices up to about 2000
// rows never reach the default; tests lower it to exercise the mid-sweep
// application.
#pragma once

#include <cstddef>

namespace tarvona {

/// Rotations queued before they are applied in the middle of a sweep.
std::size_t jacobi_queue_limit();
void set_jacobi_queue_limit(std::size_t rotations);

}  // namespace tarvona
