/*
 * Collects reports by installing a handler that writes into the object itself, with mutex_
 * guarding the records against readers on other threads.
 */
#include "Platform/QelAssertCapture.h"

#include <utility>

namespace qel::assert {

ScopedAssertCapture::ScopedAssertCapture() {
    previousHandler_ = Assert::setHandler([this](const AssertInfo& info) {
        std::lock_guard lock(mutex_);
        records_.emplace_back(info);
    });
    previousEnabled_ = Assert::setEnabled(true);
}

ScopedAssertCapture::~ScopedAssertCapture() {
    Assert::setEnabled(previousEnabled_);
    // Taking the slot's lock waits for a running call, so the handler cannot touch this object
    // afterwards.
    Assert::setHandler(std::move(previousHandler_));
}

std::vector<AssertRecord> ScopedAssertCapture::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::size_t ScopedAssertCapture::size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void ScopedAssertCapture::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace qel::assert
