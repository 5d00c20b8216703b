/*
 * Drives Where through its two steps: the constructor gathers the clause's lines from a stream,
 * and parseRules later turns the gathered text into one labelled expression tree per rule.
 * collect() does the first step and hands back the object with the line the reader stopped at;
 * dumps() writes the trees as text that can be compared. Syntax errors arrive as records in a
 * ScopedAssertCapture, which has to exist before parsing starts, while a failing stream and an
 * out-of-range number arrive as exceptions.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;
using qel::assert::ScopedAssertCapture;

constexpr const char* kFunction = "qel::ifc::def::schema::Where::parseRules";

// A clause read from the lines after a WHERE line, and the line the reader was left at.
struct Clause {
    std::unique_ptr<Where> where;
    std::string current;
};

// Presets the helper's line to the WHERE line, so the constructor starts with what follows it. The
// stream and the helper are gone on return, so parseRules can work only from what the constructor
// stored, and helper.line has to be copied out.
Clause collect(const std::string& following) {
    std::istringstream in(following);
    ReadLineHelper helper;
    helper.line = " WHERE";
    auto where = std::make_unique<Where>(ifctest::tinySchema(), helper, 6, in);
    return {std::move(where), helper.line};
}

std::vector<std::string> dumps(const Where& where) {
    std::vector<std::string> out;
    for (const auto& rule : where.rules)
        out.push_back(rule.label + ": " + qel::ifc::tools::dumpExpression(*rule.expression));
    return out;
}

struct WhereCase {
    const char* name;
    const char* following;
    std::vector<std::string> lines;
    std::vector<std::string> rules;
    const char* current;
};

TEST(Where, CollectsTheClauseLinesAndParsesOneTreePerRule) {
    // In the END_ case the line "WR1 : EXISTS(END_POINT);" is both stored and taken as the end, so
    // WR2 is not read and current is that rule line. In the stray semicolon case both lines are
    // stored, but after WR1 the parser meets ";" where a label would start, so it stops without a
    // report and WR2 yields no rule.
    const WhereCase cases[] = {
        {"two rules then END_ENTITY",
         "\tWR1 : SELF > 0;\n\tWR2 : EXISTS(Name);\nEND_ENTITY;\nENTITY Next;\n",
         {"\tWR1 : SELF > 0;", "\tWR2 : EXISTS(Name);"},
         {"WR1: (> SELF 0)", "WR2: (call EXISTS Name)"},
         "END_ENTITY;"},
        {"rule over three lines",
         "\tWR1 : (SIZEOF(Items) > 0)\n\t  AND\n\t  (Items[1] < 5);\nEND_TYPE;\n",
         {"\tWR1 : (SIZEOF(Items) > 0)", "\t  AND", "\t  (Items[1] < 5);"},
         {"WR1: (AND (> (call SIZEOF Items) 0) (< ([] Items 1) 5))"},
         "END_TYPE;"},
        {"remark line between rules is dropped, one inside a rule is kept",
         "\tWR1 : a;\n\t-- between\n\n\tWR2 : b\n\t-- inside\n\t  + c;\nEND_ENTITY;\n",
         {"\tWR1 : a;", "\tWR2 : b", "\t-- inside", "\t  + c;"},
         {"WR1: a", "WR2: (+ b c)"},
         "END_ENTITY;"},
        {"a rule line with END_ in it ends the clause",
         "\tWR1 : EXISTS(END_POINT);\n\tWR2 : b;\nEND_ENTITY;\n",
         {"\tWR1 : EXISTS(END_POINT);"},
         {"WR1: (call EXISTS END_POINT)"},
         "\tWR1 : EXISTS(END_POINT);"},
        {"input ends before END_",
         "\tWR1 : a;\n\tWR2 : b;",
         {"\tWR1 : a;", "\tWR2 : b;"},
         {"WR1: a", "WR2: b"},
         "\tWR2 : b;"},
        {"carriage returns are dropped",
         "\tWR1 : a;\r\nEND_ENTITY;\r\n",
         {"\tWR1 : a;"},
         {"WR1: a"},
         "END_ENTITY;"},
        {"a stray semicolon ends parsing quietly",
         "\tWR1 : a;\n\t; WR2 : b;\nEND_ENTITY;\n",
         {"\tWR1 : a;", "\t; WR2 : b;"},
         {"WR1: a"},
         "END_ENTITY;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedAssertCapture capture;
        Clause clause = collect(c.following);
        EXPECT_EQ(clause.where->lines, c.lines);
        EXPECT_EQ(clause.current, c.current);
        // The constructor only gathers lines; the trees first appear in parseRules.
        EXPECT_TRUE(clause.where->rules.empty());
        clause.where->parseRules(ifctest::tinySchema());
        EXPECT_EQ(dumps(*clause.where), c.rules);
        EXPECT_EQ(capture.size(), 0u);
    }
}

TEST(Where, SyntaxErrorKeepsEarlierRulesAndIsReportedOnce) {
    ScopedAssertCapture capture;
    // WR3 is valid but follows the broken WR2, and parsing does not resume behind an error.
    Clause clause = collect("\tWR1 : a;\n\tWR2 : b +;\n\tWR3 : c;\nEND_ENTITY;\n");
    clause.where->parseRules(ifctest::tinySchema());
    EXPECT_EQ(dumps(*clause.where), std::vector<std::string>{"WR1: a"});
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Got SyntaxError when parsing an express rule: Unexpected token at 2:11\n\n"
                                  "Rule: \tWR1 : a;\n\tWR2 : b +;\n\tWR3 : c;\n");
    EXPECT_EQ(records[0].function, kFunction);
    EXPECT_EQ(records[0].file, "Source/Format/Ifc/Def/Schema/IfcSchemaWhere.cpp");
    EXPECT_EQ(records[0].condition, 0);

    // A defined type's rules are parsed again on every update of the type; the list stays as it was.
    clause.where->parseRules(ifctest::tinySchema());
    EXPECT_EQ(dumps(*clause.where), std::vector<std::string>{"WR1: a"});
    // WR2 still cannot be parsed, yet the repeated call adds no second record.
    EXPECT_EQ(capture.size(), 1u);
}

TEST(Where, MessagesOfEveryKindOfFailure) {
    // In the first case the remark line is dropped, which leaves no text after "Rule: ". In the
    // last one the open remark swallows the semicolon, so the parser reports the end of the text
    // and not the remark itself.
    const struct {
        const char* name;
        const char* following;
        const char* message;
    } cases[] = {
        {"no rule at all", "\t-- nothing\nEND_ENTITY;\n",
         "Got SyntaxError when parsing an express rule: Expected at least one rule in where clause at "
         "1:2\n\nRule: "},
        {"first token is no label", "\t: x;\nEND_ENTITY;\n",
         "Got SyntaxError when parsing an express rule: Expected at least one rule in where clause at 1:3\n\n"
         "Rule: \t: x;\n"},
        {"tokenizer error while the first token is read", "\t#WR1 : x;\nEND_ENTITY;\n",
         "Got SyntaxError when parsing an express rule: ExpressTokenizer didn't expect the character # "
         "here...\n\n"
         "Rule: \t#WR1 : x;\n"},
        {"unclosed string", "\tWR1 : x = 'abc;\nEND_ENTITY;\n",
         "Got SyntaxError when parsing an express rule: ExpressTokenizer found no closing quote for the "
         "string "
         "literal at 1:13\n\nRule: \tWR1 : x = 'abc;\n"},
        {"unclosed remark", "\tWR1 : x (* open;\nEND_ENTITY;\n",
         "Got SyntaxError when parsing an express rule: Expected token SEMICOLON but got END_OF_FILE at "
         "2:3\n\n"
         "Rule: \tWR1 : x (* open;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedAssertCapture capture;
        Clause clause = collect(c.following);
        clause.where->parseRules(ifctest::tinySchema());
        EXPECT_TRUE(clause.where->rules.empty());
        const auto records = capture.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].function, kFunction);
    }
}

TEST(Where, DisabledFacilityGivesTheSameRulesAndReportsNothing) {
    ScopedAssertCapture capture;
    qel::assert::Assert::setEnabled(false);
    Clause clause = collect("\tWR1 : a;\n\tWR2 : b +;\nEND_ENTITY;\n");
    clause.where->parseRules(ifctest::tinySchema());
    EXPECT_EQ(dumps(*clause.where), std::vector<std::string>{"WR1: a"});
    EXPECT_EQ(capture.size(), 0u);
}

TEST(Where, OutOfRangeLiteralLeavesParseRules) {
    // 2147483648 is 2^31, one more than a signed 32-bit integer holds. The error is not turned
    // into a soft assertion as a syntax error is, and WR1, finished before it, stays in the list.
    Clause clause = collect("\tWR1 : a;\n\tWR2 : x < 2147483648;\nEND_ENTITY;\n");
    EXPECT_THROW(clause.where->parseRules(ifctest::tinySchema()), std::out_of_range);
    EXPECT_EQ(dumps(*clause.where), std::vector<std::string>{"WR1: a"});
}

TEST(Where, FailingStreamThrows) {
    std::istringstream in("\tWR1 : a;\n");
    // A bad stream differs from one that merely ends, which the constructor accepts as the end of
    // the clause.
    in.setstate(std::ios::badbit);
    ReadLineHelper helper;
    EXPECT_THROW(Where(ifctest::tinySchema(), helper, 0, in), qel::exception);
}

TEST(Where, DeepNestingIsASoftAssertion) {
    ScopedAssertCapture capture;
    Clause clause = collect("\tWR1 : a;\n\tWR2 : " + std::string(50000, '(') + "x" + std::string(50000, ')') +
                            ";\nEND_ENTITY;\n");
    clause.where->parseRules(ifctest::tinySchema());
    EXPECT_EQ(dumps(*clause.where), std::vector<std::string>{"WR1: a"});
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    // Column 264 is the 8 characters before the first parenthesis, tab included, plus 256
    // parentheses. Only the start is compared, because the message goes on with the whole rule
    // text and its 100000 parentheses.
    const std::string expected =
        "Got SyntaxError when parsing an express rule: Expression nested deeper than "
        "256 levels at 2:264\n\nRule: \tWR1 : a;\n\tWR2 : (((";
    EXPECT_EQ(records[0].message.substr(0, expected.size()), expected);
}

// Any byte anywhere in a rule ends in parsed rules or exactly one soft assertion, never in a crash,
// a hang or an exception.
TEST(Where, EveryByteValueInARule) {
    const std::string rule = "WR1 : SELF\\IfcRoot.Name <> 'a' + f(1.5, [x : 2]);";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // The text has 49 characters, so the byte goes in at 0, 4 and so on up to 48, just before
        // the final semicolon: 13 places for each of the 256 values.
        for (std::size_t at = 0; at <= rule.size(); at += 4) {
            std::string text = rule;
            // The count-and-character form can insert a zero byte too, which a C string would end
            // at. A line feed splits the rule over two lines.
            text.insert(at, 1, static_cast<char>(b));
            ScopedAssertCapture capture;
            Clause clause = collect("\t" + text + "\nEND_ENTITY;\n");
            ASSERT_NO_THROW(clause.where->parseRules(ifctest::tinySchema())) << at;
            const auto records = capture.records();
            ASSERT_LE(records.size(), 1u);
            if (records.empty())
                EXPECT_LE(clause.where->rules.size(), 1u);
            else
                EXPECT_EQ(records[0].message.rfind("Got SyntaxError when parsing an express rule: ", 0), 0u);
        }
    }
}

} // namespace
