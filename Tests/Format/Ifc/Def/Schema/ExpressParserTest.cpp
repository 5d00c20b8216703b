/*
 * Tests how EXPRESS where-rules of the form "label : expression;" are turned into expression
 * trees, and how bad input is reported. Most tests go through parseClause, which gathers the rules
 * and any error message, and compare either a prefix-notation dump of the tree or the exact
 * message. Others drive an ExpressTokenizer and ExpressParser directly, where each parseRule call
 * continues at the point the previous one left and appends its rule to the caller's vector. What a
 * name means comes from outside the parser, and nesting is limited so that hostile depth ends in
 * an error.
 */
#include "Format/Ifc/Def/Schema/ExpressParser.h"
#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;
using ifctest::parseClause;

// The tree dump of the single rule "R : <expression>;", or the error message.
std::string tree(const std::string& expression) {
    // The added "R : " shifts error columns by four, which the expected message for "a LIKE b"
    // includes.
    const auto clause = parseClause("R : " + expression + ";");
    if (!clause.error.empty())
        return "error: " + clause.error;
    // Input that yields no rule or several shows up as a readable mismatch, and the index below
    // stays in range.
    if (clause.rules.size() != 1)
        return "rules: " + std::to_string(clause.rules.size());
    return qel::ifc::tools::dumpExpression(*clause.rules[0].expression);
}

struct TreeCase {
    const char* expression;
    const char* dump;
};

// Binding is read off the brackets of the dump. A few results are easily guessed wrong: || binds
// tighter than *, so "a || b * c" multiplies the combined entity, and a prefix minus binds tighter
// than **, so "-a ** 2" raises the negated a. Enumeration types are recognised in any letter case,
// and LIKE is no operator here but an ordinary identifier, hence the error.
TEST(ExpressParser, TreesFollowTheBindingOfTheGrammar) {
    const TreeCase cases[] = {
        {"SELF > 0", "(> SELF 0)"},
        {"a + b * c - d", "(- (+ a (* b c)) d)"},
        {"'IFC4.IFCWALL' IN TYPEOF(SELF)", "(IN 'IFC4.IFCWALL' (call TYPEOF SELF))"},
        {"SELF\\IfcProduct.Representation", "(. SELF\\IfcProduct Representation)"},
        {"x.y[1:2]", "([] (. x y) 1 2)"},
        {"a[1]", "([] a 1)"},
        {"f(x).y[i + 1]", "([] (. (call f x) y) (+ i 1))"},
        {"SELF\\IfcRoot", "(. SELF\\IfcRoot)"},
        {"Oe\\IfcOrientedEdge.EdgeElement[1]", "([] (. Oe\\IfcOrientedEdge EdgeElement) 1)"},
        {"x[1]\\IfcRoot.Name", "(. ([] x 1)\\IfcRoot Name)"},
        {"?", "?"},
        {"IfcDirection([1.,0.,0.])", "(call IfcDirection (agg 1. 0. 0.))"},
        {"IfcDirection", "IfcDirection"},
        {"ifcdirection.x", "(. ifcdirection x)"},
        {"IfcNormalise(x)", "(call IfcNormalise x)"},
        {"IfcWallTypeEnum.USERDEFINED", "IfcWallTypeEnum.USERDEFINED"},
        {"ifcwalltypeenum.Standard", "ifcwalltypeenum.Standard"},
        {"{0 < x <= 5}", "({} 0 < x <= 5)"},
        {"{a + 1 <= x < b * 2}", "({} (+ a 1) <= x < (* b 2))"},
        {"[1, 2 : 3]", "(agg 1 (: 2 3))"},
        {"[]", "(agg)"},
        {"[a < b]", "(agg (< a b))"},
        {"f()", "(call f)"},
        {"QUERY(e <* items | e > 0)", "(QUERY e items (> e 0))"},
        {"SIZEOF(QUERY(t <* SELF.Items | NOT ('IFC4.IFCX' IN TYPEOF(t)))) = 0",
         "(= (call SIZEOF (QUERY t (. SELF Items) (NOT (IN 'IFC4.IFCX' (call TYPEOF t))))) 0)"},
        {"(a + b) * c", "(* (+ a b) c)"},
        {"a - (b - c)", "(- a (- b c))"},
        {"a OR b || c", "(OR a (|| b c))"},
        {"a || b * c", "(* (|| a b) c)"},
        {"a XOR b AND c", "(XOR a (AND b c))"},
        {"a MOD b / c", "(/ (MOD a b) c)"},
        {"a ** 2 * b", "(* (** a 2) b)"},
        {"-a ** 2", "(** (- a) 2)"},
        {"- - x", "(- (- x))"},
        {"NOT NOT x", "(NOT (NOT x))"},
        {"+x", "(+ x)"},
        {"-(a + b)", "(- (+ a b))"},
        {"a :=: b", "(:=: a b)"},
        {"a :<>: b", "(:<>: a b)"},
        {"a <> b", "(<> a b)"},
        {"a >= b", "(>= a b)"},
        {"a <= b", "(<= a b)"},
        {"a = b + c", "(= a (+ b c))"},
        {"TRUE", "TRUE"},
        {"FALSE", "FALSE"},
        {"UNKNOWN", "UNKNOWN"},
        {"1.5E-3", "0.0015"},
        {"'it'", "'it'"},
        {"a LIKE b", "error: Expected token SEMICOLON but got IDENTIFIER at 1:13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(tree(c.expression), c.dump);
    }
}

// Looks at node classes and members directly, since a dump could print the same text for
// differently built trees.
TEST(ExpressParser, NodeClassesAndMembers) {
    auto clause = parseClause("WR1 : SELF > 0;");
    ASSERT_EQ(clause.error, "");
    ASSERT_EQ(clause.rules.size(), 1u);
    EXPECT_EQ(clause.rules[0].label, "WR1");
    const auto* greater = dynamic_cast<const BinaryExpression*>(clause.rules[0].expression.get());
    // A failed pointer cast gives null, so each of these assertions must be fatal before the
    // members are read.
    ASSERT_NE(greater, nullptr);
    EXPECT_EQ(greater->op, BinaryOperator::eGreater);
    const auto* self = dynamic_cast<const ConstantExpression*>(greater->left.get());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->constant, ConstantKind::eSelf);
    const auto* zero = dynamic_cast<const IntegerValueExpression*>(greater->right.get());
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->value, 0);
    // An integer literal must also be reachable through the general value class.
    EXPECT_NE(dynamic_cast<const ValueExpression*>(greater->right.get()), nullptr);

    // Assigning to clause replaces the rules of the first part, so greater, self and zero must not
    // be used from here on.
    clause = parseClause("R : x.y[1:2]; S : IfcWallTypeEnum.USERDEFINED; T : a || b OR c;");
    ASSERT_EQ(clause.rules.size(), 3u);
    // The tree is walked from the outside in: for "x.y[1:2]" the outermost node is the index, its
    // base is the access to y, and the base of that is x. An index node has no name, and the plain
    // x at the end has neither a base nor an end index.
    const auto* index = dynamic_cast<const GetExpression*>(clause.rules[0].expression.get());
    ASSERT_NE(index, nullptr);
    ASSERT_NE(index->index(), nullptr);
    EXPECT_EQ(index->name(), nullptr);
    EXPECT_EQ(dynamic_cast<const IntegerValueExpression&>(*index->indexEnd).value, 2);
    const auto& attribute = dynamic_cast<const GetExpression&>(*index->base);
    const std::string* attributeName = attribute.name();
    ASSERT_NE(attributeName, nullptr);
    EXPECT_EQ(*attributeName, "y");
    const auto& plain = dynamic_cast<const GetExpression&>(*attribute.base);
    const std::string* plainName = plain.name();
    ASSERT_NE(plainName, nullptr);
    EXPECT_EQ(*plainName, "x");
    EXPECT_EQ(plain.base, nullptr);
    EXPECT_EQ(plain.indexEnd, nullptr);
    // Casting to a reference throws on a wrong class, which fails the test without a separate null
    // check.
    const auto& enumeration = dynamic_cast<const EnumerationValueExpression&>(*clause.rules[1].expression);
    EXPECT_EQ(enumeration.typeName, "IfcWallTypeEnum");
    EXPECT_EQ(enumeration.valueName, "USERDEFINED");
    const auto& orOuter = dynamic_cast<const BinaryExpression&>(*clause.rules[2].expression);
    // || binds tighter than OR, so the OR is outermost although it comes later in the text.
    EXPECT_EQ(orOuter.op, BinaryOperator::eOr);
    EXPECT_EQ(dynamic_cast<const BinaryExpression&>(*orOuter.left).op, BinaryOperator::eComplexEntity);
}

struct ErrorCase {
    const char* text;
    const char* message;
};

// The parser needs nothing of a schema but what a name stands for.
class ListedNames : public ExpressNameKinds {
public:
    // Compares names exactly, letter case included; whatever is not listed counts as an ordinary
    // name.
    ExpressNameKind nameKindGet(std::string_view name) const override {
        return name == "Point"    ? ExpressNameKind::eEntity
               : name == "Colour" ? ExpressNameKind::eType
                                  : ExpressNameKind::eOther;
    }
};

// Replaces the schema with a two-name list to show what the kinds change. A type name has to be
// followed by a dot and a value, while an entity name may stand alone or take arguments, and calls
// of entities and of other names dump alike.
TEST(ExpressParser, NameKindsDecideConstructorsAndEnumerationValues) {
    const ListedNames names;
    const std::string text = "A : Point(1) || Other(2); B : Colour.RED; C : Point; D : Colour;";
    ExpressTokenizer tokenizer(text);
    ExpressParser parser(tokenizer, names);
    std::vector<WhereRule> rules;
    // Takes the three valid rules one by one; the fourth is left for the call that must throw.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(parser.parseRule(rules));
    EXPECT_EQ(qel::ifc::tools::dumpExpression(*rules[0].expression), "(|| (call Point 1) (call Other 2))");
    EXPECT_EQ(qel::ifc::tools::dumpExpression(*rules[1].expression), "Colour.RED");
    EXPECT_EQ(qel::ifc::tools::dumpExpression(*rules[2].expression), "Point");
    try {
        parser.parseRule(rules);
        // Reached only if no exception was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "a type name without a dot parsed";
    } catch (const ExpressSyntaxError& error) {
        EXPECT_EQ(std::string(error.what()), "Expected token DOT but got SEMICOLON at 1:66");
    }
}

// The reported position is where the tokenizer stands when the error is raised, not where the
// offending token begins. In "WR1 : a b;" the b is in column 9, but the semicolon after it has
// already been read as look-ahead, which gives column 11. Errors found on the look-ahead token
// itself come one token earlier: in "WR1 : f(a,);" the bracket in column 11 gives 12.
TEST(ExpressParser, SyntaxErrorsWithTheirPositions) {
    const ErrorCase cases[] = {
        {"WR1 : a b;", "Expected token SEMICOLON but got IDENTIFIER at 1:11"},
        {"WR1 : ;", "Unexpected token at 1:8"},
        {"WR1 a;", "Expected token COLON but got IDENTIFIER at 1:7"},
        {"WR1 : a", "Expected token SEMICOLON but got END_OF_FILE at 1:10"},
        {"WR1 : IfcWallTypeEnum;\n", "Expected token DOT but got SEMICOLON at 2:1"},
        {"WR1 : IfcWallTypeEnum.;", "Expected token IDENTIFIER but got SEMICOLON at 1:25"},
        {"WR1 : {0 > x < 5};", "Expected a interval operator at 1:11"},
        {"WR1 : {0 < x};", "Expected a interval operator at 1:14"},
        {"WR1 : (a).b;", "Expected token SEMICOLON but got DOT at 1:12"},
        {"WR1 : a < b < c;", "Expected token SEMICOLON but got LESS at 1:16"},
        {"WR1 : a ** b ** c;", "Expected token SEMICOLON but got POWER at 1:18"},
        {"WR1 : QUERY(e <* s e);", "Expected token BITWISE_OR but got IDENTIFIER at 1:22"},
        {"WR1 : QUERY(e IN s | e);", "Expected token QUERY_OPERATOR but got IN at 1:19"},
        {"WR1 : f(a,);", "Unexpected token at 1:12"},
        {"WR1 : [1,];", "Unexpected token at 1:11"},
        {"WR1 : SELF\\.x;", "Expected token IDENTIFIER but got DOT at 1:14"},
        {"WR1 : a;\nWR2 : b +;", "Unexpected token at 2:10"},
        {"WR1 : SELF > 0;\n#", "ExpressTokenizer didn't expect the character # here..."},
        {"WR1 : 'open;", "ExpressTokenizer found no closing quote for the string literal at 1:8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseClause(c.text).error, c.message);
    }
}

// A rule is appended only once it is complete. WR1 therefore remains, the broken WR2 leaves
// nothing behind, and WR3 is not reached because parsing ends at the first error.
TEST(ExpressParser, RulesBeforeAnErrorStayAndTheFailingOneIsNotAppended) {
    const auto clause = parseClause("WR1 : a;\nWR2 : b +;\nWR3 : c;");
    EXPECT_EQ(clause.dumps(), std::vector<std::string>{"WR1: a"});
    // The look-ahead after WR1's semicolon is read while the semicolon is taken, so its error comes first.
    EXPECT_TRUE(parseClause("WR1 : SELF > 0;\n#").rules.empty());
}

// A missing label is the normal end of a clause, so parseRule returns false instead of throwing
// and leaves the vector untouched.
TEST(ExpressParser, ParseRuleIsFalseWithoutALabel) {
    const auto& schema = ifctest::tinySchema();
    for (const std::string text : {"", "  -- only a remark\n", "; WR1 : a;", "1 : a;"}) {
        SCOPED_TRACE(text);
        ExpressTokenizer tokenizer(text);
        ExpressParser parser(tokenizer, schema);
        std::vector<WhereRule> rules;
        EXPECT_FALSE(parser.parseRule(rules));
        EXPECT_TRUE(rules.empty());
    }
    // The stray semicolon ends the clause in the same way, so WR2 is not read.
    EXPECT_EQ(parseClause("WR1 : x; ; WR2 : y;").dumps(), std::vector<std::string>{"WR1: x"});
}

// The literal is one above the largest 32-bit signed integer. The parser lets std::out_of_range
// through unchanged, so callers that catch only ExpressSyntaxError will not see it.
TEST(ExpressParser, OutOfRangeLiteralIsNotASyntaxError) {
    const auto& schema = ifctest::tinySchema();
    ExpressTokenizer tokenizer(std::string_view("WR1 : x > 2147483648;"));
    ExpressParser parser(tokenizer, schema);
    std::vector<WhereRule> rules;
    EXPECT_THROW(parser.parseRule(rules), std::out_of_range);
}

// Every way of nesting, far beyond the limit, ends in a SyntaxError instead of exhausting the stack;
// the same shapes a little below the limit still parse.
std::string repeat(const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Every way of nesting, far beyond the limit, ends in a SyntaxError instead of exhausting the stack;
// the same shapes well below the limit still parse.
TEST(ExpressParser, NestingBeyondTheLimitIsASyntaxError) {
    struct Shape {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*make)(std::size_t n);
    };
    // Chains belong here as well as brackets: "x + x + x" becomes a left-leaning tree that gains
    // one level per operator, so a long flat text can be just as deep as a nested one.
    const Shape shapes[] = {
        {"parentheses", [](std::size_t n) { return repeat("(", n) + "x" + repeat(")", n); }},
        {"prefix minus", [](std::size_t n) { return repeat("- ", n) + "x"; }},
        {"prefix NOT", [](std::size_t n) { return repeat("NOT ", n) + "x"; }},
        {"aggregates", [](std::size_t n) { return repeat("[", n) + repeat("]", n); }},
        {"calls", [](std::size_t n) { return repeat("f(", n) + "x" + repeat(")", n); }},
        {"indexes", [](std::size_t n) { return repeat("x[", n) + "1" + repeat("]", n); }},
        {"attribute chain", [](std::size_t n) { return "x" + repeat(".y", n); }},
        {"index chain", [](std::size_t n) { return "x" + repeat("[1]", n); }},
        {"adding chain", [](std::size_t n) { return "x" + repeat(" + x", n); }},
        {"multiplying chain", [](std::size_t n) { return "x" + repeat(" * x", n); }},
        {"intervals", [](std::size_t n) { return repeat("{0 < ", n) + "x" + repeat(" < 1}", n); }},
        {"queries", [](std::size_t n) { return repeat("QUERY(e <* s | ", n) + "x" + repeat(")", n); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto deep = parseClause("WR1 : " + shape.make(20000) + ";");
        EXPECT_TRUE(deep.rules.empty());
        // Only the start of the message is compared, because the column at which the limit is hit
        // depends on the shape.
        EXPECT_NE(deep.error.find("Expression nested deeper than 256 levels at 1:"), std::string::npos)
            << deep.error;
        // Guards against a limit that rejects ordinary input: the same shape with 60 repetitions
        // has to parse completely.
        const auto fits = parseClause("WR1 : " + shape.make(60) + ";");
        EXPECT_EQ(fits.error, "");
        EXPECT_EQ(fits.rules.size(), 1u);
    }
}

// Pins the exact depth. The label part takes 6 columns and the 257th parenthesis is in column 263,
// so the tokenizer stands at 264 when the limit of 256 is exceeded; the missing closing brackets
// are never noticed.
TEST(ExpressParser, NestingLimitMessageNamesThePosition) {
    EXPECT_EQ(parseClause("WR1 : " + repeat("(", 300) + "x;").error,
              "Expression nested deeper than 256 levels at 1:264");
}

} // namespace
