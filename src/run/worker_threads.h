// How many threads a pass over the data may use: the correlation pass's
// readers and adders, and the score pass's writers.
#pragma once

namespace tarvona {

/// TARVONA_THREADS when it holds a number from 1 to 16; else 2 where the
/// machine has two cores or more, else 1. With 1 a pass runs on the calling
/// thread alone.
int worker_threads();

}  // namespace tarvona
