#include "ExpressionPrinter.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"
#include "Support/Corpus.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;

// Syntax errors the published schemas are allowed to raise, per file, each with the grammar limit that
// explains it. Every release in the corpus parses completely, so the list is empty; a new entry needs
// a reason that is a stated limit of the rule grammar, never a fault of the parser.
const std::map<std::string, std::vector<std::string>> kExpectedSyntaxErrors = {};

std::string trimLeft(const std::string& line) {
    const auto start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

struct TextCounts {
    std::size_t clauses = 0;
    std::vector<std::string> labels;
};

// The WHERE clauses of ENTITY and TYPE blocks and "Owner:Label" for every labelled line in them, read
// from the text alone: block heads and ends by their keywords at the start of a line, labels as an
// identifier followed by a colon that is not part of ":=".
TextCounts countsFromText(const std::string& text) {
    static const std::regex label(R"(^\s*([A-Za-z][A-Za-z0-9_]*)\s*:([^=]|$))");
    static const std::regex head(R"(^(ENTITY|TYPE|FUNCTION|RULE)\s+([A-Za-z0-9_]+))");
    TextCounts counts;
    std::istringstream in(text);
    std::string line;
    std::string block;
    std::string owner;
    bool inWhere = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = trimLeft(line);
        std::smatch m;
        if (block.empty()) {
            if (std::regex_search(trimmed, m, head)) {
                block = m[1];
                owner = m[2];
                inWhere = false;
            }
            continue;
        }
        if (trimmed.rfind("END_" + block, 0) == 0) {
            block.clear();
            continue;
        }
        if (block != "ENTITY" && block != "TYPE")
            continue;
        if (trimmed == "WHERE" || trimmed.rfind("WHERE ", 0) == 0) {
            inWhere = true;
            ++counts.clauses;
            continue;
        }
        if (inWhere && std::regex_search(line, m, label))
            counts.labels.push_back(owner + ":" + std::string(m[1]));
    }
    std::sort(counts.labels.begin(), counts.labels.end());
    return counts;
}

// The tokens of `text` that carry meaning once a tree is fixed: parentheses dropped, reals by value,
// names and strings with their text, everything else by kind; one list per rule (label and colon left
// out, up to its semicolon).
std::vector<std::vector<std::string>> ruleTokens(const std::string& text) {
    using K = ExpressTokenKind;
    std::vector<std::vector<std::string>> rules;
    ExpressTokenizer tokenizer(text);
    std::vector<std::string> current;
    std::size_t position = 0;
    for (ExpressToken token = tokenizer.getToken(); !token.is(K::END_OF_FILE); token = tokenizer.getToken()) {
        if (position++ < 2)
            continue;
        if (token.is(K::SEMICOLON)) {
            rules.push_back(std::move(current));
            current.clear();
            position = 0;
        } else if (token.is(K::REAL_LITERAL)) {
            current.push_back("real " + std::to_string(std::get<double>(token.value)));
        } else if (token.is(K::INTEGER_LITERAL)) {
            current.push_back(std::to_string(std::get<std::int64_t>(token.value)));
        } else if (!token.is(K::LEFT_PAREN) && !token.is(K::RIGHT_PAREN)) {
            current.push_back(std::string(tokenKindName(token.kind)) + " " + std::string(token.text()));
        }
    }
    return rules;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

const Where* whereOf(const ObjectBase& object) {
    if (const auto* entity = dynamic_cast<const Entity*>(&object))
        return entity->pWhere.get();
    if (const auto* type = dynamic_cast<const Type*>(&object))
        return type->pWhere.get();
    return nullptr;
}

TEST(WhereCorpus, EveryRuleOfEveryReleaseParsesAndPrintsBackToTheSameTree) {
    IFC_REQUIRE_CORPUS();
    const auto files = ifctest::filesUnder(ifctest::dataDir() / "express", ".exp");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string stem = file.stem().string();
        SCOPED_TRACE(stem);
        const std::string text = ifctest::readFile(file);

        qel::assert::ScopedAssertCapture capture;
        const auto schema = ifctest::schemaFromExpress(text);
        ASSERT_NE(schema, nullptr);
        std::vector<std::string> syntaxErrors;
        for (const auto& record : capture.records())
            if (record.function == "qel::ifc::def::schema::Where::parseRules")
                syntaxErrors.push_back(record.message);
        const auto expected = kExpectedSyntaxErrors.find(stem);
        EXPECT_EQ(syntaxErrors,
                  expected == kExpectedSyntaxErrors.end() ? std::vector<std::string>{} : expected->second);

        std::vector<std::string> parsed;
        std::size_t clauses = 0;
        std::size_t roundTrips = 0;
        std::size_t groupQualifiers = 0;
        std::size_t complexConstructors = 0;
        for (const auto& [nameUpper, object] : schema->objects) {
            const Where* where = whereOf(*object);
            if (!where)
                continue;
            ++clauses;
            // The printed text says what the source says: the same tokens up to spacing, parentheses and
            // the spelling of reals, group qualifiers and || included.
            const auto source = ruleTokens(joinedLines(where->lines));
            ASSERT_EQ(source.size(), where->rules.size()) << object->name;
            for (std::size_t i = 0; i < where->rules.size(); ++i) {
                const auto& rule = where->rules[i];
                const std::string printed = qel::ifc::tools::ExpressionPrinter::print(*rule.expression);
                const auto back = ruleTokens(rule.label + " : " + printed + ";");
                ASSERT_EQ(back.size(), 1u);
                EXPECT_EQ(back[0], source[i]) << object->name << "." << rule.label << ": " << printed;
                groupQualifiers += std::count(source[i].begin(), source[i].end(), "BACKSLASH ");
                complexConstructors += std::count(source[i].begin(), source[i].end(), "OR_SIGN ");
            }
            for (const auto& rule : where->rules) {
                parsed.push_back(object->name + ":" + rule.label);
                ASSERT_NE(rule.expression, nullptr);
                const std::string printed = qel::ifc::tools::ExpressionPrinter::print(*rule.expression);
                const auto again = ifctest::parseClause(rule.label + " : " + printed + ";", *schema);
                ASSERT_EQ(again.error, "") << object->name << "." << rule.label << ": " << printed;
                ASSERT_EQ(again.rules.size(), 1u);
                EXPECT_EQ(qel::ifc::tools::ExpressionPrinter::print(*again.rules[0].expression), printed);
                EXPECT_EQ(qel::ifc::tools::dumpExpression(*again.rules[0].expression),
                          qel::ifc::tools::dumpExpression(*rule.expression))
                    << object->name << "." << rule.label;
                ++roundTrips;
            }
        }
        std::sort(parsed.begin(), parsed.end());
        const TextCounts fromText = countsFromText(text);
        EXPECT_EQ(clauses, fromText.clauses);
        EXPECT_EQ(parsed.size(), fromText.labels.size());
        EXPECT_EQ(parsed, fromText.labels);
        std::cout << stem << ": " << clauses << " WHERE clauses (" << fromText.clauses << " in the text), "
                  << parsed.size() << " rules parsed, " << fromText.labels.size()
                  << " labelled lines in the text, " << roundTrips << " round trips, " << syntaxErrors.size()
                  << " syntax errors, " << groupQualifiers << " group qualifiers, " << complexConstructors
                  << " complex entity constructors\n";
        EXPECT_GT(groupQualifiers, 0u);
        EXPECT_GT(complexConstructors, 0u);
    }
}

// Derived attributes are kept as text; that text must still be EXPRESS, so the expression after ":="
// of every derived attribute parses, remarks and continuation lines included.
TEST(WhereCorpus, EveryDerivedExpressionOfEveryReleaseParses) {
    IFC_REQUIRE_CORPUS();
    for (const auto& file : ifctest::filesUnder(ifctest::dataDir() / "express", ".exp")) {
        SCOPED_TRACE(file.stem().string());
        const auto schema = ifctest::schemaFromExpress(ifctest::readFile(file));
        ASSERT_NE(schema, nullptr);
        std::size_t derived = 0;
        for (const auto& [nameUpper, object] : schema->objects) {
            const auto* entity = dynamic_cast<const Entity*>(object.get());
            if (!entity || !entity->pDerive)
                continue;
            for (const DeriveValue& value : entity->pDerive->values) {
                const std::size_t assign = value.expressionText.find(":=");
                ASSERT_NE(assign, std::string::npos) << entity->name << "." << value.name;
                const auto clause =
                    ifctest::parseClause("D : " + value.expressionText.substr(assign + 2), *schema);
                EXPECT_EQ(clause.error, "")
                    << entity->name << "." << value.name << ": " << value.expressionText;
                EXPECT_EQ(clause.rules.size(), 1u) << entity->name << "." << value.name;
                ++derived;
            }
        }
        EXPECT_GT(derived, 0u);
        if (const auto* mirrored =
                dynamic_cast<const Entity*>(schema->pObjectFromName("IfcMirroredProfileDef"))) {
            ASSERT_TRUE(mirrored->pDerive);
            EXPECT_EQ(mirrored->pDerive->values.at(0).expressionText.find("--"), std::string::npos);
        }
    }
}

} // namespace
