#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace ifctest {

/// Calls `call` once on each of `count` threads, released together so that the calls overlap as much
/// as possible; returns the results in thread order.
template <typename Call> auto fromManyThreadsAtOnce(int count, Call call) {
    std::vector<decltype(call())> results(static_cast<std::size_t>(count));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            results[static_cast<std::size_t>(i)] = call();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    return results;
}

} // namespace ifctest
