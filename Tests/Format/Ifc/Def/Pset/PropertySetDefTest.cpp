/*
 * Reads property sets from XML, checks them against a schema and writes them back, comparing
 * members, recorded errors and captured asserts. Reading builds the set and its properties from
 * the root element and notes odd children in an XmlSetErrors, yet still yields a set. Checking
 * returns whether the set is accepted and reports through two channels, that error object and
 * asserts. Export keeps the original layout while the set holds its source element, and writes the
 * members alone without it. A scoped capture gathers the asserts, so it must exist before the call
 * under test.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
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
using ifctest::pset::Records;
using ifctest::pset::Xml;
using pset::PropertyDef;
using pset::PropertySetDef;

// Keeps the order of propertyDefs and any duplicates, so comparing with a list also checks the
// reading order. Entries must not be null.
std::vector<std::string> namesOf(const PropertySetDef& set) {
    std::vector<std::string> names;
    for (const auto& property : set.propertyDefs)
        names.push_back(property->name);
    return names;
}

// Serves the reading test and the export test, so a change here alters what both expect. It mixes
// in what the reader has to cope with: two PropertyDefs blocks, a foreign Comment and Other, an
// unknown Remark and Extra, and a property without a PropertyType.
constexpr std::string_view wallSet = R"(<?xml version="1.0"?>
<PropertySetDef xmlns="http://buildingSMART-tech.org/xml/psd/PSD_IFC4.xsd" ifdguid="9f80f380d21511e1800000215ad4efdf"
    templatetype="PSET_TYPEDRIVENOVERRIDE">
  <IfcVersion version="IFC4" />
  <Name>Pset_WallCommon</Name>
  <Definition>Common wall properties.</Definition>
  <Applicability />
  <ApplicableClasses><ClassName>IfcWall</ClassName><ClassName>IfcWall/SOLIDWALL</ClassName></ApplicableClasses>
  <ApplicableTypeValue>IfcWall</ApplicableTypeValue>
  <PropertyDefs>
    <PropertyDef ifdguid="aa3b8880d21511e1800000215ad4efdf">
      <Name>Reference</Name>
      <Definition>Reference ID.</Definition>
      <PropertyType><TypePropertySingleValue><DataType type="IfcLabel" /></TypePropertySingleValue></PropertyType>
      <ValueDef><MinValue value="0"/></ValueDef>
      <NameAliases><NameAlias lang="de-DE">Bauteiltyp</NameAlias></NameAliases>
      <DefinitionAliases><DefinitionAlias lang="en">Ref</DefinitionAlias></DefinitionAliases>
    </PropertyDef>
    <Comment>not a property</Comment>
    <PropertyDef>
      <Name>Status</Name>
      <PropertyType><TypePropertyEnumeratedValue><EnumList name="PEnum_ElementStatus"><EnumItem>NEW</EnumItem>
        <EnumItem>EXISTING</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType>
    </PropertyDef>
  </PropertyDefs>
  <PropertyDefs>
    <PropertyDef>
      <Name>Thickness</Name>
      <PropertyType><TypePropertyReferenceValue reftype="IfcMaterial" /></PropertyType>
      <Remark />
    </PropertyDef>
    <PropertyDef><Name>Untyped</Name></PropertyDef>
  </PropertyDefs>
  <PsetDefinitionAliases>
    <PsetDefinitionAlias lang="en">Wall</PsetDefinitionAlias>
    <PsetDefinitionAlias lang="ja-JP">壁</PsetDefinitionAlias>
    <Other lang="fr">mur</Other>
  </PsetDefinitionAliases>
  <Extra />
</PropertySetDef>)";

TEST(PropertySetDef, ReadsTheSetAndItsProperties) {
    const Xml xml(wallSet);
    ASSERT_TRUE(xml.root);
    xml::XmlSetErrors errors;
    const PropertySetDef set(xml.root, errors);

    EXPECT_EQ(set.name, "Pset_WallCommon");
    EXPECT_EQ(set.definition, "Common wall properties.");
    EXPECT_EQ(set.ifdguid.toString(false), "9f80f380d21511e1800000215ad4efdf");
    EXPECT_EQ(set.templateType, xml::TemplateType::PSET_TYPEDRIVENOVERRIDE);
    EXPECT_EQ(set.ifcVersion, "IFC4");
    // The size is asserted first because the next line indexes the second entry.
    // "IfcWall/SOLIDWALL" is split at the slash, which leaves SOLIDWALL as the predefined type.
    ASSERT_EQ(set.applicableClasses.size(), 2u);
    EXPECT_EQ(set.applicableClasses[1].predefinedType, "SOLIDWALL");
    EXPECT_EQ(set.applicableTypeValue, "IfcWall");
    // Two of the three children count: Other is not a PsetDefinitionAlias and is passed over, with
    // no entry in the errors compared below.
    ASSERT_EQ(set.definitionAliases.size(), 2u);
    // The lang text "ja-JP" is matched with a locale made from language and country.
    EXPECT_EQ(set.definitionAliases.sValueFromLanguage(qel::locale::Locale::get("ja", "JP")), "壁");
    EXPECT_EQ(set.getElementName(), "PropertySetDef");

    // Several "PropertyDefs" add up; other children of them are skipped without an error.
    EXPECT_EQ(namesOf(set), (std::vector<std::string>{"Reference", "Status", "Thickness", "Untyped"}));
    // The owner lets a property put the set's name before its own, as in
    // "Pset_WallCommon.Reference" below; it has to be the address of this very set.
    for (const auto& property : set.propertyDefs)
        EXPECT_EQ(property->owner, &set);
    const PropertyDef& reference = *set.propertyDefs[0];
    EXPECT_EQ(reference.ifdguid.toString(false), "aa3b8880d21511e1800000215ad4efdf");
    EXPECT_EQ(reference.definition, "Reference ID.");
    EXPECT_EQ(reference.nameAliases.sValueFromLanguage(qel::locale::Locale::get("de", "DE")), "Bauteiltyp");
    EXPECT_EQ(reference.definitionAliases.size(), 1u);
    EXPECT_EQ(reference.getEntityName(), "IfcPropertySingleValue");
    EXPECT_EQ(reference.getConcept(), "Pset_WallCommon.Reference");
    EXPECT_EQ(set.propertyDefs[1]->getEntityName(), "IfcPropertyEnumeratedValue");
    EXPECT_EQ(set.propertyDefs[2]->getEntityName(), "IfcPropertyReferenceValue");
    // Without a PropertyType the kind stays null, and getEntityName has to answer with an empty
    // string instead of following the pointer.
    EXPECT_EQ(set.propertyDefs[3]->type, nullptr);
    EXPECT_EQ(set.propertyDefs[3]->getEntityName(), "");

    // "Applicability" and "ValueDef" are dropped silently; the property with an unknown child is kept.
    EXPECT_EQ(errorsOf(errors), (Records{{"Remark", "Unknown xml node"}, {"Extra", "Unknown xml node"}}));
}

TEST(PropertySetDef, UnknownAndMalformedChildren) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> properties;
        Records errors;
    };
    // Only direct children are read: the Name inside Bar does not replace "a". Unknown tags
    // directly under the set or a property are recorded, while those under PropertyDefs are
    // skipped without an entry. An unparsable ifdguid is recorded by its value, "xyz", and the
    // property is still kept.
    const std::vector<Case> cases = {
        {"no PropertyDefs", "<Name>S</Name>", {}, {}},
        {"empty PropertyDefs", "<PropertyDefs/>", {}, {}},
        {"IfcVersion without version is unknown", "<IfcVersion/>", {}, {{"IfcVersion", "Unknown xml node"}}},
        {"letter case of tags counts",
         "<name>S</name><propertydefs/>",
         {},
         {{"name", "Unknown xml node"}, {"propertydefs", "Unknown xml node"}}},
        {"a lower-case PropertyDef is skipped",
         "<PropertyDefs><propertydef><Name>a</Name></propertydef></PropertyDefs>",
         {},
         {}},
        {"property with unknown children",
         "<PropertyDefs><PropertyDef><Foo/><Name>a</Name><Bar><Name>b</Name></Bar></PropertyDef></"
         "PropertyDefs>",
         {"a"},
         {{"Foo", "Unknown xml node"}, {"Bar", "Unknown xml node"}}},
        {"unparsable identifiers",
         "<PropertyDefs><PropertyDef ifdguid=\"xyz\"><Name>a</Name></PropertyDef></PropertyDefs>",
         {"a"},
         {{"xyz", "Illegal ifdguid in xml file"}}},
        {"text between elements",
         "text<PropertyDefs>more<PropertyDef>x<Name>a</Name></PropertyDef></PropertyDefs>",
         {"a"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root's tag is not examined, so any name will do as a wrapper.
        const Xml xml("<AnyRoot>" + c.body + "</AnyRoot>");
        ASSERT_TRUE(xml.root);
        xml::XmlSetErrors errors;
        const PropertySetDef set(xml.root, errors);
        EXPECT_EQ(namesOf(set), c.properties);
        EXPECT_EQ(errorsOf(errors), c.errors);
    }
}

// Each PropertyType overwrites the kind read before it, even with nothing: a single value followed
// by an empty PropertyType ends with no kind and an empty entity name.
TEST(PropertyDef, ALaterPropertyTypeReplacesTheKind) {
    struct Case {
        const char* name;
        std::string body;
        std::string entity;
    };
    const std::vector<Case> cases = {
        {"second kind wins",
         "<PropertyType><TypePropertySingleValue/></PropertyType><PropertyType><TypePropertyListValue/></"
         "PropertyType>",
         "IfcPropertyListValue"},
        {"an empty second one leaves none",
         "<PropertyType><TypePropertySingleValue/></PropertyType><PropertyType/>", ""},
        {"a simple property leaves none", "<PropertyType><TypeSimpleProperty/></PropertyType>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Xml xml("<PropertyDef>" + c.body + "</PropertyDef>");
        xml::XmlSetErrors errors;
        const PropertyDef property(nullptr, xml.root, errors);
        EXPECT_EQ(property.getEntityName(), c.entity);
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST(PropertySetDef, CheckRunsThePropertyChecksOnlyForAnAcceptedSet) {
    const auto schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
    ASSERT_TRUE(schema);
    // A refers to a name absent from the schema, B is a list with no values, C has a known data
    // type and D has no kind. A gives two asserts, first for its entity and then for IfcNothing; B
    // gives one for its entity; C and D give none. That adds up to the three records expected
    // below.
    const std::string properties = R"(<PropertyDefs>
        <PropertyDef><Name>A</Name><PropertyType><TypePropertyReferenceValue reftype="IfcNothing"/></PropertyType></PropertyDef>
        <PropertyDef><Name>B</Name><PropertyType><TypePropertyListValue/></PropertyType></PropertyDef>
        <PropertyDef><Name>C</Name><PropertyType><TypePropertySingleValue><DataType type="IfcLabel"/></TypePropertySingleValue></PropertyType></PropertyDef>
        <PropertyDef><Name>D</Name></PropertyDef>
      </PropertyDefs>)";
    const std::string fn = "qel::ifc::def::pset::";
    const std::pair<std::string, std::string> entityNotFound = {"Entity not found",
                                                                fn + "PropertyDef::checkForErrors"};
    struct Case {
        const char* name;
        std::string classes;
        // What checkForErrors returns. A recorded error does not by itself mean false: the unknown
        // class IfcNothing is recorded and the set stays accepted, while the predefined type in
        // IfcSlab/X gets it refused.
        bool accepted;
        Records errors;
        // Compared apart from the errors, since failed lookups inside the properties raise asserts
        // and leave no entry in the error object.
        Records asserts;
    };
    const std::vector<Case> cases = {
        {"no applicable classes",
         "",
         true,
         {},
         // A reference value's entity is missing, a list value's entity is a function of that name.
         {entityNotFound,
          {"Excpeted name to exist in schema", fn + "TypePropertyReferenceValue::checkForErrors"},
          entityNotFound}},
        {"recorded problems keep the set",
         "<ClassName>IfcNothing</ClassName>",
         true,
         {{"IfcNothing", "Applicable class in xml set is not defined in schema (contain spaces?)"}},
         {entityNotFound,
          {"Excpeted name to exist in schema", fn + "TypePropertyReferenceValue::checkForErrors"},
          entityNotFound}},
        {"a refused set examines no property",
         "<ClassName>IfcSlab/X</ClassName>",
         false,
         {{"IfcSlab/X", "Attribute predefinedType is doesnt exist on entity"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Xml xml("<PropertySetDef><Name>Pset_X</Name><ApplicableClasses>" + c.classes +
                      "</ApplicableClasses>" + properties + "</PropertySetDef>");
        xml::XmlSetErrors errors;
        const PropertySetDef set(xml.root, errors);
        // Makes sure that all four properties were read; otherwise the empty assert list of the
        // refused set could simply mean there was nothing to examine.
        ASSERT_EQ(set.propertyDefs.size(), 4u);
        // Created after reading, so it holds just what the check raises.
        qel::assert::ScopedAssertCapture capture;
        EXPECT_EQ(set.checkForErrors(*schema, errors), c.accepted);
        EXPECT_EQ(errorsOf(errors), c.errors);
        EXPECT_EQ(assertsOf(capture), c.asserts);
        // The set's name reaches the error object together with an error and stays empty when
        // nothing was recorded.
        EXPECT_EQ(errors.setName, c.errors.empty() ? "" : "Pset_X");
    }
}

TEST(PropertySetDef, ExportShape) {
    const auto schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
    ASSERT_TRUE(schema);
    const Xml xml(wallSet);
    xml::XmlSetErrors errors;
    PropertySetDef set(xml.root, errors);

    xml::ExtraExportInfo info;
    // With a schema the export can add the base type of a data type: IfcLabel is written with
    // basetype STRING, while the entity IfcMaterial gets none.
    info.schema = schema.get();
    std::vector<std::string> calls;
    // A "+" is added to the name if the element already has a child or an ifdguid, so the plain
    // names expected below prove the timing. The list is captured by reference and compared right
    // after the first export, because the same info is passed to the second one too.
    info.onDefExport = [&calls](const xml::Def& def, qel::xml::Element& element) {
        // Called before anything is written into the property's element.
        calls.push_back(def.name +
                        (element.FirstChildGet() || element.AttributeNodeGet("ifdguid") ? "+" : ""));
    };
    qel::xml::Document doc;
    auto root = doc.rootCreate(set.getElementName());
    EXPECT_EQ(set.exportDef(root, &info), root);
    EXPECT_EQ(calls, (std::vector<std::string>{"Reference", "Status", "Thickness", "Untyped"}));
    // Everything read comes back where it stood, the elements the reader passes over included; the
    // model adds its empty "Definition", the base type and a "DataType" for the reference type.
    EXPECT_EQ(
        ifctest::pset::compactXml(doc),
        "<PropertySetDef ifdguid=\"9f80f380d21511e1800000215ad4efdf\" "
        "templatetype=\"PSET_TYPEDRIVENOVERRIDE\" "
        "xmlns=\"http://buildingSMART-tech.org/xml/psd/PSD_IFC4.xsd\"><IfcVersion version=\"IFC4\"/>"
        "<Name>Pset_WallCommon</Name><Definition>Common wall properties.</Definition><Applicability/>"
        "<ApplicableClasses><ClassName>IfcWall</ClassName><ClassName>IfcWall/SOLIDWALL</ClassName>"
        "</ApplicableClasses><ApplicableTypeValue>IfcWall</ApplicableTypeValue><PropertyDefs>"
        "<PropertyDef ifdguid=\"aa3b8880d21511e1800000215ad4efdf\"><Name>Reference</Name>"
        "<Definition>Reference ID.</Definition><PropertyType><TypePropertySingleValue><DataType "
        "type=\"IfcLabel\" basetype=\"STRING\"/></TypePropertySingleValue></PropertyType><ValueDef><MinValue "
        "value=\"0\"/></ValueDef><NameAliases><NameAlias lang=\"de-DE\">Bauteiltyp</NameAlias></NameAliases>"
        "<DefinitionAliases><DefinitionAlias "
        "lang=\"en\">Ref</DefinitionAlias></DefinitionAliases></PropertyDef>"
        "<Comment>not a property</Comment><PropertyDef><Name>Status</Name><Definition/><PropertyType>"
        "<TypePropertyEnumeratedValue><EnumList name=\"PEnum_ElementStatus\"><EnumItem>NEW</EnumItem>"
        "<EnumItem>EXISTING</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>"
        "</PropertyDefs><PropertyDefs><PropertyDef><Name>Thickness</Name><Definition/><PropertyType>"
        "<TypePropertyReferenceValue reftype=\"IfcMaterial\"><DataType type=\"IfcMaterial\"/>"
        "</TypePropertyReferenceValue></PropertyType><Remark/></PropertyDef><PropertyDef><Name>Untyped</Name>"
        "<Definition/><PropertyType/></PropertyDef></"
        "PropertyDefs><PsetDefinitionAliases><PsetDefinitionAlias "
        "lang=\"en\">Wall</PsetDefinitionAlias><PsetDefinitionAlias lang=\"ja-JP\">壁</PsetDefinitionAlias>"
        "<Other lang=\"fr\">mur</Other></PsetDefinitionAliases><Extra/></PropertySetDef>");

    // Without the element it was read from, the set writes what its members hold; a property without a
    // kind gets an empty "PropertyType".
    set.source.reset();
    // What the members do not hold is gone from this text: xmlns, Applicability, ValueDef,
    // Comment, Remark, Extra and the Other alias. The two PropertyDefs blocks become one, the
    // aliases of Reference now come before its PropertyType, and the reference type is written as
    // a DataType child without the reftype attribute.
    qel::xml::Document bare;
    auto bareRoot = bare.rootCreate(set.getElementName());
    set.exportDef(bareRoot, &info);
    EXPECT_EQ(
        ifctest::pset::compactXml(bare),
        "<PropertySetDef ifdguid=\"9f80f380d21511e1800000215ad4efdf\" "
        "templatetype=\"PSET_TYPEDRIVENOVERRIDE\">"
        "<IfcVersion version=\"IFC4\"/><Name>Pset_WallCommon</Name><Definition>Common wall "
        "properties.</Definition>"
        "<ApplicableClasses><ClassName>IfcWall</ClassName><ClassName>IfcWall/SOLIDWALL</ClassName>"
        "</ApplicableClasses><ApplicableTypeValue>IfcWall</ApplicableTypeValue><PropertyDefs>"
        "<PropertyDef ifdguid=\"aa3b8880d21511e1800000215ad4efdf\"><Name>Reference</Name>"
        "<Definition>Reference ID.</Definition><NameAliases><NameAlias lang=\"de-DE\">Bauteiltyp</NameAlias>"
        "</NameAliases><DefinitionAliases><DefinitionAlias "
        "lang=\"en\">Ref</DefinitionAlias></DefinitionAliases>"
        "<PropertyType><TypePropertySingleValue><DataType type=\"IfcLabel\" basetype=\"STRING\"/>"
        "</TypePropertySingleValue></PropertyType></PropertyDef>"
        "<PropertyDef><Name>Status</Name><Definition/><PropertyType><TypePropertyEnumeratedValue>"
        "<EnumList name=\"PEnum_ElementStatus\"><EnumItem>NEW</EnumItem><EnumItem>EXISTING</EnumItem>"
        "</EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>"
        "<PropertyDef><Name>Thickness</Name><Definition/><PropertyType><TypePropertyReferenceValue>"
        "<DataType type=\"IfcMaterial\"/></TypePropertyReferenceValue></PropertyType></PropertyDef>"
        "<PropertyDef><Name>Untyped</Name><Definition/><PropertyType/></PropertyDef></PropertyDefs>"
        "<PsetDefinitionAliases><PsetDefinitionAlias lang=\"en\">Wall</PsetDefinitionAlias>"
        "<PsetDefinitionAlias "
        "lang=\"ja-JP\">壁</PsetDefinitionAlias></PsetDefinitionAliases></PropertySetDef>");

    // Without export information: no base types, no callback, no generated identifiers.
    const std::string plain = ifctest::pset::exportText(set);
    EXPECT_EQ(plain.find("basetype"), std::string::npos);
    // Holds only if the text has exactly two identifiers, the set's and Reference's: then the
    // second hit is also the last. With one hit the left side is npos, and with three the last one
    // lies further on.
    EXPECT_EQ(plain.find("ifdguid", plain.find("ifdguid") + 1), plain.rfind("ifdguid"));
}

TEST(PropertySetDef, ExportOfAnEmptySetAndOfPropertiesMadeInCode) {
    PropertySetDef set("Pset_Empty");
    // A set made in code leaves out ifdguid, templatetype, IfcVersion and the aliases while they
    // have no value, but writes its other elements even when empty. Null export information is
    // accepted.
    EXPECT_EQ(ifctest::pset::compactXml([&] {
                  qel::xml::Document doc;
                  auto root = doc.rootCreate("PropertySetDef");
                  set.exportDef(root, nullptr);
                  return doc;
              }()),
              "<PropertySetDef><Name>Pset_Empty</Name><Definition/><ApplicableClasses/><ApplicableTypeValue/>"
              "<PropertyDefs/></PropertySetDef>");

    auto kind = std::make_unique<pset::TypePropertySingleValue>();
    kind->dataType = "IfcLabel";
    // Passing the set to the constructor just sets the owner; the property becomes part of the set
    // through push_back. It takes over the kind, so the local pointer is null afterwards.
    set.propertyDefs.push_back(std::make_unique<PropertyDef>(set, "Made", std::move(kind)));
    const PropertyDef& made = *set.propertyDefs.back();
    EXPECT_EQ(made.owner, &set);
    EXPECT_TRUE(made.ifdguid.isNil());
    EXPECT_EQ(made.getConcept(), "Pset_Empty.Made");

    xml::ExtraExportInfo info;
    // A property without an identifier gets a new one in the written text at each export. The
    // object in memory is not changed, so two exports of the same property differ and made stays
    // nil.
    info.boGenerateIfdguid = true;
    const Xml first(ifctest::pset::exportText(set, &info));
    const Xml second(ifctest::pset::exportText(set, &info));
    xml::XmlSetErrors errors;
    // Reading both texts back gives the written identifiers in a form that can be compared.
    const PropertySetDef one(first.root, errors), two(second.root, errors);
    ASSERT_EQ(one.propertyDefs.size(), 1u);
    ASSERT_EQ(two.propertyDefs.size(), 1u);
    EXPECT_FALSE(one.propertyDefs[0]->ifdguid.isNil());
    EXPECT_NE(one.propertyDefs[0]->ifdguid, two.propertyDefs[0]->ifdguid);
    EXPECT_TRUE(made.ifdguid.isNil());
    EXPECT_TRUE(errors.errors.empty());
}

} // namespace
