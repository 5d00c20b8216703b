/*
 * Resolves dotted names such as "Pset_WallCommon.IsExternal" to the name of their value type and
 * compares the results with a table. The fixture parses a small schema, builds property and
 * quantity sets with it, and registers them in a process-wide context. The lookup receives just
 * the name and the schema, so it reaches the sets through that context: registration has to come
 * first, and clearing after each test keeps the sets from leaking into the next.
 */
#include "Format/Ifc/Def/PropertyNameSearcher.h"

#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Platform/QelAssertCapture.h"

#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "LoaderTestSupport.h"

namespace {

using namespace qel::ifc::def;

// IfcWall declares just Flag and inherits Name and Owner, so "IfcWall.Name" is found only by going
// up to IfcRoot. Pset_Clash is an entity here and also the name of a registered set, which brings
// the two lookups into conflict.
constexpr const char* kSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcBoolean = BOOLEAN;
END_TYPE;
ENTITY IfcRoot;
  Name : OPTIONAL IfcLabel;
  Owner : OPTIONAL IfcRoot;
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcRoot);
  Flag : IfcBoolean;
END_ENTITY;
ENTITY Pset_Clash;
  Name : IfcBoolean;
END_ENTITY;
END_SCHEMA;
)";

// NoType has a DataType that names no type, and "a.b" has a dot in its own name, so
// "Pset_WallCommon.a.b" is found only if the split is made at the first dot.
constexpr const char* kPset = R"(<PropertySetDef><Name>Pset_WallCommon</Name><PropertyDefs>
<PropertyDef><Name>IsExternal</Name><PropertyType><TypePropertySingleValue><DataType type="IfcBoolean"/></TypePropertySingleValue></PropertyType></PropertyDef>
<PropertyDef><Name>NoType</Name><PropertyType><TypePropertySingleValue><DataType/></TypePropertySingleValue></PropertyType></PropertyDef>
<PropertyDef><Name>Status</Name><PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_Status"><EnumItem>NEW</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>
<PropertyDef><Name>Range</Name><PropertyType><TypePropertyBoundedValue><DataType type="IfcLengthMeasure"/></TypePropertyBoundedValue></PropertyType></PropertyDef>
<PropertyDef><Name>Table</Name><PropertyType><TypePropertyTableValue><Expression/></TypePropertyTableValue></PropertyType></PropertyDef>
<PropertyDef><Name>List</Name><PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel"/></ListValue></TypePropertyListValue></PropertyType></PropertyDef>
<PropertyDef><Name>Complex</Name><PropertyType><TypeComplexProperty name="C"/></PropertyType></PropertyDef>
<PropertyDef><Name>Ref</Name><PropertyType><TypePropertyReferenceValue reftype="IfcMaterial"/></PropertyType></PropertyDef>
<PropertyDef><Name>a.b</Name><PropertyType><TypePropertySingleValue><DataType type="IfcText"/></TypePropertySingleValue></PropertyType></PropertyDef>
</PropertyDefs></PropertySetDef>)";

// Quantities give a Q_ kind and no data type, so the type has to be derived: Q_LENGTH becomes
// IfcLengthMeasure.
constexpr const char* kQto = R"(<QtoSetDef><Name>Qto_WallBaseQuantities</Name><QtoDefs>
<QtoDef><Name>Length</Name><QtoType>Q_LENGTH</QtoType></QtoDef>
<QtoDef><Name>Volume</Name><QtoType>Q_VOLUME</QtoType></QtoDef>
</QtoDefs></QtoSetDef>)";

class FindPropertyTypeName : public ::testing::Test {
protected:
    void SetUp() override {
        schema.reset(ifctest::schemaFromText(kSchema));
        SchemaPropertySetDefinitions defs;
        // The last set has no properties, so a type for "Pset_Clash.Name" could come only from the
        // entity.
        for (const char* text : {kPset, kQto, "<PropertySetDef><Name>Pset_Clash</Name></PropertySetDef>"}) {
            xml::XmlSetErrors errors;
            ASSERT_TRUE(defs.xmlSetAdd(*schema, ifctest::setFromXml(text, errors), errors));
        }
        SchemaContextAndPropertySetDefinitions::instance().addPropertySets({"MINI", true}, std::move(defs));
    }
    void TearDown() override { SchemaContextAndPropertySetDefinitions::instance().clear(); }

    std::unique_ptr<SchemaPset> schema;
};

TEST_F(FindPropertyTypeName, GivesTheValueTypeOfSetMembersAndAttributes) {
    struct Case {
        const char* name;
        // nullopt means that no type can be given for the name; an empty string means the property
        // was found but its DataType names none.
        std::optional<std::string> type;
    };
    // Letter case is ignored before the first dot and counts after it:
    // "pset_wallcommon.IsExternal" is found, "Pset_WallCommon.isexternal" is not.
    const Case cases[] = {
        {"", std::nullopt},
        {"Pset_WallCommon", std::nullopt},
        {"Pset_WallCommon.IsExternal", "IfcBoolean"},
        {"pset_wallcommon.IsExternal", "IfcBoolean"},
        {"Pset_WallCommon.isexternal", std::nullopt},
        {"Pset_WallCommon.NoType", ""},
        {"Pset_WallCommon.Status", "IfcLabel"},
        {"Pset_WallCommon.Range", "IfcLengthMeasure"},
        {"Pset_WallCommon.Table", std::nullopt},
        {"Pset_WallCommon.List", std::nullopt},
        {"Pset_WallCommon.Complex", std::nullopt},
        {"Pset_WallCommon.a.b", "IfcText"},
        {"Qto_WallBaseQuantities.Length", "IfcLengthMeasure"},
        {"Qto_WallBaseQuantities.Volume", "IfcVolumeMeasure"},
        {"Qto_WallBaseQuantities.Area", std::nullopt},
        {"IfcWall.Name", "IfcLabel"},
        {"ifcwall.Flag", "IfcBoolean"},
        {"IfcWall.Owner", "IfcRoot"},
        {"IfcWall.name", std::nullopt},
        {"IfcLabel.Name", std::nullopt},
        {"Pset_Clash.Name", std::nullopt}, // the set hides the entity of the same name
        {"NoSuchThing.Name", std::nullopt},
    };
    // The capture spans the whole loop, so its final size of zero shows that unknown names and
    // kinds such as Table return nullopt without an assert.
    qel::assert::ScopedAssertCapture capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qel::ifc::findPropertyTypeName(c.name, *schema), c.type);
    }
    EXPECT_EQ(capture.size(), 0u);
}

TEST_F(FindPropertyTypeName, ReferenceValuesAreNotImplemented) {
    qel::assert::ScopedAssertCapture capture;
    EXPECT_EQ(qel::ifc::findPropertyTypeName("Pset_WallCommon.Ref", *schema), std::nullopt);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Not implemented");
    EXPECT_EQ(records[0].function, "qel::ifc::findPropertyTypeName");
}

} // namespace
