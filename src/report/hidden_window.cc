/*
 * Runs open, timer events until RequestClose, then close; resetting the flag lets a window run
 * again.
 */
#include "report/hidden_window.h"

namespace vellaro {

void HiddenWindow::Run(const Handler& handler) {
  close_requested_ = false;
  handler(WindowEvent::kOpen);
  while (!close_requested_) handler(WindowEvent::kTimer);
  handler(WindowEvent::kClose);
}

}  // namespace vellaro
