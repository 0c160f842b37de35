#include "report/report.h"

namespace tarvona {

void print_report() {}

}  // namespace tarvona
