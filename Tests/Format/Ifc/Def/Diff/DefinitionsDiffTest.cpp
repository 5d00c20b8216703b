/*
 * Tests the comparison of two collections of property and quantity sets, first on small XML texts
 * and then on two IFC releases. Helper functions build the XML, collection() turns it into
 * definitions, and the fixture keeps an old and a new collection whose differences are known one
 * by one. The reported changes are flattened to text lines and compared as an ordered list, so
 * both content and order matter. The corpus test takes its expected set names from the file texts,
 * apart from the definition readers.
 */
#include "Format/Ifc/Def/Diff/DefinitionsDiff.h"
#include "Format/Ifc/Def/CorpusDefinitionsSupport.h"
#include "Format/Ifc/Def/DefinitionTestSupport.h"
#include "Support/Corpus.h"
#include "Support/DiffTestSupport.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;
using diff::ChangeKind;
using diff::DefinitionsDiff;
using ifctest::changeLines;
using Lines = std::vector<std::string>;

// Declares the entities named as applicable classes. Data types such as IfcBoolean and
// IfcLengthMeasure are not declared, and collection() still expects the sets to be accepted.
constexpr const char* kSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
ENTITY IfcWall;
END_ENTITY;
ENTITY IfcSlab;
END_ENTITY;
END_SCHEMA;
)";

// `extra` goes between the name and the property type, where the fixture puts a Definition
// element.
std::string single(const std::string& name, const std::string& type, const std::string& extra = {}) {
    return "<PropertyDef><Name>" + name + "</Name>" + extra +
           "<PropertyType><TypePropertySingleValue><DataType type=\"" + type +
           "\"/></TypePropertySingleValue></PropertyType></PropertyDef>";
}

// The list name depends on the property name alone, so an old and a new version of a property
// differ in their items and not in the list name.
std::string enumerated(const std::string& name, const Lines& items) {
    std::string out = "<PropertyDef><Name>" + name +
                      "</Name><PropertyType><TypePropertyEnumeratedValue><EnumList name=\"PEnum_" + name +
                      "\">";
    for (const auto& item : items)
        out += "<EnumItem>" + item + "</EnumItem>";
    return out + "</EnumList></TypePropertyEnumeratedValue></PropertyType></PropertyDef>";
}

// `inner` holds complete PropertyDef elements. The diff names them by path, as in
// "Layer.Thickness".
std::string complex(const std::string& name, const std::string& inner) {
    return "<PropertyDef><Name>" + name + "</Name><PropertyType><TypeComplexProperty name=\"CP_" + name +
           "\">" + inner + "</TypeComplexProperty></PropertyType></PropertyDef>";
}

// The definition text is the same for every set, so only the texts of properties can differ when
// texts are compared.
std::string pset(const std::string& name, const std::string& templateType, const Lines& classes,
                 const std::string& properties) {
    std::string out = "<PropertySetDef templatetype=\"" + templateType + "\"><Name>" + name +
                      "</Name><Definition>About walls.</Definition><ApplicableClasses>";
    for (const auto& c : classes)
        out += "<ClassName>" + c + "</ClassName>";
    return out + "</ApplicableClasses><PropertyDefs>" + properties + "</PropertyDefs></PropertySetDef>";
}

// The applicable class is fixed to IfcWall, which keeps class changes out of the quantity set
// cases.
std::string qto(const std::string& name, const std::vector<std::pair<std::string, std::string>>& quantities) {
    std::string out = "<QtoSetDef><Name>" + name +
                      "</Name><ApplicableClasses><ClassName>IfcWall</ClassName>"
                      "</ApplicableClasses><QtoDefs>";
    for (const auto& [quantity, kind] : quantities)
        out += "<QtoDef><Name>" + quantity + "</Name><QtoType>" + kind + "</QtoType></QtoDef>";
    return out + "</QtoDefs></QtoSetDef>";
}

SchemaPropertySetDefinitions collection(const schema::Schema& schema, const Lines& texts) {
    SchemaPropertySetDefinitions sets;
    for (const auto& text : texts) {
        xml::XmlSetErrors errors;
        auto set = ifctest::setFromXml(text, errors);
        // The set is moved only if it was parsed, because && stops at a null pointer. A refused
        // text is reported with its content and the remaining texts are still added.
        EXPECT_TRUE(set && sets.xmlSetAdd(schema, std::move(set), errors)) << text;
    }
    return sets;
}

class DefinitionsDiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = ifctest::loadSchema(kSchema);
        // Against the new list, IsExternal changes its data type and definition, Status swaps one
        // item, Width changes its kind, Old disappears, and the member inside Layer changes its
        // type.
        const std::string oldProperties =
            single("IsExternal", "IfcBoolean", "<Definition>Outside.</Definition>") +
            enumerated("Status", {"NEW", "EXISTING", "DEMOLISH"}) + single("Width", "IfcLengthMeasure", "") +
            single("Old", "IfcLabel") + complex("Layer", single("Thickness", "IfcLengthMeasure"));
        // The two blanks in "Outside  the building." are deliberate: the reported text must have
        // one. Width keeps its data type, so its change of kind and its new unit are reported
        // without a data type line.
        const std::string newProperties =
            single("IsExternal", "IfcLogical", "<Definition>Outside  the building.</Definition>") +
            enumerated("Status", {"NEW", "EXISTING", "OTHER"}) +
            "<PropertyDef><Name>Width</Name><PropertyType><TypePropertyBoundedValue><DataType "
            "type=\"IfcLengthMeasure\"/><UnitType type=\"LENGTHUNIT\"/></TypePropertyBoundedValue>"
            "</PropertyType></PropertyDef>" +
            complex("Layer", single("Thickness", "IfcPositiveLengthMeasure")) + single("Fresh", "IfcLabel");
        before_ = collection(
            *schema_,
            {pset("Pset_WallCommon", "PSET_TYPEDRIVENOVERRIDE", {"IfcWall"}, oldProperties),
             pset("Pset_Gone", "PSET_OCCURRENCEDRIVEN", {"IfcWall"}, ""),
             qto("Qto_WallBaseQuantities",
                 {{"GrossFootprintArea", "Q_AREA"}, {"Length", "Q_LENGTH"}, {"Width", "Q_LENGTH"}})});
        // "ifcwall" differs from the old class in letter case alone and must not be reported, so
        // IfcSlab is the one added class. The quantity set and GrossFootPrintArea are also
        // respelled, but for names the new spelling is itself a change.
        after_ = collection(
            *schema_,
            {pset("Pset_WallCommon", "PSET_OCCURRENCEDRIVEN", {"ifcwall", "IfcSlab"}, newProperties),
             pset("Pset_Fresh", "PSET_OCCURRENCEDRIVEN", {"IfcSlab"}, ""),
             qto("QTO_WALLBASEQUANTITIES", {{"GrossFootPrintArea", "Q_AREA"}, {"Length", "Q_VOLUME"}})});
    }

    std::unique_ptr<schema::Schema> schema_;
    SchemaPropertySetDefinitions before_;
    SchemaPropertySetDefinitions after_;
};

TEST_F(DefinitionsDiffTest, ReportsSetsAndTheirMembersMatchedInAnyLetterCase) {
    const auto diff = DefinitionsDiff::compare(before_, after_);
    EXPECT_EQ(diff.sets.added, (Lines{"Pset_Fresh"}));
    EXPECT_EQ(diff.sets.removed, (Lines{"Pset_Gone"}));
    // Each line reads item, kind of change, subject, old value, new value. Changes of the set
    // itself come first, then removed members, changed members and added ones. The subject has the
    // new spelling, and an addition has an empty old value, a removal an empty new one. The
    // differing definition of IsExternal is missing here because texts are not compared without
    // the option.
    EXPECT_EQ(
        changeLines(diff.sets),
        (Lines{
            "Pset_WallCommon | template type |  | PSET_TYPEDRIVENOVERRIDE | PSET_OCCURRENCEDRIVEN",
            "Pset_WallCommon | applicable class added |  |  | IfcSlab",
            "Pset_WallCommon | property removed | Old | IfcPropertySingleValue IfcLabel | ",
            "Pset_WallCommon | data type | IsExternal | IfcBoolean | IfcLogical",
            "Pset_WallCommon | enumeration item removed | Status | DEMOLISH | ",
            "Pset_WallCommon | enumeration item added | Status |  | OTHER",
            "Pset_WallCommon | kind | Width | IfcPropertySingleValue | IfcPropertyBoundedValue",
            "Pset_WallCommon | unit | Width |  | LENGTHUNIT",
            "Pset_WallCommon | data type | Layer.Thickness | IfcLengthMeasure | IfcPositiveLengthMeasure",
            "Pset_WallCommon | property added | Fresh |  | IfcPropertySingleValue IfcLabel",
            "QTO_WALLBASEQUANTITIES | name |  | Qto_WallBaseQuantities | QTO_WALLBASEQUANTITIES",
            "QTO_WALLBASEQUANTITIES | quantity removed | Width | IfcQuantityLength | ",
            "QTO_WALLBASEQUANTITIES | name | GrossFootPrintArea | GrossFootprintArea | GrossFootPrintArea",
            "QTO_WALLBASEQUANTITIES | kind | Length | IfcQuantityLength | IfcQuantityVolume",
        }));
}

TEST_F(DefinitionsDiffTest, DefinitionTextsCountOnlyWhenAskedAndSpacingNever) {
    diff::DefinitionsDiffOptions options;
    options.texts = true;
    const auto lines = changeLines(DefinitionsDiff::compare(before_, after_, options).sets);
    const auto texts = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" | definition | ") != std::string::npos;
    });
    // Fresh and Old exist on one side only and the other members have no definition, which leaves
    // IsExternal as the single difference.
    EXPECT_EQ(texts, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Pset_WallCommon | definition | IsExternal | Outside. | Outside the building."),
              lines.end());
    // Compared with itself a collection gives nothing, even with texts switched on.
    EXPECT_TRUE(DefinitionsDiff::compare(before_, before_, options).empty());
}

std::set<std::string> upperSet(const Lines& names) {
    std::set<std::string> out;
    for (auto name : names) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, and char may be signed.
        for (auto& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.insert(name);
    }
    return out;
}

// The set names of a folder, taken from the first Name element of each file.
std::set<std::string> setNamesIn(const std::filesystem::path& folder) {
    Lines names;
    for (const auto& file : ifctest::filesUnder(folder, ".xml")) {
        const std::string text = ifctest::readFile(file);
        const auto begin = text.find("<Name>");
        // If the opening tag is missing, begin is npos and this search gives npos too, so the file
        // is skipped. The 6 below is the length of "<Name>".
        const auto end = text.find("</Name>", begin);
        if (begin != std::string::npos && end != std::string::npos)
            names.push_back(text.substr(begin + 6, end - begin - 6));
    }
    return upperSet(names);
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    // set_difference needs both ranges sorted by the same order, which std::set provides. Both
    // sides must already be in upper case, or respelled names would count as different.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST(DefinitionsDiffCorpus, Ifc4AgainstIfc4x3Add1) {
    IFC_REQUIRE_CORPUS();
    const auto oldSchema = ifctest::corpusSchema("IFC4.exp");
    const auto newSchema = ifctest::corpusSchema("IFC4X3_ADD1.exp");
    ASSERT_TRUE(oldSchema && newSchema);
    const auto oldFolder = ifctest::dataDir() / "psd" / "IFC4";
    const auto newFolder = ifctest::dataDir() / "psd" / "IFC4X3_ADD1";
    const auto before = ifctest::collectSets(*oldSchema, oldFolder);
    const auto after = ifctest::collectSets(*newSchema, newFolder);
    // A refused set would be missing from its collection and show up as added or removed, so the
    // comparison makes sense only when both folders were read completely.
    ASSERT_TRUE(before.refused.empty() && after.refused.empty());
    const auto diff = DefinitionsDiff::compare(before.definitions, after.definitions);

    const auto oldNames = setNamesIn(oldFolder);
    const auto newNames = setNamesIn(newFolder);
    // Sets are matched in any letter case, so the expected names are folded to upper case before
    // they are subtracted. A set that was merely respelled must then be in neither list.
    EXPECT_EQ(upperSet(diff.sets.added), minus(newNames, oldNames));
    EXPECT_EQ(upperSet(diff.sets.removed), minus(oldNames, newNames));

    const auto wall = std::find_if(diff.sets.changed.begin(), diff.sets.changed.end(),
                                   [](const auto& item) { return item.name == "Qto_WallBaseQuantities"; });
    ASSERT_NE(wall, diff.sets.changed.end());
    std::map<std::string, std::pair<std::string, std::string>> renamed;
    for (const auto& change : wall->changes) {
        // A quantity respelled from "Footprint" to "FootPrint" must be paired with its old self.
        // Without that pairing it would appear as one removal and one addition.
        EXPECT_NE(change.kind, ChangeKind::eQuantityRemoved) << change.subject;
        EXPECT_NE(change.kind, ChangeKind::eQuantityAdded) << change.subject;
        if (change.kind == ChangeKind::eName)
            renamed[change.subject] = {change.oldValue, change.newValue};
    }
    // operator[] creates a pair of empty strings for a missing key, so a rename that was not
    // reported fails the comparison instead of reading past the map.
    EXPECT_EQ(renamed["GrossFootPrintArea"],
              std::make_pair(std::string("GrossFootprintArea"), std::string("GrossFootPrintArea")));
    EXPECT_EQ(renamed["NetFootPrintArea"],
              std::make_pair(std::string("NetFootprintArea"), std::string("NetFootPrintArea")));
}

} // namespace
