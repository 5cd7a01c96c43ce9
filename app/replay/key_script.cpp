// SPDX-License-Identifier: MIT
#include "app/replay/key_script.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/cp437.h"
#include "platform/core/keys.h"

namespace app::replay {
namespace {

using Kind = ScriptItem::Kind;

struct ActionForm {
  std::string_view name;
  Kind kind;
  std::size_t words;  // after the name
};

constexpr std::array kActions = {
    ActionForm{"snap", Kind::kSnap, 1},   ActionForm{"insert", Kind::kInsert, 2},
    ActionForm{"eject", Kind::kEject, 1}, ActionForm{"new", Kind::kNew, 3},
    ActionForm{"swap", Kind::kSwap, 3},   ActionForm{"wait", Kind::kWait, 1},
};

// An hour at most: a longer wait is a slip of the keyboard.
constexpr std::size_t kLongestWaitDigits = 7;
constexpr long kLongestWaitMs = 3600000;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::vector<ScriptItem> Parse() {
    for (SkipSpaceAndComments(); pos_ < text_.size(); SkipSpaceAndComments()) {
      const char c = text_[pos_];
      if (c == '"')
        TypedText();
      else if (c == '{')
        Action();
      else
        NamedKey();
    }
    return std::move(items_);
  }

 private:
  void SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        line_ += c == '\n';
        ++pos_;
      } else {
        return;
      }
    }
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ScriptError("key script line " + std::to_string(line_) + ": " + what);
  }

  std::string Cp437(std::string_view utf8) const {
    const auto text = platform::cp437::FromUtf8(utf8);
    if (!text) Fail("a character that has no CP437 code in \"" + std::string(utf8) + "\"");
    return *text;
  }

  void AddKeys(const std::string& cp437) {
    for (char c : cp437) items_.push_back({Kind::kKey, std::string(1, c), {}});
  }

  void TypedText() {
    std::string utf8;
    for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size() &&
          (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '\\'))
        ++pos_;
      line_ += text_[pos_] == '\n';
      utf8 += text_[pos_];
    }
    if (pos_ == text_.size()) Fail("typed text without its closing quote");
    ++pos_;
    AddKeys(Cp437(utf8));
  }

  void Action() {
    const std::size_t close = text_.find('}', pos_);
    if (close == std::string_view::npos) Fail("an action without its closing brace");
    std::vector<std::string> words;
    std::string word;
    for (char c : text_.substr(pos_ + 1, close - pos_ - 1)) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
        line_ += c == '\n';
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    pos_ = close + 1;
    if (!words.empty() && words[0] == "snap" && words.size() == 2) {
      if (!PlainFileName(words[1])) Fail("a snapshot name must be a plain file name: " + words[1]);
      if (words[1] == kFinalSnapshot)
        Fail("the snapshot name final is kept for the end of the run");
    }
    if (!words.empty() && words[0] == "wait" && words.size() == 2 && !Milliseconds(words[1]))
      Fail("a wait is a number of milliseconds up to an hour: " + words[1]);
    if (!words.empty() && words[0] == "swap" && words.size() == 4 && !Count(words[3]))
      Fail("a swap comes at a look from 1 to 1000000: " + words[3]);
    for (const ActionForm& form : kActions) {
      if (!words.empty() && words[0] == form.name && words.size() == form.words + 1) {
        items_.push_back({form.kind, {}, std::vector<std::string>(words.begin() + 1, words.end())});
        return;
      }
    }
    Fail("an action it does not know: {" + (words.empty() ? std::string() : words[0]) + " ...}");
  }

  static bool Milliseconds(std::string_view text) {
    if (text.empty() || text.size() > kLongestWaitDigits) return false;
    for (char c : text)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stol(std::string(text)) <= kLongestWaitMs;
  }

  static bool Count(std::string_view text) {
    if (text.empty() || text.size() > 7) return false;
    for (char c : text)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long n = std::stol(std::string(text));
    return n >= 1 && n <= 1000000;
  }

  // Snapshots are written into the output folder and nowhere else.
  static bool PlainFileName(std::string_view name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
        return false;
    return true;
  }

  void NamedKey() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '#' &&
           !std::isspace(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    if (const std::optional<std::string> key = platform::keys::FromName(token)) {
      items_.push_back({Kind::kKey, *key, {}});
      return;
    }
    const std::string cp437 = Cp437(token);
    if (cp437.size() != 1) Fail("a key it does not know: " + std::string(token));
    AddKeys(cp437);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<ScriptItem> items_;
};

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view text) { return Parser(text).Parse(); }

std::vector<ScriptItem> LoadKeyScript(const std::filesystem::path& file) {
  // A folder opens as a stream that reads as empty: it would pass for a script without keys.
  if (std::filesystem::is_directory(file)) throw ScriptError(file.string() + " is a folder");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) throw ScriptError("cannot read " + file.string());
  return ParseKeyScript(text.str());
}

}  // namespace app::replay
