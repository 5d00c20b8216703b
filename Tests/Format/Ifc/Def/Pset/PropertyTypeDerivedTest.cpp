/*
 * Exercises bounded, table, list and complex property values in reading, checking and export. A
 * test reads a kind from XML or fills its members by hand, then checks it against a small schema
 * or exports it and compares the text. Unknown children end up in XmlSetErrors, or for a complex
 * property in an assert. Failed schema lookups raise asserts that a scoped capture collects, and
 * the checks here return true even so. Some exports write less than was read, so reading one back
 * need not give the same object.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Platform/QelAssertCapture.h"

#include "Support/PsetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qel::ifc::def;
using ifctest::pset::assertsOf;
using ifctest::pset::errorsOf;
using ifctest::pset::exported;
using ifctest::pset::kindAs;
using ifctest::pset::Records;
using ifctest::pset::Xml;
using pset::PropertyType;

std::vector<std::string> dataTypesOf(const std::vector<pset::TypePropertyValue>& values) {
    std::vector<std::string> types;
    for (const auto& value : values)
        types.push_back(value.dataType);
    return types;
}

// Captured records name the raising function in full, so this prefix goes before the class and
// method.
const std::string fn = "qel::ifc::def::pset::";

class DerivedKinds : public ::testing::Test {
protected:
    void SetUp() override {
        schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
        ASSERT_TRUE(schema);
        // A bare pointer to the schema the fixture owns; info must not be used once schema is
        // reset.
        info.schema = schema.get();
    }
    std::unique_ptr<qel::ifc::def::schema::Schema> schema;
    xml::ExtraExportInfo info;
};

TEST_F(DerivedKinds, BoundedReading) {
    struct Case {
        const char* name;
        std::string inner;
        std::string dataType, unitType, lower, upper;
        Records errors;
    };
    // A bound is kept as text, "?" just like "0", and a LowerBoundValue without a value leaves it
    // empty. Unknown children of ValueRangeDef have a message of their own. Ranges are merged
    // field by field: 1 to 9 followed by an upper bound of 5 gives 1 to 5.
    const std::vector<Case> cases = {
        {"everything",
         R"(<TypePropertyBoundedValue reftype="X"><ValueRangeDef><LowerBoundValue value="0"/><UpperBoundValue value="?"/>
            </ValueRangeDef><DataType type="IfcLengthMeasure"/><UnitType type="LENGTHUNIT"/></TypePropertyBoundedValue>)",
         "IfcLengthMeasure",
         "LENGTHUNIT",
         "0",
         "?",
         {}},
        {"unknown inside and beside the range",
         R"(<TypePropertyBoundedValue><ValueRangeDef><MinValue value="1"/><LowerBoundValue/></ValueRangeDef><Foo/>
            </TypePropertyBoundedValue>)",
         "",
         "",
         "",
         "",
         {{"MinValue", "Unknown xml node in ValueRangeDef"}, {"Foo", "Unknown xml node"}}},
        {"a later range overwrites only what it gives",
         R"(<TypePropertyBoundedValue><ValueRangeDef><LowerBoundValue value="1"/><UpperBoundValue value="9"/>
            </ValueRangeDef><ValueRangeDef><UpperBoundValue value="5"/></ValueRangeDef></TypePropertyBoundedValue>)",
         "",
         "",
         "1",
         "5",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::XmlSetErrors errors;
        const auto kind = kindAs<pset::TypePropertyBoundedValue>(c.inner, errors);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->dataType, c.dataType);
        EXPECT_EQ(kind->unitType, c.unitType);
        EXPECT_EQ(kind->lowerBound, c.lower);
        EXPECT_EQ(kind->upperBound, c.upper);
        EXPECT_EQ(errorsOf(errors), c.errors);
    }
}

TEST_F(DerivedKinds, BoundedCheckLooksUpDataTypeAndBounds) {
    // Bounded, table, list and single values report a missing data type under this same function
    // name, so the record does not tell which kind was being checked.
    const Records missingType = {
        {"Excpeted name to exist in schema", fn + "TypePropertyReferenceValue::checkForErrors"}};
    const std::pair<std::string, std::string> missingBound = {
        "Excpeted name to exist in schema", fn + "TypePropertyBoundedValue::checkForErrors"};
    struct Case {
        const char* name;
        std::string dataType, lower, upper;
        Records asserts;
    };
    // Each non-empty bound is looked up as a name in the schema: "0" and "?" are not found and
    // give one assert each, while "IfcLabel" is found. With data type IfcNothing and upper bound
    // 1, the data type is reported first.
    const std::vector<Case> cases = {
        {"numeric bounds", "IfcLengthMeasure", "0", "?", {missingBound, missingBound}},
        {"a bound that names an object", "IfcLengthMeasure", "IfcLabel", "", {}},
        {"empty bounds are not looked up", "", "", "", {}},
        {"data type first, then the bounds", "IfcNothing", "", "1", {missingType.front(), missingBound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pset::TypePropertyBoundedValue kind;
        kind.dataType = c.dataType;
        kind.lowerBound = c.lower;
        kind.upperBound = c.upper;
        xml::XmlSetErrors errors;
        qel::assert::ScopedAssertCapture capture;
        // A failed lookup raises an assert but neither turns the result to false nor adds an
        // error.
        EXPECT_TRUE(kind.checkForErrors(*schema, errors));
        EXPECT_EQ(assertsOf(capture), c.asserts);
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST_F(DerivedKinds, BoundedExportFillsMissingBoundsWithTheDataType) {
    struct Case {
        const char* name;
        std::string dataType, lower, upper;
        bool withInfo;
        std::string expected;
    };
    // A missing bound takes the data type as its value: lower bound 0 with IfcLengthMeasure writes
    // 0 and IfcLengthMeasure. If the data type is empty too, that bound is left out, and with
    // neither bound there is no ValueRangeDef. The DataType element is written even when its type
    // is empty.
    const std::vector<Case> cases = {
        {"data type, no bounds", "IfcLengthMeasure", "", "", false,
         R"(<PropertyType><TypePropertyBoundedValue><DataType type="IfcLengthMeasure"/><ValueRangeDef><LowerBoundValue value="IfcLengthMeasure"/><UpperBoundValue value="IfcLengthMeasure"/></ValueRangeDef></TypePropertyBoundedValue></PropertyType>)"},
        {"nothing at all", "", "", "", true,
         R"(<PropertyType><TypePropertyBoundedValue><DataType type=""/></TypePropertyBoundedValue></PropertyType>)"},
        {"lower bound only", "IfcLengthMeasure", "0", "", true,
         R"(<PropertyType><TypePropertyBoundedValue><DataType type="IfcLengthMeasure" basetype="REAL"/><ValueRangeDef><LowerBoundValue value="0"/><UpperBoundValue value="IfcLengthMeasure"/></ValueRangeDef></TypePropertyBoundedValue></PropertyType>)"},
        {"upper bound without data type", "", "", "9", false,
         R"(<PropertyType><TypePropertyBoundedValue><DataType type=""/><ValueRangeDef><UpperBoundValue value="9"/></ValueRangeDef></TypePropertyBoundedValue></PropertyType>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pset::TypePropertyBoundedValue kind;
        kind.dataType = c.dataType;
        kind.lowerBound = c.lower;
        kind.upperBound = c.upper;
        // Set in every case and expected in none of the texts: this export writes no unit type.
        kind.unitType = "LENGTHUNIT";
        // Base types need the schema in info, so the cases without it expect no basetype.
        EXPECT_EQ(exported(kind, c.withInfo ? &info : nullptr), c.expected);
    }
}

TEST_F(DerivedKinds, TableReadingCheckAndExport) {
    xml::XmlSetErrors errors;
    const auto kind = kindAs<pset::TypePropertyTableValue>(R"(<TypePropertyTableValue>
        <Expression>E = f(T)</Expression>
        <DefiningValue><UnitType type="THERMODYNAMICTEMPERATUREUNIT"/><DataType type="IfcNothing"/>
          <Values><ValueItem>1</ValueItem></Values></DefiningValue>
        <DefinedValue><DataType type="IfcLengthMeasure"/><Foo/></DefinedValue>
        <DefinedValue/>
        <Bar/>
      </TypePropertyTableValue>)",
                                                           errors);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->expression, "E = f(T)");
    // A column takes its type from the UnitType if the value has one, even when a DataType follows
    // it; the DataType, IfcNothing, stays with the value. The second, empty DefinedValue does not
    // clear the type set by the first.
    EXPECT_EQ(kind->definingType, "THERMODYNAMICTEMPERATUREUNIT");
    EXPECT_EQ(kind->definedType, "IfcLengthMeasure");
    EXPECT_EQ(dataTypesOf(kind->definingValues), (std::vector<std::string>{"IfcNothing"}));
    EXPECT_EQ(kind->definingValues[0].valueItems, (std::vector<std::string>{"1"}));
    EXPECT_EQ(dataTypesOf(kind->definedValues), (std::vector<std::string>{"IfcLengthMeasure", ""}));
    EXPECT_EQ(errorsOf(errors), (Records{{"Foo", "Unknown xml node"}, {"Bar", "Unknown xml node"}}));

    // Only the values' data types are looked up, not the column types.
    qel::assert::ScopedAssertCapture capture;
    // IfcNothing gives the one assert; the empty data type of the last value is not looked up.
    EXPECT_TRUE(kind->checkForErrors(*schema, errors));
    EXPECT_EQ(assertsOf(capture), (Records{{"Excpeted name to exist in schema",
                                            fn + "TypePropertyReferenceValue::checkForErrors"}}));

    // Just the two column types are written, each as a DataType without a base type although info
    // has a schema. The expression, the values and their items do not appear.
    EXPECT_EQ(
        exported(*kind, &info),
        R"(<PropertyType><TypePropertyTableValue><DefiningValue><DataType type="THERMODYNAMICTEMPERATUREUNIT"/></DefiningValue><DefinedValue><DataType type="IfcLengthMeasure"/></DefinedValue></TypePropertyTableValue></PropertyType>)");
    // A column without a type is left out altogether, so a table with nothing set becomes an empty
    // element.
    pset::TypePropertyTableValue onlyDefined;
    onlyDefined.definedType = "IfcLabel";
    onlyDefined.expression = "lost";
    EXPECT_EQ(
        exported(onlyDefined),
        R"(<PropertyType><TypePropertyTableValue><DefinedValue><DataType type="IfcLabel"/></DefinedValue></TypePropertyTableValue></PropertyType>)");
    EXPECT_EQ(exported(pset::TypePropertyTableValue()),
              R"(<PropertyType><TypePropertyTableValue/></PropertyType>)");
}

TEST_F(DerivedKinds, ListReadingAndCheck) {
    xml::XmlSetErrors errors;
    const auto kind = kindAs<pset::TypePropertyListValue>(R"(<TypePropertyListValue>
        <ListValue><DataType type="IfcReal"/><UnitType type="USERDEFINED"/></ListValue>
        <ListValue><DataType type="IfcNothing"/><Foo/></ListValue>
        <Other/>
        <ListValue/>
      </TypePropertyListValue>)",
                                                          errors);
    ASSERT_TRUE(kind);
    // The last value that gives a type decides: the first sets one, the second replaces it with
    // IfcNothing, and the empty third changes nothing.
    EXPECT_EQ(kind->listType, "IfcNothing");
    EXPECT_EQ(dataTypesOf(kind->listValues), (std::vector<std::string>{"IfcReal", "IfcNothing", ""}));
    EXPECT_EQ(errorsOf(errors), (Records{{"Foo", "Unknown xml node"}, {"Other", "Unknown xml node"}}));
    qel::assert::ScopedAssertCapture capture;
    // Two asserts for three values: the empty one is skipped, and the list type is not looked up,
    // or IfcNothing would be counted twice.
    EXPECT_TRUE(kind->checkForErrors(*schema, errors));
    // IfcReal is no name of the small schema either.
    EXPECT_EQ(assertsOf(capture), Records(2, {"Excpeted name to exist in schema",
                                              fn + "TypePropertyReferenceValue::checkForErrors"}));
}

// Writing the list type after the values as a value of its own would make a list that is read back
// from its export one value longer on every round trip; it is written only when it adds something, and
// then like a value.
TEST_F(DerivedKinds, ListExportIsStableAcrossRoundTrips) {
    struct Case {
        const char* name;
        std::string inner;
        std::string firstExport;
    };
    // In the first two cases the list type equals the last value's data type, so nothing is added.
    // In the unit type case the value is IfcLabel and the list type USERDEFINED, so a second
    // ListValue is written; read back, that value carries the list type itself, and the next
    // export adds nothing more.
    const std::vector<Case> cases = {
        {"one value of the list type",
         R"(<TypePropertyListValue><ListValue><DataType type="IfcLabel"/></ListValue></TypePropertyListValue>)",
         R"(<PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel" basetype="STRING"/></ListValue></TypePropertyListValue></PropertyType>)"},
        {"values of two types",
         R"(<TypePropertyListValue><ListValue><DataType type="IfcLabel"/></ListValue><ListValue><DataType type="IfcLengthMeasure"/></ListValue></TypePropertyListValue>)",
         R"(<PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel" basetype="STRING"/></ListValue><ListValue><DataType type="IfcLengthMeasure" basetype="REAL"/></ListValue></TypePropertyListValue></PropertyType>)"},
        {"list type from a unit type",
         R"(<TypePropertyListValue><ListValue><UnitType type="USERDEFINED"/><DataType type="IfcLabel"/></ListValue></TypePropertyListValue>)",
         R"(<PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel" basetype="STRING"/></ListValue><ListValue><DataType type="USERDEFINED"/></ListValue></TypePropertyListValue></PropertyType>)"},
        {"no values", R"(<TypePropertyListValue/>)",
         R"(<PropertyType><TypePropertyListValue/></PropertyType>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::XmlSetErrors errors;
        const auto first = kindAs<pset::TypePropertyListValue>(c.inner, errors);
        ASSERT_TRUE(first);
        const std::string text = exported(*first, &info);
        EXPECT_EQ(text, c.firstExport);
        const Xml again(text);
        const auto second = PropertyType::pCreate(nullptr, again.root, errors);
        ASSERT_TRUE(second);
        EXPECT_EQ(exported(*second, &info), text);
        EXPECT_TRUE(errors.errors.empty());
    }
    // With a list type but no values, the type is written as a single value, base type included.
    pset::TypePropertyListValue typeOnly;
    typeOnly.listType = "IfcLabel";
    EXPECT_EQ(
        exported(typeOnly, &info),
        R"(<PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel" basetype="STRING"/></ListValue></TypePropertyListValue></PropertyType>)");
}

TEST_F(DerivedKinds, ComplexPropertyNestsDefinitionsAndWritesNothing) {
    // Needed before reading, because an unknown child of a complex property raises an assert and
    // is not recorded in errors.
    qel::assert::ScopedAssertCapture capture;
    xml::XmlSetErrors errors;
    const auto kind = kindAs<pset::TypeComplexProperty>(R"(<TypeComplexProperty name="Layer">
        <PropertyDef><Name>Thickness</Name><PropertyType><TypePropertySingleValue><DataType type="IfcNothing"/>
          </TypePropertySingleValue></PropertyType></PropertyDef>
        <Other/>
        <PropertyDef><Name>Inner</Name><PropertyType><TypeComplexProperty>
          <PropertyDef><Name>Ref</Name><PropertyType><TypePropertyReferenceValue reftype="IfcMaterial"/></PropertyType>
          </PropertyDef></TypeComplexProperty></PropertyType></PropertyDef>
      </TypeComplexProperty>)",
                                                        errors);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->name, "Layer");
    ASSERT_EQ(kind->subPropertyDefs.size(), 2u);
    EXPECT_EQ(kind->subPropertyDefs[0].name, "Thickness");
    // Nested properties are held by value and have no owning set, so their concept is the bare
    // name without a set prefix.
    EXPECT_EQ(kind->subPropertyDefs[0].owner, nullptr);
    EXPECT_EQ(kind->subPropertyDefs[0].getConcept(), "Thickness");
    const auto* inner = dynamic_cast<const pset::TypeComplexProperty*>(kind->subPropertyDefs[1].type.get());
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->subPropertyDefs.size(), 1u);
    EXPECT_EQ(inner->subPropertyDefs[0].getEntityName(), "IfcPropertyReferenceValue");
    EXPECT_EQ(assertsOf(capture),
              (Records{{"Unknown node", fn + "TypeComplexProperty::TypeComplexProperty"}}));
    EXPECT_TRUE(errors.errors.empty());

    // Nested properties are checked like those of a set, at every level.
    capture.clear();
    EXPECT_TRUE(kind->checkForErrors(*schema, errors));
    // The first record comes from IfcNothing in Thickness, the second from Ref inside Inner, whose
    // entity IfcPropertyReferenceValue is not in the schema; its IfcMaterial is found.
    EXPECT_EQ(assertsOf(capture), (Records{{"Excpeted name to exist in schema",
                                            fn + "TypePropertyReferenceValue::checkForErrors"},
                                           {"Entity not found", fn + "PropertyDef::checkForErrors"}}));
    EXPECT_TRUE(errors.errors.empty());
    // Just the wrapper remains: neither the name nor the nested definitions are written.
    EXPECT_EQ(exported(*kind, &info), "<PropertyType/>");
}

TEST_F(DerivedKinds, ComplexNestingIsCutAtTheDepthLimit) {
    for (const std::size_t levels : {std::size_t{64}, std::size_t{65}, std::size_t{5000}}) {
        SCOPED_TRACE(levels);
        std::string text;
        // All levels are opened first and closed afterwards, which puts each property inside the
        // one before it instead of in a row.
        for (std::size_t i = 0; i < levels; ++i)
            text += "<PropertyDef><Name>P</Name><PropertyType><TypeComplexProperty name=\"C\">";
        for (std::size_t i = 0; i < levels; ++i)
            text += "</TypeComplexProperty></PropertyType></PropertyDef>";
        const Xml xml(text);
        ASSERT_TRUE(xml.root);
        xml::XmlSetErrors errors;
        const pset::PropertyDef top(nullptr, xml.root, errors);

        std::size_t read = 0;
        const pset::PropertyDef* property = &top;
        // Follows the first nested property down. A level is counted before its children are
        // looked at, so the complex property where reading stopped is included; a null or
        // different kind ends the walk too.
        while (const auto* complex = dynamic_cast<const pset::TypeComplexProperty*>(property->type.get())) {
            ++read;
            if (complex->subPropertyDefs.empty())
                break;
            property = &complex->subPropertyDefs.front();
        }
        const std::size_t limit = pset::TypeComplexProperty::maxNestingDepth;
        // One complex property beyond the limit is still created, but left without children. If
        // the limit is 64, then 64 levels give 64 and no error, 65 give 65 and one error, and 5000
        // also give 65 and one error.
        EXPECT_EQ(read, std::min(levels, limit + 1));
        const Records cut = {{"TypeComplexProperty", "Complex property nested too deeply"}};
        EXPECT_EQ(errorsOf(errors), levels > limit ? cut : Records());
        qel::assert::ScopedAssertCapture capture;
        // The shortened tree has to pass the check as well, without an assert for the part that
        // was not read.
        EXPECT_TRUE(top.checkForErrors(*schema, errors));
        EXPECT_EQ(capture.size(), 0u);
    }
}

} // namespace
