// SPDX-License-Identifier: MIT
// The program's own file and disk services beyond its file statements: copying a file with
// its date and time, a drive's free space, and whether a file or a directory exists. Truth
// values are -1 and 0. Ordinary failures are results; a drive that is not ready raises
// platform::RunTimeError(71), and the error trap's retry runs the whole service again.
#pragma once

#include <array>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace sys {

class DiskServices {
 public:
  explicit DiskServices(platform::Machine& machine);

  // 0: copied. Positive: the DOS error of opening the source. -1: creating the destination,
  // a read or a write failed (a partial destination stays).
  void CopyFileKeepDate(const std::string& source, const std::string& destination, int& result);
  void DiskFreeSpace(const std::string& drive, int& free_clusters, int& total_clusters,
                     int& bytes_per_sector, int& sectors_per_cluster);
  void FileExists(const std::string& name, int& result);
  void DirectoryExists(const std::string& path, int& result);
  // Removes the folder `work_directory` whole, when it is there, and every temporary file and
  // folder that was marked (by the tools of a run that was killed, say); asks for no diskette.
  void RemoveLeftovers(const std::string& work_directory);
  // Marks the file or folder `path`, when it is there, as temporary: removed if the machine is
  // stopped, or by the next RemoveLeftovers.
  void MarkTemporary(const std::string& path);

 private:
  platform::dos::Dos& dos_;
  // The copy buffer, one for the program.
  std::array<char, 4096> buffer_{};
};

}  // namespace sys
