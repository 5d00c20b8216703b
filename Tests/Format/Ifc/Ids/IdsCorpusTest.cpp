// The standard's IDS test cases: each validates against ids.xsd, gets the verdict its name gives, and
// reads back from its own export element by element.
#include "Format/Ifc/Ids/IdsAudit.h"
#include "Format/Ifc/Ids/IdsDocument.h"
#include "Format/Ifc/Ids/IdsSchemaValidator.h"
#include "Platform/QelXml.h"

#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace ids = qel::ifc::ids;
namespace fs = std::filesystem;

fs::path testcases() {
    return ifctest::dataDir() / "ids" / "testcases";
}

std::vector<fs::path> allCases() {
    return ifctest::filesUnder(testcases(), ".ids");
}

// The rule each invalid-* file breaks, by the start of its path under testcases/.
const std::vector<std::pair<std::string, std::string>>& invalidRules() {
    // Rows are matched as prefixes of the relative path, so one row can cover several files: these
    // 20 rows account for the 27 invalid cases. If two rows match a file, the later one wins.
    static const std::vector<std::pair<std::string, std::string>> rules = {
        {"attribute/invalid-booleans_must_be_specified_as_lowercase", "IDS023"},
        {"attribute/invalid-derived_attributes", "IDS022"},
        {"attribute/invalid-integers_cannot_be_expressed_as_floating", "IDS023"},
        {"attribute/invalid-invalid_attribute_names", "IDS020"},
        {"attribute/invalid-inverse_attributes", "IDS021"},
        {"attribute/invalid-only_specifically_formatted_numbers", "IDS023"},
        {"attribute/invalid-specifying_a_float_when_the_value_is_an_integer", "IDS023"},
        {"attribute/invalid-value_checks_always_fail", "IDS024"},
        {"entity/invalid-an_entity_not_matching_the_specified_class", "IDS015"},
        {"entity/invalid-entities_can_be_specified_as_a_xsd_regex_pattern", "IDS015"},
        {"entity/invalid-entities_can_be_specified_as_an_enumeration", "IDS015"},
        {"entity/invalid-entities_must_be_specified_as_uppercase", "IDS010"},
        {"entity/invalid-invalid_entities_always_fail", "IDS011"},
        {"entity/invalid-subclasses_are_not_considered_as_matching", "IDS015"},
        {"ids/invalid-prohibited_specifications_invalid_if_requirements", "IDS002"},
        {"partof/invalid-a_group_predefined_type_must_match_exactly", "IDS014"},
        {"property/invalid-booleans_must_be_specified_as_lowercase", "IDS035"},
        {"property/invalid-integer_values", "IDS035"},
        {"property/invalid-only_specifically_formatted_numbers", "IDS035"},
        {"restriction/invalid-patterns", "IDS025"},
    };
    return rules;
}

class IdsCorpusTest : public ::testing::Test {
protected:
    // A skip raised here keeps the test body from running. Without it a checkout that lacks the
    // test cases would fail on the file counts.
    void SetUp() override {
        IFC_REQUIRE_CORPUS();
        if (!fs::is_directory(testcases()))
            GTEST_SKIP() << "no IDS test cases at " << testcases();
    }
};

TEST_F(IdsCorpusTest, EveryTestCaseValidatesAgainstTheIdsSchema) {
    const ids::SchemaValidator validator(ifctest::dataDir() / "ids" / "ids.xsd");
    const auto files = allCases();
    // The exact count keeps the loop from passing on an empty or partial listing. It equals the 27
    // invalid and 287 other files counted by the verdict test.
    ASSERT_EQ(files.size(), 314u);
    for (const auto& file : files)
        for (const auto& finding : validator.validate(ifctest::readFile(file)))
            ADD_FAILURE() << file << ':' << finding.where.line << ": " << finding.message;
}

TEST_F(IdsCorpusTest, EachTestCaseGetsTheVerdictItsNameGives) {
    ids::ReleaseCatalog catalog(ifctest::dataDir());
    const auto lookup = catalog.lookup();
    std::size_t invalid = 0, clean = 0;
    for (const auto& file : allCases()) {
        const std::string relative = fs::relative(file, testcases()).generic_string();
        SCOPED_TRACE(relative);
        std::vector<ids::ReadProblem> problems;
        const auto document = ids::readFile(file, problems);
        EXPECT_TRUE(problems.empty()) << problems.front().message;
        std::set<std::string> codes;
        // Warnings and errors both count towards the verdict and only notes are left out. The set
        // folds repeated findings of one rule into one code.
        for (const auto& finding : ids::audit(document, lookup))
            if (finding.severity != ids::Severity::note)
                codes.insert(finding.code);
        // rfind with position 0 tests for a prefix. It looks at the file name alone, since the
        // relative path starts with the folder, as in "attribute/invalid-...".
        if (file.filename().string().rfind("invalid-", 0) != 0) {
            // GoogleTest evaluates the streamed message only when the check fails, so begin() is
            // dereferenced only when there is a code.
            EXPECT_TRUE(codes.empty()) << "first finding: " << *codes.begin();
            ++clean;
            continue;
        }
        ++invalid;
        std::string expected;
        for (const auto& [prefix, code] : invalidRules())
            if (relative.rfind(prefix, 0) == 0)
                expected = code;
        // An invalid file without a row in invalidRules ends the test here, so a new case needs a
        // row there first.
        ASSERT_FALSE(expected.empty()) << "no rule listed for this file";
        // The expected code must be among those found; further codes beside it are accepted.
        EXPECT_TRUE(codes.count(expected)) << "expected " << expected;
    }
    EXPECT_EQ(invalid, 27u);
    EXPECT_EQ(clean, 287u);
}

// The elements of a document as (depth, local name, attributes less namespace declarations, text).
std::vector<std::string> flatten(const qel::xml::const_Element& root) {
    std::vector<std::string> out;
    // An explicit stack replaces recursion, and popping from its end gives the elements in
    // document order.
    std::vector<std::pair<qel::xml::const_Element, int>> stack{{root, 0}};
    while (!stack.empty()) {
        // The entry is copied, because pop_back destroys the original.
        const auto [element, depth] = stack.back();
        stack.pop_back();
        std::string_view name = element.tagName();
        // The prefix goes, so "ids:name" and "name" compare equal.
        if (const auto colon = name.find(':'); colon != std::string_view::npos)
            name = name.substr(colon + 1);
        std::string line = std::to_string(depth) + " " + std::string(name);
        // The map sorts the attributes by name, so the order in which they were written makes no
        // difference.
        std::map<std::string, std::string> attributes;
        if (auto map = element.AttributesGet())
            for (std::size_t i = 0; i < map->LengthGet(); ++i) {
                const std::string key(map->ItemGet(i).getNodeName());
                if (key != "xmlns" && key.rfind("xmlns:", 0) != 0)
                    attributes[key] = std::string(map->ItemGet(i).getNodeValue());
            }
        for (const auto& [key, value] : attributes)
            line += " " + key + "=" + value;
        // Only text directly inside the element is joined; that of its children appears on their
        // own lines. The bars make leading and trailing blanks visible. An entity name under an
        // applicability becomes "6 simpleValue |IFCWALL|", with the root at depth 0.
        std::string text;
        for (const auto child : element.ChildNodesGet())
            if (child.isText())
                text += child.getNodeValue();
        line += " |" + text + "|";
        out.push_back(line);
        std::vector<qel::xml::const_Element> children;
        for (auto c = element.FirstElementChildGet(); c; c = c->NextElementSiblingGet())
            children.push_back(*c);
        // Pushed last to first, so that the first child is popped next and its whole subtree comes
        // before its sibling.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

TEST_F(IdsCorpusTest, EveryTestCaseReadsBackFromItsExportElementByElement) {
    for (const auto& file : allCases()) {
        SCOPED_TRACE(file.string());
        qel::xml::Document source;
        ASSERT_TRUE(source.loadFile(file));
        std::vector<ids::ReadProblem> problems;
        const auto document = ids::readFile(file, problems);
        const std::string written = document.toString();
        qel::xml::Document back;
        ASSERT_TRUE(back.loadString(written));
        // Both sides are parsed afresh as plain XML, so anything the reader dropped or the writer
        // moved shows up as a differing line.
        EXPECT_EQ(flatten(*back.documentElement()), flatten(*source.documentElement()));
        std::vector<ids::ReadProblem> again;
        // Here the text itself must match: reading the export and writing it again has to change
        // nothing, down to blanks and prefixes.
        EXPECT_EQ(ids::readString(written, again).toString(), written);
    }
}

} // namespace
