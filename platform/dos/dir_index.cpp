// SPDX-License-Identifier: MIT
#include "platform/dos/dir_index.h"

#include <algorithm>
#include <cstring>

#include "platform/core/cp437.h"
#include "platform/dos/names.h"

namespace platform::dos {
namespace {

// The host name in CP437 where it has one (ASCII, or UTF-8 whose every character CP437 holds).
std::optional<std::string> FaithfulCp437(const std::string& host) {
  if (cp437::IsAscii(host)) return host;  // most names: their own CP437 name
  return cp437::FromUtf8(host);
}

std::string ToCp437(const std::string& host) {
  if (auto text = FaithfulCp437(host)) return *text;
  std::string out;
  for (unsigned char c : host)
    if (c < 0x80)
      out += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80)
      out += '_';
  return out;
}

constexpr std::uint32_t kNone = IdTable::kNone;

// A record's flags.
constexpr std::uint8_t kFolder = 1;
constexpr std::uint8_t kUnsettled = 2;  // its kind not looked at yet
constexpr std::uint8_t kGone = 4;       // removed
constexpr std::uint8_t kOwnLong = 8;    // its long name is not its host name
constexpr std::uint8_t kOwnShort = 16;  // its long name upper-cased is its 8.3 name
// Its long name stands for characters or bytes CP437 lacks by '_': that name may be another
// file's own, so the entry is known by its alias alone.
constexpr std::uint8_t kLossy = 32;

// `name` upper-cased is `upper`.
bool SameUpper(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (UpperChar(name[i]) != upper[i]) return false;
  return true;
}

}  // namespace

DirIndex::DirIndex(std::vector<ListedName> listed, Look look,
                   std::optional<KeptAliases::Folder> kept)
    : look_(std::move(look)), kept_(std::move(kept)) {
  for (const ListedName& item : listed) Append(item.host, item.directory);
  Name();
  // The kept aliases of entries that are not there any more are free.
  if (kept_) kept_->KeepOnly([this](std::string_view host) { return FindHostId(host) != kNone; });
}

// Short names in host order: 8.3 names first, so that an alias never takes a name a file
// really has; then the aliases kept from before, each to its entry; then the other long names
// the next free numbers. A device's name (aux.c, NUL) is an alias's base, as a long name is.
void DirIndex::Name() {
  std::vector<Id> long_ones;
  auto name = [&](Id id) {
    const std::string_view long_name = LongName(id);
    if (!(records_[id].flags & kLossy) && IsFileShortName(long_name) &&
        FindShortId(UpperCase(long_name)) == kNone)
      records_[id].flags |= kOwnShort;
    else
      long_ones.push_back(id);
  };
  for (Id id : ByHost()) name(id);
  std::vector<Id> fresh;
  for (Id id : long_ones)
    if (!TakeKept(id)) fresh.push_back(id);
  for (Id id : fresh) GiveAlias(id);
}

std::vector<IndexEntry> DirIndex::Entries() {
  for (Id id = 0; id < records_.size(); ++id)
    if (records_[id].flags & kUnsettled) Settle(id);
  std::vector<IndexEntry> out;
  out.reserve(live_);
  auto give = [&](Id id) {
    if (!(records_[id].flags & kGone)) out.push_back(Give(id));
  };
  for (Id id : ByHost()) give(id);
  return out;
}

std::vector<IndexEntry> DirIndex::EntriesAfter(std::string_view after, std::size_t most) {
  const std::vector<Id>& order = ByHost();
  auto at = std::upper_bound(order.begin(), order.end(), after,
                             [&](std::string_view name, Id id) { return name < Host(id); });
  std::vector<IndexEntry> out;
  for (; at != order.end() && out.size() < most; ++at) {
    const Id id = *at;
    if (records_[id].flags & kGone) continue;
    if ((records_[id].flags & kUnsettled) && !Settle(id)) continue;
    out.push_back(Give(id));
  }
  return out;
}

std::optional<IndexEntry> DirIndex::Find(std::string_view dos_name) {
  const std::string upper = UpperCase(dos_name);
  // Host names that differ only in case: the first in host order, as a listing shows it.
  Id by_long = kNone;
  Id found = table_.Scan(HashUpper(upper), [&](Id id) {
    if (HasShortName(id, upper)) return true;
    if (HasLongName(id, upper) && (by_long == kNone || Host(id) < Host(by_long))) by_long = id;
    return false;
  });
  if (found == kNone) found = by_long;
  if (found == kNone) return std::nullopt;
  if (!(records_[found].flags & kUnsettled)) return Give(found);
  return Settle(found) ? Find(dos_name) : std::nullopt;
}

std::optional<IndexEntry> DirIndex::FindHost(const std::string& host) {
  const Id id = FindHostId(host);
  if (id == kNone) return std::nullopt;
  if ((records_[id].flags & kUnsettled) && !Settle(id)) return std::nullopt;
  return Give(id);
}

void DirIndex::Added(const std::string& host, bool known_folder) {
  Record& record = records_[Insert(host, known_folder)];
  if (known_folder)
    record.flags &= ~kUnsettled;
  else
    record.flags |= kUnsettled;
}

void DirIndex::Removed(const std::string& host) {
  if (const Id id = FindHostId(host); id != kNone) Drop(id);
}

void DirIndex::Drop(Id id) {
  table_.Erase(HashUpper(LongName(id)), id);
  if (records_[id].alias_size) table_.Erase(HashUpper(Alias(id)), id);
  dead_bytes_ += Stored(id);
  records_[id].flags = kGone;
  --live_;
}

DirIndex::Id DirIndex::Insert(const std::string& host, bool directory) {
  if (const Id id = FindHostId(host); id != kNone) {
    records_[id].flags =
        static_cast<std::uint8_t>((records_[id].flags & ~kFolder) | (directory ? kFolder : 0));
    return id;
  }
  const Id id = Append(host, directory);
  GiveShortName(id);
  return id;
}

DirIndex::Id DirIndex::Append(const std::string& host, bool directory) {
  // No entry's number is held here: the place to let go of those removed.
  if (records_.size() > 2 * live_ + 64 || dead_bytes_ > names_.size() / 2 + 4096) Compact();
  Room();
  if (records_.size() >= kNone - 1) throw std::length_error("folder index full");
  const auto id = static_cast<Id>(records_.size());
  records_.emplace_back();
  const std::optional<std::string> faithful = FaithfulCp437(host);
  Store(id, host, faithful ? *faithful : ToCp437(host), "");
  if (directory) records_[id].flags |= kFolder;
  if (!faithful) records_[id].flags |= kLossy;
  table_.Insert(HashUpper(LongName(id)), id);
  ++live_;
  by_host_.clear();
  return id;
}

// A name that is 8.3 already (and no device's) is its own short name, even where an alias had taken
// it: that entry gets another alias.
void DirIndex::GiveShortName(Id id) {
  const std::string_view long_name = LongName(id);
  if ((records_[id].flags & kLossy) || !IsFileShortName(long_name)) {
    if (!TakeKept(id)) GiveAlias(id);
    return;
  }
  const std::string upper = UpperCase(long_name);
  const Id holder = FindShortId(upper);
  if (holder != kNone && SameUpper(LongName(holder), upper)) {
    if (!TakeKept(id)) GiveAlias(id);
    return;
  }
  records_[id].flags |= kOwnShort;
  if (holder != kNone) GiveAlias(holder);
}

void DirIndex::GiveAlias(Id id) {
  const std::string alias =
      alias_numbers_.Next(AliasBase(LongName(id)),
                          [this](std::string_view name) { return FindShortId(name) != kNone; });
  SetAlias(id, alias);
  if (kept_) kept_->Given(Host(id), alias);
}

bool DirIndex::TakeKept(Id id) {
  if (!kept_) return false;
  const std::optional<std::string> alias = kept_->Of(Host(id));
  // What the file holds is checked as any name from outside is: a line edited by hand may hold
  // anything.
  if (!alias || alias->size() > 12 || !IsFileShortName(*alias) || UpperCase(*alias) != *alias ||
      FindShortId(*alias) != kNone)
    return false;
  SetAlias(id, *alias);
  return true;
}

void DirIndex::SetAlias(Id id, const std::string& alias) {
  Room();
  if (records_[id].alias_size) table_.Erase(HashUpper(Alias(id)), id);
  Store(id, std::string(Host(id)), std::string(LongName(id)), alias);
  table_.Insert(HashUpper(alias), id);
}

bool DirIndex::Settle(Id id) {
  records_[id].flags &= ~kUnsettled;
  const std::optional<bool> folder = look_ ? look_(Host(id)) : std::optional(false);
  if (!folder) {
    Drop(id);
    return false;
  }
  if (*folder)
    records_[id].flags |= kFolder;
  else
    records_[id].flags &= ~kFolder;
  return true;
}

DirIndex::Id DirIndex::FindHostId(std::string_view host) const {
  const auto named = [&](Id id) { return Host(id) == host; };
  // An ASCII name is its own CP437 name: most are, and are looked up with no copy.
  if (cp437::IsAscii(host)) return table_.Scan(HashUpper(host), named);
  return table_.Scan(HashUpper(ToCp437(std::string(host))), named);
}

DirIndex::Id DirIndex::FindShortId(std::string_view upper) const {
  return table_.Scan(HashUpper(upper), [&](Id id) { return HasShortName(id, upper); });
}

bool DirIndex::HasShortName(Id id, std::string_view upper) const {
  if (records_[id].alias_size) return Alias(id) == upper;
  return (records_[id].flags & kOwnShort) && SameUpper(LongName(id), upper);
}

bool DirIndex::HasLongName(Id id, std::string_view upper) const {
  return !(records_[id].flags & kLossy) && SameUpper(LongName(id), upper);
}

std::string_view DirIndex::Host(Id id) const {
  return std::string_view(names_.At(records_[id].at), records_[id].host_size);
}

std::string_view DirIndex::LongName(Id id) const {
  const Record& record = records_[id];
  if (!(record.flags & kOwnLong)) return Host(id);
  const char* at = names_.At(record.at) + record.host_size;
  std::uint16_t size = 0;
  std::memcpy(&size, at, sizeof size);
  return std::string_view(at + sizeof size, size);
}

std::string_view DirIndex::Alias(Id id) const {
  const Record& record = records_[id];
  return std::string_view(names_.At(record.at) + Stored(id) - record.alias_size, record.alias_size);
}

std::size_t DirIndex::Stored(Id id) const {
  const Record& record = records_[id];
  const std::size_t own_long = record.flags & kOwnLong ? 2 + LongName(id).size() : 0;
  return record.host_size + own_long + record.alias_size;
}

void DirIndex::Store(Id id, const std::string& host, const std::string& long_name,
                     const std::string& alias) {
  // A run fits a block: the long name is never longer than the host name.
  if (host.size() > 0x7FF0) throw std::length_error("host name too long");
  Record& record = records_[id];
  dead_bytes_ += Stored(id);
  std::string run = host;
  if (long_name != host) {
    record.flags |= kOwnLong;
    const auto size = static_cast<std::uint16_t>(long_name.size());
    run.append(reinterpret_cast<const char*>(&size), sizeof size);
    run += long_name;
  } else {
    record.flags &= ~kOwnLong;
  }
  run += alias;
  record.at = names_.Add(run);
  record.host_size = static_cast<std::uint16_t>(host.size());
  record.alias_size = static_cast<std::uint8_t>(alias.size());
}

IndexEntry DirIndex::Give(Id id) const {
  IndexEntry entry;
  entry.host = Host(id);
  entry.long_name = LongName(id);
  if (records_[id].alias_size) {
    entry.short_name = Alias(id);
  } else {
    entry.short_name = LongName(id);
    for (char& c : entry.short_name) c = UpperChar(c);
  }
  entry.directory = records_[id].flags & kFolder;
  return entry;
}

const std::vector<DirIndex::Id>& DirIndex::ByHost() {
  // Kept while entries are only removed: those are passed over.
  if (!by_host_.empty()) return by_host_;
  for (Id id = 0; id < records_.size(); ++id)
    if (!(records_[id].flags & kGone)) by_host_.push_back(id);
  std::sort(by_host_.begin(), by_host_.end(), [&](Id a, Id b) { return Host(a) < Host(b); });
  return by_host_;
}

void DirIndex::Room() {
  if (table_.Full()) Rehash();
}

void DirIndex::Rehash() {
  table_.Reset(std::max(table_.Room(), live_ + live_ / 2 + 1));
  for (Id id = 0; id < records_.size(); ++id) {
    if (records_[id].flags & kGone) continue;
    table_.Insert(HashUpper(LongName(id)), id);
    if (records_[id].alias_size) table_.Insert(HashUpper(Alias(id)), id);
  }
}

// Renumbers the entries.
void DirIndex::Compact() {
  std::deque<Record> kept;
  NameBlocks names;
  for (Id id = 0; id < records_.size(); ++id) {
    if (records_[id].flags & kGone) continue;
    Record record = records_[id];
    record.at = names.Add(std::string_view(names_.At(records_[id].at), Stored(id)));
    kept.push_back(record);
  }
  records_ = std::move(kept);
  names_ = std::move(names);
  dead_bytes_ = 0;
  by_host_.clear();
  Rehash();
}

}  // namespace platform::dos
