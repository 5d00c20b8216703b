#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ifcpset {

/// The number of threads for `count` items when `requested` were asked for: `requested` itself, or with
/// 0 one per processor this process may run on but one, at most 8; never more than `count`, never
/// less than 1.
unsigned jobsFor(unsigned requested, std::size_t count);

/// Runs `work(i)` for every i below `count` on `jobs` threads from construction on, and hands each i to
/// `finish` on the calling thread in order of i as soon as its work is done, so that what `finish` does
/// is the same for any number of threads. With one job nothing runs before vFinishEach, and then work
/// and finish alternate on the calling thread. Destruction stops the work not yet begun and joins.
///
/// `then(i)`, when given, is a second step of item i that may only begin once vFinishEach is called
/// (it needs what the caller made in the meantime): the threads take it up when their work is done,
/// and the calling thread lends a hand while it waits; `finish(i)` follows `then(i)`.
class OrderedParallel {
public:
    OrderedParallel(std::size_t count, unsigned jobs, std::function<void(std::size_t)> work,
                    std::function<void(std::size_t)> then = {});
    ~OrderedParallel();
    OrderedParallel(const OrderedParallel&) = delete;
    OrderedParallel& operator=(const OrderedParallel&) = delete;

    /// Calls `finish(i)` for every i in order, each after `work(i)` (and `then(i)`). An exception of
    /// `work(i)` or `then(i)` is thrown in place of `finish(i)`, one of `finish` as it is; call at most
    /// once.
    void vFinishEach(const std::function<void(std::size_t)>& finish);

private:
    void vWorker();
    void vStop() noexcept;
    /// Runs the second step of the next item nobody has taken; false when none is left.
    bool boThenTake();

    std::size_t count_;
    std::function<void(std::size_t)> work_;
    std::function<void(std::size_t)> then_;
    // Per item: 1 when its work is done, 2 when its second step is done too.
    std::unique_ptr<std::atomic<int>[]> state_;
    std::vector<std::exception_ptr> failures_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> nextThen_{0};
    // Set by vFinishEach (or the stop): second steps may begin.
    std::atomic<bool> open_{false};
    std::atomic<bool> stop_{false};
    std::vector<std::jthread> threads_;
};

} // namespace ifcpset
