#include "control/pumped_work.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "control/presenter.h"

namespace qs {
namespace {

class Handoff final : public WindowCalls {
 public:
  // On the work's thread.
  void run(const std::function<void()>& call) override {
    std::unique_lock lock(mutex_);
    call_ = &call;
    changed_.notify_all();
    changed_.wait(lock, [&] { return call_ == nullptr; });
    if (callFailure_) std::rethrow_exception(std::exchange(callFailure_, nullptr));
  }

  void finished(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    done_ = true;
    changed_.notify_all();
  }

  // On the window's thread, until the work has finished.
  void serve(Toolkit& toolkit) {
    std::exception_ptr pumpFailure;
    std::unique_lock lock(mutex_);
    for (;;) {
      // Woken at once for a call or the end, else at the pump's interval.
      changed_.wait_for(lock, std::chrono::milliseconds(kPumpInterval),
                        [&] { return done_ || call_ != nullptr; });
      if (call_ != nullptr) {
        const std::function<void()>& call = *call_;
        lock.unlock();
        std::exception_ptr failure;
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
        lock.lock();
        callFailure_ = std::move(failure);
        call_ = nullptr;
        changed_.notify_all();
        continue;
      }
      if (done_) break;
      lock.unlock();
      // The work may still want a call answered: a pump that fails stops the pumping only.
      if (!pumpFailure) {
        try {
          toolkit.pumpEvents();
        } catch (...) {
          pumpFailure = std::current_exception();
        }
      }
      lock.lock();
    }
    if (failure_) std::rethrow_exception(failure_);
    if (pumpFailure) std::rethrow_exception(pumpFailure);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* call_ = nullptr;
  std::exception_ptr callFailure_;
  std::exception_ptr failure_;
  bool done_ = false;
};

}  // namespace

void runBesidePump(Toolkit& toolkit, const std::function<void(WindowCalls&)>& work) {
  Handoff handoff;
  std::thread worker([&] {
    std::exception_ptr failure;
    try {
      work(handoff);
    } catch (...) {
      failure = std::current_exception();
    }
    handoff.finished(std::move(failure));
  });
  // serve returns only once the work has finished.
  std::exception_ptr failure;
  try {
    handoff.serve(toolkit);
  } catch (...) {
    failure = std::current_exception();
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qs
