#include "Platform/QelAssert.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace qel::assert {
namespace {

std::atomic<bool> g_enabled{false};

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
    return g_enabled.load(std::memory_order_relaxed);
}

void Assert::addAssert(const AssertInfo& info) noexcept {
    auto& s = slot();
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

} // namespace qel::assert
