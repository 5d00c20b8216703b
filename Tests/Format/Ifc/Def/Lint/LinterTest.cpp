// Lint against the real IFC4 schema: defects planted in copies of published files, one case per
// check on small sets, findings across files, and facts of the published folders counted here.
#include "Format/Ifc/Def/Lint/IfcLinter.h"
#include "Support/Corpus.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using qel::ifc::def::lint::FileLint;
using qel::ifc::def::lint::Finding;
using qel::ifc::def::lint::Linter;
using qel::ifc::def::lint::Severity;
using qel::ifc::def::schema::Schema;

// Reads a release's schema on the first request and keeps it for the rest of the process, so the
// tests share one parse. The reference stays valid because the static map owns the schema and
// nothing erases entries.
const Schema& corpusSchema(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Schema>> schemas;
    auto& schema = schemas[name];
    // A reference into the map: a new name first inserts a null pointer, and the assignment below
    // fills that same entry.
    if (!schema) {
        std::ifstream in(ifctest::dataDir() / "express" / (name + ".exp"), std::ios::binary);
        schema = ifctest::loadSchema(in);
    }
    return *schema;
}

// 1-based line and column where `needle` starts in `text`, counted here from the text itself.
std::pair<std::size_t, std::size_t> placeOf(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    const auto lineStart = text.rfind('\n', at);
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
    // The column counts bytes from the character after the last newline. In "ab\ncd" the newline
    // is at 2, so "d" at 4 gives 4 - 3 + 1 = 2. On the first line there is no newline and the
    // column is the offset plus one.
    return {line, at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1};
}

// Changes one occurrence only, the first or, with `last`, the last. The text is taken by value, so
// the caller's original can serve for the next defect. When `from` is absent, the expectation
// fails and std::string::replace then throws, so an unchanged text is never linted as if it held
// the defect.
std::string replaced(std::string text, const std::string& from, const std::string& to, bool last = false) {
    const auto at = last ? text.rfind(from) : text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Gives the first finding with this code, or null. The pointer leads into `lint`, so with a
// temporary argument it may be used only within the same expression.
const Finding* findingOf(const FileLint& lint, const std::string& code) {
    const auto found = std::find_if(lint.findings.begin(), lint.findings.end(),
                                    [&](const Finding& f) { return f.code == code; });
    return found == lint.findings.end() ? nullptr : &*found;
}

// Text for failure messages, one "code@line message" per finding, so that a wrong count also shows
// what was reported.
std::string codesOf(const FileLint& lint) {
    std::string codes;
    for (const auto& finding : lint.findings)
        codes += finding.code + "@" + std::to_string(finding.line) + " " + finding.message + "\n";
    return codes;
}

class LinterTest : public ::testing::Test {
protected:
    // The requirement stands in SetUp because a skip or a fatal failure there keeps the test body
    // from running.
    void SetUp() override { IFC_REQUIRE_CORPUS(); }
};

TEST_F(LinterTest, PlantedDefectsAreFoundAtTheirPlaceWithTheRightSuggestion) {
    const Linter linter(corpusSchema("IFC4"));
    const std::string original =
        ifctest::readFile(ifctest::dataDir() / "psd/IFC4/Pset_PipeSegmentTypeCulvert.xml");
    // The untouched copy must give no finding; only then can the single finding after each change
    // be put down to that change.
    EXPECT_TRUE(linter.lintText("copy.xml", original).findings.empty())
        << codesOf(linter.lintText("copy.xml", original));

    // `from` becomes `to` in the copy, and `marker` is the text in the changed copy where the
    // finding is expected. An empty `suggestion` means that suggestions are not checked.
    struct Plant {
        std::string code, from, to, marker, suggestion;
    };
    // After the renaming, "<Name>InternalWidth</Name>" occurs twice. The marker of the duplicate
    // therefore runs on into the definition that follows, so that it matches the renamed property
    // and not the earlier one of that name.
    const std::vector<Plant> plants{
        {"unknown-data-type", "\"IfcLengthMeasure\"", "\"IfcLenghtMeasure\"", "IfcLenghtMeasure",
         "IfcLengthMeasure"},
        {"bad-predefined-type", "IfcPipeSegment/CULVERT", "IfcPipeSegment/CULVRT",
         "<ClassName>IfcPipeSegment", "CULVERT"},
        {"missing-data-type", "<DataType type=\"IfcLengthMeasure\" />", "<DataType />", "<DataType />", ""},
        {"duplicate-property", "<Name>ClearDepth</Name>", "<Name>InternalWidth</Name>",
         "<Name>InternalWidth</Name>\n      <Definition>The clear depth", ""},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.code);
        // The empty data type goes into the second property, ClearDepth.
        const std::string text = replaced(original, plant.from, plant.to, plant.code == "missing-data-type");
        const auto lint = linter.lintText("copy.xml", text);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(lint.findings.size(), 1u) << codesOf(lint);
        const Finding& finding = lint.findings[0];
        EXPECT_EQ(finding.code, plant.code);
        EXPECT_EQ(finding.file, "copy.xml");
        EXPECT_EQ(finding.set, "Pset_PipeSegmentTypeCulvert");
        // The place is looked up in the changed text, not in the original, since a replacement may
        // differ in length from what it replaces.
        const auto [line, column] = placeOf(text, plant.marker);
        EXPECT_EQ(finding.line, line);
        // Only this marker begins at the faulty attribute value itself, so the column is expected
        // there and not at the element's start. The other markers begin at a tag, and for them
        // just the line is compared.
        if (plant.code == "unknown-data-type") {
            EXPECT_EQ(finding.column, column);
        }
        if (!plant.suggestion.empty()) {
            ASSERT_FALSE(finding.suggestions.empty());
            // The suggestion may stand anywhere in the list here, but the message has to ask about
            // this very one.
            EXPECT_NE(std::find(finding.suggestions.begin(), finding.suggestions.end(), plant.suggestion),
                      finding.suggestions.end());
            EXPECT_NE(finding.message.find("did you mean '" + plant.suggestion + "'?"), std::string::npos)
                << finding.message;
        }
    }
}

// Wraps the properties in a set that gives no finding through its own parts, so a case can expect
// exactly one. Head and classes can be replaced to plant a defect there; empty `classes` leaves an
// ApplicableClasses element with nothing in it.
std::string propertySet(const std::string& properties,
                        const std::string& head = "<IfcVersion version=\"IFC4\"/>",
                        const std::string& classes = "<ClassName>IfcWall</ClassName>") {
    return "<PropertySetDef templatetype=\"PSET_TYPEDRIVENOVERRIDE\">\n  " + head +
           "\n  <Name>Pset_Test</Name>\n  <ApplicableClasses>" + classes +
           "</ApplicableClasses>\n  <PropertyDefs>\n" + properties +
           "\n  </PropertyDefs>\n</PropertySetDef>\n";
}

std::string single(const std::string& inner, const std::string& name = "Width") {
    return "<PropertyDef><Name>" + name + "</Name><PropertyType><TypePropertySingleValue>" + inner +
           "</TypePropertySingleValue></PropertyType></PropertyDef>";
}

TEST_F(LinterTest, EachCheckGivesOneFindingWithItsValueAndSuggestion) {
    const Linter linter(corpusSchema("IFC4"));
    const std::string length = "<DataType type=\"IfcLengthMeasure\"/>";
    // `value` is compared exactly, blanks included: "Width " keeps its trailing blank while the
    // suggestion is "Width". An empty `value` is also checked, whereas an empty `suggestion` is
    // not.
    struct Case {
        std::string name, xml, code, value, suggestion;
    };
    // Some cases also show what is accepted beside the defect. UnknownElement keeps a correct Name
    // so that no second finding arises, and UnknownBound has "?" as its upper bound, which is not
    // reported. In DuplicateEnumItem the third item is " A", yet it counts as a repeat of "A" and
    // is reported without the blank.
    const std::vector<Case> cases{
        {"PaddedName", propertySet(single(length, "Width ")), "padded-name", "Width ", "Width"},
        {"UnitWrittenAsMeasure",
         propertySet(single("<DataType type=\"IfcPowerMeasure\"/><UnitType type=\"IFCPOWERMEASURE\"/>")),
         "unknown-unit-type", "IFCPOWERMEASURE", "POWERUNIT"},
        {"PaddedUnit", propertySet(single(length + "<UnitType type=\"LENGTHUNIT \"/>")), "padded-unit-type",
         "LENGTHUNIT ", "LENGTHUNIT"},
        {"UnitWithoutType", propertySet(single(length + "<UnitType/>")), "missing-unit-type", "", ""},
        {"PaddedReference",
         propertySet("<PropertyDef><Name>Material</Name><PropertyType><TypePropertyReferenceValue "
                     "reftype=\"IfcMaterial \"/></PropertyType></PropertyDef>"),
         "padded-data-type", "IfcMaterial ", "IfcMaterial"},
        {"EntityAsDataType", propertySet(single("<DataType type=\"IfcWall\"/>")), "not-a-defined-type",
         "IfcWall", ""},
        {"NoValueType", propertySet(single("<DataType type=\"IfcWallTypeEnum\"/>")), "not-a-value-type",
         "IfcWallTypeEnum", ""},
        {"UnknownKind",
         propertySet("<PropertyDef><Name>Width</Name><PropertyType><TypePropertySingelValue/></PropertyType>"
                     "</PropertyDef>"),
         "unknown-value-kind", "TypePropertySingelValue", "TypePropertySingleValue"},
        {"UnknownElement",
         propertySet(
             "<PropertyDef><Nme>Width</Nme><Name>Width</Name><PropertyType><TypePropertySingleValue>" +
             length + "</TypePropertySingleValue></PropertyType></PropertyDef>"),
         "unknown-element", "Nme", "Name"},
        {"EmptyEnumeration",
         propertySet("<PropertyDef><Name>Kind</Name><PropertyType><TypePropertyEnumeratedValue><EnumList "
                     "name=\"PEnum_Kind\"/></TypePropertyEnumeratedValue></PropertyType></PropertyDef>"),
         "empty-enumeration", "", ""},
        {"DuplicateEnumItem",
         propertySet("<PropertyDef><Name>Kind</Name><PropertyType><TypePropertyEnumeratedValue><EnumList>"
                     "<EnumItem>A</EnumItem><EnumItem>B</EnumItem><EnumItem> A</EnumItem></EnumList>"
                     "</TypePropertyEnumeratedValue></PropertyType></PropertyDef>"),
         "duplicate-enum-item", "A", ""},
        {"UnknownBound",
         propertySet("<PropertyDef><Name>Width</Name><PropertyType><TypePropertyBoundedValue>" + length +
                     "<ValueRangeDef><LowerBoundValue value=\"zero\"/><UpperBoundValue value=\"?\"/>"
                     "</ValueRangeDef></TypePropertyBoundedValue></PropertyType></PropertyDef>"),
         "unknown-bound", "zero", ""},
        {"NoClasses", propertySet(single(length), "<IfcVersion version=\"IFC4\"/>", ""),
         "no-applicable-classes", "", ""},
        {"BadTemplateType",
         replaced(propertySet(single(length)), "PSET_TYPEDRIVENOVERRIDE", "PSET_TYPEDRIVENOVERIDE"),
         "bad-template-type", "PSET_TYPEDRIVENOVERIDE", "PSET_TYPEDRIVENOVERRIDE"},
        {"UnknownQuantityType",
         "<QtoSetDef><Name>Qto_Test</Name><ApplicableClasses><ClassName>IfcWall</ClassName></"
         "ApplicableClasses>"
         "<QtoDefs><QtoDef><Name>Length</Name><QtoType>Q_LENGHT</QtoType></QtoDef></QtoDefs></QtoSetDef>",
         "unknown-quantity-type", "Q_LENGHT", "Q_LENGTH"},
        {"EmptyQuantityType",
         "<QtoSetDef><Name>Qto_Test</Name><ApplicableClasses><ClassName>IfcWall</ClassName></"
         "ApplicableClasses>"
         "<QtoDefs><QtoDef><Name>Length</Name><QtoType/></QtoDef></QtoDefs></QtoSetDef>",
         "missing-quantity-type", "", ""},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, as all cases run through the same assertions.
        SCOPED_TRACE(c.name);
        const auto lint = linter.lintText("case.xml", c.xml);
        // One finding each: a soft assertion behind it is folded in, never reported beside it.
        ASSERT_EQ(lint.findings.size(), 1u) << codesOf(lint);
        const Finding& finding = lint.findings[0];
        EXPECT_EQ(finding.code, c.code);
        EXPECT_EQ(finding.value, c.value);
        EXPECT_TRUE(finding.debug.empty());
        EXPECT_GE(finding.line, 1u);
        // Stricter than the test on planted defects: the expected suggestion has to come first in
        // the list.
        if (!c.suggestion.empty()) {
            ASSERT_FALSE(finding.suggestions.empty());
            EXPECT_EQ(finding.suggestions.front(), c.suggestion);
        }
    }
}

TEST_F(LinterTest, NumericBoundsAndAnUntouchedSetGiveNoFinding) {
    const Linter linter(corpusSchema("IFC4"));
    // The lower bound has a sign, a fraction and an exponent, and the upper one is "?"; both must
    // pass as bounds.
    const auto lint = linter.lintText(
        "bounds.xml",
        propertySet(
            "<PropertyDef><Name>Width</Name><PropertyType><TypePropertyBoundedValue><DataType "
            "type=\"IfcLengthMeasure\"/><ValueRangeDef><LowerBoundValue value=\"-1.5e3\"/><UpperBoundValue "
            "value=\"?\"/></ValueRangeDef></TypePropertyBoundedValue></PropertyType></PropertyDef>"));
    EXPECT_TRUE(lint.findings.empty()) << codesOf(lint);
}

TEST_F(LinterTest, AnotherReleaseGivesOneFindingAndKeepsTheOthersAsNotes) {
    const Linter linter(corpusSchema("IFC4"));
    // Three things are wrong at once: the release, the class IfcWal and the data type IfcLabl.
    // Each must still be reported.
    const auto lint = linter.lintText("old.xml", propertySet(single("<DataType type=\"IfcLabl\"/>"),
                                                             "<IfcVersion version=\"2x3 TC1\"/>",
                                                             "<ClassName>IfcWal</ClassName>"));
    ASSERT_EQ(lint.findings.size(), 3u) << codesOf(lint);
    EXPECT_EQ(lint.findings[0].code, "version-mismatch");
    EXPECT_EQ(lint.findings[0].severity, Severity::Error);
    // Starts at 1 because the mismatch itself comes first and stays an error; what follows it is
    // lowered to a note.
    for (std::size_t i = 1; i < lint.findings.size(); ++i)
        EXPECT_EQ(lint.findings[i].severity, Severity::Note) << lint.findings[i].code;
    // Looked up by code, so the test does not depend on the order of the notes.
    const Finding* unknownClass = findingOf(lint, "unknown-class");
    ASSERT_TRUE(unknownClass);
    ASSERT_FALSE(unknownClass->suggestions.empty());
    EXPECT_EQ(unknownClass->suggestions.front(), "IfcWall");
    // The same release in another spelling is no mismatch.
    EXPECT_FALSE(findingOf(linter.lintText("same.xml", propertySet(single("<DataType type=\"IfcLabel\"/>"),
                                                                   "<IfcVersion version=\"ifc4_ADD2\"/>")),
                           "version-mismatch"));
}

TEST_F(LinterTest, SetNamesAndIdentifiersMetInEarlierFilesAreReported) {
    // Not const, unlike in the tests on single files: lintText leaves the linter as it is, while
    // vAdd gathers results in it.
    Linter linter(corpusSchema("IFC4"));
    const std::string guid = "ifdguid=\"0123456789abcdef0123456789abcdef\"";
    // The search text ends in ">", so it passes over the enclosing "<PropertyDefs>" and the
    // identifier lands on the property.
    const std::string first = replaced(propertySet(single("<DataType type=\"IfcLabel\"/>")), "<PropertyDef>",
                                       "<PropertyDef " + guid + ">");
    // Only the case of the set name changes, and it must still count as the same set. The property
    // keeps its identifier, which gives the second finding.
    std::string second = replaced(first, "Pset_Test", "PSET_TEST");
    // The order of adding decides which file is blamed: b.xml comes second, so it carries the
    // finding and its message points back to a.xml.
    linter.vAdd(linter.lintText("a.xml", first));
    linter.vAdd(linter.lintText("b.xml", second));
    ASSERT_EQ(linter.findings().size(), 2u);
    EXPECT_EQ(linter.findings()[0].code, "duplicate-set");
    EXPECT_EQ(linter.findings()[1].code, "duplicate-identifier");
    EXPECT_EQ(linter.findings()[1].file, "b.xml");
    EXPECT_NE(linter.findings()[1].message.find("a.xml:"), std::string::npos);
    EXPECT_EQ(linter.filesGet(), 2u);
}

TEST_F(LinterTest, FilesThatAreNoSetsGiveOneFindingEach) {
    const Linter linter(corpusSchema("IFC4"));
    const auto broken = linter.lintText("broken.xml", "<PropertySetDef>\n  <Name>x</Nam>\n</PropertySetDef>");
    ASSERT_EQ(broken.findings.size(), 1u);
    EXPECT_EQ(broken.findings[0].code, "xml-error");
    EXPECT_EQ(broken.findings[0].line, 2u);
    EXPECT_EQ(linter.lintText("notes.xml", "<Notes/>").findings.at(0).code, "unknown-root");
    // A missing file must come back as a result with a finding of its own, not as an exception.
    const auto missing = linter.lintFile(ifctest::dataDir() / "no-such-file.xml");
    EXPECT_FALSE(missing.readable);
    EXPECT_EQ(missing.findings.at(0).code, "unreadable-file");
}

// ---- the published folders ------------------------------------------------------------------------

std::vector<Finding> lintFolder(const std::string& schema, const std::string& folder) {
    // One linter takes the whole folder, so findings that depend on earlier files, such as a
    // repeated set name, are included. The list is returned by value because the linter ends with
    // the function.
    Linter linter(corpusSchema(schema));
    for (const auto& path : ifctest::filesUnder(ifctest::dataDir() / "psd" / folder, ".xml"))
        linter.vAdd(linter.lintFile(path));
    return linter.findings();
}

TEST_F(LinterTest, PublishedIfc4FilesGiveTheirKnownDefectsWhereTheyStand) {
    const auto findings = lintFolder("IFC4", "IFC4");
    // Pairs of file and line, so the comparison below checks where each empty type stands and not
    // just how many there are.
    std::set<std::pair<std::string, std::size_t>> emptyTypes, expectedEmptyTypes;
    std::size_t predefined = 0, unbound = 0, expectedUnbound = 0;
    for (const auto& finding : findings) {
        if (finding.code == "missing-data-type")
            emptyTypes.emplace(finding.file, finding.line);
        if (finding.code == "no-applicable-classes")
            ++unbound;
        // Both codes go into one total, and both messages must quote the value. Only a bad
        // predefined type must also come with a suggestion.
        if (finding.code == "bad-predefined-type" || finding.code == "no-predefined-type") {
            ++predefined;
            EXPECT_NE(finding.message.find("'" + finding.value + "'"), std::string::npos) << finding.message;
        }
        if (finding.code == "bad-predefined-type") {
            EXPECT_FALSE(finding.suggestions.empty()) << finding.message;
        }
    }
    // Counted from the bytes: each "<DataType />" line, and each file without a class name.
    for (const auto& path : ifctest::filesUnder(ifctest::dataDir() / "psd/IFC4", ".xml")) {
        const std::string text = ifctest::readFile(path);
        std::size_t line = 1;
        for (std::size_t at = 0; at < text.size(); ++at) {
            // 12 is the length of "<DataType />". The path is written as lintFile received it, so
            // that the pairs can equal those taken from the findings.
            if (text.compare(at, 12, "<DataType />") == 0)
                expectedEmptyTypes.emplace(path.string(), line);
            line += text[at] == '\n';
        }
        expectedUnbound += text.find("<ClassName>") == std::string::npos;
    }
    // The fixed numbers keep the comparisons from passing with nothing on either side. The
    // predefined types have only their number, as they are not counted from the bytes.
    EXPECT_EQ(predefined, 20u);
    EXPECT_EQ(emptyTypes.size(), 16u);
    EXPECT_EQ(emptyTypes, expectedEmptyTypes);
    EXPECT_EQ(unbound, 4u);
    EXPECT_EQ(unbound, expectedUnbound);
}

TEST_F(LinterTest, PublishedIfc2x3FilesAreReportedWithoutTheLibrarysSourcePlaces) {
    const auto findings = lintFolder("IFC2X3", "IFC2X3");
    // Without this, an empty list would skip the loop and the test would pass unchecked.
    EXPECT_FALSE(findings.empty());
    for (const auto& finding : findings) {
        EXPECT_EQ(finding.message.find("Source/"), std::string::npos) << finding.message;
        // A soft assertion must not surface as a finding of its own, nor may a message show a
        // source path of the library.
        EXPECT_NE(finding.code, "soft-assertion") << finding.message;
        EXPECT_GE(finding.line, 1u);
        // The folder is linted against the schema of its own release, so each version it states
        // has to be recognised as matching.
        EXPECT_NE(finding.code, "version-mismatch");
    }
}

} // namespace
