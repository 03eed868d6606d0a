#include "base/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vellaro {
namespace {

using std::chrono::milliseconds;

// Jobs that finish in the reverse order of their handing over are still
// waited for and read in order, each result whole.
TEST(OrderedJobsTest, ResultsAreTakenInTheOrderHandedOver) {
  for (int threads : {0, 1, 3}) {
    constexpr int kJobs = 12;
    std::vector<int> results(kJobs, -1);
    OrderedJobs jobs(threads);
    EXPECT_EQ(jobs.threads(), threads);
    std::vector<std::uint64_t> tickets;
    for (int i = 0; i < kJobs; ++i) {
      tickets.push_back(jobs.Add([&results, i] {
        std::this_thread::sleep_for(milliseconds((kJobs - i) % 4));
        results[i] = i * i;
      }));
      if (threads == 0) {
        EXPECT_EQ(results[i], i * i) << "runs in Add";
      }
    }
    for (int i = 0; i < kJobs; ++i) {
      EXPECT_EQ(tickets[i], static_cast<std::uint64_t>(i));
      jobs.Wait(tickets[i]);
      EXPECT_EQ(results[i], i * i) << threads << " threads, job " << i;
    }
  }
}

// Two threads run two jobs at once: the first job sees the second one run
// while it is still running.
TEST(OrderedJobsTest, JobsRunSideBySide) {
  std::atomic<bool> second_ran = false;
  bool seen = false;
  OrderedJobs jobs(2);
  const auto first = jobs.Add([&] {
    for (int i = 0; i < 10000 && !second_ran; ++i) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    seen = second_ran;
  });
  const auto second = jobs.Add([&] { second_ran = true; });
  jobs.Wait(first);
  jobs.Wait(second);
  EXPECT_TRUE(seen);
}

// Ending early (the caller's output failed): the jobs not started are
// dropped, the running one finishes before the destructor returns.
TEST(OrderedJobsTest, DestructionDropsWaitingJobsAndWaitsForRunningOnes) {
  std::atomic<int> ran = 0;
  std::atomic<bool> started = false;
  {
    OrderedJobs jobs(1);
    jobs.Add([&] {
      started = true;
      std::this_thread::sleep_for(milliseconds(200));
      ++ran;
    });
    for (int i = 0; i < 5; ++i) jobs.Add([&] { ++ran; });
    while (!started) std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_EQ(ran, 1);
}

// Closed, the threads run what was handed over and end; the results are
// still there to wait for, in any order.
TEST(OrderedJobsTest, ClosedJobsRunAndTheirResultsStayToBeTaken) {
  std::vector<int> results(6, 0);
  OrderedJobs jobs(2);
  std::vector<std::uint64_t> tickets;
  for (int i = 0; i < 6; ++i) {
    tickets.push_back(jobs.Add([&results, i] {
      std::this_thread::sleep_for(milliseconds(i % 3));
      results[i] = i + 1;
    }));
  }
  jobs.Close();
  jobs.Wait(tickets[5]);
  for (int i = 0; i < 5; ++i) jobs.Wait(tickets[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(results[i], i + 1);
}

// A caller leaving early cancels its jobs while another caller's job goes
// on: the running one is waited for (its state is whole when Cancel
// returns), the queued one never runs, and the pool still serves.
TEST(OrderedJobsTest, CancelWaitsForARunningJobAndDropsAQueuedOne) {
  std::atomic<bool> started = false;
  std::atomic<bool> release = false;
  int running_result = 0;
  bool queued_ran = false;
  OrderedJobs jobs(1);
  const auto running = jobs.Add([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(milliseconds(1));
    running_result = 7;
  });
  const auto queued = jobs.Add([&] { queued_ran = true; });
  while (!started) std::this_thread::sleep_for(milliseconds(1));
  jobs.Cancel(queued);
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(20));
    release = true;
  });
  jobs.Cancel(running);
  EXPECT_EQ(running_result, 7);
  releaser.join();
  int later = 0;
  jobs.Wait(jobs.Add([&] { later = 1; }));
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(queued_ran);
}

}  // namespace
}  // namespace vellaro
