#include "program/program_state.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramState, LabelTablesKeepTheirBlanks) {
  const program::ProgramState s;
  struct Table {
    const char* name;
    const std::vector<std::string>& labels;
    std::size_t count, width;
  };
  for (const Table& t :
       {Table{"main", s.MainMenuLabels, 4, 17}, Table{"options", s.OptionsMenuLabels, 3, 17},
        Table{"archives", s.ArchiveMenuLabels, 4, 17}, Table{"backup", s.BackupMenuLabels, 4, 24},
        Table{"diskette types", s.DisketteTypeLabels, 4, 11}}) {
    ASSERT_EQ(t.labels.size(), t.count) << t.name;
    for (const std::string& label : t.labels)
      EXPECT_EQ(label.size(), t.width) << t.name << " '" << label << "'";
  }
  EXPECT_EQ(s.ArchiveMenuLabels[0], "    Add Archive  ");
  EXPECT_EQ(s.BackupMenuLabels[3], "         Quit           ");
  EXPECT_EQ(s.DisketteTypeLabels[2], "720KB  3.5 ");
  for (const std::string& label : s.MenuLabels) EXPECT_EQ(label, std::string(17, ' '));
  EXPECT_EQ(s.VersionText, "1.0");
}

}  // namespace
