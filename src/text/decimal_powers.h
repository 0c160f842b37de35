// The powers of ten that fit in 64 bits, for the exact integer paths of the
// number converter and formatters.
#pragma once

namespace tarvona {

/// powers_of_ten_64[k] is 10^k, for k from 0 to 19.
inline constexpr unsigned long long powers_of_ten_64[] = {1ULL,
                                                          10ULL,
                                                          100ULL,
                                                          1000ULL,
                                                          10000ULL,
                                                          100000ULL,
                                                          1000000ULL,
                                                          10000000ULL,
                                                          100000000ULL,
                                                          1000000000ULL,
                                                          10000000000ULL,
                                                          100000000000ULL,
                                                          1000000000000ULL,
                                                          10000000000000ULL,
                                                          100000000000000ULL,
                                                          1000000000000000ULL,
                                                          10000000000000000ULL,
                                                          100000000000000000ULL,
                                                          1000000000000000000ULL,
                                                          10000000000000000000ULL};

}  // namespace tarvona
