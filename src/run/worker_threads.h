// How many threads the run may use: the correlation pass's readers and
// adders, the score pass's line makers and the eigen-decomposition's
// deferred rotations.
#pragma once

namespace tarvona {

/// TARVONA_THREADS when it holds a number from 1 to 16; else 2 where the
/// machine has two cores or more, else 1. With 1 a pass runs on the calling
/// thread alone.
int worker_threads();

}  // namespace tarvona
