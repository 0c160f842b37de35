#include "run/fatal_error.h"

#include "run/console.h"

namespace tarvona {

std::string to_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

void fatal_error(std::string_view message, std::string_view detail) {
  console& out = con();
  out.end_line();
  out << "<<**** FATAL ERROR ****>>";
  out.end_line();
  out << to_upper(message) << ' ' << to_upper(detail);
  out.end_line();
  throw run_ended{1};
}

}  // namespace tarvona
