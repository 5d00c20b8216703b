#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include <gtest/gtest.h>

#include "../LoaderTestSupport.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// Allocation number `failAt` (counted from 0 once armed) throws std::bad_alloc; -1 disarms.
namespace {
long failAt = -1;
long allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (failAt >= 0 && failAt-- == 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
// The replaced pair is malloc/free underneath; GCC cannot see that the two belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

using qel::ifc::def::SchemaPset;
namespace model = qel::ifc::def::schema;

constexpr const char* kSchema = R"(SCHEMA IFC4;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
    (IfcObject));
	GlobalId : STRING;
	Name : OPTIONAL STRING;
END_ENTITY;
ENTITY IfcObject
 SUBTYPE OF (IfcRoot);
	ObjectType : OPTIONAL STRING;
 INVERSE
	Nests : SET [0:?] OF IfcObject FOR ObjectType;
END_ENTITY;
END_SCHEMA;
)";

std::vector<const void*> linksOf(const SchemaPset& schema) {
    std::vector<const void*> links;
    for (const auto& [upper, object] : schema.objects) {
        if (const auto* e = dynamic_cast<const model::Entity*>(object.get())) {
            for (const auto& a : e->attributes)
                links.push_back(a.xmlConfig);
            for (const auto& a : e->inverseAttributes)
                links.push_back(a.xmlConfig);
        }
    }
    return links;
}

// Running out of memory half-way through a configuration must not leave schema attributes pointing
// into the configuration that was thrown away: every allocation of the read fails once in turn.
TEST(XmlConfigAllocation, FailedReadLeavesNoLinkIntoIt) {
    std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(kSchema));
    ASSERT_NE(schema, nullptr);
    std::istringstream first(R"(<cnf:configuration id="IFC4">
        <cnf:entity select="IfcRoot"><cnf:attribute select="GlobalId"/></cnf:entity></cnf:configuration>)");
    schema->vXmlSchemaConfigInit(first);
    const auto* firstConfig = schema->config.get();
    const auto before = linksOf(*schema);

    const std::string second = R"(<cnf:configuration id="IFC4"><cnf:uosElement name="ifcXML"/>
        <cnf:entity select="IfcObject">
            <cnf:attribute select="GlobalId" exp-attribute="double-tag"/>
            <cnf:attribute select="Name" tagless="true"/>
            <cnf:attribute select="ObjectType"/>
            <cnf:inverse select="Nests" exp-attribute="attribute-tag"/>
        </cnf:entity></cnf:configuration>)";
    const auto readSecond = [&] {
        std::istringstream in(second);
        schema->vXmlSchemaConfigInit(in);
    };
    std::unique_ptr<SchemaPset> probe(ifctest::schemaFromText(kSchema));
    allocations = 0;
    {
        std::istringstream in(second);
        probe->vXmlSchemaConfigInit(in);
    }
    const long total = allocations;

    // Some failures are swallowed while the stream is copied and give an empty configuration instead;
    // those are not failures of the read, so only the ones that reach the caller are checked.
    long failures = 0;
    for (long at = 0; at < total; ++at) {
        SCOPED_TRACE(at);
        const auto* current = schema->config.get();
        const auto links = linksOf(*schema);
        bool threw = false;
        failAt = at;
        try {
            readSecond();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        failAt = -1;
        if (threw) {
            ++failures;
            ASSERT_EQ(schema->config.get(), current);
            ASSERT_EQ(linksOf(*schema), links);
        }
    }
    EXPECT_GT(failures, 10);

    readSecond();
    EXPECT_EQ(schema->config->attributes.size(), 3u);
    EXPECT_EQ(schema->config->inverses.size(), 1u);
    EXPECT_NE(linksOf(*schema), before);
    EXPECT_NE(schema->config.get(), firstConfig);
}

} // namespace
