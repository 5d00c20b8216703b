// Every reader run once for each allocation it makes, with that allocation failing: each run must end in
// std::bad_alloc reaching the caller or in a clean result, and leave nothing behind broken or leaked (the
// sanitizer build checks for leaks; here the blocks allocated and freed while a run lasts must balance).
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaLoader.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/QelAssert.h"
#include "Platform/QelXml.h"
#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include "Format/Ifc/Def/DefinitionTestSupport.h"
#include "Format/Ifc/Def/LoaderTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Armed: allocations are counted, and the one numbered `failAt` (1-based) fails. Single-threaded.
bool armed = false;
long failAt = 0;
long allocations = 0;
long frees = 0;

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (armed && ++allocations == failAt)
        throw std::bad_alloc();
    if (size == 0)
        size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (p && armed)
        ++frees;
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

namespace {

using namespace qel::ifc::def;

struct Outcome {
    long total = 0;
    long failures = 0;
};

// Runs `run` armed but never failing to count its allocations, then once per allocation with that one
// failing. `check` runs unarmed after every run and checks that what the run touched is still sound. A
// `pure` run keeps nothing: every block it allocates it frees again, whether it fails or not.
template <typename Run, typename Check> Outcome everyAllocationFails(bool pure, Run run, Check check) {
    Outcome outcome;
    for (long n = 0; n == 0 || n <= outcome.total; ++n) {
        allocations = frees = 0;
        failAt = n;
        bool threw = false;
        armed = true;
        try {
            run();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        armed = false;
        if (n == 0) {
            outcome.total = allocations;
            EXPECT_FALSE(threw);
        }
        outcome.failures += threw;
        if (pure && frees != allocations - (threw ? 1 : 0)) {
            ADD_FAILURE() << "allocation " << n << " of " << outcome.total << " failing leaves "
                          << (allocations - frees) << " blocks behind";
            break;
        }
        check();
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "after allocation " << n << " of " << outcome.total << " failed";
            break;
        }
    }
    // Shown so that a reader that stops allocating (and so stops being tested) is seen.
    ::testing::Test::RecordProperty("allocations", std::to_string(outcome.total));
    std::printf("%ld allocations, %ld failures reached the caller\n", outcome.total, outcome.failures);
    return outcome;
}

std::string corpusText(const std::string& relative) {
    return ifctest::readFile(ifctest::dataDir() / relative);
}

std::string exampleText(const std::string& name) {
    // The example data of the repository, found from this file.
    return ifctest::readFile(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                             "Examples" / "Data" / name);
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override { previous_ = qel::assert::Assert::setEnabled(false); }
    void TearDown() override { qel::assert::Assert::setEnabled(previous_); }

private:
    bool previous_ = false;
};

TEST_F(AllocationFailure, SchemaReader) {
    const std::string text = exampleText("MINI_IFC.exp");
    std::size_t objects = 0;
    {
        std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(text));
        ASSERT_TRUE(schema);
        objects = schema->objects.size();
    }
    const auto outcome = everyAllocationFails(
        true,
        [&] {
            std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(text));
            // A run that returns gives the whole schema, never a part of it.
            if (schema && schema->objects.size() != objects)
                throw std::logic_error("a partial schema");
        },
        [] {});
    EXPECT_GT(outcome.failures, 0);
}

// IFC4, read once unarmed: the schema the definitions are checked against.
const SchemaPset& ifc4() {
    static const std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(corpusText("express/IFC4.exp")));
    return *schema;
}

TEST_F(AllocationFailure, WhereClause) {
    IFC_REQUIRE_CORPUS();
    const auto& schema = ifc4();
    // Two rules of IFC4 with a query, a call, an aggregate and a comparison between them.
    const std::string clause =
        "\tWR1 : SIZEOF(QUERY(Temp <* Bounds | 'IFC4.IFCFACEOUTERBOUND' IN TYPEOF(Temp))) <= 1;\n"
        "\tWR2 : (SELF.Dim = 3) OR (EXISTS(Direction) AND (HIINDEX(Points) IN [2, 3]));\n"
        "END_ENTITY;\n";
    const auto outcome = everyAllocationFails(
        true,
        [&] {
            std::istringstream stream(clause);
            schema::ReadLineHelper helper;
            helper.line = "WHERE";
            schema::Where where(schema, helper, 5, stream);
            where.parseRules(schema);
            if (where.rules.size() != 2 || !where.rules[0].expression || !where.rules[1].expression)
                throw std::logic_error("rules lost");
        },
        [] {});
    EXPECT_GT(outcome.failures, 0);
}

// Read, checked against IFC4, added to `definitions` (which must stay usable), exported.
struct DefinitionRun {
    std::string text;
    std::unique_ptr<SchemaPropertySetDefinitions> definitions =
        std::make_unique<SchemaPropertySetDefinitions>();

    void operator()() {
        xml::XmlSetErrors errors;
        auto set = ifctest::setFromXml(text, errors);
        if (!set)
            throw std::logic_error("no set");
        const std::string name = set->name;
        qel::xml::Document out;
        qel::xml::Element root = out.rootCreate(set->getElementName());
        xml::ExtraExportInfo info;
        info.schema = &ifc4();
        set->exportDef(root, &info);
        if (out.toString().find(name) == std::string::npos)
            throw std::logic_error("export without the set's name");
        definitions->xmlSetAdd(ifc4(), std::move(set), errors);
    }
    // Whatever the failure interrupted, the collection holds the set whole or not at all, and the set
    // can be added after it.
    void check() {
        xml::XmlSetErrors errors;
        auto set = ifctest::setFromXml(text, errors);
        ASSERT_TRUE(set);
        const std::string name = set->name;
        const auto* before = definitions->getXmlSetFromName(name);
        EXPECT_EQ(definitions->getXmlSets().size(), before ? 1u : 0u);
        if (!before) {
            EXPECT_TRUE(definitions->xmlSetAdd(ifc4(), std::move(set), errors));
        }
        EXPECT_TRUE(definitions->getXmlSetFromName(name));
        definitions = std::make_unique<SchemaPropertySetDefinitions>();
    }
};

TEST_F(AllocationFailure, PropertySetAndQuantitySetReadCheckedCollectedExported) {
    IFC_REQUIRE_CORPUS();
    (void)ifc4();
    for (const char* file :
         {"psd/IFC4/Pset_SpatialZoneCommon.xml", "psd/IFC4/qto/Qto_BuildingElementProxyQuantities.xml"}) {
        SCOPED_TRACE(file);
        DefinitionRun run{corpusText(file)};
        const auto outcome = everyAllocationFails(
            false, [&] { run(); }, [&] { run.check(); });
        EXPECT_GT(outcome.failures, 0);
    }
}

// A document indexes its text when a position is first asked for; without memory for the index the
// positions are counted in the text itself, and must be the same.
TEST_F(AllocationFailure, PositionsWithoutMemoryForTheirIndex) {
    const std::string text = "<a>\r\n  <b x=\"1\">t</b>\r<\xC3\xA4/><c>\xC3\xA4\n<d y=\"2\"/></c>\n</a>";
    using Positions = std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>;
    // Each node asked for first in a document of its own, so that each can be counted without the index.
    const auto positions = [&](Positions& out) {
        out.reserve(8);
        for (std::size_t index = 0; index < 8; ++index) {
            qel::xml::Document doc;
            ASSERT_TRUE(doc.loadString(text));
            const auto root = *doc.documentElement();
            const auto b = *root.FirstElementChildGet();
            const auto c = *b.NextElementSiblingGet()->NextElementSiblingGet();
            const auto d = *c.FirstElementChildGet();
            const qel::xml::const_Node nodes[] = {root,
                                                  b,
                                                  *b.AttributeNodeGet("x"),
                                                  *b.FirstChildGet(),
                                                  c,
                                                  *c.FirstChildGet(),
                                                  d,
                                                  *d.AttributeNodeGet("y")};
            const auto position = doc.positionOf(nodes[index]);
            out.emplace_back(position.offset, position.line, position.column);
        }
    };
    Positions expected;
    positions(expected);
    EXPECT_EQ(expected[6], std::make_tuple(text.find("<d"), std::size_t{4}, std::size_t{1}));
    EXPECT_EQ(expected[5], std::make_tuple(text.find("<c") + 3, std::size_t{3}, std::size_t{8}));
    Positions got;
    const auto outcome = everyAllocationFails(
        false, [&] { positions(got); },
        [&] {
            if (got.size() == expected.size()) {
                EXPECT_EQ(got, expected);
            }
            got.clear();
        });
    // The index's own allocations fail without reaching the caller.
    EXPECT_LT(outcome.failures, outcome.total);
}

TEST_F(AllocationFailure, Configuration) {
    std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(exampleText("MINI_IFC.exp")));
    ASSERT_TRUE(schema);
    const std::string config = exampleText("MINI_IFC_config.xml");
    const auto outcome = everyAllocationFails(
        false,
        [&] {
            std::istringstream stream(config);
            schema->vXmlSchemaConfigInit(stream);
        },
        // A failed reading leaves the schema as it was: a configuration read afterwards takes.
        [&] {
            std::istringstream stream(config);
            schema->vXmlSchemaConfigInit(stream);
            EXPECT_TRUE(schema->config);
        });
    EXPECT_GT(outcome.failures, 0);
}

TEST_F(AllocationFailure, LoaderCacheStaysUsable) {
    const std::string text = exampleText("MINI_IFC.exp");
    const auto fresh = [&] {
        auto loader = std::make_unique<qel::ifc::SchemaLoader>();
        loader->schemaNewCallback = [&](const std::string&) { return ifctest::schemaFromText(text); };
        return loader;
    };
    auto loader = fresh();
    const auto outcome = everyAllocationFails(
        false,
        // Asked under another name than the schema's own, so that both cache entries are made.
        [&] { (void)loader->pSchemaFromName("mini_ifc"); },
        [&] {
            SchemaPset* got = loader->pSchemaFromName("mini_ifc");
            ASSERT_TRUE(got);
            EXPECT_EQ(loader->pSchemaFromName("mini_ifc"), got);
            EXPECT_EQ(loader->pSchemaFromName(got->schemaName), got);
            EXPECT_EQ(loader->schemas.size(), 1u);
            loader = fresh();
        });
    EXPECT_GT(outcome.failures, 0);
}

TEST_F(AllocationFailure, RegistryStaysUsable) {
    IFC_REQUIRE_CORPUS();
    const std::string text = corpusText("psd/IFC4/Pset_SpatialZoneCommon.xml");
    SchemaContextAndPropertySetDefinitions registry;
    const auto filled = [&] {
        SchemaPropertySetDefinitions definitions;
        xml::XmlSetErrors errors;
        definitions.xmlSetAdd(ifc4(), ifctest::setFromXml(text, errors), errors);
        return definitions;
    };
    const SchemaPropertySetDefinitionsContext context{"IFC4", true};
    const auto outcome = everyAllocationFails(
        false,
        [&] {
            auto definitions = filled();
            registry.addPropertySets(SchemaPropertySetDefinitionsContext(context), std::move(definitions));
            if (!registry.getPropertySetsFromContext(context))
                throw std::logic_error("not registered");
        },
        [&] {
            if (const auto* registered = registry.getPropertySetsFromContext(context)) {
                EXPECT_EQ(registered->getXmlSets().size(), 1u);
            }
            EXPECT_LE(registry.definitions.size(), 1u);
            registry.clear();
            registry.addPropertySets(SchemaPropertySetDefinitionsContext(context), filled());
            ASSERT_TRUE(registry.getPropertySetsFromContext(context));
            EXPECT_EQ(registry.getPropertySetsFromContext(context)->getXmlSets().size(), 1u);
            registry.clear();
        });
    EXPECT_GT(outcome.failures, 0);
}

} // namespace
