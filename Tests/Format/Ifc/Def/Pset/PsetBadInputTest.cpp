/*
 * Feeds incomplete, damaged, very large and very deep property set files through the whole cycle
 * of reading, checking, exporting and reading back. The fixture supplies a small schema and the
 * function everything, which runs that cycle and demands that exported text parses and exports the
 * same again. The helpers below it wrap a fragment in the elements that have to surround it, so a
 * case shows only the part that matters. Expected results are the recorded xml errors; asserts are
 * captured during the cycle but not compared.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Platform/QelAssertCapture.h"

#include "Support/PsetTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qel::ifc::def;
using ifctest::pset::errorsOf;
using ifctest::pset::Records;
using ifctest::pset::Xml;
using pset::PropertySetDef;

// GoogleTest builds a new fixture object for each test, so every test works with its own schema.
class PsetBadInput : public ::testing::Test {
protected:
    void SetUp() override {
        schema = ifctest::pset::schemaFromText(ifctest::pset::miniSchema);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // schema without checking it again.
        ASSERT_TRUE(schema);
        info.schema = schema.get();
    }

    /// Reads, checks, exports and reads back the set of `text`; the errors of the first reading and
    /// check. Texts that do not parse give no set and no errors.
    Records everything(const std::string& text) {
        // Stays open for the whole cycle, including the read back, because damaged input may raise
        // asserts at any step. What it collects is not looked at.
        qel::assert::ScopedAssertCapture capture;
        const Xml xml(text);
        if (!xml.root)
            return {};
        xml::XmlSetErrors errors;
        const PropertySetDef set(xml.root, errors);
        // Adds to the same list that the reading filled, so the reading errors come before those
        // of the check.
        set.checkForErrors(*schema, errors);
        const std::string first = ifctest::pset::exportText(set, &info);
        // Runs the export a second time without a schema; the text is dropped, since only getting
        // through it matters.
        ifctest::pset::exportText(set, nullptr);
        // The first export may differ from the input, for example because unknown elements are
        // gone. From then on nothing may change: reading the exported text and exporting it again
        // has to give the same text.
        const Xml again(first);
        EXPECT_TRUE(again.root) << first;
        // EXPECT does not stop the function, so the null root needs this test of its own. ASSERT
        // is no option here, as it can only be used in functions that return void.
        if (again.root) {
            xml::XmlSetErrors againErrors;
            const PropertySetDef readBack(again.root, againErrors);
            readBack.checkForErrors(*schema, againErrors);
            EXPECT_EQ(ifctest::pset::exportText(readBack, &info), first);
        }
        return errorsOf(errors);
    }

    // Declared before info, which keeps a plain pointer to it. Members are destroyed in reverse
    // order, so info goes first.
    std::unique_ptr<qel::ifc::def::schema::Schema> schema;
    xml::ExtraExportInfo info;
};

std::string inSet(const std::string& body) {
    return "<PropertySetDef>" + body + "</PropertySetDef>";
}

// The wrappers build on each other: inKind puts its fragment into a PropertyType and hands it to
// this function, which adds the property and its list, and inSet adds the root.
std::string inProperty(const std::string& body) {
    return inSet("<PropertyDefs><PropertyDef>" + body + "</PropertyDef></PropertyDefs>");
}

std::string inKind(const std::string& kind) {
    return inProperty("<PropertyType>" + kind + "</PropertyType>");
}

/// One set with a property per kind.
std::string inKinds(const std::vector<std::string>& kinds) {
    // Each kind needs a property of its own, because a PropertyType takes its kind from the first
    // child element and ignores the rest.
    std::string properties;
    for (const std::string& kind : kinds)
        properties += "<PropertyDef><PropertyType>" + kind + "</PropertyType></PropertyDef>";
    return inSet("<PropertyDefs>" + properties + "</PropertyDefs>");
}

TEST_F(PsetBadInput, MissingEmptyAndUnknownPiecesAtEveryLevel) {
    const std::string unknown = "Unknown xml node";
    struct Case {
        const char* name;
        std::string text;
        Records errors;
    };
    // Errors are expected in document order. An empty ifdguid is an error but an empty
    // templatetype is not. An unknown element is reported once and not entered, so the PropertyDef
    // inside Foo leaves no trace. X11 is missing from the expected list because a
    // TypeComplexProperty does not report unknown children, while X12 is one level deeper, inside
    // a property, and is reported. The last case expects no error since an unknown kind raises
    // only an assert.
    const std::vector<Case> cases = {
        {"empty root", "<PropertySetDef/>", {}},
        {"empty attributes",
         R"(<PropertySetDef ifdguid="" templatetype=""><IfcVersion version=""/><Name/><Definition/></PropertySetDef>)",
         {{"", "Illegal ifdguid in xml file"}}},
        {"identifier and template type that do not parse",
         R"(<PropertySetDef ifdguid="{not-a-guid}" templatetype="pset_typedrivenonly"/>)",
         {{"{not-a-guid}", "Illegal ifdguid in xml file"},
          {"pset_typedrivenonly", "Illegal templatetype used"}}},
        {"unknown at set level",
         inSet("<Foo><PropertyDef><Name>x</Name></PropertyDef></Foo>"),
         {{"Foo", unknown}}},
        {"empty property", inProperty(""), {}},
        {"empty elements of a property",
         inProperty(
             "<Name/><Definition/><NameAliases/><DefinitionAliases><DefinitionAlias/></DefinitionAliases>"
             "<PropertyType/><ValueDef/>"),
         {}},
        {"aliases without lang or text",
         inProperty(
             R"(<NameAliases><NameAlias lang="">x</NameAlias><NameAlias lang="en"/><NameAlias>y</NameAlias>)"
             R"(</NameAliases>)"),
         {}},
        {"unknown in every kind",
         inKinds(
             {"<TypePropertySingleValue><X1/></TypePropertySingleValue>",
              "<TypePropertyReferenceValue><X2/></TypePropertyReferenceValue>",
              "<TypePropertyEnumeratedValue><X3/><ConstantList><ConstantDef><X4/></ConstantDef></"
              "ConstantList>"
              "</TypePropertyEnumeratedValue>",
              "<TypePropertyBoundedValue><X5/><ValueRangeDef><X6/></ValueRangeDef></"
              "TypePropertyBoundedValue>",
              "<TypePropertyTableValue><X7/><DefiningValue><X8/></DefiningValue></TypePropertyTableValue>",
              "<TypePropertyListValue><X9/><ListValue><X10/></ListValue></TypePropertyListValue>",
              "<TypeComplexProperty><X11/><PropertyDef><X12/></PropertyDef></TypeComplexProperty>"}),
         {{"X1", unknown},
          {"X2", unknown},
          {"X3", unknown},
          {"X4", unknown},
          {"X5", unknown},
          {"X6", "Unknown xml node in ValueRangeDef"},
          {"X7", unknown},
          {"X8", unknown},
          {"X9", unknown},
          {"X10", unknown},
          {"X12", unknown}}},
        {"kinds without attributes",
         inKinds(
             {"<TypePropertySingleValue><DataType/><UnitType/></TypePropertySingleValue>",
              "<TypePropertyBoundedValue><ValueRangeDef><LowerBoundValue/><UpperBoundValue/></ValueRangeDef>"
              "</TypePropertyBoundedValue>",
              "<TypePropertyEnumeratedValue><EnumList><EnumItem/></EnumList><ConstantList><ConstantDef/>"
              "</ConstantList></TypePropertyEnumeratedValue>",
              "<TypePropertyTableValue><Expression/><DefiningValue/><DefinedValue><Value/></DefinedValue>"
              "</TypePropertyTableValue>",
              "<TypePropertyListValue><ListValue/><ListValue><DataType/></ListValue></"
              "TypePropertyListValue>"}),
         {{"UnitType", unknown}}},
        {"a property element in place of its type", inKind("<PropertyDef><Name>x</Name></PropertyDef>"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(everything(c.text), c.errors);
    }
}

// Puts the same run of bytes into names, identifiers, attributes and items. Bytes above 127 are
// included, so the text is not valid UTF-8, and it must still come back from an export as it was
// first read.
TEST_F(PsetBadInput, TextsWithBytesOfAnyValue) {
    std::string bytes;
    // Leaves out the characters that would end a text or an attribute value or start an entity, so
    // the xml stays well formed. Of the values 1 to 255 that keeps 252.
    for (int value = 1; value < 256; ++value)
        if (value != '<' && value != '&' && value != '"')
            bytes.push_back(static_cast<char>(value));
    const std::string text =
        R"(<PropertySetDef ifdguid=")" + bytes + R"(" templatetype=")" + bytes + R"("><Name>)" + bytes +
        R"(</Name><ApplicableClasses><ClassName>)" + bytes +
        R"(</ClassName></ApplicableClasses><PropertyDefs>)" + R"(<PropertyDef ifdguid=")" + bytes +
        R"("><Name>)" + bytes + R"(</Name><NameAliases><NameAlias lang=")" + bytes + R"(">)" + bytes +
        R"(</NameAlias></NameAliases><PropertyType><TypePropertyEnumeratedValue>)" + R"(<EnumList name=")" +
        bytes + R"("><EnumItem>)" + bytes +
        R"(</EnumItem></EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef><PropertyDef><Name>b</Name>)" +
        R"(<PropertyType><TypePropertyBoundedValue><DataType type=")" + bytes + R"("/><ValueRangeDef>)" +
        R"(<LowerBoundValue value=")" + bytes +
        R"("/></ValueRangeDef></TypePropertyBoundedValue></PropertyType>)" +
        R"(</PropertyDef></PropertyDefs></PropertySetDef>)";
    const Xml xml(text);
    ASSERT_TRUE(xml.root);
    xml::XmlSetErrors errors;
    const PropertySetDef set(xml.root, errors);
    // Has to be compared before checkForErrors runs, because the check writes to the same list.
    EXPECT_EQ(errors.errors.size(), 3u); // two identifiers and the template type
    ASSERT_EQ(set.propertyDefs.size(), 2u);
    // The parser folds line breaks; everything else arrives as written and is written back.
    const std::string name = set.propertyDefs[0]->name;
    // 252 bytes went in, so the limit leaves a little room for folded line breaks but would notice
    // a text that was cut off at some byte.
    EXPECT_GT(name.size(), 240u);
    set.checkForErrors(*schema, errors);
    const Xml again(ifctest::pset::exportText(set, &info));
    ASSERT_TRUE(again.root);
    xml::XmlSetErrors againErrors;
    const PropertySetDef readBack(again.root, againErrors);
    ASSERT_EQ(readBack.propertyDefs.size(), 2u);
    // Compared with the first reading and not with the raw bytes, since the parser has already
    // folded the line breaks there.
    EXPECT_EQ(readBack.propertyDefs[0]->name, name);
    // at() throws if the alias was lost on the way, where plain indexing of an empty list would be
    // undefined.
    EXPECT_EQ(readBack.propertyDefs[0]->nameAliases.entries.at(0).value,
              set.propertyDefs[0]->nameAliases.entries[0].value);
    const auto* bounded =
        dynamic_cast<const pset::TypePropertyBoundedValue*>(readBack.propertyDefs[1]->type.get());
    ASSERT_NE(bounded, nullptr);
    // The cast to a reference throws std::bad_cast if the first reading chose another kind, so no
    // null test is needed.
    EXPECT_EQ(bounded->lowerBound,
              dynamic_cast<const pset::TypePropertyBoundedValue&>(*set.propertyDefs[1]->type).lowerBound);

    // A zero byte inside a text is never a crash, whatever the parser makes of it.
    std::string withZero = inProperty("<Name>a</Name>");
    withZero.insert(withZero.find('a'), 1, '\0');
    everything(withZero);
}

// Applies four random edits to a well-formed set, 300 times over, and runs each result through the
// full cycle. The edits lean towards ones that keep the xml parsable, because text that does not
// parse returns early and never reaches the property readers.
TEST_F(PsetBadInput, RandomlyDamagedFilesNeverCrash) {
    const std::string seed = inSet(
        R"(<Name>Pset_Damaged</Name><ApplicableClasses><ClassName>IfcWall/SOLIDWALL</ClassName></ApplicableClasses>)"
        R"(<PropertyDefs><PropertyDef ifdguid="aa3b8880d21511e1800000215ad4efdf"><Name>A</Name><PropertyType>)"
        R"(<TypePropertyBoundedValue><DataType type="IfcLengthMeasure"/><ValueRangeDef><LowerBoundValue value="0"/>)"
        R"(</ValueRangeDef></TypePropertyBoundedValue></PropertyType><NameAliases><NameAlias lang="en">a</NameAlias>)"
        R"(</NameAliases></PropertyDef><PropertyDef><Name>B</Name><PropertyType><TypePropertyEnumeratedValue>)"
        R"(<EnumList name="PEnum_B"><EnumItem>X</EnumItem></EnumList><ConstantList><ConstantDef><Name>X</Name>)"
        R"(</ConstantDef></ConstantList></TypePropertyEnumeratedValue></PropertyType></PropertyDef><PropertyDef>)"
        R"(<Name>C</Name><PropertyType><TypeComplexProperty name="C"><PropertyDef><Name>D</Name><PropertyType>)"
        R"(<TypePropertyTableValue><DefiningValue><DataType type="IfcLabel"/></DefiningValue></TypePropertyTableValue>)"
        R"(</PropertyType></PropertyDef></TypeComplexProperty></PropertyType></PropertyDef><PropertyDef><Name>E</Name>)"
        R"(<PropertyType><TypePropertyListValue><ListValue><DataType type="IfcLabel"/></ListValue>)"
        R"(</TypePropertyListValue></PropertyType></PropertyDef></PropertyDefs>)");
    // The fixed seed makes every run of the same build produce the same texts, so a failure can be
    // repeated.
    std::mt19937 random(20261218u);
    // Gives a number from 0 to n - 1; n must not be 0, as the remainder would then be undefined.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Names to swap with one another. Most swaps put a known element where its parent does not
    // expect it, and Foo is a name that the readers do not know.
    const std::vector<std::string> tags = {"PropertySetDef",
                                           "Name",
                                           "ApplicableClasses",
                                           "ClassName",
                                           "PropertyDefs",
                                           "PropertyDef",
                                           "PropertyType",
                                           "TypePropertyBoundedValue",
                                           "DataType",
                                           "ValueRangeDef",
                                           "LowerBoundValue",
                                           "NameAliases",
                                           "NameAlias",
                                           "TypePropertyEnumeratedValue",
                                           "EnumList",
                                           "EnumItem",
                                           "ConstantList",
                                           "ConstantDef",
                                           "TypeComplexProperty",
                                           "TypePropertyTableValue",
                                           "DefiningValue",
                                           "TypePropertyListValue",
                                           "ListValue",
                                           "Foo"};
    std::size_t parsed = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = seed;
        for (int edit = 0; edit < 4; ++edit) {
            switch (pick(4)) {
            case 0: { // one tag name becomes another, everywhere, so that the text stays well formed
                const std::string& from = tags[pick(tags.size())];
                const std::string& to = tags[pick(tags.size())];
                for (const std::string prefix : {"<", "</"})
                    for (auto at = text.find(prefix + from); at != std::string::npos;
                         at = text.find(prefix + from, at + prefix.size() + to.size())) {
                        // Makes sure that the whole name matched and not just its beginning: with
                        // Name as the old name, "<Name>" is changed but "<NameAlias" is left
                        // alone. Reading one past the last character is allowed and gives a zero.
                        const char next = text[at + prefix.size() + from.size()];
                        if (next == '>' || next == ' ' || next == '/')
                            text.replace(at + prefix.size(), from.size(), to);
                        else
                            at += 1;
                    }
                break;
            }
            case 1: { // an element is dropped or doubled
                const auto open = text.find("<", pick(text.size()));
                // A failed first search is passed on as npos, so the single test below covers both
                // searches.
                const auto close = open == std::string::npos ? open : text.find("</", open + 1);
                if (close == std::string::npos || text[open + 1] == '/')
                    break;
                const auto end = text.find('>', close);
                // The tag name runs from behind the bracket to the first blank, slash or closing
                // bracket. There is always such a character, since the closing tag found above
                // contains a slash.
                const std::string name =
                    text.substr(open + 1, text.find_first_of(" />", open + 1) - open - 1);
                // The first closing tag has to begin with the name of the opening one, which
                // limits the edit to elements without closed children. "<EnumItem>X</EnumItem>"
                // qualifies, whereas a PropertyDef first meets "</Name" and is skipped.
                if (end == std::string::npos || text.compare(close + 2, name.size(), name) != 0)
                    break;
                const std::string element = text.substr(open, end + 1 - open);
                // One time in two the element is removed, otherwise a copy is put in front of it.
                if (pick(2) == 0)
                    text.erase(open, element.size());
                else
                    text.insert(open, element);
                break;
            }
            case 2: { // a text or attribute value gets bytes of any value
                auto at = text.find_first_of(">\"", pick(text.size()));
                // Nothing is inserted behind the last character, as text after the root element
                // would be no text or attribute value.
                if (at == std::string::npos || at + 1 >= text.size())
                    break;
                std::string junk;
                // The start value is drawn once, so there are 0 to 11 attempts. Markup characters
                // are skipped without a replacement, which can make the inserted run shorter.
                for (std::size_t i = pick(12); i > 0; --i) {
                    // Yields 1 to 255, so this edit never inserts a zero byte.
                    const char c = static_cast<char>(1 + pick(255));
                    if (c != '<' && c != '&' && c != '"')
                        junk.push_back(c);
                }
                text.insert(at + 1, junk);
                break;
            }
            default: // raw damage, which mostly breaks the text
                // Takes effect in a quarter of the draws, which makes it one edit in sixteen.
                // About three texts in four therefore get through their four edits without raw
                // damage. Erasing past the end is harmless, as erase stops at the end of the text.
                if (pick(4) == 0)
                    text.erase(pick(text.size()), 1 + pick(20));
                break;
            }
        }
        SCOPED_TRACE(text);
        everything(text);
        // Parses once more just to count: a root that differs from the empty element adds 1.
        parsed += Xml(text).root != qel::xml::const_Element();
    }
    // More than half of the 300 texts must parse; otherwise the test would mostly exercise the
    // early return and say little about the readers.
    EXPECT_GT(parsed, 150u);
}

TEST_F(PsetBadInput, AFileOfSeveralMegabytes) {
    std::string text = "<PropertySetDef><Name>Pset_Large</Name><PropertyDefs>";
    const std::vector<std::string> kinds = {
        R"(<TypePropertySingleValue><DataType type="IfcLengthMeasure"/></TypePropertySingleValue>)",
        R"(<TypePropertyEnumeratedValue><EnumList name="PEnum_E"><EnumItem>A</EnumItem><EnumItem>B</EnumItem>)"
        R"(</EnumList></TypePropertyEnumeratedValue>)",
        R"(<TypePropertyBoundedValue><DataType type="IfcLabel"/></TypePropertyBoundedValue>)",
        R"(<TypePropertyListValue><ListValue><DataType type="IfcLabel"/></ListValue></TypePropertyListValue>)",
    };
    const std::size_t count = 30000;
    // The four kinds take turns, so each occurs 7500 times, and the running number in the name
    // lets the last property be recognised.
    for (std::size_t i = 0; i < count; ++i)
        text += "<PropertyDef><Name>P" + std::to_string(i) + "</Name><Definition>" + std::string(40, 'd') +
                "</Definition><PropertyType>" + kinds[i % kinds.size()] +
                "</PropertyType><NameAliases><NameAlias "
                "lang=\"en\">alias</NameAlias></NameAliases></PropertyDef>";
    text += "</PropertyDefs></PropertySetDef>";
    // Keeps the test honest about its size: if the pieces above are shortened, it fails here
    // instead of quietly testing a smaller file.
    ASSERT_GT(text.size(), 5'000'000u);

    const Xml xml(text);
    ASSERT_TRUE(xml.root);
    xml::XmlSetErrors errors;
    const PropertySetDef set(xml.root, errors);
    ASSERT_EQ(set.propertyDefs.size(), count);
    // The last property has to be P29999, which together with the count shows that reading went
    // through to the end in order.
    EXPECT_EQ(set.propertyDefs.back()->name, "P" + std::to_string(count - 1));
    EXPECT_TRUE(set.checkForErrors(*schema, errors));
    EXPECT_TRUE(errors.errors.empty());
    const Xml again(ifctest::pset::exportText(set, &info));
    xml::XmlSetErrors againErrors;
    const PropertySetDef readBack(again.root, againErrors);
    EXPECT_EQ(readBack.propertyDefs.size(), count);
}

// Code that called itself once per level would need 100000 nested calls here, so the cycle has to
// pass over, and release, such a tree without using up the stack.
TEST_F(PsetBadInput, DeeplyNestedUnknownElements) {
    const std::size_t levels = 100000;
    std::string body;
    for (std::size_t i = 0; i < levels; ++i)
        body += "<Foo>";
    for (std::size_t i = 0; i < levels; ++i)
        body += "</Foo>";
    // One record stands for all the levels, because an unknown element is reported and its content
    // is not entered. The record also proves that text of this depth parses; the empty list
    // expected next would be returned for unparsable text as well.
    EXPECT_EQ(everything(inProperty("<Name>x</Name>" + body)), (Records{{"Foo", "Unknown xml node"}}));
    EXPECT_EQ(everything(inKind("<TypeComplexProperty>" + body + "</TypeComplexProperty>")), Records{});
}

} // namespace
