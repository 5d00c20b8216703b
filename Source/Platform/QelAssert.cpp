/*
 * Sends a failed soft assertion to the innermost scope on the calling thread, without one to the
 * process-wide handler, or to standard error when no handler is set. Scopes link through outer_
 * and take no lock; the handler slot is shared by threads and guarded by its mutex.
 */
#include "Platform/QelAssert.h"

#include "Platform/QelAssertScope.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace qel::assert {
namespace {

std::atomic<bool> g_enabled{false};
// The innermost ThreadAssertScope of this thread, if any.
thread_local ThreadAssertScope* t_scope = nullptr;

struct HandlerSlot {
    std::mutex mutex;
    Assert::Handler handler;
};

HandlerSlot& slot() {
    static HandlerSlot s;
    return s;
}

void writeToStderr(const AssertInfo& info) {
    std::fprintf(stderr, "soft assertion: %.*s (%.*s, %.*s:%u)\n", static_cast<int>(info.message.size()),
                 info.message.data(), static_cast<int>(info.function.size()), info.function.data(),
                 static_cast<int>(info.file.size()), info.file.data(), info.line);
}

} // namespace

bool Assert::isEnabled() noexcept {
    // Relaxed order is enough because the flag publishes no other data.
    return t_scope != nullptr || g_enabled.load(std::memory_order_relaxed);
}

void Assert::addAssert(const AssertInfo& info) noexcept {
    if (ThreadAssertScope* scope = t_scope) {
        try {
            // Copying the texts can run out of memory; the record is then dropped, as nothing may
            // leave this noexcept function.
            scope->records_.emplace_back(info);
        } catch (...) {
        }
        return;
    }
    auto& s = slot();
    // Held while the handler runs, so a handler must not call setHandler, which would lock the
    // same mutex again.
    std::lock_guard lock(s.mutex);
    try {
        if (s.handler)
            s.handler(info);
        else
            writeToStderr(info);
    } catch (...) {
    }
}

bool Assert::setEnabled(bool enabled) noexcept {
    return g_enabled.exchange(enabled);
}

Assert::Handler Assert::setHandler(Handler handler) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    std::swap(s.handler, handler);
    return handler;
}

ThreadAssertScope::ThreadAssertScope() noexcept : outer_(t_scope) {
    t_scope = this;
}

ThreadAssertScope::~ThreadAssertScope() {
    t_scope = outer_;
}

std::vector<AssertRecord> ThreadAssertScope::recordsTake() noexcept {
    return std::exchange(records_, {});
}

} // namespace qel::assert
