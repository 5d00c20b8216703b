#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel::ifc::def::schema {

class Entity;

/// A mark per entity for the walks over the subtype graph: open addressing in one block, since a
/// node-based set costs one heap block per entity visited. Marks are small non-zero numbers; 0
/// means not marked.
class EntityMarks {
public:
    /// Room for `expected` entities before the table grows.
    explicit EntityMarks(std::size_t expected) { vRehash(capacityFor(expected)); }

    /// The mark of `entity`, 0 when it has none.
    std::uint8_t get(const Entity* entity) const noexcept {
        const Slot& slot = slots_[find(entity)];
        return slot.entity ? slot.mark : 0;
    }

    /// Sets the mark of `entity`; true when it had none before.
    bool set(const Entity* entity, std::uint8_t mark) {
        std::size_t at = find(entity);
        const bool fresh = slots_[at].entity == nullptr;
        if (fresh) {
            if ((used_ + 1) * 2 > slots_.size()) {
                vRehash(slots_.size() * 2);
                at = find(entity);
            }
            slots_[at].entity = entity;
            ++used_;
        }
        slots_[at].mark = mark;
        return fresh;
    }

private:
    struct Slot {
        const Entity* entity = nullptr;
        std::uint8_t mark = 0;
    };

    static std::size_t capacityFor(std::size_t expected) noexcept {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        return capacity;
    }

    std::size_t find(const Entity* entity) const noexcept {
        const std::size_t mask = slots_.size() - 1;
        // Entities are heap blocks of some hundred bytes: the low bits carry little.
        const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entity) >> 4);
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots_[at].entity && slots_[at].entity != entity)
            at = (at + 1) & mask;
        return at;
    }

    void vRehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.entity)
                slots_[find(slot.entity)] = slot;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace qel::ifc::def::schema
