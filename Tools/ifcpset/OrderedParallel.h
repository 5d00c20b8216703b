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
class OrderedParallel {
public:
    OrderedParallel(std::size_t count, unsigned jobs, std::function<void(std::size_t)> work);
    ~OrderedParallel();
    OrderedParallel(const OrderedParallel&) = delete;
    OrderedParallel& operator=(const OrderedParallel&) = delete;

    /// Calls `finish(i)` for every i in order, each after `work(i)`. An exception of `work(i)` is thrown
    /// in place of `finish(i)`, one of `finish` as it is; call at most once.
    void vFinishEach(const std::function<void(std::size_t)>& finish);

private:
    void vWorker();
    void vStop() noexcept;

    std::size_t count_;
    std::function<void(std::size_t)> work_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::vector<std::exception_ptr> failures_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::jthread> threads_;
};

} // namespace ifcpset
