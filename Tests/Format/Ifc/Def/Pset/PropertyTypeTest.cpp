/*
 * Checks how the value kind of a property is chosen, read, checked against a schema and written
 * back. Small xml snippets go through kindOf or kindAs, or through a whole PropertyDef where the
 * property's own name matters, and the resulting object is compared field by field. Problems
 * arrive on two separate channels: XmlSetErrors lists what the reader reports about the xml, while
 * a ScopedAssertCapture holds the asserts raised during its lifetime. Tests with many variants are
 * tables run in a loop, with SCOPED_TRACE naming the case that failed.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Platform/QelAssertCapture.h"

#include "Support/PsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace qel::ifc::def;
using ifctest::pset::assertsOf;
using ifctest::pset::errorsOf;
using ifctest::pset::exported;
using ifctest::pset::kindAs;
using ifctest::pset::kindOf;
using ifctest::pset::Records;
using ifctest::pset::Xml;
using pset::PropertyType;

// Start of the function name in an expected assert record. A record pairs the message with the
// qualified function, so a message raised from another function does not match.
const std::string fn = "qel::ifc::def::pset::";

// The name of the first child element alone decides. Leading text is skipped and later siblings
// are not looked at, so a known name behind an unknown one is not found. An unknown name raises an
// assert and gives no kind, whereas a missing child or a TypeSimpleProperty gives no kind
// silently.
TEST(PropertyTypeCreate, FirstChildElementChoosesTheKind) {
    struct Case {
        const char* name;
        std::string inner;
        std::type_index kind; // typeid(void) for none
        // Used as the length of the expected record list: 0 gives an empty list, 1 gives one copy
        // of the "Unknown node" record.
        std::size_t unknownNodeAsserts;
    };
    const std::vector<Case> cases = {
        {"no child", "", typeid(void), 0},
        {"text only", "text", typeid(void), 0},
        {"simple property", "<TypeSimpleProperty><DataType type=\"IfcLabel\"/></TypeSimpleProperty>",
         typeid(void), 0},
        {"unknown name", "<TypePropertyFoo/>", typeid(void), 1},
        {"letter case counts", "<typepropertysinglevalue/>", typeid(void), 1},
        {"single", "<TypePropertySingleValue/>", typeid(pset::TypePropertySingleValue), 0},
        {"enumerated", "<TypePropertyEnumeratedValue/>", typeid(pset::TypePropertyEnumeratedValue), 0},
        {"bounded", "<TypePropertyBoundedValue/>", typeid(pset::TypePropertyBoundedValue), 0},
        {"table", "<TypePropertyTableValue/>", typeid(pset::TypePropertyTableValue), 0},
        {"reference", "<TypePropertyReferenceValue/>", typeid(pset::TypePropertyReferenceValue), 0},
        {"list", "<TypePropertyListValue/>", typeid(pset::TypePropertyListValue), 0},
        {"complex", "<TypeComplexProperty/>", typeid(pset::TypeComplexProperty), 0},
        {"only the first element counts", "x<TypePropertyEnumeratedValue/><TypePropertySingleValue/><Foo/>",
         typeid(pset::TypePropertyEnumeratedValue), 0},
        {"unknown first hides a known second", "<Foo/><TypePropertySingleValue/>", typeid(void), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel::assert::ScopedAssertCapture capture;
        xml::XmlSetErrors errors;
        const auto kind = kindOf(c.inner, errors);
        // Dereferencing inside typeid yields the dynamic type, which is what tells the derived
        // kinds apart. The null test has to come first because without a kind there is no object
        // to ask. typeid(void) can stand for that case since no object has this type.
        EXPECT_EQ(kind ? std::type_index(typeid(*kind)) : std::type_index(typeid(void)), c.kind);
        EXPECT_EQ(assertsOf(capture),
                  Records(c.unknownNodeAsserts, {"Unknown node", fn + "PropertyType::pCreate"}));
        // Holds for the unknown names too: a kind that cannot be chosen is reported by assert
        // only, unlike an unknown child inside a kind, which is recorded in this list.
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST(PropertyTypeCreate, EntityNamesOfTheKinds) {
    // In these pairs the leading Type of the tag gives way to Ifc, so TypeComplexProperty goes
    // with IfcComplexProperty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TypePropertySingleValue", "IfcPropertySingleValue"},
        {"TypePropertyEnumeratedValue", "IfcPropertyEnumeratedValue"},
        {"TypePropertyBoundedValue", "IfcPropertyBoundedValue"},
        {"TypePropertyTableValue", "IfcPropertyTableValue"},
        {"TypePropertyReferenceValue", "IfcPropertyReferenceValue"},
        {"TypePropertyListValue", "IfcPropertyListValue"},
        {"TypeComplexProperty", "IfcComplexProperty"},
    };
    for (const auto& [tag, entity] : cases) {
        SCOPED_TRACE(tag);
        xml::XmlSetErrors errors;
        const auto kind = kindOf("<" + tag + "/>", errors);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->sEntityName(), entity);
    }
    // The plain value has no tag in the table above. Built without xml, it answers with the entity
    // name of the single value.
    EXPECT_EQ(pset::TypePropertyValue().sEntityName(), "IfcPropertySingleValue");
}

TEST(ReferenceAndSingleValue, Reading) {
    struct Case {
        const char* name;
        std::string inner;
        std::string dataType;
        std::string unitType; // single values only
        Records errors;
        Records asserts;
    };
    const std::string boCheck = fn + "TypePropertySingleValue::boCheck";
    // For a reference, reftype is the starting value and a DataType child replaces it only if it
    // has a type attribute: IfcPerson followed by a DataType of IfcActor ends as IfcActor, but
    // followed by a bare DataType it stays IfcPerson. Each further DataType overwrites the one
    // before, so A then B gives B.
    const std::vector<Case> references = {
        {"reftype", R"(<TypePropertyReferenceValue reftype="IfcPerson"/>)", "IfcPerson", "", {}, {}},
        {"DataType wins over reftype",
         R"(<TypePropertyReferenceValue reftype="IfcPerson"><DataType type="IfcActor"/></TypePropertyReferenceValue>)",
         "IfcActor",
         "",
         {},
         {}},
        {"DataType without type keeps reftype",
         R"(<TypePropertyReferenceValue reftype="IfcPerson"><DataType/></TypePropertyReferenceValue>)",
         "IfcPerson",
         "",
         {},
         {}},
        {"later DataType wins",
         R"(<TypePropertyReferenceValue><DataType type="A"/><DataType type="B"/></TypePropertyReferenceValue>)",
         "B",
         "",
         {},
         {}},
        {"UnitType is unknown to a reference",
         R"(<TypePropertyReferenceValue><UnitType type="X"/><Foo/></TypePropertyReferenceValue>)",
         "",
         "",
         {{"UnitType", "Unknown xml node"}, {"Foo", "Unknown xml node"}},
         {}},
    };
    // Names are stored with their blanks. Only one assert is expected although both padded names
    // end with a blank, and a blank in front of a unit type raises none. A UnitType without a type
    // is reported on both channels, as an assert and as an unknown node, and reading still goes on
    // to the DataType behind it.
    const std::vector<Case> singles = {
        {"reftype is not read", R"(<TypePropertySingleValue reftype="IfcPerson"/>)", "", "", {}, {}},
        {"DataType without type",
         R"(<TypePropertySingleValue><DataType/></TypePropertySingleValue>)",
         "",
         "",
         {},
         {}},
        {"padded names are kept",
         R"(<TypePropertySingleValue><DataType type=" IfcLabel "/><UnitType type="LENGTHUNIT "/></TypePropertySingleValue>)",
         " IfcLabel ",
         "LENGTHUNIT ",
         {},
         {{"Name should not end with space", boCheck}}},
        {"leading blank of a unit type passes",
         R"(<TypePropertySingleValue><UnitType type=" LENGTHUNIT"/></TypePropertySingleValue>)",
         "",
         " LENGTHUNIT",
         {},
         {}},
        {"UnitType without type",
         R"(<TypePropertySingleValue><UnitType/><DataType type="IfcLabel"/></TypePropertySingleValue>)",
         "IfcLabel",
         "",
         {{"UnitType", "Unknown xml node"}},
         {{"Could not find attribute", boCheck}}},
        {"unknown children",
         R"(<TypePropertySingleValue><Value>1</Value><DataType type="IfcLabel"/><Foo/></TypePropertySingleValue>)",
         "IfcLabel",
         "",
         {{"Value", "Unknown xml node"}, {"Foo", "Unknown xml node"}},
         {}},
    };
    for (const Case& c : references) {
        SCOPED_TRACE(c.name);
        // Has to exist before the snippet is read, because the asserts compared below are raised
        // during reading.
        qel::assert::ScopedAssertCapture capture;
        xml::XmlSetErrors errors;
        const auto kind = kindAs<pset::TypePropertyReferenceValue>(c.inner, errors);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; going on would
        // dereference a null kind.
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->dataType, c.dataType);
        EXPECT_EQ(errorsOf(errors), c.errors);
        EXPECT_EQ(assertsOf(capture), c.asserts);
    }
    for (const Case& c : singles) {
        SCOPED_TRACE(c.name);
        qel::assert::ScopedAssertCapture capture;
        xml::XmlSetErrors errors;
        const auto kind = kindAs<pset::TypePropertySingleValue>(c.inner, errors);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->dataType, c.dataType);
        EXPECT_EQ(kind->unitType, c.unitType);
        EXPECT_EQ(errorsOf(errors), c.errors);
        EXPECT_EQ(assertsOf(capture), c.asserts);
    }
}

TEST(PlainValue, ReadsValueAndValueItemsAndWritesNothing) {
    // The value is built straight from the root element, whose name is ListValue here. Of the
    // three ValueItem elements the empty one is dropped, which leaves "0" and "2". Unknown
    // elements are reported both inside Values and beside it, in document order.
    const Xml xml(R"(<ListValue><DataType type="IfcReal"/><UnitType type="USERDEFINED"/><Value>2.5</Value>
        <Values><ValueItem>0</ValueItem><ValueItem/><ValueItem>2</ValueItem><Other/></Values><Foo/></ListValue>)");
    xml::XmlSetErrors errors;
    const pset::TypePropertyValue value(xml.root, errors);
    EXPECT_EQ(value.dataType, "IfcReal");
    EXPECT_EQ(value.unitType, "USERDEFINED");
    EXPECT_EQ(value.valueText, "2.5");
    EXPECT_EQ(value.valueItems, (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(errorsOf(errors), (Records{{"Other", "Unknown xml node"}, {"Foo", "Unknown xml node"}}));
    // Nothing that was read shows up in the export: the plain value adds no element of its own, so
    // the surrounding PropertyType stays empty.
    EXPECT_EQ(exported(value), "<PropertyType/>");
}

TEST(EnumeratedValue, NamesItemsAndConstants) {
    struct Case {
        const char* name;
        std::string enumContent;
        std::string enumName;
        std::vector<std::string> items;
    };
    // PEnum_ is cut off once, at the start and in this letter case only, so PEnum_PEnum_X becomes
    // PEnum_X. Children of an EnumList count as items whatever their tag, hence "C D" from Other.
    // Trimming covers tabs, line breaks, vertical tabs and form feeds, keeps inner blanks, and
    // leaves repeated items in place. A second, unnamed EnumList resets the name to that of the
    // property but adds to the items.
    const std::vector<Case> cases = {
        {"prefix removed", R"(<EnumList name="PEnum_Status"/>)", "Status", {}},
        {"no prefix", R"(<EnumList name="Status"/>)", "Status", {}},
        {"prefix only at the start", R"(<EnumList name="XPEnum_A"/>)", "XPEnum_A", {}},
        {"prefix removed once", R"(<EnumList name="PEnum_PEnum_X"/>)", "PEnum_X", {}},
        {"prefix letter case counts", R"(<EnumList name="penum_A"/>)", "penum_A", {}},
        {"no name: the property's name", R"(<EnumList/>)", "Colour", {}},
        {"no EnumList: no name", R"()", "", {}},
        {"items trimmed, blank and empty ones dropped",
         "<EnumList name=\"PEnum_A\"><EnumItem>  A  </EnumItem><EnumItem>   </EnumItem><EnumItem/>"
         "<EnumItem>\t\r\nB\v\f</EnumItem><Other>C D</Other><EnumItem>A</EnumItem></EnumList>",
         "A",
         {"A", "B", "C D", "A"}},
        {"a second list renames and appends",
         R"(<EnumList name="PEnum_A"><EnumItem>X</EnumItem></EnumList><EnumList><EnumItem>Y</EnumItem></EnumList>)",
         "Colour",
         {"X", "Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A whole property is read instead of the bare kind, because an EnumList without a name
        // takes the name of its property, here Colour.
        const Xml xml("<PropertyDef><Name>Colour</Name><PropertyType><TypePropertyEnumeratedValue>" +
                      c.enumContent + "</TypePropertyEnumeratedValue></PropertyType></PropertyDef>");
        xml::XmlSetErrors errors;
        const pset::PropertyDef property(nullptr, xml.root, errors);
        // Points into the property, which owns the type, so it is valid only as long as the
        // property lives. The cast gives null if another kind was chosen.
        const auto* kind = dynamic_cast<const pset::TypePropertyEnumeratedValue*>(property.type.get());
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->enumName, c.enumName);
        EXPECT_EQ(kind->enumItems, c.items);
        EXPECT_TRUE(errors.errors.empty());
    }
}

// Items and constants are read in batches: lists longer than one keep every entry in order, and the set
// still holds the first constant of each name.
TEST(EnumeratedValue, LongListsKeepEveryItemAndConstantInOrder) {
    // 15, 16 and 17 lie on both sides of 16, and 50 runs well past it. Names repeat after 20, so
    // only the count of 50 brings duplicates: VALUE3 then occurs at positions 3, 23 and 43.
    for (const std::size_t count : {15u, 16u, 17u, 50u}) {
        SCOPED_TRACE(count);
        std::string items, constants;
        std::vector<std::string> expectedItems, expectedConstants;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "VALUE" + std::to_string(i % 20);
            // Every real item is padded and followed by an empty one, so 50 items make 100
            // elements. The positions of kept items and of elements drift apart, which would
            // expose an item lost or misplaced where one is dropped.
            items += "<EnumItem> " + name + " </EnumItem><EnumItem/>";
            expectedItems.push_back(name);
            // The definition carries the position, which tells constants of the same name apart:
            // the entries at 3 and 23 become "VALUE3 read 3" and "VALUE3 read 23".
            constants += "<ConstantDef><Name>" + name + "</Name><Definition>read " + std::to_string(i) +
                         "</Definition><NameAliases><NameAlias lang=\"en\">" + name +
                         "</NameAlias></NameAliases></ConstantDef>";
            expectedConstants.push_back(name + " read " + std::to_string(i));
        }
        xml::XmlSetErrors errors;
        const auto kind = kindAs<pset::TypePropertyEnumeratedValue>(
            "<TypePropertyEnumeratedValue><EnumList name=\"PEnum_E\">" + items + "</EnumList><ConstantList>" +
                constants + "</ConstantList></TypePropertyEnumeratedValue>",
            errors);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->enumItems, expectedItems);
        std::vector<std::string> read;
        for (const auto& constant : kind->constants) {
            read.push_back(constant.name + " " + constant.definition);
            ASSERT_EQ(constant.nameAliases.size(), 1u);
            // Alias and name were written from the same text, so a difference means that an alias
            // ended up with the wrong constant.
            EXPECT_EQ(constant.nameAliases.entries[0].value, constant.name);
        }
        EXPECT_EQ(read, expectedConstants);
        // One entry per distinct name: 15 constants give 15 entries, 50 give 20.
        EXPECT_EQ(kind->constantSet.size(), std::min<std::size_t>(count, 20));
        for (const auto& constant : kind->constantSet) {
            // Skips the five letters of VALUE, so "VALUE7" gives 7. That number is also the
            // position where the name first occurs, so the set must hold "read 7" and not "read
            // 27" or "read 47".
            const std::size_t first = std::stoul(constant.name.substr(5));
            EXPECT_EQ(constant.definition, "read " + std::to_string(first)) << constant.name;
        }
        EXPECT_TRUE(errors.errors.empty());
    }
}

// Children of a ConstantList become constants whatever their tag, and an empty one becomes a
// constant with an empty name. That makes four list entries, with NEW twice, but three in the set.
// An alias without lang is left out and not reported.
TEST(EnumeratedValue, ConstantsKeepDuplicatesInTheListAndTheFirstInTheSet) {
    xml::XmlSetErrors errors;
    const auto kind = kindAs<pset::TypePropertyEnumeratedValue>(R"(<TypePropertyEnumeratedValue>
      <ConstantList>
        <ConstantDef><Name>NEW</Name><Definition>first</Definition>
          <NameAliases><NameAlias lang="en">New</NameAlias><NameAlias>no lang</NameAlias></NameAliases>
          <DefinitionAliases><DefinitionAlias lang="de-DE">neu</DefinitionAlias></DefinitionAliases><Foo/>
        </ConstantDef>
        <Anything><Name>NEW</Name><Definition>second</Definition></Anything>
        <ConstantDef><Name>EXISTING</Name></ConstantDef>
        <ConstantDef/>
      </ConstantList>
      <Unexpected/>
    </TypePropertyEnumeratedValue>)",
                                                                errors);
    ASSERT_TRUE(kind);
    ASSERT_EQ(kind->constants.size(), 4u);
    EXPECT_EQ(kind->constants[0].definition, "first");
    EXPECT_EQ(kind->constants[1].definition, "second");
    ASSERT_EQ(kind->constants[0].nameAliases.size(), 1u);
    EXPECT_EQ(kind->constants[0].nameAliases.entries[0].value, "New");
    EXPECT_EQ(kind->constants[0].definitionAliases.sValueFromLanguage(qel::locale::Locale::get("de", "DE")),
              "neu");
    // Copied in iteration order, so the comparison also covers the order of the set: by name, with
    // the empty name first.
    std::vector<std::pair<std::string, std::string>> set;
    for (const auto& constant : kind->constantSet)
        set.emplace_back(constant.name, constant.definition);
    EXPECT_EQ(set, (Records{{"", ""}, {"EXISTING", ""}, {"NEW", "first"}}));
    // Foo sits inside a constant and Unexpected beside the list; both are reported. The Anything
    // element is not, since it was read as a constant.
    EXPECT_EQ(errorsOf(errors), (Records{{"Foo", "Unknown xml node"}, {"Unexpected", "Unknown xml node"}}));
}

TEST(ValueKindCheck, DataTypeNamesAreLookedUpAndNeverRecorded) {
    const auto schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
    ASSERT_TRUE(schema);
    // The same record is expected for single and reference values, so the function named here is
    // the one that does the lookup for both.
    const Records missing = {
        {"Excpeted name to exist in schema", fn + "TypePropertyReferenceValue::checkForErrors"}};
    struct Case {
        const char* name;
        std::string inner;
        Records asserts;
    };
    // The lookup ignores letter case but does not trim, so IFCLABEL is found while "IfcMaterial "
    // with its final blank is not. An empty data type skips the lookup, and neither unit types nor
    // enumeration names and items are looked up.
    const std::vector<Case> cases = {
        {"defined type",
         R"(<TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue>)",
         {}},
        {"letter case is ignored",
         R"(<TypePropertySingleValue><DataType type="IFCLABEL"/></TypePropertySingleValue>)",
         {}},
        {"any object counts", R"(<TypePropertyReferenceValue reftype="IfcMaterial"/>)", {}},
        {"empty data type is not looked up",
         R"(<TypePropertySingleValue><DataType/></TypePropertySingleValue>)",
         {}},
        {"missing name",
         R"(<TypePropertySingleValue><DataType type="IfcNothing"/></TypePropertySingleValue>)", missing},
        {"padded name", R"(<TypePropertyReferenceValue reftype="IfcMaterial "/>)", missing},
        {"unit type is not looked up",
         R"(<TypePropertySingleValue><UnitType type="NOSUCHUNIT"/></TypePropertySingleValue>)",
         {}},
        {"enumerations are not checked",
         R"(<TypePropertyEnumeratedValue><EnumList name="PEnum_Nothing"><EnumItem>IfcNothing</EnumItem></EnumList></TypePropertyEnumeratedValue>)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::XmlSetErrors errors;
        const auto kind = kindOf(c.inner, errors);
        ASSERT_TRUE(kind);
        // Opened only after reading, so that the asserts of the check alone are compared.
        qel::assert::ScopedAssertCapture capture;
        // The result is true even when the name is missing from the schema; the assert is then the
        // only sign of it.
        EXPECT_TRUE(kind->checkForErrors(*schema, errors));
        EXPECT_EQ(assertsOf(capture), c.asserts);
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST(ValueKindExport, Shapes) {
    const auto schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
    ASSERT_TRUE(schema);
    xml::ExtraExportInfo info;
    // Only a plain pointer is kept here, so the schema has to outlive every export that uses info.
    info.schema = schema.get();
    struct Case {
        const char* name;
        std::string inner;
        bool withInfo;
        std::string expected;
    };
    // The export does not mirror the input. A unit type is not written, a reftype comes back as a
    // DataType child, and an enumeration name regains its prefix, so Status becomes PEnum_Status
    // and an absent list gives a bare PEnum_. The basetype attribute needs the schema and appears
    // only if a base type is found; the data type itself keeps the letter case it was read with.
    const std::vector<Case> cases = {
        {"single without info",
         R"(<TypePropertySingleValue><DataType type="IfcPositiveLengthMeasure"/><UnitType type="LENGTHUNIT"/></TypePropertySingleValue>)",
         false,
         R"(<PropertyType><TypePropertySingleValue><DataType type="IfcPositiveLengthMeasure"/></TypePropertySingleValue></PropertyType>)"},
        {"single with info: base type through the chain",
         R"(<TypePropertySingleValue><DataType type="IfcPositiveLengthMeasure"/></TypePropertySingleValue>)",
         true,
         R"(<PropertyType><TypePropertySingleValue><DataType type="IfcPositiveLengthMeasure" basetype="REAL"/></TypePropertySingleValue></PropertyType>)"},
        {"base type of a string and of an enumeration",
         R"(<TypePropertySingleValue><DataType type="ifclabel"/></TypePropertySingleValue>)", true,
         R"(<PropertyType><TypePropertySingleValue><DataType type="ifclabel" basetype="STRING"/></TypePropertySingleValue></PropertyType>)"},
        {"an entity has no base type", R"(<TypePropertyReferenceValue reftype="IfcMaterial"/>)", true,
         R"(<PropertyType><TypePropertyReferenceValue><DataType type="IfcMaterial"/></TypePropertyReferenceValue></PropertyType>)"},
        {"a missing name has no base type",
         R"(<TypePropertySingleValue><DataType type="IfcNothing"/></TypePropertySingleValue>)", true,
         R"(<PropertyType><TypePropertySingleValue><DataType type="IfcNothing"/></TypePropertySingleValue></PropertyType>)"},
        {"empty data type still written", R"(<TypePropertySingleValue/>)", true,
         R"(<PropertyType><TypePropertySingleValue><DataType type=""/></TypePropertySingleValue></PropertyType>)"},
        {"enumeration", R"(<TypePropertyEnumeratedValue><EnumList name="Status"><EnumItem> NEW </EnumItem>
             <EnumItem>OLD</EnumItem></EnumList><ConstantList><ConstantDef><Name>NEW</Name></ConstantDef></ConstantList>
             </TypePropertyEnumeratedValue>)",
         true,
         R"(<PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_Status"><EnumItem>NEW</EnumItem><EnumItem>OLD</EnumItem></EnumList><ConstantList><ConstantDef><Name>NEW</Name><Definition/></ConstantDef></ConstantList></TypePropertyEnumeratedValue></PropertyType>)"},
        {"enumeration without a list", R"(<TypePropertyEnumeratedValue/>)", false,
         R"(<PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_"/></TypePropertyEnumeratedValue></PropertyType>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::XmlSetErrors errors;
        const auto kind = kindOf(c.inner, errors);
        ASSERT_TRUE(kind);
        // Without info the exporter has no schema to search, which is why the first case lacks a
        // basetype although its data type has one.
        EXPECT_EQ(exported(*kind, c.withInfo ? &info : nullptr), c.expected);
    }
    // An enumeration's base type is named as the schema model names it.
    pset::TypePropertySingleValue enumerated;
    // Filled in by hand, without any xml, which shows that the export depends on the fields alone
    // and not on how the object came about.
    enumerated.dataType = "IfcWallTypeEnum";
    EXPECT_EQ(
        exported(enumerated, &info),
        R"(<PropertyType><TypePropertySingleValue><DataType type="IfcWallTypeEnum" basetype="ENUMERATION"/></TypePropertySingleValue></PropertyType>)");
}

} // namespace
