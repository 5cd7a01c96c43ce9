#include "platform/block/block_device.h"

namespace platform::block {

std::string_view FaultText(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "";
    case Fault::kNotReady:
      return "Not ready";
    case Fault::kWriteProtect:
      return "Write protect error";
    case Fault::kGeneralFailure:
      return "General failure";
  }
  return "General failure";
}

}  // namespace platform::block
