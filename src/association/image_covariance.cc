#include "association/image_covariance.h"

namespace tarvona {

void compute_image_covariance() {}

}  // namespace tarvona
