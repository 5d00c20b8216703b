// A thread's assertion scope takes that thread's soft assertions only, innermost scope first, while
// the installed handler keeps getting those of other threads.
#include "Platform/QelAssertScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qel::assert::Assert;
using qel::assert::AssertInfo;
using qel::assert::ThreadAssertScope;

// Asks isEnabled first, so a message counts only if the facility is on for the calling thread, be
// it through the global switch or through a scope.
void raise(const char* message) {
    if (Assert::isEnabled())
        Assert::addAssert(AssertInfo{0, message, "raise", "test", 1});
}

TEST(ThreadAssertScope, NestedScopesTakeTheirOwnThreadsAssertions) {
    std::atomic<int> handled{0};
    const auto previous = Assert::setHandler([&](const AssertInfo&) { ++handled; });
    // With the switch off, whatever is recorded below is due to the scopes alone.
    const bool wasEnabled = Assert::setEnabled(false);
    {
        ThreadAssertScope outer;
        raise("outer");
        {
            ThreadAssertScope inner;
            raise("inner");
            ASSERT_EQ(inner.records().size(), 1u);
            EXPECT_EQ(inner.records()[0].message, "inner");
        }
        raise("outer again");
        const auto taken = outer.recordsTake();
        // Two records, not three: the inner scope kept its own and passed nothing on when it
        // ended. Taking them leaves the outer scope empty.
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[1].message, "outer again");
        EXPECT_TRUE(outer.records().empty());
    }
    // Without a scope the facility is off again for this thread.
    raise("dropped");
    EXPECT_EQ(handled, 0);

    Assert::setEnabled(true);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Odd threads open no scope, so two of the four send 100 assertions each to the
            // handler, which makes the 200 expected below.
            if (t % 2) {
                for (int i = 0; i < 100; ++i)
                    raise("to the handler");
                return;
            }
            ThreadAssertScope scope;
            for (int i = 0; i < 100; ++i)
                raise("own");
            if (scope.records().size() != 100u)
                ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(handled, 200);
    Assert::setEnabled(wasEnabled);
    // The handler refers to the local counter, so it must be replaced before the test returns.
    Assert::setHandler(previous);
}

} // namespace
