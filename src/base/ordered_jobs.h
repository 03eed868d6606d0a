// OrderedJobs: a few threads that run jobs beside the caller, for work
// whose results the caller takes in the order it handed the jobs over
// (the portable draft's PDF and page pictures: made several at once,
// written into the message one after another).
//
// Standard C++ threads only; nothing of the operating system is reached
// directly. A job must not throw. Where no thread can be had, each job runs
// on the caller's thread when it is handed over, so the results are the
// same, only later.

#ifndef VELLARO_BASE_ORDERED_JOBS_H_
#define VELLARO_BASE_ORDERED_JOBS_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellaro {

class OrderedJobs {
 public:
  // Starts `threads` threads (none when `threads` < 1: every job then runs
  // in Add).
  explicit OrderedJobs(int threads);

  // Drops the jobs no thread has started and waits for the running ones,
  // so that nothing a job uses is touched after it.
  ~OrderedJobs();

  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Hands `job` to the first free thread, jobs starting in the order they
  // were handed over. Returns its ticket for Wait: 0, 1, 2, ...
  std::uint64_t Add(std::function<void()> job);

  // Waits until the job of `ticket` has run; what it wrote is then the
  // caller's to read. Each ticket is waited for (or cancelled) at most once.
  void Wait(std::uint64_t ticket);

  // Drops the job of `ticket` if no thread has started it, or else waits
  // until it has run: either way nothing of it runs afterwards, so what it
  // uses can go. For a caller that leaves before taking a job's result
  // while the jobs (and other callers' jobs) go on.
  void Cancel(std::uint64_t ticket);

  // Tells the threads that no job comes after those handed over: each ends
  // once none is left to start, so that what it holds is given back while
  // the caller goes on. Wait and Cancel still serve; Add may not be called
  // again.
  void Close();

  // The threads running jobs (0: jobs run in Add).
  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_;  // a job was added, or stopping
  std::condition_variable done_;  // a job has run
  std::deque<std::pair<std::uint64_t, std::function<void()>>> queue_;
  std::vector<std::uint64_t> finished_;  // tickets run and not waited for
  std::uint64_t next_ticket_ = 0;
  bool stopping_ = false;
  bool closed_ = false;  // Close was called
  std::vector<std::thread> threads_;
};

}  // namespace vellaro

#endif  // VELLARO_BASE_ORDERED_JOBS_H_
