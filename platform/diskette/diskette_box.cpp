#include "platform/diskette/diskette_box.h"

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/dos/host_storage.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

constexpr std::string_view kInsertedFile = "inserted";
constexpr std::string_view kInfoFile = "diskette.ini";
constexpr std::string_view kFilesFolder = "files";
constexpr std::array<std::string_view, 7> kDayLabels = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

using Fields = std::map<std::string, std::string>;

Fields ReadFields(const fs::path& file) {
  Fields fields;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// Written to a side file and renamed over the old one, so another process never reads half.
void WriteText(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    if (!out) throw BoxError("cannot write " + file.string());
  }
  fs::rename(temporary, file);
}

void WriteInfo(const fs::path& diskette, const std::string& label, DisketteType type,
               std::uint32_t serial) {
  std::ostringstream text;
  text << "type=" << GeometryOf(type).name << "\nlabel=" << label << "\nserial=" << serial << "\n";
  WriteText(diskette / kInfoFile, text.str());
}

std::uint32_t NewSerial() {
  std::random_device device;
  return device();
}

// The serial field: a decimal number of 32 bits, nothing else.
std::optional<std::uint32_t> ParseSerial(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// What is wrong with a diskette's folder, naming the file and the field; "" when it is sound.
std::string ProblemOf(const fs::path& folder, const Fields& fields) {
  const std::string ini = (folder / kInfoFile).string();
  if (!fs::exists(folder / kInfoFile)) return "no " + ini;
  const auto type = fields.find("type");
  if (type == fields.end()) return ini + ": field type is missing";
  if (!ParseType(type->second)) return ini + ": field type: unknown type '" + type->second + "'";
  const auto serial = fields.find("serial");
  if (serial != fields.end() && !ParseSerial(serial->second))
    return ini + ": field serial: '" + serial->second + "' is not a number";
  if (!fs::is_directory(folder / kFilesFolder)) return "its files folder is missing";
  return "";
}

DisketteInfo Describe(const fs::path& folder, bool inserted) {
  DisketteInfo info;
  info.folder = folder.filename().string();
  info.inserted = inserted;
  const Fields fields = ReadFields(folder / kInfoFile);
  auto label = fields.find("label");
  info.label = label != fields.end() ? label->second : info.folder;
  info.problem = ProblemOf(folder, fields);
  if (info.problem.empty()) info.type = ParseType(fields.at("type"));
  return info;
}

// The serial of a sound diskette's fields; a new one when the field is absent.
std::uint32_t SerialOf(const Fields& fields) {
  const auto serial = fields.find("serial");
  return serial == fields.end() ? NewSerial() : *ParseSerial(serial->second);
}

std::string ReadInserted(const fs::path& box) {
  std::ifstream in(box / kInsertedFile);
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::optional<std::string> NormaliseLabel(std::string_view text) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  for (unsigned char c : text)
    if (c < 32 ||
        std::string_view("*?/\\|.,;:+=<>[]\"").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  return dos::UpperCase(text);
}

DisketteBox::DisketteBox(fs::path folder) : folder_(std::move(folder)) {}

void DisketteBox::CreateDefaults() {
  fs::create_directories(folder_);
  if (!List().empty()) return;
  for (std::string_view day : kDayLabels) Create(std::string(day), DisketteType::k1440K);
}

std::vector<DisketteInfo> DisketteBox::List() const {
  std::vector<DisketteInfo> list;
  const std::string inserted = ReadInserted(folder_);
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error))
    if (item.is_directory())
      list.push_back(Describe(item.path(), item.path().filename() == inserted));
  // The day diskettes first, in the order of the week, then the others by name.
  const auto rank = [](const DisketteInfo& info) {
    const auto day = std::find(kDayLabels.begin(), kDayLabels.end(), info.label);
    return std::pair(day - kDayLabels.begin(), info.folder);
  };
  std::sort(list.begin(), list.end(),
            [&](const DisketteInfo& a, const DisketteInfo& b) { return rank(a) < rank(b); });
  return list;
}

std::optional<DisketteInfo> DisketteBox::Find(const std::string& label) const {
  const std::string wanted = dos::UpperCase(label);
  for (DisketteInfo& info : List())
    if (dos::UpperCase(info.label) == wanted) return info;
  return std::nullopt;
}

void DisketteBox::Create(const std::string& label, DisketteType type) {
  const auto normal = NormaliseLabel(label);
  if (!normal)
    throw BoxError("invalid label '" + label + "' (1 to 11 characters, no * ? . , : \\)");
  if (Find(*normal)) throw BoxError("the box already holds a diskette labelled " + *normal);
  std::string name = *normal;
  for (int n = 2; fs::exists(folder_ / name); ++n) name = *normal + "-" + std::to_string(n);
  const fs::path diskette = folder_ / name;
  fs::create_directories(diskette / kFilesFolder);
  WriteInfo(diskette, *normal, type, NewSerial());
}

void DisketteBox::Insert(const std::string& label) {
  const auto info = Find(label);
  if (!info) throw BoxError("no diskette labelled " + dos::UpperCase(label) + " in the box");
  if (!info->problem.empty())
    throw BoxError("diskette " + info->label + " is damaged: " + info->problem);
  WriteText(folder_ / kInsertedFile, info->folder + "\n");
}

void DisketteBox::Eject() {
  std::error_code error;
  fs::remove(folder_ / kInsertedFile, error);
}

std::optional<DisketteInfo> DisketteBox::InsertedInfo() const {
  const std::string name = ReadInserted(folder_);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  if (!fs::is_directory(folder_ / name)) return std::nullopt;
  return Describe(folder_ / name, true);
}

std::optional<std::string> DisketteBox::MissingInserted() const {
  const std::string name = ReadInserted(folder_);
  if (name.empty() || InsertedInfo()) return std::nullopt;
  return name;
}

std::optional<std::string> DisketteBox::Inserted() const {
  auto info = InsertedInfo();
  if (!info) return std::nullopt;
  return info->label;
}

void DisketteBox::Relabel(const std::string& label) {
  const auto normal = NormaliseLabel(label);
  if (!normal)
    throw BoxError("invalid label '" + label + "' (1 to 11 characters, no * ? . , : \\)");
  const auto info = InsertedInfo();
  if (!info) throw BoxError("no diskette in the drive");
  if (!info->type) throw BoxError("diskette " + info->label + " is damaged: " + info->problem);
  const auto other = Find(*normal);
  if (other && other->folder != info->folder)
    throw BoxError("the box already holds a diskette labelled " + *normal);
  WriteInfo(folder_ / info->folder, *normal, *info->type,
            SerialOf(ReadFields(folder_ / info->folder / kInfoFile)));
}

void DisketteBox::Format(DisketteType type) {
  const auto info = InsertedInfo();
  if (!info) throw BoxError("no diskette in the drive");
  const fs::path diskette = folder_ / info->folder;
  fs::remove_all(diskette / kFilesFolder);
  fs::create_directories(diskette / kFilesFolder);
  WriteInfo(diskette, info->label, type, NewSerial());
}

std::optional<dos::Volume> DisketteBox::Mounted() const {
  const auto info = InsertedInfo();
  if (!info || !info->type) return std::nullopt;
  const fs::path diskette = folder_ / info->folder;
  std::error_code error;
  dos::Volume volume;
  volume.root = fs::canonical(diskette / kFilesFolder, error);
  if (error) return std::nullopt;
  volume.layout = GeometryOf(*info->type).layout;
  volume.label = info->label;
  const Fields fields = ReadFields(diskette / kInfoFile);
  const auto serial = fields.find("serial");
  if (serial != fields.end()) volume.serial = ParseSerial(serial->second).value_or(0);
  volume.identity = volume.root.string() + "#" + std::to_string(volume.serial);
  volume.short_names_only = true;
  volume.removable = true;
  volume.storage = dos::MakeHostStorage({volume.root, volume.layout, !volume.label.empty(), true});
  return volume;
}

namespace {

class BoxDrive final : public dos::Drive {
 public:
  explicit BoxDrive(DisketteBox& box) : box_(box) {}
  std::optional<dos::Volume> Mount() override { return box_.Mounted(); }

 private:
  DisketteBox& box_;
};

}  // namespace

std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box) {
  return std::make_unique<BoxDrive>(box);
}

}  // namespace platform::diskette
