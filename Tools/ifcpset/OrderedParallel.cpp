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

OrderedParallel::OrderedParallel(std::size_t count, unsigned jobs, std::function<void(std::size_t)> work,
                                 std::function<void(std::size_t)> then)
    : count_(count), work_(std::move(work)), then_(std::move(then)),
      state_(std::make_unique<std::atomic<int>[]>(count)), failures_(count) {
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
    open_.store(true, std::memory_order_release);
    open_.notify_all();
    threads_.clear();
}

void OrderedParallel::vWorker() {
    for (;;) {
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_)
            break;
        if (!stop_.load(std::memory_order_relaxed)) {
            try {
                work_(i);
            } catch (...) {
                failures_[i] = std::current_exception();
            }
        }
        state_[i].store(1, std::memory_order_release);
        state_[i].notify_all();
    }
    if (!then_)
        return;
    open_.wait(false, std::memory_order_acquire);
    while (boThenTake()) {
    }
}

bool OrderedParallel::boThenTake() {
    const std::size_t i = nextThen_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_)
        return false;
    // Its work was taken before any second step was: it is done or under way.
    state_[i].wait(0, std::memory_order_acquire);
    if (!failures_[i] && !stop_.load(std::memory_order_relaxed)) {
        try {
            then_(i);
        } catch (...) {
            failures_[i] = std::current_exception();
        }
    }
    state_[i].store(2, std::memory_order_release);
    state_[i].notify_all();
    return true;
}

void OrderedParallel::vFinishEach(const std::function<void(std::size_t)>& finish) {
    if (threads_.empty()) {
        for (std::size_t i = 0; i < count_; ++i) {
            work_(i);
            if (then_)
                then_(i);
            finish(i);
        }
        return;
    }
    const int last = then_ ? 2 : 1;
    if (then_) {
        open_.store(true, std::memory_order_release);
        open_.notify_all();
    }
    for (std::size_t i = 0; i < count_; ++i) {
        // Rather than wait, take a second step nobody has begun; the threads have the first ones.
        while (state_[i].load(std::memory_order_acquire) != last && then_ && boThenTake()) {
        }
        for (int seen; (seen = state_[i].load(std::memory_order_acquire)) != last;)
            state_[i].wait(seen, std::memory_order_acquire);
        if (failures_[i])
            std::rethrow_exception(failures_[i]);
        finish(i);
    }
}

} // namespace ifcpset
