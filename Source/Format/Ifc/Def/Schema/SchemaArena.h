#pragma once

#include <cstddef>
#include <vector>

namespace qel::ifc::def::schema {

/// The memory of the objects, data types and expression nodes made while one schema is read: blocks
/// cut in order from a few large regions, each faulted in when it is taken, and all given back at once
/// when the arena goes. A block is never given back alone, so the arena must outlive every object in it.
class SchemaArena {
public:
    SchemaArena() = default;
    ~SchemaArena();
    SchemaArena(const SchemaArena&) = delete;
    SchemaArena& operator=(const SchemaArena&) = delete;

    /// A block of `size` bytes aligned to 8; throws std::bad_alloc when no region can be had.
    void* allocate(std::size_t size);
    /// Bytes handed out so far.
    std::size_t used() const noexcept { return used_; }
    /// Bytes of the regions taken so far: at most a huge page (2 MiB) more than used().
    std::size_t reserved() const noexcept { return reserved_; }

    /// For operator new of the model's classes: a block from the arena the calling thread reads into,
    /// else from the heap. Either way 8 bytes before the block tell release() where it came from.
    static void* blockAllocate(std::size_t size);
    /// For operator delete: gives a heap block back; a block of an arena stays until the arena goes.
    static void blockRelease(void* block) noexcept;

private:
    struct Region {
        void* base;
        std::size_t size;
    };
    void vRegionAdd(std::size_t atLeast);

    std::vector<Region> regions_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t used_ = 0;
    std::size_t reserved_ = 0;

    friend class SchemaArenaScope;
};

/// While it lives, the model's objects made on the calling thread come from `arena` (null: the heap).
class SchemaArenaScope {
public:
    explicit SchemaArenaScope(SchemaArena* arena) noexcept;
    ~SchemaArenaScope();
    SchemaArenaScope(const SchemaArenaScope&) = delete;
    SchemaArenaScope& operator=(const SchemaArenaScope&) = delete;

private:
    SchemaArena* previous_;
};

} // namespace qel::ifc::def::schema
