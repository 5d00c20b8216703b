// One small IDS file per audit rule (rules/IDSnnn-*.ids); the comment on its second line says which
// code it must raise and a suggestion the finding must carry. A file raises its own rule only.
#include "Format/Ifc/Ids/IdsAudit.h"
#include "Format/Ifc/Ids/IdsDocument.h"
#include "Format/Ifc/Ids/IdsSchemaValidator.h"

#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace ids = qel::ifc::ids;
namespace fs = std::filesystem;

fs::path rulesFolder() {
    return fs::path(__FILE__).parent_path() / "rules";
}

std::string caseName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class IdsAuditRule : public ::testing::TestWithParam<fs::path> {
protected:
    static ids::ReleaseCatalog& catalog() {
        static ids::ReleaseCatalog instance(ifctest::dataDir());
        return instance;
    }
};

TEST_P(IdsAuditRule, RaisesItsCodeWithItsSuggestionAtTheOffendingElement) {
    IFC_REQUIRE_CORPUS();
    const std::string text = ifctest::readFile(GetParam());
    std::smatch expect;
    ASSERT_TRUE(std::regex_search(text, expect, std::regex("<!-- expect: (IDS[0-9]+) ?([^ ]*) -->")));
    const std::string code = expect[1], suggestion = expect[2];

    std::vector<ids::ReadProblem> problems;
    const auto document = ids::readString(text, problems);
    ASSERT_TRUE(problems.empty());
    const auto findings = ids::audit(document, catalog().lookup());
    ASSERT_FALSE(findings.empty());
    for (const auto& f : findings) {
        EXPECT_EQ(f.code, code) << f.message;
        EXPECT_GT(f.where.line, 2u) << "the finding points into the document: " << f.message;
        if (!suggestion.empty()) {
            EXPECT_NE(std::find(f.suggestions.begin(), f.suggestions.end(), suggestion), f.suggestions.end())
                << f.message;
        }
    }
    // Apart from the one about an unknown relation, the files are valid IDS: the audit finds what the
    // XML schema cannot.
    if (code != "IDS040") {
        const ids::SchemaValidator validator(ifctest::dataDir() / "ids" / "ids.xsd");
        EXPECT_TRUE(validator.validate(text).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, IdsAuditRule, ::testing::ValuesIn(ifctest::filesUnder(rulesFolder(), ".ids")),
                         caseName);

} // namespace
