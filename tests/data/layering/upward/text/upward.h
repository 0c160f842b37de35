// A text-layer header that reaches up into the matrix engine.
#pragma once
#include "matrix/matrix.h"
