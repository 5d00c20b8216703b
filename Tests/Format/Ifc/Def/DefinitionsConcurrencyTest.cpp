/*
 * Puts the shared registry and the schema queries under load from many threads. The second test
 * computes an answer per entity on one thread, then lets eight threads ask the same questions and
 * counts the differences.
 */
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/PropertyNameSearcher.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include <gtest/gtest.h>

#include "Support/ManyThreads.h"

#include "CorpusDefinitionsSupport.h"

#include <atomic>
#include <thread>

namespace {

using namespace qel::ifc::def;

TEST(DefinitionsConcurrency, FirstCallsOfTheRegistryMakeOne) {
    const auto seen = ifctest::fromManyThreadsAtOnce(
        16, [] { return &SchemaContextAndPropertySetDefinitions::instance(); });
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(DefinitionsConcurrency, QueriesFromManyThreadsAgree) {
    IFC_REQUIRE_CORPUS();
    auto schema = ifctest::corpusSchema("IFC4.exp");
    ASSERT_TRUE(schema);
    auto collected = ifctest::collectSets(*schema, ifctest::dataDir() / "psd" / "IFC4");
    SchemaContextAndPropertySetDefinitions::instance().addPropertySets({"IFC4", true},
                                                                       std::move(collected.definitions));
    std::vector<const schema::Entity*> entities;
    for (const auto& [name, object] : schema->objects)
        if (auto* e = dynamic_cast<const schema::Entity*>(object.get()))
            entities.push_back(e);

    // One answer per entity computed alone, then the same questions from many threads at once.
    auto answer = [&](const schema::Entity& e) {
        // Folds three queries into one number: the count of sets, the length of the type name
        // found, and 1 if the common set exists. substr(3) drops the "Ifc", so IfcWall asks for
        // "Pset_WallCommon".
        std::size_t sum = schema->getXmlSetsAllToEntity(e, true).size();
        sum += qel::ifc::findPropertyTypeName(e.name + ".Name", *schema).value_or("").size();
        sum += schema->pXmlSetFromName("Pset_" + e.name.substr(3) + "Common") != nullptr;
        return sum;
    };
    std::vector<std::size_t> expected;
    for (auto* e : entities)
        expected.push_back(answer(*e));

    constexpr int kThreads = 8;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < entities.size(); ++i) {
                // Each thread starts 97 entities further on, wrapping at the end, so threads ask
                // about different entities at one time and still visit each once.
                const std::size_t k = (i + static_cast<std::size_t>(t) * 97) % entities.size();
                if (answer(*entities[k]) != expected[k])
                    ++mismatches;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    // The registry outlives the test, so its sets are removed for the tests that follow.
    SchemaContextAndPropertySetDefinitions::instance().clear();
}

} // namespace
