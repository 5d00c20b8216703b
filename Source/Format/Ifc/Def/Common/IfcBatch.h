#pragma once

#include <algorithm>
#include <cstddef>

namespace qel::ifc::def::xml {

/// Makes room for `more` entries past the end of `list`, at least doubling it when it must grow.
template <typename List> void vRoomFor(List& list, std::size_t more) {
    if (list.capacity() - list.size() < more)
        list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

/// Up to N values found among the children of an element, held until they are added to a list
/// together, so that the list takes its room once per batch: a list grown one entry at a time asks
/// the heap for every size on the way and moves its entries, copying the bytes of each short text
/// once more.
template <typename T, std::size_t N> class Batch {
public:
    /// Holds `value`; a full batch goes to `flush` at once.
    template <typename Flush> void vAdd(const T& value, Flush&& flush) {
        items_[count_++] = value;
        if (count_ == N)
            vFlush(flush);
    }
    /// Hands what is held to `flush(const T* items, std::size_t count)` and empties the batch.
    template <typename Flush> void vFlush(Flush&& flush) {
        const std::size_t count = count_;
        count_ = 0;
        if (count != 0)
            flush(static_cast<const T*>(items_), count);
    }

private:
    T items_[N];
    std::size_t count_ = 0;
};

} // namespace qel::ifc::def::xml
