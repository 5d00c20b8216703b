// The class-name index of a collection must answer exactly as the walk over every set does, also after
// the collection is moved.
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "LoaderTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;
using Names = std::vector<std::string>;

// Two levels, IfcWall below IfcRoot, are enough to tell sets bound to a class from those it
// inherits.
constexpr const char* kSchema = R"(SCHEMA MINI;
ENTITY IfcRoot
 SUPERTYPE OF (ONEOF (IfcWall));
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcRoot);
END_ENTITY;
END_SCHEMA;
)";

Names names(const std::vector<const xml::SetDef*>& sets) {
    Names out;
    for (const auto* set : sets)
        out.push_back(set->name);
    return out;
}

std::unique_ptr<xml::SetDef> setOf(std::string_view name, std::initializer_list<std::string_view> classes) {
    xml::XmlSetErrors errors;
    return ifctest::setFromXml(ifctest::psetXml(name, classes), errors);
}

TEST(CollectionIndex, AnswersAsTheWalkAlsoAfterMoves) {
    std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(kSchema));
    ASSERT_TRUE(schema);
    // The cast holds because the schema text declares IfcWall as an ENTITY.
    const auto& wall = static_cast<const schema::Entity&>(*schema->pObjectFromName("IfcWall"));

    struct Case {
        const char* what;
        std::function<void(SchemaPropertySetDefinitions&)> change;
        Names expected; // getXmlSetsAllToEntity(IfcWall, true)
    };
    // Root level first, in name order: B_WallRoot and C_Root are bound to IfcRoot, and the unbound
    // D_Unbound counts there too. Then the wall level: A_Wall and B_WallRoot. B_WallRoot is listed
    // twice because it names both classes, A_Wall once although it names IfcWall twice.
    const std::vector<Case> cases = {
        {"added through xmlSetAdd only",
         [](SchemaPropertySetDefinitions&) {},
         {"B_WallRoot", "C_Root", "D_Unbound", "A_Wall", "B_WallRoot"}},
        {"the collection moved into another",
         [](SchemaPropertySetDefinitions& defs) {
             // Moves out and back, so an index still tied to the storage of an earlier object
             // would give wrong answers.
             SchemaPropertySetDefinitions moved(std::move(defs));
             defs = std::move(moved);
         },
         {"B_WallRoot", "C_Root", "D_Unbound", "A_Wall", "B_WallRoot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemaPropertySetDefinitions defs;
        xml::XmlSetErrors errors;
        // Added in the order B, D, A, C, so that sorted answers cannot come from the order of
        // adding.
        ASSERT_TRUE(defs.xmlSetAdd(*schema, setOf("B_WallRoot", {"IfcWall", "IfcRoot"}), errors));
        ASSERT_TRUE(defs.xmlSetAdd(*schema, setOf("D_Unbound", {}), errors));
        ASSERT_TRUE(defs.xmlSetAdd(*schema, setOf("A_Wall", {"IfcWall", "IfcWall"}), errors));
        ASSERT_TRUE(defs.xmlSetAdd(*schema, setOf("C_Root", {"IfcRoot"}), errors));
        c.change(defs);
        EXPECT_EQ(names(defs.getXmlSetsAllToEntity(wall, true)), c.expected);
    }
}

TEST(CollectionIndex, AMovedFromCollectionStartsAfresh) {
    std::unique_ptr<SchemaPset> schema(ifctest::schemaFromText(kSchema));
    ASSERT_TRUE(schema);
    const auto& wall = static_cast<const schema::Entity&>(*schema->pObjectFromName("IfcWall"));
    SchemaPropertySetDefinitions source;
    xml::XmlSetErrors errors;
    ASSERT_TRUE(source.xmlSetAdd(*schema, setOf("Pset_Old", {"IfcWall"}), errors));
    SchemaPropertySetDefinitions target(std::move(source));
    // The standard library promises only a valid state for its own moved-from objects, but this
    // class must be left empty: an index entry kept in source would lead to Pset_Old, which target
    // now owns.
    EXPECT_TRUE(source.setsByName.empty());
    EXPECT_TRUE(source.defsByIfdguid.empty());
    ASSERT_TRUE(source.xmlSetAdd(*schema, setOf("Pset_New", {"IfcWall"}), errors));
    EXPECT_EQ(names(source.getXmlSetsToEntity(wall, false)), (Names{"Pset_New"}));
    EXPECT_EQ(names(target.getXmlSetsToEntity(wall, false)), (Names{"Pset_Old"}));
}

} // namespace
