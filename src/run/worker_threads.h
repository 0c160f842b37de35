// How many threads the run may use: the correlation pass's readers, adders
// and rounders, the score pass's line makers and the eigen-decomposition's
// deferred rotations.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace tarvona {

/// TARVONA_THREADS when it holds a number from 1 to 16; else 2 where the
/// machine has two cores or more, else 1. With 1 a pass runs on the calling
/// thread alone.
int worker_threads();

/// Runs `work(share)` for shares 0 to `shares` - 1: share 0 on the calling
/// thread, the others on threads of their own while they can be had, the
/// rest on the calling thread; returns when all are done. `work` must not
/// throw on another thread.
template <typename work_type>
void run_shares(int shares, const work_type& work) {
  std::vector<std::thread> threads;
  int share = 1;
  try {
    for (; share < shares; ++share) threads.emplace_back(work, share);
  } catch (const std::system_error&) {
    // No more threads: the rest is done here.
  }
  work(0);
  for (int rest = share; rest < shares; ++rest) work(rest);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace tarvona
