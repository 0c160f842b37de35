#include "driver/local_time.h"

namespace tarvona {

std::string format_local_time(std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) return "";
  // The program never changes the C locale, so the names are English.
  char text[64];
  std::size_t size = std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  return std::string(text, size);
}

}  // namespace tarvona
