// A rotation of a fixed input gives the same bits on every machine: native,
// portable and sanitizer builds must all reproduce these fingerprints. The
// criteria here use + - * / and sqrt only (geomin and bentler also call the
// C library's log and exp, whose last bit may change between versions).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_test_data.h"

namespace tarvona::testing {
namespace {

// FNV-1a over the bytes of the pattern, phi and the criterion's value.
std::uint64_t fingerprint(const rotation_result& result) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](const double* values, Eigen::Index count) {
    for (Eigen::Index i = 0; i < count; ++i) {
      unsigned char bytes[sizeof(double)];
      std::memcpy(bytes, &values[i], sizeof bytes);
      for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
    }
  };
  add(result.pattern.data(), result.pattern.size());
  add(result.phi.data(), result.phi.size());
  add(&result.criterion_value, 1);
  return hash;
}

TEST(SameBitsTest, FingerprintsOfFixedRotations) {
  const struct {
    std::string criterion;
    int starts;
    std::uint64_t expected;
  } cases[] = {
      {"varimax", 1, 0x3076d0a3e7dc3623ULL},   {"quartimax", 1, 0xb0e950fe2a47a67bULL},
      {"equamax", 1, 0x0699edfa1bead6afULL},   {"oblimin", 1, 0x58e6f08ae6f0ff7fULL},
      {"quartimin", 3, 0xad3dca63f38a5a37ULL}, {"promax", 1, 0x2879ed4fc5b4df5dULL},
  };
  for (const auto& c : cases) {
    rotation_options options;
    options.criterion = c.criterion;
    options.starts = c.starts;
    const rotation_result result = rotate_loadings(geomin_two_minima(), options);
    char shown[20];
    std::snprintf(shown, sizeof shown, "0x%016llx", static_cast<unsigned long long>(fingerprint(result)));
    EXPECT_EQ(fingerprint(result), c.expected) << c.criterion << ": " << shown;
  }
}

}  // namespace
}  // namespace tarvona::testing
