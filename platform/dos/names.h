// SPDX-License-Identifier: MIT
// DOS file names: the 8.3 form, short aliases for long host names, wildcard matching.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/text.h"

namespace platform::dos {

// The one upper-casing of the system, under the name the DOS code knows it by.
using platform::UpperCase;
// A character DOS allows in a file name (CP437 codes above 127 included).
bool IsNameChar(unsigned char c);
// True when `name` is already a DOS 8.3 name, in any case ("readme.txt" is one).
bool IsShortName(std::string_view name);
// The upper-case 8.3 name DOS would make of a typed name: each part cut to its length.
// Nothing when it holds a character DOS does not allow.
std::optional<std::string> ShortenTyped(std::string_view name);
// The alias base of a long name: "My Documents.txt" gives stem "MYDOCU", extension "TXT".
struct AliasParts {
  std::string stem;       // up to 6 characters
  std::string extension;  // up to 3 characters
};
AliasParts AliasBase(std::string_view long_name);
// "STEM~N.EXT", with the stem shortened so that the name part keeps to 8 characters.
std::string MakeAlias(const AliasParts& parts, int number);
// The numbering of the aliases of one set of names: each base goes on after the last number it
// gave, so that N long names of one base take N looks, not N * N. `taken(alias)` says whether a
// name is held already (and may take it, as a set's insert does).
class AliasNumbers {
 public:
  template <typename Taken>
  std::string Next(const AliasParts& parts, Taken&& taken) {
    int& number = last_[parts.stem + "." + parts.extension];
    std::string alias;
    do alias = MakeAlias(parts, ++number);
    while (taken(alias));
    return alias;
  }

 private:
  std::unordered_map<std::string, int> last_;  // by alias base
};
// DOS wildcard match of an 8.3 name against a pattern: each part padded to its field, `*`
// fills the rest of its field with `?`, `?` matches any character (or none). "*.*" matches all.
bool WildcardMatch(std::string_view pattern, std::string_view short_name);
// True when the pattern matches every name ("*.*", "????????.???").
bool MatchesEverything(std::string_view pattern);
bool HasWildcards(std::string_view name);
// True when the stem of `name` (before a '.' or ':') names a DOS device: CON, PRN, AUX, NUL,
// CLOCK$, COM1 to COM9 or LPT1 to LPT9, in any case. A host file of such a name is shown by an
// alias, as DOS would open the name itself as the device.
bool NamesADevice(std::string_view name);
// An 8.3 name a file may be listed by as it is: no device's.
bool IsFileShortName(std::string_view name);
// The character device a path names: "CON", "PRN", "AUX" or "NUL", upper-case, whatever its
// folder part and extension ("c:\\data\\nul.txt" is NUL); nothing for a file's name.
std::optional<std::string> DeviceName(std::string_view path);

}  // namespace platform::dos
