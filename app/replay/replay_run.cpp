// SPDX-License-Identifier: MIT
#include "app/replay/replay_run.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/run_program.h"
#include "platform/core/text.h"
#include "platform/diskette/diskette_box.h"
#include "platform/fat/diskette_kind.h"
#include "platform/replay/headless_console.h"
#include "platform/replay/snapshot.h"
#include "program/session.h"

namespace app::replay {
namespace {

using Kind = ScriptItem::Kind;

class Replay {
 public:
  Replay(const platform::MachineSettings& settings, const std::vector<ScriptItem>& script,
         const std::filesystem::path& out_dir, std::ostream& errors)
      : script_(script), out_dir_(out_dir), errors_(errors), machine_(settings, device_) {
    RefuseLinks();
    std::filesystem::create_directories(out_dir_);
    log_.open(out_dir_ / "events.log", std::ios::binary | std::ios::trunc);
    if (!log_) throw std::runtime_error("cannot write " + (out_dir_ / "events.log").string());
    device_.SetEventSink([this](std::string_view event) { Log(event); });
    device_.SetKeySource([this] { return NextKey(); });
    session_.shell().SetObserver(
        [this](std::string_view line) { Log("cmd " + std::string(line)); });
  }

  int Run() {
    int status = 0;
    try {
      status = RunProgram(session_.program());
    } catch (const program::ProgramStop& stop) {
      errors_ << "quelm: " << stop.Words() << '\n';
      status = 2;
    } catch (const platform::ScriptExhausted&) {
      status = kScriptRanOut;
    } catch (const ScriptError& e) {
      errors_ << "quelm-replay: " << e.what() << '\n';
      status = kScriptFailed;
    } catch (const std::exception& e) {
      errors_ << "quelm-replay: " << e.what() << '\n';
      status = 2;
    }
    platform::WriteSnapshot(device_.screen(), out_dir_, kFinalSnapshot);
    Log("exit " + std::to_string(status));
    return status;
  }

 private:
  void Log(std::string_view line) {
    std::lock_guard lock(log_mutex_);
    log_ << line << '\n' << std::flush;
  }

  // The actions standing before the next key are carried out, then that key is handed out.
  std::optional<std::string> NextKey() {
    for (; next_ < script_.size(); ++next_) {
      const ScriptItem& item = script_[next_];
      if (item.kind == Kind::kKey) return script_[next_++].key;
      Act(item);
    }
    return std::nullopt;
  }

  void Act(const ScriptItem& item) {
    if (item.kind == Kind::kWait) {
      device_.virtual_timer().Advance(std::stol(item.args[0]) * 1000);
      return;
    }
    if (item.kind == Kind::kSnap) {
      platform::WriteSnapshot(device_.screen(), out_dir_, item.args[0]);
      Log("snap " + item.args[0]);
      return;
    }
    try {
      platform::diskette::DisketteBox& box = BoxOf(item.args[0]);
      if (item.kind == Kind::kInsert) box.Insert(item.args[1]);
      if (item.kind == Kind::kEject) box.Eject();
      if (item.kind == Kind::kNew) box.Create(item.args[1], TypeOf(item.args[2]));
      if (item.kind == Kind::kSwap) ArmSwap(box, item);
    } catch (const std::runtime_error& e) {
      // A run that goes on past an action that did not happen tests something else.
      throw ScriptError("{" + ActionText(item) + "}: " + e.what());
    }
  }

  // The diskette goes in at that look, on whichever thread looks; the log says when.
  void ArmSwap(platform::diskette::DisketteBox& box, const ScriptItem& item) {
    const auto list = box.List();
    if (std::none_of(list.begin(), list.end(), [&](const auto& info) {
          return platform::UpperCase(info.label) == platform::UpperCase(item.args[1]);
        }))
      throw std::runtime_error("the box holds no diskette " + item.args[1]);
    const std::string text = ActionText(item);
    machine_.AtLook(item.args[0][0], std::stoi(item.args[2]), [this, &box, item, text] {
      try {
        box.Insert(item.args[1]);
        Log(text);
      } catch (const std::runtime_error& e) {
        Log(text + ": " + e.what());
      }
    });
  }

  static std::string ActionText(const ScriptItem& item) {
    static const std::map<Kind, std::string> kNames{{Kind::kInsert, "insert"},
                                                    {Kind::kEject, "eject"},
                                                    {Kind::kNew, "new"},
                                                    {Kind::kSwap, "swap"}};
    std::string text = kNames.at(item.kind);
    for (const std::string& arg : item.args) text += " " + arg;
    return text;
  }

  // A link among the files the run writes would carry its writing outside the folder.
  void RefuseLinks() const {
    std::vector<std::string> names{"events.log"};
    const auto add = [&](std::string_view snap) {
      for (std::string& name : platform::SnapshotFileNames(snap)) names.push_back(std::move(name));
    };
    add(kFinalSnapshot);
    for (const ScriptItem& item : script_)
      if (item.kind == Kind::kSnap) add(item.args[0]);
    for (const std::string& name : names) {
      const std::filesystem::path path = out_dir_ / name;
      std::error_code error;
      const auto status = std::filesystem::symlink_status(path, error);
      const bool linked = std::filesystem::is_symlink(status) ||
                          (std::filesystem::is_regular_file(status) &&
                           std::filesystem::hard_link_count(path, error) > 1);
      if (linked)
        throw ScriptError(path.string() + " is a link; the run writes only files of its own");
    }
  }

  platform::diskette::DisketteBox& BoxOf(const std::string& drive) {
    // A drive is named "A" or "A:".
    const bool named = drive.size() == 1 || (drive.size() == 2 && drive[1] == ':');
    platform::diskette::DisketteBox* box = named ? machine_.Box(drive[0]) : nullptr;
    if (box == nullptr) throw std::runtime_error("drive " + drive + " has no box of diskettes");
    return *box;
  }

  static platform::diskette::DisketteType TypeOf(const std::string& name) {
    const platform::fat::DisketteKind* kind = platform::fat::KindNamed(name);
    if (!kind) throw std::runtime_error("unknown diskette type " + name);
    return kind->type;
  }

  const std::vector<ScriptItem>& script_;
  std::size_t next_ = 0;
  std::filesystem::path out_dir_;
  std::ostream& errors_;
  std::mutex log_mutex_;  // a swap is logged by the thread that looked
  std::ofstream log_;
  platform::HeadlessConsole device_;
  platform::Machine machine_;
  ui::Console console_{device_};
  program::Session session_{machine_, console_};
};

}  // namespace

int RunReplay(const platform::MachineSettings& settings, const std::vector<ScriptItem>& script,
              const std::filesystem::path& out_dir, std::ostream& errors) {
  Replay replay(settings, script, out_dir, errors);
  return replay.Run();
}

}  // namespace app::replay
