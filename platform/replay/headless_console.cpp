// SPDX-License-Identifier: MIT
#include "platform/replay/headless_console.h"

#include "platform/core/keys.h"

namespace platform {

HeadlessConsole::HeadlessConsole() {
  speaker_.SetEventSink([this](std::string_view event) {
    if (sink_) sink_(event);
  });
}

void HeadlessConsole::SetKeySource(KeySource source) { source_ = std::move(source); }

void HeadlessConsole::SetEventSink(EventSink sink) { sink_ = std::move(sink); }

std::string HeadlessConsole::ScriptKeyboard::Poll() {
  if (exhausted_ || !owner_.source_) return "";
  std::optional<std::string> key = owner_.source_();
  if (!key) {
    exhausted_ = true;
    return "";
  }
  if (owner_.sink_) owner_.sink_("key " + keys::NameOf(*key));
  return *key;
}

void HeadlessConsole::ScriptKeyboard::Wait() {
  // Only a script that has run out can leave Poll empty: nothing will ever arrive.
  if (exhausted_ || !owner_.source_) throw ScriptExhausted();
}

}  // namespace platform
