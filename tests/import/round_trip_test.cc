// Import, then export: the table comes back with its labels as the import
// changed them and its values as they were typed. Exporting and importing
// again gives the same data set, byte for byte, and the bundled example
// survives the trip unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_run.h"

namespace tarvona::testing {
namespace {

// One case holds a CSV, any extra import options, and the full expected output of the export.
struct round_trip_case {
  const char* name;
  std::string csv;
  std::vector<std::string> arguments;
  std::string exported;  ///< tarvona-export T.dat, whole
};

TEST(RoundTripTest, ImportThenExportGivesTheTableBack) {
  // The first case gives "Sleep, hours", which becomes "Sleep,_hou": the space turns into an
  // underscore, the label is cut to 10 bytes, and the comma makes the export quote it. Id labels
  // are cut and numbered like names.
  const round_trip_case cases[] = {
      {"labels that need quotes",
       "id,\"Sleep, hours\",\"Mood \"\"today\"\"\"\r\n\"R,1\",7,3\r\n\"R\"\"2\",8,4\r\n",
       {},
       ",\"Sleep,_hou\",\"Mood_\"\"toda\"\n\"R,1\",7,3\n\"R\"\"2\",8,4\n"},
      {"semicolons, decimal commas, a byte-order mark and CR LF",
       "\xEF\xBB\xBF;Größe;Gewicht\r\nAnna;1,62;58,5\r\nBen;1,80;75\r\n",
       {},
       ",Größe,Gewicht\nAnna,1.62,58.5\nBen,1.80,75\n"},
      {"numbers as typed",
       "name\tx\ty\nA\t+.5\t1.\nB\t-0\t4E-02\nC\t1e3\t0.1000000000000000055511151231257827\n",
       {},
       ",x,y\nA,+.5,1.\nB,-0,4E-02\nC,1e3,0.1000000000000000055511151231257827\n"},
      {"labels cut, prefixed and made unique",
       "who,verylongnameA,verylongnameB,Übermäßig\nJürgen-Alexander,1,2,3\nJürgen-Alexandra,4,5,6\n",
       {},
       ",verylongna,verylong_2,_Übermä\nJürgen-Al,1,2,3\nJürgen-_2,4,5,6\n"},
      {"labels of numbers under an empty header",
       ",a,b\n1,0.5,2\n2,1.5,3\n",
       {},
       ",a,b\n1,0.5,2\n2,1.5,3\n"},
  };
  // The export tool is located with companion_path, and the import tool with
  // TARVONA_COMPANION_BINARY.
  const std::string export_binary = companion_path("tarvona-export");
  for (const round_trip_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    dir.write("input.csv", c.csv);
    std::vector<std::string> arguments = {"input.csv", "t"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    import_run imported = run_import_in(dir, arguments);
    ASSERT_EQ(0, imported.exit_code) << imported.errors;
    run_result exported = run_binary(export_binary, dir, {"T.dat"});
    ASSERT_EQ(0, exported.exit_code) << exported.errors;
    EXPECT_EQ(c.exported, exported.output);
    dir.write("again.csv", exported.output);
    // The second import uses the name "u", so T.dat stays in place and no --force is needed.
    run_result again = run_binary(TARVONA_COMPANION_BINARY, dir, {"again.csv", "u"});
    ASSERT_EQ(0, again.exit_code) << again.errors;
    // Byte equality of T.dat and U.dat shows that export loses nothing the import reads back.
    EXPECT_EQ(imported.data_set, dir.read("U.dat"));
  }
}

TEST(RoundTripTest, TheBundledSurveyComesBackUnchanged) {
  temp_dir dir;
  const std::string survey = read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat");
  dir.write("SURVEY.dat", survey);
  run_result exported = run_binary(companion_path("tarvona-export"), dir, {"SURVEY.dat", "-o", "survey.csv"});
  ASSERT_EQ(0, exported.exit_code) << exported.errors;
  run_result imported = run_binary(TARVONA_COMPANION_BINARY, dir, {"survey.csv", "copy"});
  ASSERT_EQ(0, imported.exit_code) << imported.errors;
  // The bundled SURVEY.dat must come back byte for byte after export to CSV and a fresh import as
  // COPY.
  EXPECT_EQ(survey, dir.read("COPY.dat"));
}

}  // namespace
}  // namespace tarvona::testing
