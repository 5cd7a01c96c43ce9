// SPDX-License-Identifier: MIT
// The volume keeps each folder it read, with an index of its names, between calls: after every
// change (files made and deleted, renames, folders removed and made again, another diskette,
// another program's writes) a name is found where a fresh read of the medium finds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/fat/fat_volume.h"
#include "tests/platform/fat/image_fixture.h"

namespace platform::fat {
namespace {

using testing::Bytes;
using testing::Image;

// Compares the lookups of a long-lived volume with those of a new volume opened on the same image.
// Each case is a list of steps run in order on one image, and after each step a fixed set of names
// is sought in a fixed set of folders, by exact name and in any case. Both answers are turned into
// text, so that a difference in place, size, first cluster or error shows up. Folders and names
// that do not exist at a given step are sought too, because a stale index can also find what is
// gone.
const char* const kFolders[] = {"", "SUB", "OTHER", "A", "B"};

// MakeFiles makes F0 to F39, so F40 to F44 are misses until a step creates one. A step that
// creates a file under a new name should have that name added here, or its lookup goes unchecked.
std::vector<std::string> ProbedNames() {
  std::vector<std::string> names{"NEW.TXT", "N2.TXT", "G1.TXT", "THEIRS.TXT", "abc.txt",
                                 "ABC.TXT", "A.B",    "X.TXT",  "SUB",        "OTHER"};
  for (int i = 0; i < 45; ++i) names.push_back("F" + std::to_string(i) + ".TXT");
  return names;
}

// Sector and slot are part of the text because a name alone would not tell a current entry from a
// stale one, nor two entries whose names differ only in case.
std::string Described(const std::optional<Entry>& entry) {
  if (!entry) return "none";
  return entry->name + " at " + std::to_string(entry->ref.sector) + ":" +
         std::to_string(entry->ref.slot) + ", " + std::to_string(entry->size) + " bytes from " +
         std::to_string(entry->first_cluster);
}

template <typename Find>
std::string Outcome(Find find) {
  // A lookup may end in an error, as in a folder that is not there. Turning the code into text
  // lets both sides agree on the same error, and keeps one failure from ending the whole
  // comparison.
  try {
    return Described(find());
  } catch (const FatError& error) {
    return "error " + std::to_string(static_cast<int>(error.code()));
  }
}

std::string LowerCase(std::string text) {
  // Changes A to Z only; digits, dots and other bytes stay as they are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// What the medium holds, read afresh through a volume of its own: a name by its bytes, and
// any case by the folder's listing, slot by slot.
class FreshRead {
 public:
  // The device must be declared before the volume, which is built on it.
  explicit FreshRead(const std::string& file) : device_(file), volume_(device_) {}
  std::optional<Entry> Stat(const std::string& path) { return volume_.Stat(path); }
  std::optional<Entry> FindAnyCase(const std::string& folder, const std::string& name) {
    // The first match in listing order wins, so with both abc.txt and ABC.TXT present the answer
    // is the one in the earlier slot. Scanning the listing keeps this side independent of the
    // index under test.
    for (const Entry& entry : volume_.List(folder))
      if (UpperCase(entry.name) == UpperCase(name)) return entry;
    return std::nullopt;
  }

 private:
  block::ImageFileDevice device_;
  FatVolume volume_;
};

void ExpectFoundAsAFreshReadFindsThem(Image& image, const std::string& after) {
  // Made anew at each call, so that it holds nothing from earlier steps, while the image's own
  // volume carries its state through the whole case.
  FreshRead fresh(image.file());
  FatVolume& volume = image.volume();
  for (const char* folder : kFolders) {
    // The root is the empty string and must get no backslash: its names are sought as F1.TXT,
    // those of SUB as SUB\F1.TXT.
    const std::string prefix = *folder ? std::string(folder) + "\\" : "";
    for (const std::string& name : ProbedNames()) {
      EXPECT_EQ(Outcome([&] { return volume.Stat(prefix + name); }),
                Outcome([&] { return fresh.Stat(prefix + name); }))
          << prefix << name << " after " << after;
      // The names are mostly in upper case, so seeking them in lower case makes the lookup depend
      // on folding and not on an exact hit.
      const std::string lower = LowerCase(name);
      EXPECT_EQ(Outcome([&] { return volume.FindAnyCase(folder, lower); }),
                Outcome([&] { return fresh.FindAnyCase(folder, lower); }))
          << prefix << lower << " (any case) after " << after;
    }
  }
}

// Forty files in SUB, which takes three clusters for them; OTHER empty.
void MakeFiles(Image& image) {
  // With its . and .. entries SUB needs 42 slots, and a 512-byte cluster holds 16, hence the third
  // cluster. Lookups therefore have to follow the folder's chain and not just its first sector.
  image.volume().MakeFolder("SUB", {});
  image.volume().MakeFolder("OTHER", {});
  for (int i = 0; i < 40; ++i)
    image.volume().Create("SUB\\F" + std::to_string(i) + ".TXT", 0, {}, true);
}

// Writes `bytes` over the name of the entry `path` names, as another program would.
void OverwriteName(Image& image, const std::string& path, std::string_view bytes) {
  const EntryRef ref = image.volume().Stat(path)->ref;
  block::ImageFileDevice other(image.file());
  ASSERT_EQ(other.Probe(), block::Fault::kNone);
  // A device writes whole sectors, so the sector is read, the name bytes alone are replaced and it
  // is written back; the other entries in it and this entry's size and cluster stay.
  std::vector<std::uint8_t> sector(block::kSectorBytes);
  ASSERT_EQ(other.Read(ref.sector, sector), block::Fault::kNone);
  std::copy(bytes.begin(), bytes.end(), sector.begin() + ref.slot * 32);
  ASSERT_EQ(other.Write(ref.sector, sector), block::Fault::kNone);
}

// A step works on the image as the steps before it left it, so the order within a case matters.
struct Step {
  const char* what;
  std::function<void(Image&)> run;
};

TEST(FolderLookupTest, ANameIsFoundAsAFreshReadFindsItAfterEveryChange) {
  // Filled by one step and read by the next, both through a reference, so it has to outlive the
  // table of cases.
  std::vector<EntryRef> freed;  // the places of files deleted, in the order of deletion
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"deleted files' slots taken again",
       {{"files made", MakeFiles},
        {"three deleted",
         [&](Image& image) {
           // After the two dot entries these files sit in slots 5, 19 and 32, one in each of SUB's
           // three clusters.
           for (const char* name : {"SUB\\F3.TXT", "SUB\\F17.TXT", "SUB\\F30.TXT"}) {
             // The place has to be noted before the deletion, since Stat finds no entry
             // afterwards.
             freed.push_back(image.volume().Stat(name)->ref);
             image.volume().Delete(name);
           }
         }},
        {"two made in the first two of their slots",
         [&](Image& image) {
           // New entries must take the earliest free slot: F3's place first, then F17's.
           EXPECT_EQ(image.WriteFile("SUB\\NEW.TXT", "new").ref, freed[0]);
           EXPECT_EQ(image.volume().Create("SUB\\N2.TXT", 0, {}, true).ref, freed[1]);
         }},
        {"one made at the end", [](Image& image) { image.WriteFile("SUB\\F40.TXT", "end"); }}}},
      {"renames",
       {{"files made", MakeFiles},
        {"renamed in its folder",
         [](Image& image) { image.volume().Rename("SUB\\F1.TXT", "SUB\\G1.TXT", false); }},
        {"moved to another folder",
         [](Image& image) { image.volume().Rename("SUB\\F2.TXT", "OTHER\\F2.TXT", false); }},
        {"renamed over another file",
         [](Image& image) { image.volume().Rename("SUB\\F4.TXT", "SUB\\F5.TXT", true); }},
        {"a folder moved into another",
         [](Image& image) { image.volume().Rename("OTHER", "SUB\\OTHER", false); }}}},
      {"names that differ only in case",
       {{"files made", MakeFiles},
        {"a lower-case name", [](Image& image) { image.WriteFile("SUB\\abc.txt", "lower"); }},
        {"the same in upper case", [](Image& image) { image.WriteFile("SUB\\ABC.TXT", "upper"); }},
        {"the first deleted", [](Image& image) { image.volume().Delete("SUB\\abc.txt"); }},
        {"made again", [](Image& image) { image.WriteFile("SUB\\abc.txt", "again"); }}}},
      {"a removed folder's clusters taken again",
       {{"a folder of two clusters",
         [](Image& image) {
           image.volume().MakeFolder("A", {});
           // Twenty files and the two dot entries make 22 slots, more than the 16 of one cluster,
           // so A grows to two. The files are empty and take no clusters of their own.
           for (int i = 0; i < 20; ++i) image.WriteFile("A\\F" + std::to_string(i) + ".TXT", "");
         }},
        {"the disk filled",
         [](Image& image) {
           // With no free cluster left, the two that A gives up are the only ones the next steps
           // can take.
           image.WriteFile("BIG.DAT", std::string(image.volume().Free().FreeBytes(), 'b'));
         }},
        {"the folder emptied and removed",
         [](Image& image) {
           // A folder must be empty before it can be removed.
           for (int i = 0; i < 20; ++i) image.volume().Delete("A\\F" + std::to_string(i) + ".TXT");
           image.volume().RemoveFolder("A");
         }},
        {"a folder made in its first cluster",
         [](Image& image) { image.volume().MakeFolder("B", {}); }},
        {"a file in its second", [](Image& image) { image.WriteFile("X.TXT", "x"); }},
        {"room made", [](Image& image) { image.volume().Delete("BIG.DAT"); }},
        {"the new folder filled",
         [](Image& image) {
           // B began in A's first cluster, while X.TXT now holds A's second. B's growth must
           // therefore go to a cluster freed by BIG.DAT; a volume still following A's old chain
           // would write entries over X.TXT, which the check below would show.
           for (int i = 0; i < 20; ++i) image.WriteFile("B\\F" + std::to_string(i) + ".TXT", "");
           EXPECT_EQ(image.ReadAll("X.TXT"), "x");
         }}}},
      {"labels in the root",
       {{"a label", [](Image& image) { image.volume().SetLabel("MONDAY", {}); }},
        {"files after it", MakeFiles},
        {"the label removed", [](Image& image) { image.volume().SetLabel("", {}); }},
        {"a file in its slot", [](Image& image) { image.WriteFile("NEW.TXT", "root"); }}}},
      {"another diskette",
       {{"files made", MakeFiles},
        {"another diskette put in",
         [](Image& image) {
           Image other(KindOf(DisketteType::k1440K), "OTHER");
           // The other diskette also has a SUB and an F7.TXT, but at another place and size, so an
           // answer left over from the first diskette differs from the right one.
           other.volume().MakeFolder("SUB", {});
           other.WriteFile("SUB\\THEIRS.TXT", "theirs");
           other.WriteFile("SUB\\F7.TXT", "seven");
           // The copy is made from the host file, so whatever the volume still holds back has to
           // reach it first.
           other.volume().Flush();
           std::filesystem::copy_file(other.file(), image.file(),
                                      std::filesystem::copy_options::overwrite_existing);
         }},
        {"a file made on it", [](Image& image) { image.WriteFile("SUB\\NEW.TXT", "new"); }}}},
      {"another program's writes",
       {{"files made", MakeFiles},
        {"a file made and one deleted by another volume",
         [](Image& image) {
           // A second device and volume on the same file change the folder without the image's own
           // volume being told, as another program would.
           block::ImageFileDevice device(image.file());
           FatVolume other(device);
           // Made before F0 is deleted, so THEIRS.TXT cannot take F0's slot, and the folder gains
           // an entry in one place and loses one in another.
           const Entry made = other.Create("SUB\\THEIRS.TXT", 0, {}, true);
           other.Write(made.ref, 0, Bytes("theirs"));
           other.Delete("SUB\\F0.TXT");
         }},
        {"a name no typed name packs to, with data",
         [](Image& image) {
           // The dot stands inside the eight-byte name field here, whereas a typed A.B puts the B
           // into the extension field. An exact lookup thus has different bytes to compare, though
           // the listed text can look the same.
           OverwriteName(image, "SUB\\F6.TXT", "A.B        ");
           block::ImageFileDevice device(image.file());
           FatVolume other(device);
           const Entry made = other.Create("SUB\\F44.TXT", 0, {}, true);
           other.Write(made.ref, 0, Bytes("theirs"));
         }},
        {"a file made here", [](Image& image) { image.WriteFile("SUB\\NEW.TXT", "new"); }}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A new image for each case keeps one case's files and freed clusters out of the next.
    Image image(KindOf(DisketteType::k1440K));
    for (const Step& step : test.steps) {
      step.run(image);
      // Checking after each step also makes the volume read the folders, so the next change meets
      // an index already in use and not an empty one.
      ExpectFoundAsAFreshReadFindsThem(image, step.what);
    }
  }
}

}  // namespace
}  // namespace platform::fat
