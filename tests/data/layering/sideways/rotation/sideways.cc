#include "extraction/factor_solution.h"
