// SPDX-License-Identifier: MIT
// A drive with a hand at it: `hook` runs before every look at the medium, so that a test can
// swap a diskette at an exact moment of a running operation.
#pragma once

#include <functional>
#include <memory>

#include "platform/dos/drive.h"

namespace platform::testing {

class HookedDrive final : public dos::Drive {
 public:
  HookedDrive(std::unique_ptr<dos::Drive> drive, std::function<void()>& hook)
      : drive_(std::move(drive)), hook_(hook) {}
  std::optional<dos::Volume> Mount() override {
    if (hook_) hook_();
    return drive_->Mount();
  }
  void AskFaultsWith(dos::FaultQuestion question) override {
    drive_->AskFaultsWith(std::move(question));
  }
  std::optional<dos::MediumFault> Unusable() override { return drive_->Unusable(); }

 private:
  std::unique_ptr<dos::Drive> drive_;
  std::function<void()>& hook_;
};

}  // namespace platform::testing
