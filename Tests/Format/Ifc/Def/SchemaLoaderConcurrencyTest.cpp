/*
 * Calls SchemaLoader from many threads at once: curr() must hand all of them the same instance,
 * and pSchemaFromName must run the creation callback once per name however many threads ask. The
 * loader is process-wide state, so the tests free it when they finish.
 */
#include "Format/Ifc/Def/IfcSchemaLoader.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"

#include <gtest/gtest.h>

#include "Support/ManyThreads.h"

#include "LoaderTestSupport.h"

#include <atomic>
#include <thread>

namespace {

using qel::ifc::SchemaLoader;
using qel::ifc::def::SchemaPset;

TEST(SchemaLoaderConcurrency, FirstCallsOfCurrMakeOneLoader) {
    const auto seen = ifctest::fromManyThreadsAtOnce(16, [] { return &SchemaLoader::curr(); });
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    SchemaLoader::vCurrFree();
}

TEST(SchemaLoaderConcurrency, OneCreationPerNameAndTheSamePointers) {
    SchemaLoader::vCurrFree();
    const std::vector<std::string> names = {"IFC2X3", "IFC4", "IFC4X3"};
    std::atomic<int> creations{0};
    SchemaLoader::curr().schemaNewCallback = [&](const std::string& name) {
        ++creations;
        return ifctest::schemaFromText(ifctest::emptySchemaText(name));
    };
    constexpr int kThreads = 12;
    constexpr int kRounds = 50;
    // One row per thread, so the threads write without a lock; the rows are compared after the
    // joins.
    std::vector<std::vector<SchemaPset*>> seen(kThreads, std::vector<SchemaPset*>(names.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
                for (std::size_t n = 0; n < names.size(); ++n) {
                    // Threads start at different names, so first requests for different names can
                    // overlap: thread 1 asks for IFC4, IFC4X3, then IFC2X3.
                    std::size_t k = (n + static_cast<std::size_t>(t)) % names.size();
                    SchemaPset* p = SchemaLoader::curr().pSchemaFromName(names[k]);
                    if (r == 0)
                        seen[t][k] = p;
                    else
                        EXPECT_EQ(p, seen[t][k]);
                }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(creations.load(), static_cast<int>(names.size()));
    for (std::size_t k = 0; k < names.size(); ++k) {
        ASSERT_NE(seen[0][k], nullptr);
        EXPECT_EQ(seen[0][k]->schemaName, names[k]);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][k], seen[0][k]);
    }
    // The callback refers to the local creations, so the loader holding it is freed before the
    // test returns.
    SchemaLoader::vCurrFree();
}

} // namespace
