/*
 * Covers how SchemaLoader creates, caches and frees schemas. pSchemaFromName asks
 * schemaNewCallback only for a name it cannot serve yet, and files the result under the schema's
 * own name, with the requested name leading to it as well. The fixture's counting callback records
 * the creations per requested name, which tells a cache hit from a new creation. A null result or
 * an exception from the callback leaves nothing in the cache.
 */
#include "Format/Ifc/Def/IfcSchemaLoader.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Platform/QelException.h"

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"

#include <stdexcept>
#include <system_error>

namespace {

using qel::ifc::SchemaLoader;
using qel::ifc::def::SchemaPset;

class SchemaLoaderTest : public ifctest::FreshLoader {
protected:
    // Counts creations per requested name; the created schema is named `ownName` when set.
    void useCountingCallback(std::string ownName = {}) {
        // ownName is captured by value because the parameter is gone when the loader calls back;
        // the captured this ties the callback to the fixture's lifetime.
        SchemaLoader::curr().schemaNewCallback = [this, ownName](const std::string& requested) {
            ++calls[requested];
            return ifctest::schemaFromText(ifctest::emptySchemaText(ownName.empty() ? requested : ownName));
        };
    }
    std::map<std::string, int> calls;
};

TEST_F(SchemaLoaderTest, CachesUnderTheSchemasOwnName) {
    useCountingCallback();
    SchemaPset* first = SchemaLoader::curr().pSchemaFromName("IFC4");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->schemaName, "IFC4");
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("IFC4"), first);
    EXPECT_EQ(calls["IFC4"], 1);

    // Letter case makes another key.
    SchemaPset* lower = SchemaLoader::curr().pSchemaFromName("ifc4");
    EXPECT_NE(lower, first);
    EXPECT_EQ(calls["ifc4"], 1);
}

TEST_F(SchemaLoaderTest, RequestedNameDifferentFromSchemaNameIsCachedToo) {
    useCountingCallback("IFC2X3");
    SchemaPset* a = SchemaLoader::curr().pSchemaFromName("IFC2x3");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->schemaName, "IFC2X3");
    // Asked again under either name: no second copy, which used to be made on every call.
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("IFC2x3"), a);
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("IFC2X3"), a);
    EXPECT_EQ(calls["IFC2x3"], 1);
    // Another name for a schema cached already: created once, then the cached schema serves it.
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("ifc2x3"), a);
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("ifc2x3"), a);
    EXPECT_EQ(calls["ifc2x3"], 1);
    // Three requested names led here, but schemas holds the one schema only once.
    EXPECT_EQ(SchemaLoader::curr().schemas.size(), 1u);
}

TEST_F(SchemaLoaderTest, FailuresLeaveTheCacheUnchanged) {
    EXPECT_THROW(
        {
            try {
                SchemaLoader::curr().pSchemaFromName("IFC4");
            } catch (const qel::exception& e) {
                EXPECT_STREQ(e.what(), "No schema new callback registered");
                // Rethrown after the text is checked, so that EXPECT_THROW still sees the
                // exception and its type.
                throw;
            }
        },
        qel::exception);

    int nullCalls = 0;
    SchemaLoader::curr().schemaNewCallback = [&](const std::string&) -> SchemaPset* {
        ++nullCalls;
        return nullptr;
    };
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("IFC4"), nullptr);
    EXPECT_EQ(SchemaLoader::curr().pSchemaFromName("IFC4"), nullptr);
    // A null result is not remembered, so the second request runs the callback again.
    EXPECT_EQ(nullCalls, 2);
    EXPECT_TRUE(SchemaLoader::curr().schemas.empty());

    SchemaLoader::curr().schemaNewCallback = [](const std::string&) -> SchemaPset* {
        throw std::runtime_error("host failed");
    };
    EXPECT_THROW(SchemaLoader::curr().pSchemaFromName("IFC4"), std::runtime_error);
    // The mutex was released: the next request runs normally.
    useCountingCallback();
    EXPECT_NE(SchemaLoader::curr().pSchemaFromName("IFC4"), nullptr);
}

TEST_F(SchemaLoaderTest, FreeingGivesAFreshLoaderWithoutCallable) {
    useCountingCallback();
    SchemaLoader* before = &SchemaLoader::curr();
    ASSERT_NE(before->pSchemaFromName("IFC4"), nullptr);
    SchemaLoader::vCurrFree();
    // The old pointer dangles after the free, and a new loader may get the same address, so
    // freshness is judged by content.
    SchemaLoader& after = SchemaLoader::curr();
    EXPECT_TRUE(after.schemas.empty());
    EXPECT_FALSE(after.schemaNewCallback);
    EXPECT_THROW(after.pSchemaFromName("IFC4"), qel::exception);
}

TEST_F(SchemaLoaderTest, GetWithCallableBypassesTheCache) {
    useCountingCallback();
    SchemaPset* cached = SchemaLoader::curr().pSchemaFromName("IFC4");
    int direct = 0;
    // A schema made through a passed callable is not cached and belongs to the caller, hence the
    // unique_ptr; one from the cache path stays with the loader and must not be deleted here.
    std::unique_ptr<SchemaPset> own(SchemaLoader::pSchemaGet(
        [&](const std::string& name) {
            ++direct;
            return ifctest::schemaFromText(ifctest::emptySchemaText(name));
        },
        "IFC4"));
    EXPECT_EQ(direct, 1);
    EXPECT_NE(own.get(), cached);
    EXPECT_EQ(SchemaLoader::curr().schemas.size(), 1u);
    // An empty callable takes the cache path.
    EXPECT_EQ(SchemaLoader::pSchemaGet({}, "IFC4"), cached);
    EXPECT_EQ(calls["IFC4"], 1);
}

TEST_F(SchemaLoaderTest, ReentryFromTheCallableFailsInsteadOfDeadlocking) {
    // The callback runs while the loader's mutex is held, so the inner request for OTHER throws
    // and the return is not reached. The exception passes through the outer call, and the last
    // request shows that the mutex was released on the way.
    SchemaLoader::curr().schemaNewCallback = [](const std::string&) -> SchemaPset* {
        SchemaLoader::curr().pSchemaFromName("OTHER");
        return nullptr;
    };
    try {
        SchemaLoader::curr().pSchemaFromName("IFC4");
        FAIL() << "re-entry was not detected";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
    }
    useCountingCallback();
    EXPECT_NE(SchemaLoader::curr().pSchemaFromName("IFC4"), nullptr);
}

} // namespace
