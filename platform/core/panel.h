// SPDX-License-Identifier: MIT
// A panel of the machine itself (the diskette panel on F12), drawn over the visible page and
// gone without a trace when closed; the program never sees its keys.
#pragma once

#include <functional>
#include <string>

#include "platform/core/cells.h"

namespace platform {

class PanelSurface {
 public:
  virtual ~PanelSurface() = default;
  // A copy of the visible page to draw the panel on; the program's pages are not touched.
  virtual Page& Canvas() = 0;
  // Shows the canvas now.
  virtual void Present() = 0;
  // Waits for one key meant for the panel; never an empty one.
  virtual std::string ReadKey() = 0;
};

using PanelHandler = std::function<void(PanelSurface&)>;

}  // namespace platform
