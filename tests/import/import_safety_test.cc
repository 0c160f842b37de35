// An import never damages a data set and never leaves a file behind when it
// fails: an existing data set is kept without --force, replaced whole with
// it, and kept as it was when the import fails after many rows were written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_run.h"

namespace tarvona::testing {
namespace {

const std::string old_data_set = "2 1 \r\nx \r\na 1 \r\nb 2 \r\n";

// Enough rows that the importer has written several blocks of the body file
// before it meets `last_cell` in the last row.
std::string many_rows(const std::string& last_cell) {
  std::string csv = "id,x,y,z\n";
  for (int i = 1; i < 200000; ++i) csv += "R" + std::to_string(i) + "," + std::to_string(i % 7) + ",2.5,-3\n";
  return csv + "LAST,1,2," + last_cell + "\n";
}

TEST(ImportSafetyTest, KeepsAnExistingDataSetWithoutForce) {
  temp_dir dir;
  dir.write("input.csv", "x,y\n1,2\n3,4\n");
  dir.write("T.dat", old_data_set);
  import_run run = run_import_in(dir, {"input.csv", "t"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("tarvona-import: T.dat exists; give --force to replace it\n", run.errors);
  EXPECT_EQ(old_data_set, run.data_set);
  EXPECT_TRUE(run.strays.empty());
}

TEST(ImportSafetyTest, ForceReplacesTheDataSetWhole) {
  temp_dir dir;
  dir.write("input.csv", "x,y\n1,2\n3,4\n");
  dir.write("T.dat", old_data_set);
  import_run run = run_import_in(dir, {"input.csv", "t", "--force"});
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ("2 2 \r\nx y \r\nO1 1 2 \r\nO2 3 4 \r\n", run.data_set);
  EXPECT_TRUE(run.strays.empty());
}

TEST(ImportSafetyTest, FailureAfterManyRowsLeavesNothingBehind) {
  const std::string csv = many_rows("oops");
  const std::string message =
      "tarvona-import: input.csv, line 200001, column 4 (\"z\"): \"oops\" is not a number; exclude the column "
      "(--exclude z) or declare the missing-value marker (--na oops)\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--missing", "mean"}, {"--missing", "refuse"}}) {
    SCOPED_TRACE(options.empty() ? "listwise" : options[1]);
    temp_dir fresh;
    fresh.write("input.csv", csv);
    std::vector<std::string> arguments = {"input.csv", "t"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    import_run run = run_import_in(fresh, arguments);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(message, run.errors);
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(run.strays.empty());

    temp_dir existing;
    existing.write("input.csv", csv);
    existing.write("T.dat", old_data_set);
    arguments.push_back("--force");
    run = run_import_in(existing, arguments);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(old_data_set, run.data_set);
    EXPECT_TRUE(run.strays.empty());
  }
}

TEST(ImportSafetyTest, SucceedsOnTheSameRowsWhenTheLastCellIsANumber) {
  import_run run = run_import(many_rows("-3"), {});
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ(0u, run.data_set.find("200000 3 \r\nx y z \r\nR1 1 2.5 -3 \r\n"));
  EXPECT_TRUE(run.data_set.ends_with("\r\nR199999 2 2.5 -3 \r\nLAST 1 2 -3 \r\n"));
  EXPECT_TRUE(run.strays.empty());
}

TEST(ImportSafetyTest, NoRowLeftIsAnErrorWithoutAFile) {
  import_run run = run_import("id,x,y\nA,1,NA\nB,,2\n", {});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("tarvona-import: input.csv: no rows left: every row has a missing value (--missing listwise)\n",
            run.errors);
  EXPECT_FALSE(run.written);
  EXPECT_TRUE(run.strays.empty());
}

}  // namespace
}  // namespace tarvona::testing
