/*
 * Tests the reader of ifcXML configurations on small documents written against a miniature schema.
 * The fixture parses that schema anew for each read, builds a Config from the text and hands back
 * the reports raised meanwhile; the tests then compare reports, settings, records and links. A
 * link is a pointer from a schema attribute to a record owned by the Config, so a Config has to
 * stay alive as long as its links are followed. The cases cover defaults, overwriting, malformed
 * input, the exact source of each report, inherited attributes and the replacement of one
 * configuration by another.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssertCapture.h"

#include <gtest/gtest.h>

#include "../LoaderTestSupport.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qel::assert::AssertRecord;
using qel::assert::ScopedAssertCapture;
using qel::ifc::def::SchemaPset;
using namespace qel::ifc::def::xmlschema;
namespace model = qel::ifc::def::schema;

// IfcWall inherits Name from IfcRoot and IsDefinedBy from IfcObject; IfcLabel is a type, not an entity.
constexpr const char* kSchema = R"(SCHEMA IFC4;
TYPE IfcLabel = STRING;
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
    (IfcObject
    ,IfcRel));
	GlobalId : IfcLabel;
	Name : OPTIONAL IfcLabel;
END_ENTITY;
ENTITY IfcObject
 SUPERTYPE OF (ONEOF
    (IfcWall));
 SUBTYPE OF (IfcRoot);
	ObjectType : OPTIONAL IfcLabel;
 INVERSE
	IsDefinedBy : SET [0:?] OF IfcRel FOR RelatedObjects;
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcObject);
	Height : OPTIONAL IfcLabel;
END_ENTITY;
ENTITY IfcRel
 SUBTYPE OF (IfcRoot);
	RelatedObjects : SET [1:?] OF IfcObject;
END_ENTITY;
END_SCHEMA;
)";

// Wraps `body` in a root element that binds the cnf prefix. The default id equals the schema name
// in kSchema, so the configuration applies unless a test passes another id.
std::string configText(const std::string& body, const std::string& id = "IFC4") {
    return "<?xml version=\"1.0\"?>\n<cnf:configuration id=\"" + id + "\" xmlns:cnf=\"urn:cnf\">\n" + body +
           "\n</cnf:configuration>";
}

// One report a test waits for. The file is given without its extension because expectReports()
// compares only the part before the dot.
struct Expected {
    std::string message;
    std::string function;
    std::string file; // the source file without extension
};

class XmlConfigTest : public ::testing::Test {
protected:
    void SetUp() override { freshSchema(); }

    // Replaces the schema so that links set by an earlier read cannot be mistaken for new ones.
    // The Config goes first, because it was built on a reference to the schema about to be
    // destroyed.
    void freshSchema() {
        config.reset();
        // Gathers reports raised while the schema is parsed. There must be none, and the first
        // message is read only when the check fails, at which point the list has an element.
        ScopedAssertCapture quiet;
        schema.reset(ifctest::schemaFromText(kSchema));
        ASSERT_NE(schema, nullptr);
        ASSERT_EQ(quiet.size(), 0u) << quiet.records().front().message;
    }

    // Reads `text` into a Config for a fresh schema and returns what it reported.
    std::vector<AssertRecord> read(const std::string& text) {
        // Tests call this repeatedly in loops over their cases, and each round needs a schema
        // without links. It also has to come before the capture, so that parsing the schema stays
        // out of the returned reports.
        freshSchema();
        ScopedAssertCapture capture;
        std::istringstream in(text);
        // Kept in the fixture rather than in a local, since the schema's links point to records
        // this object owns and the tests follow them after the return.
        config = std::make_unique<Config>(*schema, in);
        return capture.records();
    }

    // The name must belong to an entity of kSchema. A type such as IfcLabel is found by name too,
    // but the cast turns it into null.
    model::Entity& entity(const std::string& name) {
        auto* found = dynamic_cast<model::Entity*>(schema->pObjectFromName(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Looks only at what the entity declares itself, in the exact spelling. An inherited attribute
    // has to be asked for where it is declared, so Name is found under IfcRoot and not under
    // IfcWall.
    model::Attribute& attribute(const std::string& entityName, const std::string& name) {
        for (auto& a : entity(entityName).attributes)
            if (a.name == name)
                return a;
        // The failure is recorded and the first attribute stands in, so that a valid reference can
        // be returned and the test goes on. Every entity of kSchema declares an attribute, so
        // there is a first one.
        ADD_FAILURE() << entityName << "." << name;
        return entity(entityName).attributes.front();
    }
    // Works like attribute(), for inverse attributes. Only IfcObject has an INVERSE section in
    // kSchema, so the entity name has to be that one for the fallback to have an element to
    // return.
    model::AttributeInverse& inverse(const std::string& entityName, const std::string& name) {
        for (auto& a : entity(entityName).inverseAttributes)
            if (a.name == name)
                return a;
        ADD_FAILURE() << entityName << "." << name;
        return entity(entityName).inverseAttributes.front();
    }

    // Every xmlConfig link of the schema that is set.
    std::size_t linkCount() const {
        // Attributes are visited at their declaring entity, so one that several subtypes inherit
        // adds 1 and not one per subtype. Two records for the same attribute also count once, as
        // it has a single link.
        std::size_t count = 0;
        for (const auto& [upper, object] : schema->objects) {
            if (const auto* e = dynamic_cast<const model::Entity*>(object.get())) {
                for (const auto& a : e->attributes)
                    count += a.xmlConfig != nullptr;
                for (const auto& a : e->inverseAttributes)
                    count += a.xmlConfig != nullptr;
            }
        }
        return count;
    }

    // Order matters: report i is compared with expectation i. The size check comes first and
    // leaves the function on a mismatch, so the loop cannot run past the shorter list.
    static void expectReports(const std::vector<AssertRecord>& got, const std::vector<Expected>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].message, want[i].message);
            EXPECT_EQ(got[i].function, want[i].function);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The added dot ends the name: "IfcXmlConfig" accepts IfcXmlConfig.cpp but would
            // refuse a longer name such as IfcXmlConfigReader.cpp.
            EXPECT_EQ(got[i].file.rfind(want[i].file + ".", 0), 0u) << got[i].file;
            EXPECT_EQ(got[i].condition, 0);
        }
    }

    // States what a Config holds when nothing was read into it. The link count belongs to the
    // schema, and so also catches a reader that links attributes and then drops its records.
    void expectDefaults() const {
        EXPECT_EQ(config->option.concreteAttribute, expAttributeContent);
        EXPECT_EQ(config->option.entityAttribute, expDoubleTag);
        EXPECT_EQ(config->xmlSchema.targetNamespace, "");
        EXPECT_EQ(config->xmlSchema.nameSpace.prefix, "");
        EXPECT_EQ(config->xmlSchema.nameSpace.alias, "");
        EXPECT_EQ(config->uosElement.name, "");
        EXPECT_TRUE(config->attributes.empty());
        EXPECT_TRUE(config->inverses.empty());
        EXPECT_EQ(linkCount(), 0u);
    }

    // Declared before the Config so that it is destroyed after it; members go in reverse order.
    std::unique_ptr<SchemaPset> schema;
    std::unique_ptr<Config> config;
};

// Directory prefix of the source paths that reports carry.
constexpr const char* kDir = "Source/Format/Ifc/Def/XmlSchema/";

TEST(XmlConfigCommon, ExpAttributeFromString) {
    struct Case {
        const char* text;
        ExpAttribute want;
        bool reported;
    };
    // Matching is exact: neither letter case nor a leading blank is forgiven. Whatever does not
    // match gives expAttributeContent and one report. That includes "none", so expNone can arise
    // only from a missing attribute, never from a written value.
    const Case cases[] = {
        {"attribute-tag", expAttributeTag, false},  {"attribute-content", expAttributeContent, false},
        {"double-tag", expDoubleTag, false},        {"Attribute-Tag", expAttributeContent, true},
        {" double-tag", expAttributeContent, true}, {"", expAttributeContent, true},
        {"none", expAttributeContent, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedAssertCapture capture;
        EXPECT_EQ(expAttributeFromString(c.text), c.want);
        const auto records = capture.records();
        ASSERT_EQ(records.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(records[0].message, "Illegal string");
            EXPECT_EQ(records[0].function, "qel::ifc::def::xmlschema::expAttributeFromString");
            EXPECT_EQ(records[0].file, std::string(kDir) + "IfcXmlCommon.cpp");
        }
    }
}

TEST(XmlConfigCommon, RecordDefaults) {
    // These values stand wherever an entry leaves an XML attribute out. The two record types
    // differ: a bare attribute entry means content, a bare inverse entry means expNone.
    const Attribute attribute;
    EXPECT_EQ(attribute.expAttribute, expAttributeContent);
    EXPECT_FALSE(attribute.tagless);
    EXPECT_TRUE(attribute.keep);
    EXPECT_EQ(AttributeInverse().expAttribute, expNone);
    // Fixes the size and the numbers of the enumeration at compile time, so reordering or
    // inserting an enumerator breaks the build here.
    static_assert(sizeof(ExpAttribute) == 4);
    static_assert(expNone == 0 && expAttributeTag == 1 && expAttributeContent == 2 && expDoubleTag == 3);
}

// Documents that give no configuration at all: the defaults stay and nothing is linked.
TEST_F(XmlConfigTest, DocumentsWithoutConfigurationKeepTheDefaults) {
    // Each setting differs from its default and the entity entry would create a link, so reading
    // even one of them would make expectDefaults() fail.
    const std::string entries = R"(<cnf:option concrete-attribute="double-tag"/><cnf:uosElement name="x"/>
        <cnf:entity select="IfcRoot"><cnf:attribute select="Name"/></cnf:entity>)";
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> reports;
    };
    // The binary text is built with its length of 6 because it starts with a zero byte and would
    // otherwise be an empty string. In the truncated case the head takes 72 of the 120 characters,
    // and the remaining 48 hold the complete cnf:option and the first three characters of
    // cnf:uosElement. The option still must not apply, so a document that is cut off changes
    // nothing. A missing id is passed over silently, whereas a wrong or empty one is reported.
    const std::vector<Case> cases = {
        {"empty stream", "", {}},
        {"not XML", "SCHEMA IFC4;\nEND_SCHEMA;\n", {}},
        {"binary", std::string("\0\x01\xff<<>", 6), {}},
        {"truncated", configText(entries).substr(0, 120), {}},
        {"no id", "<cnf:configuration xmlns:cnf=\"urn:cnf\">" + entries + "</cnf:configuration>", {}},
        {"id in other letter case", "<cnf:configuration ID=\"IFC4\">" + entries + "</cnf:configuration>", {}},
        {"wrong id",
         configText(entries, "IFC2X3"),
         {{"Illegal ifc version", "qel::ifc::def::xmlschema::Config::Config",
           std::string(kDir) + "IfcXmlConfig"}}},
        {"empty id",
         configText(entries, ""),
         {{"Illegal ifc version", "qel::ifc::def::xmlschema::Config::Config",
           std::string(kDir) + "IfcXmlConfig"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReports(read(c.text), c.reports);
        expectDefaults();
    }
}

// EXPRESS names ignore letter case, so an id spelled otherwise than the schema's name still applies.
TEST_F(XmlConfigTest, IdInOtherLetterCaseApplies) {
    expectReports(read(configText(R"(<cnf:uosElement name="x"/>)", "ifc4")), {});
    EXPECT_EQ(config->uosElement.name, "x");
}

TEST_F(XmlConfigTest, RootOnlyKeepsTheDefaults) {
    // A comment and loose text directly under the root are neither read as settings nor reported
    // as unknown nodes.
    expectReports(read(configText("<!-- nothing --> text")), {});
    expectDefaults();
}

// Global settings, and later elements overwriting only what they set again.
TEST_F(XmlConfigTest, GlobalSettings) {
    // Several of these XML attributes, such as inheritance or elementFormDefault, and the cnf:type
    // elements have no field checked here. They are included because they are legal and must pass
    // without a report.
    expectReports(read(configText(R"(
        <cnf:option inheritance="true" exp-type="unspecified" concrete-attribute="attribute-tag"
                    entity-attribute="attribute-content" tagless="unspecified" naming-convention="preserve-case"
                    generate-keys="false"/>
        <cnf:schema targetNamespace="urn:first" embed-schema-items="true" elementFormDefault="qualified"
                    attributeFormDefault="unqualified">
            <cnf:namespace prefix="ifc" alias="urn:alias"/>
        </cnf:schema>
        <cnf:uosElement name="ifcXML"/>
        <cnf:type select="NUMBER" map="xs:double"/><cnf:type select="IfcStrippedOptional" keep="false"/>)")),
                  {});
    EXPECT_EQ(config->option.concreteAttribute, expAttributeTag);
    EXPECT_EQ(config->option.entityAttribute, expAttributeContent);
    EXPECT_EQ(config->xmlSchema.targetNamespace, "urn:first");
    EXPECT_EQ(config->xmlSchema.nameSpace.prefix, "ifc");
    EXPECT_EQ(config->xmlSchema.nameSpace.alias, "urn:alias");
    EXPECT_EQ(config->uosElement.name, "ifcXML");

    // The second cnf:schema gives a namespace alias but no prefix, so "ifc" survives from the
    // first while the alias becomes "urn:other". The two cnf:option elements each set one value
    // and leave the other's alone. The empty cnf:schema at the end must not clear anything.
    expectReports(read(configText(R"(
        <cnf:option concrete-attribute="double-tag"/>
        <cnf:schema targetNamespace="urn:first"><cnf:namespace prefix="ifc" alias="urn:alias"/></cnf:schema>
        <cnf:uosElement name="first"/>
        <cnf:option entity-attribute="attribute-tag"/>
        <cnf:schema targetNamespace="urn:second"><cnf:namespace alias="urn:other"/></cnf:schema>
        <cnf:uosElement name="ifc:ifcXML"/>
        <cnf:schema/>)")),
                  {});
    EXPECT_EQ(config->option.concreteAttribute, expDoubleTag);
    EXPECT_EQ(config->option.entityAttribute, expAttributeTag);
    EXPECT_EQ(config->xmlSchema.targetNamespace, "urn:second");
    EXPECT_EQ(config->xmlSchema.nameSpace.prefix, "ifc");
    EXPECT_EQ(config->xmlSchema.nameSpace.alias, "urn:other");
    EXPECT_EQ(config->uosElement.name, "ifc:ifcXML");

    // concrete-attribute alone keeps the entity-attribute default, which is also double-tag.
    expectReports(read(configText(R"(<cnf:option concrete-attribute="double-tag"/>)")), {});
    EXPECT_EQ(config->option.concreteAttribute, expDoubleTag);
    EXPECT_EQ(config->option.entityAttribute, expDoubleTag);
}

// Every report, with its function and source file; each case ends with a uosElement that shows reading
// went on after the report.
TEST_F(XmlConfigTest, SoftAssertions) {
    const std::string d = kDir;
    const std::string ns = "qel::ifc::def::xmlschema::";
    // Builds the function name reported from inside a lambda, where n is its number within `fn`.
    // In these cases 1 handles the XML attributes and 2 the child elements, except in the Config
    // constructor, where 1 handles the top elements. lambda("Option::vInit", 2) ends in
    // "Option::vInit::<lambda_2>::operator ()".
    auto lambda = [&](const std::string& fn, int n) {
        return ns + fn + "::<lambda_" + std::to_string(n) + ">::operator ()";
    };
    // Raised for a top element whose name is not known. The name is compared with its prefix as
    // written, so x:option counts as unknown even though x is bound to the same namespace as cnf.
    const Expected unknownNode{"Unknown nodename", lambda("Config::{ctor}", 1), d + "IfcXmlConfig"};
    // Comes from the shared string conversion, so it names that function and file whichever
    // element held the bad value. An option with two bad values therefore gives it twice.
    const Expected illegal{"Illegal string", ns + "expAttributeFromString", d + "IfcXmlCommon"};
    struct Case {
        const char* name;
        std::string body;
        std::vector<Expected> reports;
    };
    // An unknown element is reported once and its content is left alone, so deep nesting adds no
    // reports. Entries resolve select before reading their other XML attributes: when select is
    // missing or names nothing, that is the single report, and a bad exp-attribute, an unknown
    // attribute or a child beside it stays silent. Attributes are found in the entity and its
    // supertypes, but not in subtypes: Height of IfcWall is not found under IfcObject. Attributes
    // and inverses are looked up apart, so naming one as the other fails.
    const std::vector<Case> cases = {
        {"unknown top element",
         "<cnf:unknown a=\"1\"><cnf:entity select=\"IfcRoot\"/></cnf:unknown>",
         {unknownNode}},
        {"other prefix", "<x:option xmlns:x=\"urn:cnf\" concrete-attribute=\"bad\"/>", {unknownNode}},
        {"no prefix", "<entity select=\"IfcRoot\"/>", {unknownNode}},
        {"option attribute",
         "<cnf:option colour=\"red\"/>",
         {{"Unknown attribute", lambda("Option::vInit", 1), d + "IfcXmlOption"}}},
        {"option child",
         "<cnf:option><cnf:namespace/></cnf:option>",
         {{"Unknown element", lambda("Option::vInit", 2), d + "IfcXmlOption"}}},
        {"option value",
         "<cnf:option concrete-attribute=\"Double-Tag\" entity-attribute=\"\"/>",
         {illegal, illegal}},
        {"schema attribute",
         "<cnf:schema prefix=\"ifc\"/>",
         {{"Unknown attribute", lambda("Schema::vInit", 1), d + "IfcXmlSchema"}}},
        {"schema child",
         "<cnf:schema><cnf:option/><x/></cnf:schema>",
         {{"Unknown element", lambda("Schema::vInit", 2), d + "IfcXmlSchema"},
          {"Unknown element", lambda("Schema::vInit", 2), d + "IfcXmlSchema"}}},
        {"namespace attribute",
         "<cnf:schema><cnf:namespace name=\"x\"/></cnf:schema>",
         {{"Unknown attribute", lambda("Namespace::vInit", 1), d + "IfcXmlNamespace"}}},
        {"namespace child",
         "<cnf:schema><cnf:namespace><cnf:namespace/></cnf:namespace></cnf:schema>",
         {{"Unknown element", lambda("Namespace::vInit", 2), d + "IfcXmlNamespace"}}},
        {"uosElement attribute",
         "<cnf:uosElement select=\"x\"/>",
         {{"Unknown attribute", lambda("UosElement::vInit", 1), d + "IfcXmlUosElement"}}},
        {"uosElement child",
         "<cnf:uosElement><y/></cnf:uosElement>",
         {{"Unknown element", lambda("UosElement::vInit", 2), d + "IfcXmlUosElement"}}},
        {"type attribute",
         "<cnf:type select=\"NUMBER\" exp-attribute=\"double-tag\"/>",
         {{"Unknown attribute", lambda("Type::vRead", 1), d + "IfcXmlType"}}},
        {"type child",
         "<cnf:type select=\"NUMBER\"><cnf:attribute select=\"x\"/></cnf:type>",
         {{"Unknown element", lambda("Type::vRead", 2), d + "IfcXmlType"}}},
        {"entity attribute",
         "<cnf:entity select=\"IfcRoot\" keep=\"false\"/>",
         {{"Unknown attribute", lambda("Entity::vRead", 1), d + "IfcXmlEntity"}}},
        // The entity's own XML attributes are read before the entity is looked up.
        {"attribute of unknown entity",
         "<cnf:entity select=\"IfcNothing\" keep=\"false\"/>",
         {{"Unknown attribute", lambda("Entity::vRead", 1), d + "IfcXmlEntity"}}},
        {"entity child",
         "<cnf:entity select=\"IfcRoot\"><cnf:type/><cnf:attribute select=\"Name\"/></cnf:entity>",
         {{"Unknown element", lambda("Entity::vRead", 2), d + "IfcXmlEntity"}}},
        {"attribute attribute",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"Name\" map=\"x\"/></cnf:entity>",
         {{"Unknown attribute", lambda("Attribute::{ctor}", 1), d + "IfcXmlAttribute"}}},
        {"attribute child",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute "
         "select=\"Name\"><cnf:inverse/></cnf:attribute></cnf:entity>",
         {{"Unknown element", lambda("Attribute::{ctor}", 2), d + "IfcXmlAttribute"}}},
        {"attribute value",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"Name\" exp-attribute=\"tag\"/></cnf:entity>",
         {illegal}},
        {"attribute without select",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute name=\"Name\" exp-attribute=\"bad\"/></cnf:entity>",
         {{"XML Attribute not found", ns + "Attribute::vRead", d + "IfcXmlAttribute"}}},
        {"attribute not found",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"Nothing\" "
         "bogus=\"1\"><x/></cnf:attribute></cnf:entity>",
         {{"Attribute not found", ns + "Attribute::vRead", d + "IfcXmlAttribute"}}},
        {"attribute in other letter case",
         "<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"name\"/></cnf:entity>",
         {{"Attribute not found", ns + "Attribute::vRead", d + "IfcXmlAttribute"}}},
        {"inverse named as attribute",
         "<cnf:entity select=\"IfcObject\"><cnf:attribute select=\"IsDefinedBy\"/></cnf:entity>",
         {{"Attribute not found", ns + "Attribute::vRead", d + "IfcXmlAttribute"}}},
        {"attribute of a subtype",
         "<cnf:entity select=\"IfcObject\"><cnf:attribute select=\"Height\"/></cnf:entity>",
         {{"Attribute not found", ns + "Attribute::vRead", d + "IfcXmlAttribute"}}},
        {"inverse attribute",
         "<cnf:entity select=\"IfcObject\"><cnf:inverse select=\"IsDefinedBy\" "
         "tagless=\"true\"/></cnf:entity>",
         {{"Unknown attribute", lambda("AttributeInverse::{ctor}", 1), d + "IfcXmlAttribute"}}},
        {"inverse child",
         "<cnf:entity select=\"IfcObject\"><cnf:inverse "
         "select=\"IsDefinedBy\"><cnf:inverse/></cnf:inverse></cnf:entity>",
         {{"Unknown element", lambda("AttributeInverse::{ctor}", 2), d + "IfcXmlAttribute"}}},
        {"inverse value",
         "<cnf:entity select=\"IfcObject\"><cnf:inverse select=\"IsDefinedBy\" "
         "exp-attribute=\"none\"/></cnf:entity>",
         {illegal}},
        {"inverse without select",
         "<cnf:entity select=\"IfcObject\"><cnf:inverse/></cnf:entity>",
         {{"XML Attribute not found", ns + "AttributeInverse::vRead", d + "IfcXmlAttribute"}}},
        {"inverse not found",
         "<cnf:entity select=\"IfcObject\"><cnf:inverse select=\"ObjectType\" bogus=\"1\"/></cnf:entity>",
         {{"Attribute not found", ns + "AttributeInverse::vRead", d + "IfcXmlAttribute"}}},
        {"inverse of a subtype",
         "<cnf:entity select=\"IfcRoot\"><cnf:inverse select=\"IsDefinedBy\"/></cnf:entity>",
         {{"Attribute not found", ns + "AttributeInverse::vRead", d + "IfcXmlAttribute"}}},
        // Skipped entries report nothing, however malformed their children are.
        {"unknown entity",
         "<cnf:entity select=\"IfcNothing\"><cnf:attribute/><cnf:inverse select=\"x\" "
         "y=\"z\"/><junk><junk/></junk>"
         "</cnf:entity>",
         {}},
        {"entity without select", "<cnf:entity><cnf:attribute/><junk/></cnf:entity>", {}},
        {"type named as entity", "<cnf:entity select=\"IfcLabel\"><cnf:attribute/><junk/></cnf:entity>", {}},
        {"deep unknown nesting",
         "<a><b><c><d/></c></b></a><cnf:option><a><b/></a></cnf:option>",
         {unknownNode, {"Unknown element", lambda("Option::vInit", 2), d + "IfcXmlOption"}}},
        {"comments, text and instructions", "<!-- <cnf:junk/> -->text<?pi x?><![CDATA[<cnf:junk/>]]>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The closing element stands outside the case's body, so its name can arrive only if the
        // reader got past the problem and continued with the next sibling.
        expectReports(read(configText(c.body + "<cnf:uosElement name=\"after\"/>")), c.reports);
        EXPECT_EQ(config->uosElement.name, "after");
    }
}

// Records built from the XML attributes and the schema attribute each one is linked to.
TEST_F(XmlConfigTest, AttributeRecords) {
    struct Case {
        const char* name;
        std::string xmlAttributes;
        ExpAttribute exp;
        bool tagless;
        bool keep;
    };
    // Booleans are compared without regard to blanks and letter case, and "1" counts as true.
    // Other text, even an empty value, is false and not the default: keep="yes" and keep="" both
    // give false although keep starts as true. An illegal exp-attribute falls back to
    // expAttributeContent without stopping the attributes after it, so tagless is still set in the
    // last case.
    const Case cases[] = {
        {"defaults", "", expAttributeContent, false, true},
        {"all set", "exp-attribute=\"attribute-tag\" tagless=\"true\" keep=\"false\"", expAttributeTag, true,
         false},
        {"double tag", "exp-attribute=\"double-tag\"", expDoubleTag, false, true},
        {"booleans in capitals and blanks",
         "tagless=\" TRUE \" keep=\"False\" exp-attribute=\"attribute-tag\"", expAttributeTag, true, false},
        {"numeric booleans", "tagless=\"1\" keep=\"0\"", expAttributeContent, true, false},
        {"keep not a boolean", "keep=\"yes\"", expAttributeContent, false, false},
        {"tagless not a boolean", "tagless=\"unspecified\" keep=\"true\"", expAttributeContent, false, true},
        {"empty booleans", "tagless=\"\" keep=\"\"", expAttributeContent, false, false},
        {"illegal exp-attribute", "exp-attribute=\"Attribute-Tag\" tagless=\"true\"", expAttributeContent,
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The returned reports are ignored here because the row with the illegal exp-attribute
        // raises one, which SoftAssertions already checks.
        read(configText("<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"Name\" " + c.xmlAttributes +
                        "/></cnf:entity>"));
        ASSERT_EQ(config->attributes.size(), 1u);
        const Attribute* record = attribute("IfcRoot", "Name").xmlConfig;
        // Compares addresses, not contents: the schema must point to the very record the Config
        // owns, as a link to a temporary copy would dangle.
        ASSERT_EQ(record, config->attributes.front().get());
        EXPECT_EQ(record->expAttribute, c.exp);
        EXPECT_EQ(record->tagless, c.tagless);
        EXPECT_EQ(record->keep, c.keep);
        EXPECT_EQ(linkCount(), 1u);
    }
}

TEST_F(XmlConfigTest, InverseRecords) {
    struct Case {
        const char* name;
        std::string entry;
        ExpAttribute exp;
    };
    // The last row shows a difference between the two kinds of entry: select ignores letter case
    // for an inverse, while cnf:attribute reports a name in another case as not found.
    const Case cases[] = {
        {"without exp-attribute", "<cnf:inverse select=\"IsDefinedBy\"/>", expNone},
        {"double tag", "<cnf:inverse select=\"IsDefinedBy\" exp-attribute=\"double-tag\"/>", expDoubleTag},
        {"attribute tag", "<cnf:inverse select=\"IsDefinedBy\" exp-attribute=\"attribute-tag\"/>",
         expAttributeTag},
        {"any letter case", "<cnf:inverse select=\"isdefinedby\" exp-attribute=\"attribute-content\"/>",
         expAttributeContent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReports(read(configText("<cnf:entity select=\"IfcObject\">" + c.entry + "</cnf:entity>")), {});
        ASSERT_EQ(config->inverses.size(), 1u);
        // Taken from IfcObject, which declares the inverse attribute; the link sits on that
        // declaration.
        const AttributeInverse* record = inverse("IfcObject", "IsDefinedBy").xmlConfig;
        ASSERT_EQ(record, config->inverses.front().get());
        EXPECT_EQ(record->expAttribute, c.exp);
        EXPECT_EQ(linkCount(), 1u);
    }
}

// An entry under a subtype links the attribute where it is declared; the entity's own attribute wins
// over an inherited one and the last entry for an attribute holds its link.
TEST_F(XmlConfigTest, LinksInheritedAttributesAndKeepsEveryRecord) {
    // The records are stored in document order, which the indexes below depend on: 0 to 2 are
    // Name, ObjectType and Height from the first entity, and 3 is Name from IfcRel. The first
    // entity is written "ifcwall" to show that entity names ignore letter case.
    expectReports(read(configText(R"(
        <cnf:entity select="ifcwall">
            <cnf:attribute select="Name" exp-attribute="attribute-tag"/>
            <cnf:attribute select="ObjectType" exp-attribute="double-tag"/>
            <cnf:attribute select="Height" keep="false"/>
            <cnf:inverse select="IsDefinedBy" exp-attribute="double-tag"/>
        </cnf:entity>
        <cnf:entity select="IfcRel">
            <cnf:attribute select="Name" tagless="true"/>
        </cnf:entity>)")),
                  {});
    // Every entry found gets its own record, including the two that both lead to IfcRoot.Name.
    ASSERT_EQ(config->attributes.size(), 4u);
    ASSERT_EQ(config->inverses.size(), 1u);
    EXPECT_EQ(attribute("IfcObject", "ObjectType").xmlConfig, config->attributes[1].get());
    EXPECT_EQ(attribute("IfcWall", "Height").xmlConfig, config->attributes[2].get());
    EXPECT_EQ(inverse("IfcObject", "IsDefinedBy").xmlConfig, config->inverses[0].get());
    // IfcRel's entry came last for IfcRoot.Name; IfcWall's record stays owned but unlinked.
    EXPECT_EQ(attribute("IfcRoot", "Name").xmlConfig, config->attributes[3].get());
    // Tells the two Name records apart by content: only the IfcRel entry sets tagless, and the
    // record at index 0 still has the value from the IfcWall entry.
    EXPECT_TRUE(config->attributes[3]->tagless);
    EXPECT_EQ(config->attributes[0]->expAttribute, expAttributeTag);
    // Attributes without an entry keep a null link rather than one to a default record, so code
    // that follows xmlConfig has to test it first.
    EXPECT_EQ(attribute("IfcRoot", "GlobalId").xmlConfig, nullptr);
    EXPECT_EQ(attribute("IfcRel", "RelatedObjects").xmlConfig, nullptr);
    // Five records but four links: Name, ObjectType, Height and the inverse IsDefinedBy. The
    // replaced record for Name has none.
    EXPECT_EQ(linkCount(), 4u);
}

TEST_F(XmlConfigTest, CopiesRecordsIntoTheConfig) {
    std::istringstream in(configText(""));
    // The empty body leaves both lists empty, so the sizes of 1 below come from the direct calls.
    Config own(*schema, in);
    Attribute written;
    written.expAttribute = expAttributeTag;
    written.keep = false;
    // The returned pointer leads to the Config's own copy. The caller's record may therefore be a
    // local that ends before the Config does.
    const Attribute* copy = own.pAttribute(written);
    ASSERT_EQ(own.attributes.size(), 1u);
    EXPECT_EQ(copy, own.attributes.front().get());
    EXPECT_NE(copy, &written);
    EXPECT_EQ(copy->expAttribute, expAttributeTag);
    EXPECT_FALSE(copy->keep);

    AttributeInverse inverseWritten;
    inverseWritten.expAttribute = expDoubleTag;
    const AttributeInverse* inverseCopy = own.pAttributeInverse(inverseWritten);
    ASSERT_EQ(own.inverses.size(), 1u);
    EXPECT_EQ(inverseCopy, own.inverses.front().get());
    EXPECT_EQ(inverseCopy->expAttribute, expDoubleTag);
}

// Through the schema: a second configuration re-links what it names; the rest keeps pointing into the
// first one, which stays alive.
TEST_F(XmlConfigTest, SecondConfigurationRelinksOnlyWhatItNames) {
    // Name is declared in IfcRoot but configured through IfcObject, so its link lies outside the
    // entity named here.
    std::istringstream first(configText(R"(
        <cnf:uosElement name="first"/>
        <cnf:entity select="IfcObject">
            <cnf:attribute select="Name" exp-attribute="attribute-tag"/>
            <cnf:attribute select="ObjectType" exp-attribute="attribute-tag"/>
            <cnf:inverse select="IsDefinedBy" exp-attribute="attribute-tag"/>
        </cnf:entity>)"));
    schema->vXmlSchemaConfigInit(first);
    ASSERT_NE(schema->config, nullptr);
    // Kept as a plain pointer because the next call puts another object into schema->config. It is
    // followed further down, which requires the schema to hold on to the replaced configuration.
    const Config* firstConfig = schema->config.get();

    std::istringstream second(configText(R"(
        <cnf:uosElement name="second"/>
        <cnf:entity select="IfcObject">
            <cnf:attribute select="ObjectType" exp-attribute="double-tag"/>
        </cnf:entity>)"));
    schema->vXmlSchemaConfigInit(second);
    // Different addresses prove that a new object was made, since the first one still exists and
    // its memory cannot have been reused.
    ASSERT_NE(schema->config.get(), firstConfig);
    EXPECT_EQ(schema->config->uosElement.name, "second");

    // Only ObjectType is named again, so only its link moves to the new object, where its record
    // is the first.
    EXPECT_EQ(attribute("IfcObject", "ObjectType").xmlConfig, schema->config->attributes.at(0).get());
    EXPECT_EQ(attribute("IfcObject", "ObjectType").xmlConfig->expAttribute, expDoubleTag);
    // Name was the first attribute entry of the first configuration. Following the link to its
    // value also shows that the record was not destroyed with the change.
    EXPECT_EQ(attribute("IfcRoot", "Name").xmlConfig, firstConfig->attributes.at(0).get());
    EXPECT_EQ(attribute("IfcRoot", "Name").xmlConfig->expAttribute, expAttributeTag);
    EXPECT_EQ(inverse("IfcObject", "IsDefinedBy").xmlConfig, firstConfig->inverses.at(0).get());
    EXPECT_EQ(firstConfig->uosElement.name, "first");

    // A configuration for another schema version links nothing and leaves every earlier link.
    std::istringstream wrong(
        configText("<cnf:entity select=\"IfcRoot\"><cnf:attribute select=\"Name\"/></cnf:entity>", "IFC2X3"));
    // Starts after the two valid configurations, so the single report belongs to the one with the
    // wrong version.
    ScopedAssertCapture capture;
    schema->vXmlSchemaConfigInit(wrong);
    EXPECT_EQ(capture.size(), 1u);
    // Even a refused configuration takes the place of the current one, so schema->config is now an
    // empty object while the links still lead to the two before it.
    EXPECT_TRUE(schema->config->attributes.empty());
    EXPECT_EQ(attribute("IfcRoot", "Name").xmlConfig, firstConfig->attributes.at(0).get());
    // Name and IsDefinedBy point into the first configuration and ObjectType into the second,
    // which makes three.
    EXPECT_EQ(linkCount(), 3u);
}

} // namespace
