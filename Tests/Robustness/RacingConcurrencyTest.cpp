// Threads released together by a barrier, doing real work at the same moment: first loads of a real
// schema under one name, and queries of the registry while other threads load schemas.
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaLoader.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/PropertyNameSearcher.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssert.h"

#include <gtest/gtest.h>

#include "Format/Ifc/Def/CorpusDefinitionsSupport.h"
#include "Format/Ifc/Def/LoaderTestSupport.h"

#include <atomic>
#include <barrier>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qel::ifc::def;
using qel::ifc::SchemaLoader;

constexpr int kThreads = 8;

// Runs `work(i)` on kThreads threads that all wait at one barrier first.
template <typename Work> void raceOnce(Work work) {
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    for (auto& thread : threads)
        thread.join();
}

// The corpus schema file for a requested name, any letter case.
SchemaPset* corpusSchemaNew(const std::string& requested) {
    std::string file;
    for (const char c : requested)
        file += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ifctest::corpusSchema(file + ".exp").release();
}

class RacingConcurrency : public ifctest::FreshLoader {
protected:
    void SetUp() override {
        FreshLoader::SetUp();
        previous_ = qel::assert::Assert::setEnabled(false);
    }
    void TearDown() override {
        qel::assert::Assert::setEnabled(previous_);
        SchemaContextAndPropertySetDefinitions::instance().clear();
        FreshLoader::TearDown();
    }

private:
    bool previous_ = false;
};

TEST_F(RacingConcurrency, FirstLoadsOfOneNameMakeOneSchema) {
    IFC_REQUIRE_CORPUS();
    std::atomic<int> creations{0};
    SchemaLoader::curr().schemaNewCallback = [&](const std::string& name) {
        ++creations;
        return corpusSchemaNew(name);
    };
    std::vector<SchemaPset*> got(kThreads);
    // Half of the threads ask under the schema's own name, half in another letter case.
    raceOnce([&](int i) {
        got[static_cast<std::size_t>(i)] = SchemaLoader::curr().pSchemaFromName(i % 2 ? "IFC4" : "ifc4");
    });
    ASSERT_TRUE(got[0]);
    EXPECT_GT(got[0]->objects.size(), 1000u);
    for (auto* schema : got)
        EXPECT_EQ(schema, got[0]);
    // One for the first name asked, at most one more for the other before it was cached under both.
    EXPECT_LE(creations.load(), 2);
    EXPECT_EQ(SchemaLoader::curr().schemas.size(), 1u);
}

TEST_F(RacingConcurrency, RegistryQueriesWhileOthersLoadSchemas) {
    IFC_REQUIRE_CORPUS();
    auto schema = ifctest::corpusSchema("IFC4.exp");
    ASSERT_TRUE(schema);
    auto collected = ifctest::collectSets(*schema, ifctest::dataDir() / "psd" / "IFC4");
    auto& registry = SchemaContextAndPropertySetDefinitions::instance();
    const SchemaPropertySetDefinitionsContext context{"IFC4", true};
    registry.addPropertySets(SchemaPropertySetDefinitionsContext(context), std::move(collected.definitions));

    std::vector<const schema::Entity*> entities;
    for (const auto& [name, object] : schema->objects)
        if (auto* entity = dynamic_cast<const schema::Entity*>(object.get()))
            entities.push_back(entity);
    const auto answer = [&](const schema::Entity& entity) {
        const auto* sets = registry.getPropertySetsFromContext(context);
        std::size_t sum = sets ? sets->getXmlSetsAllToEntity(entity, true).size() : 1000000;
        sum += qel::ifc::findPropertyTypeName(entity.name + ".Name", *schema).value_or("").size();
        return sum;
    };
    std::vector<std::size_t> expected;
    for (const auto* entity : entities)
        expected.push_back(answer(*entity));

    SchemaLoader::curr().schemaNewCallback = corpusSchemaNew;
    const char* const loads[] = {"IFC2X3", "IFC4X3_ADD2", "IFC4X1", "IFC4X2"};
    std::atomic<int> mismatches{0};
    raceOnce([&](int i) {
        if (i < 4) {
            EXPECT_TRUE(SchemaLoader::curr().pSchemaFromName(loads[i]));
            return;
        }
        for (std::size_t k = 0; k < entities.size(); ++k) {
            const std::size_t at = (k + static_cast<std::size_t>(i) * 97) % entities.size();
            if (answer(*entities[at]) != expected[at])
                ++mismatches;
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(SchemaLoader::curr().schemas.size(), 4u);
}

} // namespace
