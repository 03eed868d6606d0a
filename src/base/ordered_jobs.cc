/*
 * Runs jobs on worker threads fed from one mutex-guarded queue, ticketed in the order given.
 * Workers run each job unlocked and post its ticket to finished_, where Wait finds and removes it.
 * Without threads, Add runs each job at once.
 */
#include "base/ordered_jobs.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vellaro {

OrderedJobs::OrderedJobs(int threads) {
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads; with none, jobs run in Add
    }
  }
}

OrderedJobs::~OrderedJobs() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Clearing the queue here means woken threads see stopping_ and return without starting the
    // dropped jobs.
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::uint64_t OrderedJobs::Add(std::function<void()> job) {
  if (threads_.empty()) {
    job();
    return next_ticket_++;
  }
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = next_ticket_++;
    queue_.emplace_back(ticket, std::move(job));
  }
  work_.notify_one();
  return ticket;
}

void OrderedJobs::Wait(std::uint64_t ticket) {
  if (threads_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] {
    return std::find(finished_.begin(), finished_.end(), ticket) !=
           finished_.end();
  });
  std::erase(finished_, ticket);
}

void OrderedJobs::Cancel(std::uint64_t ticket) {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto queued =
        std::find_if(queue_.begin(), queue_.end(),
                     [&](const auto& entry) { return entry.first == ticket; });
    if (queued != queue_.end()) {
      queue_.erase(queued);
      return;
    }
  }
  // Not queued means started or done; Wait, called outside the lock it takes itself, blocks until
  // the job has run.
  Wait(ticket);
}

void OrderedJobs::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  work_.notify_all();
}

void OrderedJobs::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_.wait(lock, [&] { return stopping_ || closed_ || !queue_.empty(); });
    // Once closed, a thread drains the queue and ends when it is empty.
    if (stopping_ || queue_.empty()) return;
    auto [ticket, job] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    lock.lock();
    finished_.push_back(ticket);
    // notify_all, as each waiter waits for its own ticket.
    done_.notify_all();
  }
}

}  // namespace vellaro
