// SPDX-License-Identifier: MIT
// The pieces of the archive editor that need no screen: how the change form splits a stored
// archive, which typed texts the control file can hold, and the removal of a slot.
#include "config/archive_forms.h"

#include <gtest/gtest.h>

#include "config/archive_editor.h"
#include "program/program_state.h"

namespace {

using config::ArchiveParts;
using program::ArchiveEntry;

TEST(SplitArchive, TakesLetterDirectoryUpToTheLastBackslashAndPattern) {
  struct Case {
    const char* spec;
    const char* letter;
    const char* directory;
    const char* pattern;
  };
  for (const Case c : {Case{"C:\\DATA\\*.TXT", "C", "\\DATA\\", "*.TXT"},
                       Case{"d:\\A\\B\\C\\x?.*", "d", "\\A\\B\\C\\", "x?.*"},
                       Case{"C:\\DATA\\", "C", "\\DATA\\", ""},
                       Case{"C:*.*", "C", "", "*.*"},  // no backslash after the drive
                       Case{"C:", "C", "", ""}, Case{"C", "C", "", ""}, Case{"", "", "", ""}}) {
    const ArchiveParts parts = config::SplitArchive(ArchiveEntry{c.spec, "NAME"});
    EXPECT_EQ(parts.letter, c.letter) << c.spec;
    EXPECT_EQ(parts.directory, c.directory) << c.spec;
    EXPECT_EQ(parts.pattern, c.pattern) << c.spec;
    EXPECT_EQ(parts.name, "NAME");
  }
}

TEST(SplitArchive, AnArchiveOfTheFormsFormRoundTrips) {
  const ArchiveEntry entry{"c:\\WORK\\*.DOC", "WORK"};
  EXPECT_EQ(config::SplitArchive(entry).SourceSpec(), entry.SourceSpec);
}

TEST(FitsControlFile, RefusesWhatWouldSplitOrSwallowAField) {
  struct Case {
    const char* text;
    bool starts_field;
    bool fits;
  };
  for (const Case c :
       {Case{"DATA", true, true}, Case{"", true, true}, Case{"A,B", false, false},
        Case{",", true, false}, Case{"\"AB", true, false}, Case{"  \"AB", true, false},
        Case{"\"AB", false, true},  // inside a field a quote is plain text
        Case{"A\"B", true, true}, Case{"..\\*.*", false, true}}) {
    EXPECT_EQ(config::FitsControlFile(c.text, c.starts_field), c.fits)
        << c.text << " " << c.starts_field;
  }
}

TEST(RemoveArchive, MovesTheLaterSlotsUpAndKeepsTheirOrder) {
  program::ProgramState state;
  for (int k = 1; k <= 4; ++k) state.ArchiveTable[k - 1] = {"S" + std::to_string(k), "N"};
  state.ArchiveCount = 4;
  config::RemoveArchive(state, 2);
  ASSERT_EQ(state.ArchiveCount, 3);
  EXPECT_EQ(state.ArchiveTable[0].SourceSpec, "S1");
  EXPECT_EQ(state.ArchiveTable[1].SourceSpec, "S3");
  EXPECT_EQ(state.ArchiveTable[2].SourceSpec, "S4");
  config::RemoveArchive(state, 3);  // the last slot
  EXPECT_EQ(state.ArchiveCount, 2);
  EXPECT_EQ(state.ArchiveTable[1].SourceSpec, "S3");
}

}  // namespace
