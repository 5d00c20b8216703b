#pragma once

// Inside the library and its tests only: hosts install their own handler with Assert::setHandler.

#include "Platform/QelAssert.h"

#include <mutex>
#include <vector>

namespace qel::assert {

/// Switches the facility on and collects every assertion reported, from any thread, while it
/// lives; restores the previous handler and state when destroyed. Captures do not nest across
/// threads: use one at a time.
class IFCSCHEMAPSET_EXPORT ScopedAssertCapture {
public:
    ScopedAssertCapture();
    ~ScopedAssertCapture();
    ScopedAssertCapture(const ScopedAssertCapture&) = delete;
    ScopedAssertCapture& operator=(const ScopedAssertCapture&) = delete;

    /// A copy of the records collected so far, in the order they were reported.
    std::vector<AssertRecord> records() const;
    /// The number of records collected so far.
    std::size_t size() const;
    /// Forgets the records collected so far.
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<AssertRecord> records_;
    Assert::Handler previousHandler_;
    bool previousEnabled_ = false;
};

} // namespace qel::assert
