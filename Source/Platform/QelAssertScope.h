#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelAssert.h"

#include <vector>

namespace qel::assert {

/// Takes the soft assertions raised on the calling thread while it lives, ahead of the installed
/// handler, and switches reporting on for this thread alone, so that work on one thread can tell its
/// own assertions from those of work on other threads. Scopes nest on a thread: the innermost one
/// takes the records. A scope must end on the thread that made it, the inner ones first.
class IFCSCHEMAPSET_EXPORT ThreadAssertScope {
public:
    ThreadAssertScope() noexcept;
    ~ThreadAssertScope();
    ThreadAssertScope(const ThreadAssertScope&) = delete;
    ThreadAssertScope& operator=(const ThreadAssertScope&) = delete;

    /// The records taken so far, in the order they were raised.
    const std::vector<AssertRecord>& records() const noexcept { return records_; }
    /// Hands the records taken so far over to the caller; the scope goes on empty.
    std::vector<AssertRecord> recordsTake() noexcept;

private:
    friend class Assert;
    ThreadAssertScope* outer_;
    std::vector<AssertRecord> records_;
};

} // namespace qel::assert
