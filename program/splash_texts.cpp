// SPDX-License-Identifier: MIT
#include "program/splash_texts.h"

namespace program {

const std::array<std::string_view, 5> kLogoRows = {
    "┌─────┐   ┬     ┬  ┌──────  ┬        ┌┐   ┌┐   ",
    "│     │   │     │  │        │        │└┐ ┌┘│   ",
    "│     │   │     │  ├────    │        │ └─┘ │   ",
    "│   └─┤   │     │  │        │        │     │   ",
    "└─────┴─  └─────┘  └──────  └──────  ┴     ┴   ",
};

namespace {

const std::vector<std::vector<HelpLine>> kHelpPages = {
    {
        {5, "Quelm is designed to be used as a daily backup for "},
        {6, "data directories. Backup is controlled by a data file"},
        {7, "that specifies the directories and files to be backed up"},
        {8, "Backup is controlled by the QUELMARC.DAT control file."},
        {9, "The control file may be changed by selecting Options."},
    },
    {
        {5, "Backup all Archives - specified by the data"},
        {6, "control file."},
        {8, "Backup Selected Archives - that will be backed up."},
        {10, "Backup Directories - backup a directory on-the-fly"},
    },
    {
        {5, "Each days backup should be keep on a different floppy disk."},
        {6, "Label disks by the day of the week. Insert the proper days"},
        {7, "disk or press Escape to abort the backup."},
    },
    {
        {5, "The system has calculated the number of diskettes needed"},
        {6, "for the backup. If the diskettes needed are not available"},
        {7, "press Esc to abort the backup, otherwise insert each"},
        {8, "diskette as requested. If necessary each disk may be"},
        {9, "formated at this time. If the disk is already formated"},
        {10, "all data will be deleted. Be sure to use disks that donot"},
        {11, "have data you wish to save."},
    },
    {
        {5, "The Options Menu lets you change the default floppy drive,"},
        {6, "or make changes to archives. An archive is a line in the "},
        {7, "control file that describes the drive, directory, and data"},
        {8, "you wish to backup."},
    },
};

}  // namespace

const std::vector<HelpLine>& HelpPage(int topic) {
  static const std::vector<HelpLine> kNone;
  if (topic < 1 || topic > static_cast<int>(kHelpPages.size())) return kNone;
  return kHelpPages[topic - 1];
}

}  // namespace program
