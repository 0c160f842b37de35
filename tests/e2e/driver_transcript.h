// Pieces of the console transcript that every driver end-to-end test shares:
// the banner, and the part of a run's transcript that ends with the start
// time, so that the tests do not depend on what the stages print after it.
#pragma once

#include <string>

#include "support/e2e.h"

namespace tarvona::testing {

/// The banner that opens every run that passes the initial checks.
inline const std::string banner =
    "                    Tarvona 1.0\n"
    "\n"
    "           Factor analysis of labelled data matrices\n"
    "\n";

/// The fatal error lines for a message already upper-cased.
inline std::string fatal_lines(const std::string& upper_message, const std::string& upper_detail) {
  return "\n<<**** FATAL ERROR ****>>\n" + upper_message + " " + upper_detail + "\n";
}

/// The transcript with times masked, cut after the "Analysis began" line;
/// the whole masked transcript when that line is missing.
inline std::string transcript_head(const std::string& transcript) {
  std::string masked = mask_times(transcript);
  const std::string began = "Analysis began <time>\n";
  std::size_t at = masked.find(began);
  return at == std::string::npos ? masked : masked.substr(0, at + began.size());
}

}  // namespace tarvona::testing
