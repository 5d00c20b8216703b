/*
 * Covers three layers of property set lookup: one collection of sets, the registry that maps
 * contexts to collections, and the schema object that searches the registry's fitting contexts.
 * Collection builds a small schema and adds sets to its own defs; Registry extends it and fills
 * the single shared registry, clearing it after its tests. Lookups return pointers to the stored
 * sets, so comparing pointers shows which context answered.
 */
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"

#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "LoaderTestSupport.h"

namespace {

using namespace qel::ifc::def;

// IfcWall has an enumeration as PredefinedType, while IfcOdd has an entity there, which gives a
// class whose predefined type has no list of values. IfcElement stands between wall and root, so
// walks from the wall cross three levels.
constexpr const char* kSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcWallTypeEnum = ENUMERATION OF (SOLIDWALL, USERDEFINED);
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF (IfcElement, IfcOdd));
  Name : OPTIONAL IfcLabel;
END_ENTITY;
ENTITY IfcElement
 SUPERTYPE OF (ONEOF (IfcWall))
 SUBTYPE OF (IfcRoot);
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL IfcWallTypeEnum;
END_ENTITY;
ENTITY IfcOdd
 SUBTYPE OF (IfcRoot);
  PredefinedType : IfcRoot;
END_ENTITY;
END_SCHEMA;
)";

class Collection : public ::testing::Test {
protected:
    void SetUp() override { schema.reset(ifctest::schemaFromText(kSchema)); }

    bool add(const std::string& xmlText) {
        xml::XmlSetErrors errors;
        auto set = ifctest::setFromXml(xmlText, errors);
        EXPECT_TRUE(set) << xmlText;
        // xmlSetAdd takes the set over only when it returns true. A set dropped because its name
        // exists counts as accepted too, so true does not mean that the set is in the collection.
        const bool accepted = defs.xmlSetAdd(*schema, std::move(set), errors);
        EXPECT_EQ(accepted, set == nullptr) << "a refused set stays with the caller";
        return accepted;
    }
    const schema::Entity& entity(std::string_view name) const {
        return static_cast<const schema::Entity&>(*schema->pObjectFromName(name));
    }
    static std::vector<std::string> names(const std::vector<const xml::SetDef*>& sets) {
        std::vector<std::string> out;
        for (auto* s : sets)
            out.push_back(s->name);
        return out;
    }

    std::unique_ptr<SchemaPset> schema;
    SchemaPropertySetDefinitions defs;
};

using Names = std::vector<std::string>;

TEST_F(Collection, NamesIgnoreCaseAndTheFirstSetStays) {
    EXPECT_TRUE(add(
        ifctest::psetXml("Pset_WallCommon", {"IfcWall"}, {"A:IfcLabel:00000000000000000000000000000001"})));
    EXPECT_TRUE(
        add(ifctest::psetXml("PSET_WALLCOMMON", {}, {"B:IfcLabel:00000000000000000000000000000002"})));
    ASSERT_EQ(defs.setsByName.size(), 1u);
    const xml::SetDef* found = defs.getXmlSetFromName("pset_wallcommon");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Pset_WallCommon");
    qel::Guid second;
    ASSERT_TRUE(second.boSet("00000000000000000000000000000002"));
    EXPECT_EQ(defs.getXmlDefFromIfd(second), nullptr) << "a discarded set leaves no identifiers";
}

TEST_F(Collection, SetsAreOrderedByUpperCasedName) {
    for (auto name : {"b", "A", "a_x"})
        add(ifctest::psetXml(name, {}));
    EXPECT_EQ(names(defs.getXmlSets()), (Names{"A", "a_x", "b"}));
}

TEST_F(Collection, SetsForAnEntityAndItsSupertypes) {
    add(ifctest::psetXml("Pset_Unbound", {}));
    add(ifctest::psetXml("Pset_Wall", {"IfcWall"}));
    add(ifctest::psetXml("Pset_WallAndElement", {"IfcWall", "IfcElement"}));
    add(ifctest::psetXml("Pset_LowerCase", {"ifcwall"}));
    add(ifctest::psetXml("Pset_Root", {"IfcRoot"}));
    add(ifctest::psetXml("Pset_WallSolid", {"IfcWall/SOLIDWALL"}));

    const auto& wall = entity("IfcWall");
    // Pset_LowerCase is missing from the answers: class names are matched with case, unlike set
    // names. The value after the slash does not narrow the match, so Pset_WallSolid counts as a
    // set of IfcWall.
    EXPECT_EQ(names(defs.getXmlSetsToEntity(wall, false)),
              (Names{"Pset_Wall", "Pset_WallAndElement", "Pset_WallSolid"}));
    EXPECT_EQ(names(defs.getXmlSetsToEntity(wall, true)),
              (Names{"Pset_Unbound", "Pset_Wall", "Pset_WallAndElement", "Pset_WallSolid"}));
    // Root level first (with the unbound set once), then each subtype down to the wall.
    EXPECT_EQ(names(defs.getXmlSetsAllToEntity(wall, true)),
              (Names{"Pset_Root", "Pset_Unbound", "Pset_WallAndElement", "Pset_Wall", "Pset_WallAndElement",
                     "Pset_WallSolid"}));
    EXPECT_EQ(names(defs.getXmlSetsAllToEntity(entity("IfcOdd"), false)), (Names{"Pset_Root"}));
}

TEST_F(Collection, IdentifiersIndexTheFirstDefinition) {
    add(ifctest::psetXml("Pset_One", {},
                         {"NoId:IfcLabel", "Shared:IfcLabel:0123456789abcdef0123456789abcdef"}));
    add(ifctest::psetXml("Pset_Two", {},
                         {"Shared2:IfcLabel:0123456789abcdef0123456789abcdef", "NoId2:IfcLabel"}));
    qel::Guid shared;
    ASSERT_TRUE(shared.boSet("0123456789abcdef0123456789abcdef"));
    ASSERT_NE(defs.getXmlDefFromIfd(shared), nullptr);
    EXPECT_EQ(defs.getXmlDefFromIfd(shared)->name, "Shared");
    // Definitions without an identifier are filed under a default-constructed Guid, where the
    // first one wins as well.
    ASSERT_NE(defs.getXmlDefFromIfd(qel::Guid()), nullptr);
    EXPECT_EQ(defs.getXmlDefFromIfd(qel::Guid())->name, "NoId");
}

TEST_F(Collection, ARefusedSetStaysWithTheCaller) {
    // The set names a predefined value X, but PredefinedType of IfcOdd is an entity and not an
    // enumeration. add() itself checks that the refused set is still held by the caller.
    EXPECT_FALSE(add(ifctest::psetXml("Pset_Odd", {"IfcOdd/X"})));
    EXPECT_TRUE(defs.setsByName.empty());
}

// ---- registry ---------------------------------------------------------------------------------

class Registry : public Collection {
protected:
    // The registry is one instance shared by the tests, so contexts left behind would show up in
    // later ones.
    void TearDown() override { registry().clear(); }
    static SchemaContextAndPropertySetDefinitions& registry() {
        return SchemaContextAndPropertySetDefinitions::instance();
    }

    // A collection holding one unbound set per name.
    SchemaPropertySetDefinitions collectionOf(std::initializer_list<std::string_view> setNames) {
        // The sets are bound to IfcWall, so queries for the wall find them. The collection is
        // returned by value and can be moved into the registry.
        SchemaPropertySetDefinitions c;
        for (auto n : setNames) {
            xml::XmlSetErrors errors;
            EXPECT_TRUE(
                c.xmlSetAdd(*schema, ifctest::setFromXml(ifctest::psetXml(n, {"IfcWall"}), errors), errors));
        }
        return c;
    }
};

TEST_F(Registry, AddingNeverReplaces) {
    registry().addPropertySets({"Lib", false}, collectionOf({"Pset_First"}));
    auto second = collectionOf({"Pset_Second"});
    registry().addPropertySets({"Lib", false}, std::move(second));
    // The context keeps its first collection, but the rejected one has been moved from all the
    // same.
    EXPECT_TRUE(second.setsByName.empty());
    const auto* kept = registry().getPropertySetsFromContext({"Lib", false});
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->getXmlSetFromName("Pset_First"), nullptr);
    EXPECT_EQ(kept->getXmlSetFromName("Pset_Second"), nullptr);
}

// Name and standard flag together form the key, so the two MINI contexts exist side by side.
// Removal by name takes one context per call: the host one first, the standard one on the second
// call. Clearing a context that is not registered changes nothing.
TEST_F(Registry, RemovalByNameTakesHostContextsFirst) {
    registry().addPropertySets({"MINI", true}, collectionOf({"Pset_Std"}));
    registry().addPropertySets({"MINI", false}, collectionOf({"Pset_Host"}));
    EXPECT_EQ(registry().getPropertySetsFromContext({"MINI", false})->getXmlSetFromName("Pset_Std"), nullptr);
    registry().removePropertySets("MINI");
    EXPECT_EQ(registry().getPropertySetsFromContext({"MINI", false}), nullptr);
    EXPECT_NE(registry().getPropertySetsFromContext({"MINI", true}), nullptr);
    registry().clear({"Other", true});
    EXPECT_EQ(registry().definitions.size(), 1u);
    registry().removePropertySets("MINI");
    EXPECT_TRUE(registry().definitions.empty());
}

// ---- facade -----------------------------------------------------------------------------------

TEST_F(Registry, FacadeWalksFittingContextsHostFirst) {
    // The host context Lib fits although its name differs from MINI; a standard context has to
    // carry the schema's name, which rules out IFC4.
    registry().addPropertySets({"MINI", true}, collectionOf({"Pset_WallCommon", "Pset_Std"}));
    registry().addPropertySets({"Lib", false}, collectionOf({"Pset_WallCommon", "Pset_Host"}));
    registry().addPropertySets({"IFC4", true}, collectionOf({"Pset_Other"}));

    const auto* found = schema->pXmlSetFromName("pset_wallcommon");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found,
              registry().getPropertySetsFromContext({"Lib", false})->getXmlSetFromName("Pset_WallCommon"));
    // The Upper variant takes the name as already upper-cased and does not convert it.
    EXPECT_EQ(schema->pXmlSetFromNameUpper("pset_wallcommon"), nullptr);
    EXPECT_EQ(schema->pXmlSetFromName("Pset_Other"), nullptr)
        << "another schema's standard context never fits";

    std::vector<std::string> asked;
    auto filter = [&](const SchemaPropertySetDefinitionsContext& c) {
        asked.push_back(c.name);
        return c.boStandard;
    };
    // The filter is asked in search order and only for fitting contexts, so IFC4 does not appear
    // in asked; refusing Lib leaves the sets of MINI.
    EXPECT_EQ(names(schema->getXmlSetsToEntity(entity("IfcWall"), false, filter)),
              (Names{"Pset_Std", "Pset_WallCommon"}));
    EXPECT_EQ(asked, (Names{"Lib", "MINI"}));
    // Contexts are not merged: Pset_WallCommon is listed once from Lib and once from MINI, sorted
    // by name within its context.
    EXPECT_EQ(names(schema->getXmlSetsAllToEntity(entity("IfcWall"), false)),
              (Names{"Pset_Host", "Pset_WallCommon", "Pset_Std", "Pset_WallCommon"}));

    std::vector<std::string> visited;
    schema->forEachDefinition([&](const auto& c, const auto&) { visited.push_back(c.name); });
    EXPECT_EQ(visited, (Names{"Lib", "MINI"}));

    EXPECT_EQ(schema->getStandardDefinitions(), registry().getPropertySetsFromContext({"MINI", true}));
    // A direct lookup by context skips the test for fitting, so the IFC4 collection is reachable
    // here.
    EXPECT_NE(schema->getDefinitionsFromContext({"IFC4", true}), nullptr);
    registry().clear({"MINI", true});
    EXPECT_EQ(schema->getStandardDefinitions(), nullptr);
}

} // namespace
