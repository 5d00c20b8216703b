#include "Format/Ifc/Def/Schema/SchemaArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qel::ifc::def::schema {

namespace {

thread_local SchemaArena* currentArena = nullptr;

// The tag before each block: where it came from.
constexpr std::uint64_t kFromHeap = 0x48454150u;
constexpr std::uint64_t kFromArena = 0x4152454eu;
constexpr std::size_t kTag = sizeof(std::uint64_t);

// A small schema fits the first region of ordinary pages; a large one goes on in regions of huge pages
// where the system gives them, each faulted in at once instead of in five hundred page faults (a
// region that is populated up front costs as much, since every page is cleared either way).
constexpr std::size_t kFirstRegion = std::size_t{64} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* regionMap(std::size_t size) {
    if (size < kHugePage) {
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return base == MAP_FAILED ? nullptr : base;
    }
    // Huge pages need an aligned range: map one page more and cut off both ends.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned != start)
        munmap(raw, aligned - start);
    if (const std::size_t tail = kHugePage - (aligned - start))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* base = reinterpret_cast<void*>(aligned);
    madvise(base, size, MADV_HUGEPAGE);
    return base;
}

} // namespace

SchemaArena::~SchemaArena() {
    for (const Region& region : regions_)
        munmap(region.base, region.size);
}

void SchemaArena::vRegionAdd(std::size_t atLeast) {
    // Regions stay at one huge page, so that what is left unused at the end is bounded.
    std::size_t size = regions_.empty() ? kFirstRegion : kHugePage;
    if (atLeast > size)
        size = (atLeast + kHugePage - 1) & ~std::size_t{kHugePage - 1};
    regions_.reserve(regions_.size() + 1);
    void* base = regionMap(size);
    if (!base)
        throw std::bad_alloc();
    regions_.push_back({base, size});
    reserved_ += size;
    next_ = static_cast<char*>(base);
    end_ = next_ + size;
}

void* SchemaArena::allocate(std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end_ - next_) < size)
        vRegionAdd(size);
    void* block = next_;
    next_ += size;
    used_ += size;
    return block;
}

void* SchemaArena::blockAllocate(std::size_t size) {
    if (size > SIZE_MAX - 2 * kTag)
        throw std::bad_alloc();
    std::uint64_t* tagged;
    // Address sanitizer builds keep every object on the heap, where use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool useArena = false;
#else
    const bool useArena = currentArena != nullptr;
#endif
    if (useArena) {
        tagged = static_cast<std::uint64_t*>(currentArena->allocate(size + kTag));
        *tagged = kFromArena;
    } else {
        tagged = static_cast<std::uint64_t*>(std::malloc(size + kTag));
        if (!tagged)
            throw std::bad_alloc();
        *tagged = kFromHeap;
    }
    return tagged + 1;
}

void SchemaArena::blockRelease(void* block) noexcept {
    if (!block)
        return;
    std::uint64_t* tagged = static_cast<std::uint64_t*>(block) - 1;
    if (*tagged == kFromHeap)
        std::free(tagged);
}

SchemaArenaScope::SchemaArenaScope(SchemaArena* arena) noexcept : previous_(currentArena) {
    currentArena = arena;
}

SchemaArenaScope::~SchemaArenaScope() {
    currentArena = previous_;
}

} // namespace qel::ifc::def::schema
