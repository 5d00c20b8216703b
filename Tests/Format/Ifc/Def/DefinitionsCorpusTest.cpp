/*
 * Checks lookups on the loaded IFC4 schema against facts scanned directly from the definition
 * files' text, so that a reader mistake cannot also shape the expected values. The suite setup
 * loads the schema once, collects the sets, scans the same files into FileFacts, and registers two
 * contexts: the standard one and a host library with its own Pset_WallCommon. The tests read this
 * shared static state without changing it. Teardown clears the registered definitions before it
 * frees the schema. When the corpus data is absent the setup returns early, and the check in SetUp
 * stands before each test body.
 */
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaLoader.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/PropertyNameSearcher.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelText.h"

#include <gtest/gtest.h>

#include "CorpusDefinitionsSupport.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace qel::ifc::def;

// What the files say, scanned from their text without the definition readers.
struct FileFacts {
    std::string setName;
    std::vector<std::string> classes; // class part of each ClassName, spaces trimmed
    std::vector<std::pair<std::string, std::string>>
        members; // (name, expected type name or "<none>"/"<ref>")
    std::vector<std::string> guids;
};

// A string of blanks ends up empty: the first erase removes everything, and in the second npos + 1
// wraps to 0, which is a valid position in an empty string.
std::string trimSpaces(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The text between `open` and the next `close` at or after `from`; empty when absent.
std::string between(const std::string& text, std::string_view open, std::string_view close,
                    std::size_t from = 0) {
    const auto a = text.find(open, from);
    if (a == std::string::npos)
        return {};
    // The search for the close starts behind the open text, so both may be the same string, such
    // as the quotes around an attribute value.
    const auto b = text.find(close, a + open.size());
    return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

FileFacts scan(const std::string& text) {
    FileFacts facts;
    facts.setName = between(text, "<Name>", "</Name>");
    for (std::size_t at = text.find("<ClassName>"); at != std::string::npos;
         at = text.find("<ClassName>", at + 1)) {
        // Starting at `at` makes between() pick this very element and not the first one in the
        // file.
        std::string c = trimSpaces(between(text, "<ClassName>", "</ClassName>", at));
        // "IfcWall/SOLIDWALL" gives "IfcWall"; without a slash find() returns npos and the whole
        // name is kept.
        if (!c.empty())
            facts.classes.push_back(c.substr(0, c.find('/')));
    }
    static const std::map<std::string, std::string> measures = {
        {"Q_LENGTH", "IfcLengthMeasure"}, {"Q_AREA", "IfcAreaMeasure"},   {"Q_VOLUME", "IfcVolumeMeasure"},
        {"Q_COUNT", "IfcCountMeasure"},   {"Q_WEIGHT", "IfcMassMeasure"}, {"Q_TIME", "IfcTimeMeasure"}};
    // Members of complex properties are not members of the set.
    std::vector<std::pair<std::size_t, std::size_t>> nested;
    // Each pair spans one complex property from its opening tag to its closing tag. A missing
    // closing tag gives npos, so the span then reaches to the end of the text.
    for (std::size_t at = text.find("<TypeComplexProperty"); at != std::string::npos;
         at = text.find("<TypeComplexProperty", at + 1))
        nested.emplace_back(at, text.find("</TypeComplexProperty>", at));
    // The PropertyDef that holds the complex property starts before the span and therefore still
    // counts as a member. Only the definitions inside the span are left out.
    auto isNested = [&](std::size_t at) {
        return std::any_of(nested.begin(), nested.end(),
                           [&](auto r) { return at > r.first && at < r.second; });
    };
    for (std::string_view tag : {"PropertyDef", "QtoDef"}) {
        const std::string open = "<" + std::string(tag), close = "</" + std::string(tag) + ">";
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            // The tag text is also a prefix of the plural container tag, so the character after it
            // decides: '>' or ' ' means a single definition, 's' the container.
            const char next = text[at + open.size()];
            if ((next != '>' && next != ' ') || isNested(at))
                continue; // PropertyDefs, QtoDefs
            const std::size_t headEnd = text.find('>', at);
            // The guid is read from this opening tag alone, so the ifdguid of a nested element
            // cannot be taken for the member's own.
            const std::string head = text.substr(at, headEnd - at);
            const std::string body = text.substr(headEnd, text.find(close, headEnd) - headEnd);
            std::string type = "<none>";
            if (tag == "QtoDef") {
                auto found = measures.find(between(body, "<QtoType>", "</QtoType>"));
                if (found != measures.end())
                    type = found->second;
            } else {
                const auto kind = body.find("<PropertyType>");
                const std::string first = kind == std::string::npos ? "" : between(body, "<", ">", kind + 1);
                // The inner call returns the DataType attributes without their '>', for example `
                // type="IfcLabel"/`, and the outer call takes the quoted value from them.
                if (first.rfind("TypePropertySingleValue", 0) == 0 ||
                    first.rfind("TypePropertyBoundedValue", 0) == 0)
                    type = between(between(body, "<DataType", ">", kind) + ">", " type=\"", "\"");
                else if (first.rfind("TypePropertyEnumeratedValue", 0) == 0)
                    type = "IfcLabel";
                else if (first.rfind("TypePropertyReferenceValue", 0) == 0)
                    type = "<ref>";
            }
            facts.members.emplace_back(between(body, "<Name>", "</Name>"), type);
            const std::string guid = between(head, "ifdguid=\"", "\"");
            if (!guid.empty())
                facts.guids.push_back(guid);
        }
    }
    return facts;
}

class Ifc4Definitions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ifctest::haveData())
            return;
        // Any current loader is dropped first, so the callback set below belongs to a fresh one
        // and IFC4 is loaded through it.
        qel::ifc::SchemaLoader::vCurrFree();
        // The callback hands over a raw pointer, so release() gives up ownership here. The static
        // schema pointer only borrows the object until vCurrFree() in the teardown.
        qel::ifc::SchemaLoader::curr().schemaNewCallback = [](const std::string& name) -> SchemaPset* {
            return ifctest::corpusSchema(name + ".exp").release();
        };
        schema = qel::ifc::SchemaLoader::curr().pSchemaFromName("IFC4");
        auto collected = ifctest::collectSets(*schema, ifctest::dataDir() / "psd" / "IFC4");
        refused = collected.refused;
        for (const auto& file : collected.files)
            facts.push_back(scan(ifctest::readFile(file)));
        SchemaContextAndPropertySetDefinitions::instance().addPropertySets({"IFC4", true},
                                                                           std::move(collected.definitions));
        // A host library whose own Pset_WallCommon hides the standard one.
        SchemaPropertySetDefinitions host;
        qel::ifc::def::xml::XmlSetErrors errors;
        // The host set has the single member HostOnly, so any standard member found under this set
        // name would show that the lookup went past the hiding set.
        host.xmlSetAdd(*schema,
                       ifctest::setFromXml(
                           ifctest::psetXml("Pset_WallCommon", {"IfcWall"}, {"HostOnly:IfcLabel"}), errors),
                       errors);
        SchemaContextAndPropertySetDefinitions::instance().addPropertySets({"HostLibrary", false},
                                                                           std::move(host));
    }
    static void TearDownTestSuite() {
        SchemaContextAndPropertySetDefinitions::instance().clear();
        qel::ifc::SchemaLoader::vCurrFree();
    }
    void SetUp() override { IFC_REQUIRE_CORPUS(); }

    // Rejects the HostLibrary context, which is registered with boStandard false.
    static const ContextFilter& standardOnly() {
        static const ContextFilter filter = [](const SchemaPropertySetDefinitionsContext& c) {
            return c.boStandard;
        };
        return filter;
    }

    static inline SchemaPset* schema = nullptr;
    static inline std::vector<FileFacts> facts;
    static inline std::vector<std::string> refused;
};

TEST_F(Ifc4Definitions, EverySetIsAccepted) {
    EXPECT_EQ(facts.size(), 513u);
    EXPECT_TRUE(refused.empty()) << "refused: " << ::testing::PrintToString(refused);
}

TEST_F(Ifc4Definitions, SetsOfAnEntityFollowItsSupertypeChain) {
    for (const char* name : {"IfcWall", "IfcDoor", "IfcSlab", "IfcRelAggregates"}) {
        SCOPED_TRACE(name);
        const auto* entity = dynamic_cast<const schema::Entity*>(schema->pObjectFromName(name));
        ASSERT_NE(entity, nullptr);
        // Inserting at the front puts the root supertype first and the entity itself last, the
        // order in which the sets are expected.
        std::vector<const schema::Entity*> chain;
        for (auto* e = entity; e; e = e->pSupertype)
            chain.insert(chain.begin(), e);
        std::vector<std::string> expected;
        for (auto* level : chain) {
            // Within one level the sets are ordered by upper-case name, and names equal apart from
            // letter case count once. The lists of the levels are then joined without sorting
            // again.
            std::map<std::string, std::string> byUpper;
            for (const auto& f : facts)
                if (std::find(f.classes.begin(), f.classes.end(), level->name) != f.classes.end())
                    byUpper.emplace(qel::toUpper(f.setName), f.setName);
            for (const auto& [upper, setName] : byUpper)
                expected.push_back(setName);
        }
        std::vector<std::string> got;
        for (auto* set : schema->getXmlSetsAllToEntity(*entity, false, standardOnly()))
            got.push_back(set->name);
        EXPECT_EQ(got, expected);
        // IfcRelAggregates is the case without any set. The other names must give some, or two
        // empty lists would count as a match.
        if (std::string(name) == "IfcRelAggregates")
            EXPECT_TRUE(got.empty());
        else
            EXPECT_FALSE(got.empty());
    }
}

TEST_F(Ifc4Definitions, TypeNamesOfEveryMember) {
    std::size_t checked = 0, references = 0;
    qel::assert::ScopedAssertCapture capture;
    for (const auto& f : facts)
        for (const auto& [member, type] : f.members) {
            SCOPED_TRACE(f.setName + "." + member);
            // Records of earlier members must go, because the reference branch expects exactly one
            // assert from this lookup.
            capture.clear();
            auto got = qel::ifc::findPropertyTypeName(f.setName + "." + member, *schema);
            ++checked;
            // Tested before the type branches, since every member of the standard set is hidden
            // whatever its type.
            if (f.setName == "Pset_WallCommon") {
                EXPECT_EQ(got, std::nullopt) << "the host library's set hides this one";
            } else if (type == "<ref>") {
                // Reference values have no type name: the lookup raises one "Not implemented"
                // assert and returns nothing.
                ++references;
                EXPECT_EQ(got, std::nullopt);
                ASSERT_EQ(capture.size(), 1u);
                EXPECT_EQ(capture.records()[0].message, "Not implemented");
            } else if (type == "<none>")
                EXPECT_EQ(got, std::nullopt);
            else
                EXPECT_EQ(got, type);
        }
    // The lower limits catch a scan that finds too little, which would let the loop pass without
    // testing much.
    EXPECT_GT(checked, 2000u);
    EXPECT_GT(references, 0u);
    // The same function also resolves an attribute of an entity, here Name, which IfcWall inherits
    // from IfcRoot.
    EXPECT_EQ(qel::ifc::findPropertyTypeName("IfcWall.Name", *schema), "IfcLabel");
    EXPECT_EQ(qel::ifc::findPropertyTypeName("Pset_WallCommon.HostOnly", *schema), "IfcLabel");
}

TEST_F(Ifc4Definitions, EveryIdentifierFindsItsDefinition) {
    std::size_t found = 0;
    for (const auto& f : facts)
        for (const auto& text : f.guids) {
            qel::Guid id;
            ASSERT_TRUE(id.boSet(text)) << text;
            const auto* def = schema->pXmlDefFromIfd(id);
            ASSERT_NE(def, nullptr) << text;
            // Compares the identifier and not the member's name, as the facts keep guids apart
            // from the names.
            EXPECT_EQ(def->ifdguid, id);
            ++found;
        }
    EXPECT_GT(found, 1000u);
}

TEST_F(Ifc4Definitions, TheHostLibraryHidesTheStandardSet) {
    // The upper-case spelling shows that the lookup ignores letter case. The pointers are compared
    // below, so it must be the very object held by the host context.
    const auto* set = schema->pXmlSetFromName("PSET_WALLCOMMON");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, SchemaContextAndPropertySetDefinitions::instance()
                       .getPropertySetsFromContext({"HostLibrary", false})
                       ->getXmlSetFromName("Pset_WallCommon"));
    // With the host context filtered out, the same name must no longer lead to the host's set.
    EXPECT_NE(schema->pXmlSetFromName("Pset_WallCommon", standardOnly()), set);
}

} // namespace
