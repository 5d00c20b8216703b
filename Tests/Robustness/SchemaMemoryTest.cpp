// What loading a schema costs in memory, counted by replacing the global allocation functions of this
// test executable (the library allocates through them too). The model may hold a few times the text
// it was read from, no more.
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssertCapture.h"
#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

// Each block carries its size in front, so that the unsized delete can count it off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = gLive += size;
    for (std::size_t peak = gPeak.load(); live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) noexcept {
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    gLive -= *static_cast<std::size_t*>(block);
    std::free(block);
}

struct Usage {
    std::size_t live;
    std::size_t peak;
};

// Live bytes held by the schema after loading, and the peak above the starting point while loading.
template <typename Load> Usage measure(Load&& load) {
    const std::size_t before = gLive.load();
    gPeak = before;
    auto kept = load();
    // The model's objects take memory mapped apart from the heap, which only grows while it lives.
    const std::size_t arena = kept ? kept->arenaBytes() : 0;
    const Usage usage{gLive.load() - before + arena, gPeak.load() - before + arena};
    kept.reset();
    return usage;
}

std::unique_ptr<qel::ifc::def::SchemaPset> loadText(const std::string& text) {
    std::istringstream stream(text);
    return std::unique_ptr<qel::ifc::def::SchemaPset>(
        static_cast<qel::ifc::def::SchemaPset*>(qel::ifc::def::schema::pStepStreamRead(
            stream, [](std::istream& in, const std::string& line, std::uint64_t at) {
                return new qel::ifc::def::SchemaPset(in, line, at);
            })));
}

TEST(SchemaMemory, PublishedSchemasHoldAFewTimesTheirText) {
    IFC_REQUIRE_CORPUS();
    qel::assert::ScopedAssertCapture capture;
    for (const char* name : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
        SCOPED_TRACE(name);
        const std::string text =
            ifctest::readFile(ifctest::dataDir() / "express" / (std::string(name) + ".exp"));
        const Usage usage = measure([&] { return loadText(text); });
        RecordProperty(std::string(name) + "_live_bytes", std::to_string(usage.live));
        RecordProperty(std::string(name) + "_peak_bytes", std::to_string(usage.peak));
        EXPECT_LT(usage.live, 12 * text.size());
        EXPECT_LT(usage.peak, 16 * text.size());
        if (std::string(name) == "IFC4X3_ADD2") {
            EXPECT_LT(usage.live, 8u << 20);
        }
    }
}

// Text that the reader keeps little of must not cost more than text it keeps: lines that are no
// declaration, and declarations whose names repeat.
TEST(SchemaMemory, TextThatIsSkippedOrRepeatedCostsNoMore) {
    const std::size_t count = 20000;
    std::string noise = "SCHEMA N;\n";
    std::string repeated = "SCHEMA R;\n";
    for (std::size_t i = 0; i < count; ++i) {
        noise += "this line holds no keyword of the reader at all, number " + std::to_string(i) + "\n";
        repeated += "ENTITY Same;\n  Name : OPTIONAL IfcLabel;\nEND_ENTITY;\n";
    }
    noise += "END_SCHEMA;\n";
    repeated += "END_SCHEMA;\n";
    for (const std::string* text : {&noise, &repeated}) {
        SCOPED_TRACE(text->substr(0, 9));
        qel::assert::ScopedAssertCapture capture;
        const Usage usage = measure([&] { return loadText(*text); });
        EXPECT_LT(usage.live, 12 * text->size());
        EXPECT_LT(usage.peak, 16 * text->size());
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
