/*
 * Checks the event order of HiddenWindow::Run: timer events keep coming until the handler requests
 * the close, and a close requested on open skips them.
 */
#include "report/hidden_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellaro {
namespace {

TEST(HiddenWindowTest, TimerEventsFollowTheOpenUntilTheCloseIsRequested) {
  HiddenWindow window;
  std::vector<WindowEvent> seen;
  window.Run([&](WindowEvent event) {
    seen.push_back(event);
    // The fourth event is the third timer, so the close comes after three timers.
    if (seen.size() == 4) window.RequestClose();
  });
  EXPECT_EQ(seen,
            (std::vector<WindowEvent>{WindowEvent::kOpen, WindowEvent::kTimer,
                                      WindowEvent::kTimer, WindowEvent::kTimer,
                                      WindowEvent::kClose}));
}

TEST(HiddenWindowTest, CloseRequestedOnOpenGivesNoTimerEvent) {
  HiddenWindow window;
  std::vector<WindowEvent> seen;
  auto handler = [&](WindowEvent event) {
    seen.push_back(event);
    if (event == WindowEvent::kOpen) window.RequestClose();
  };
  window.Run(handler);
  // Run clears the close flag first, so the second run again gives open then close.
  window.Run(handler);  // a window can run again
  EXPECT_EQ(seen, (std::vector<WindowEvent>{
                      WindowEvent::kOpen, WindowEvent::kClose,
                      WindowEvent::kOpen, WindowEvent::kClose}));
}

}  // namespace
}  // namespace vellaro
