/*
 * Chooses the thread count from the TARVONA_THREADS environment variable, else from the hardware.
 */
#include "run/worker_threads.h"

#include <cstdlib>
#include <thread>

namespace tarvona {

int worker_threads() {
  if (const char* setting = std::getenv("TARVONA_THREADS")) {
    char* end = nullptr;
    const long threads = std::strtol(setting, &end, 10);
    // end must reach the terminator, so "4x" or an empty setting falls back; "8" gives 8 and "17"
    // falls back.
    if (end != setting && *end == '\0' && threads >= 1 && threads <= 16) return static_cast<int>(threads);
  }
  // hardware_concurrency gives 0 when unknown, which yields 1; machines with many cores still get
  // 2.
  return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

}  // namespace tarvona
