// SPDX-License-Identifier: MIT
// A set of names, compared as DOS compares them (any case), for sets as large as a folder or
// an archive: the names in one block, each a few bytes more than its own length.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/id_table.h"
#include "platform/core/name_blocks.h"

namespace platform {

class NameSet {
 public:
  // False, and nothing done, when the set has the name already.
  bool Insert(std::string_view name);
  bool Contains(std::string_view name) const;

 private:
  // The name whose run starts at `at` in names_.
  std::string_view At(std::uint32_t at) const;
  std::uint32_t Find(std::string_view name, std::uint32_t hash) const;

  NameBlocks names_;  // each name after its size, two bytes
  IdTable table_;     // of where the names start
};

}  // namespace platform
