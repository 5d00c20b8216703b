#include "OrderedParallel.h"

#include <algorithm>
#include <sched.h>
#include <utility>

namespace ifcpset {

namespace {

unsigned processorsUsable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned jobsFor(unsigned requested, std::size_t count) {
    // The calling thread loads the schema and collects: it is the critical path and keeps a processor
    // of its own. Beyond 8 it is the bottleneck anyway, and on a busy machine more threads only take
    // turns with it (check of IFC4 with 15 threads took half as long again as with 8).
    const unsigned processors = processorsUsable();
    const unsigned wanted = requested ? requested : std::clamp(processors - 1, 1u, 8u);
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, count)));
}

OrderedParallel::OrderedParallel(std::size_t count, unsigned jobs, std::function<void(std::size_t)> work)
    : count_(count), work_(std::move(work)), done_(std::make_unique<std::atomic<bool>[]>(count)),
      failures_(count) {
    if (jobs <= 1 || count <= 1)
        return;
    threads_.reserve(jobs);
    try {
        for (unsigned t = 0; t < jobs; ++t)
            threads_.emplace_back([this] { vWorker(); });
    } catch (...) {
        vStop();
        throw;
    }
}

OrderedParallel::~OrderedParallel() {
    vStop();
}

void OrderedParallel::vStop() noexcept {
    stop_.store(true, std::memory_order_relaxed);
    threads_.clear();
}

void OrderedParallel::vWorker() {
    for (;;) {
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_)
            return;
        if (!stop_.load(std::memory_order_relaxed)) {
            try {
                work_(i);
            } catch (...) {
                failures_[i] = std::current_exception();
            }
        }
        done_[i].store(true, std::memory_order_release);
        done_[i].notify_one();
    }
}

void OrderedParallel::vFinishEach(const std::function<void(std::size_t)>& finish) {
    if (threads_.empty()) {
        for (std::size_t i = 0; i < count_; ++i) {
            work_(i);
            finish(i);
        }
        return;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        done_[i].wait(false, std::memory_order_acquire);
        if (failures_[i])
            std::rethrow_exception(failures_[i]);
        finish(i);
    }
}

} // namespace ifcpset
