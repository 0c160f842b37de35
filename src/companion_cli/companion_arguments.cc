/*
 * Runs the shared parse-then-check step for a companion's command line and turns CLI11's help,
 * version and usage exceptions into an exit status, with -1 meaning the run goes on.
 */
#include "companion_cli/companion_arguments.h"

namespace tarvona {

int parse_companion_arguments(CLI::App& app, int argc, const char* const* argv, std::string_view version,
                              std::ostream& out, std::ostream& err, const std::function<void()>& check) {
  try {
    app.parse(argc, argv);
    // check runs only after a successful parse, so any ValidationError it throws lands in the
    // ParseError handler.
    check();
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << version << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    const std::string& name = app.get_name();
    err << name << ": " << error.what() << "\nTry '" << name << " --help' for more information.\n";
    return 2;
  }
  return -1;
}

}  // namespace tarvona
