/*
 * Checks that printing an expression tree gives text which parses back to the same tree. A text is
 * wrapped as a rule clause, parsed, printed and parsed again, and the two trees are compared
 * through dumpExpression. A fixed table also pins the exact printed form, while RandomExpression
 * supplies nested texts that nobody listed. Trees that no text leads to are built by hand and
 * printed directly.
 */
#include "ExpressionPrinter.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using namespace qel::ifc::def::schema;
using qel::ifc::tools::dumpExpression;
using qel::ifc::tools::ExpressionPrinter;

// The input and its exact printed form; the two differ where parentheses, spacing or the form of a
// number are normalised.
struct PrintCase {
    const char* expression;
    const char* printed;
};

// Each expression prints with the fewest parentheses, and the printed text parses to the same tree.
TEST(ExpressionPrinter, PrintsMinimalParenthesesAndReadsBackToTheSameTree) {
    // The rows show which groupings need parentheses. "(a - b) - c" loses them because subtraction
    // groups to the left, but "a - (b - c)" keeps them; powers and comparisons keep them on either
    // side. A sign binds tighter than "**", so "(-a) ** 2" loses them and "-(a ** 2)" does not. "-
    // -x" needs its space, since "--" would start a tail remark. Whole reals keep their point, as
    // in "200.", or they would read back as integers.
    const PrintCase cases[] = {
        {"a + b * c - d", "a + b * c - d"},
        {"(a + b) * c", "(a + b) * c"},
        {"((a - b)) - c", "a - b - c"},
        {"a - (b - c)", "a - (b - c)"},
        {"a / (b * c)", "a / (b * c)"},
        {"a * (b OR c)", "a * (b OR c)"},
        {"a || b", "a || b"},
        {"(a || b) * c", "a || b * c"},
        {"a || (b || c)", "a || (b || c)"},
        {"(a OR b) || c", "(a OR b) || c"},
        {"a ** (b ** c)", "a ** (b ** c)"},
        {"(a ** b) ** c", "(a ** b) ** c"},
        {"(-a) ** 2", "-a ** 2"},
        {"-(a ** 2)", "-(a ** 2)"},
        {"-(a + b)", "-(a + b)"},
        {"- -x", "- -x"},
        {"-(-1)", "- -1"},
        {"+-x", "+-x"},
        {"NOT (a AND b)", "NOT (a AND b)"},
        {"NOT NOT a", "NOT NOT a"},
        {"(a < b) = TRUE", "(a < b) = TRUE"},
        {"a = (b = c)", "a = (b = c)"},
        {"a :<>: b", "a :<>: b"},
        {"x IN [1, 2 : 3]", "x IN [1, 2 : 3]"},
        {"[a < b, []]", "[a < b, []]"},
        {"{0 < x + 1 <= 5}", "{0 < x + 1 <= 5}"},
        {"QUERY(e <* SELF.Items | e > 0)", "QUERY(e <* SELF.Items | e > 0)"},
        {"SELF\\IfcRoot.Name", "SELF\\IfcRoot.Name"},
        {"SELF\\IfcRoot", "SELF\\IfcRoot"},
        {"SELF\\IfcRoot\\IfcObject.Name[1]", "SELF\\IfcRoot\\IfcObject.Name[1]"},
        {"x\\IfcRoot[1 : 2]", "x\\IfcRoot[1 : 2]"},
        {"x.y[1:2][i]", "x.y[1 : 2][i]"},
        {"f(x, (a)).b", "f(x, a).b"},
        {"f()", "f()"},
        {"IfcDirection([1.,0.,0.])", "IfcDirection([1., 0., 0.])"},
        {"IfcWallTypeEnum.USERDEFINED", "IfcWallTypeEnum.USERDEFINED"},
        {"1.5E-3 + 2.e2 + 1.0E20 + 0.1", "0.0015 + 200. + 1.e+20 + 0.1"},
        {"'IFC4.IFCWALL' IN TYPEOF(SELF)", "'IFC4.IFCWALL' IN TYPEOF(SELF)"},
        {"?", "?"},
        {"UNKNOWN", "UNKNOWN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The parser takes rule clauses, so the expression gets a label and a semicolon. The
        // checks that follow stop the test on failure, because rules[0] must exist before it is
        // used.
        const auto first = ifctest::parseClause(std::string("R : ") + c.expression + ";");
        ASSERT_EQ(first.error, "");
        ASSERT_EQ(first.rules.size(), 1u);
        const std::string printed = ExpressionPrinter::print(*first.rules[0].expression);
        EXPECT_EQ(printed, c.printed);
        const auto again = ifctest::parseClause("R : " + printed + ";");
        ASSERT_EQ(again.error, "");
        ASSERT_EQ(again.rules.size(), 1u);
        // The dumps are compared because they show the grouping. Matching text alone would not
        // reveal that a dropped pair of parentheses had changed the tree.
        EXPECT_EQ(dumpExpression(*again.rules[0].expression), dumpExpression(*first.rules[0].expression));
    }
}

// Random expressions with every compound operand in parentheses, so that the text fixes the tree; the
// printer drops the parentheses it can, and the result must parse to the same tree.
class RandomExpression {
public:
    // The seed fixes the engine's numbers, but the standard leaves open how a distribution uses
    // them and in which order the operands of + are evaluated. The same seed may therefore give
    // other texts with another toolchain.
    explicit RandomExpression(unsigned seed) : rng_(seed) {}

    // Above depth 0 the parentheses are always written, so the text needs no precedence rules. At
    // depth 0 an atom gets them about half the time, which also produces redundant pairs such as
    // "(x)".
    std::string operand(int depth) {
        const std::string e = expression(depth);
        return depth <= 0 && pick(2) ? e : "(" + e + ")";
    }

    // Returns an expression without outer parentheses, for places where commas or brackets mark
    // its ends. Each nested call passes a smaller depth, and depth 0 or less gives an atom, so the
    // recursion ends.
    std::string expression(int depth) {
        if (depth <= 0)
            return atom();
        // The 19 in pick(19) below is the length of this array and has to change with it.
        static const char* const binaryOps[] = {"+", "-",  "*", "/", "AND", "OR", "||",  "XOR",  "MOD", "**",
                                                "=", "<>", "<", ">", "<=",  ">=", ":=:", ":<>:", "IN"};
        switch (pick(8)) {
        case 0:
        case 1:
        case 2:
            return operand(depth - 1) + " " + binaryOps[pick(19)] + " " + operand(depth - 1);
        case 3:
            // No atom starts with a minus and deeper operands start with a parenthesis, so the
            // sign cannot turn into the "--" of a tail remark.
            return std::string(pick(2) ? "-" : "NOT ") + operand(depth - 1);
        case 4:
            return "f(" + expression(depth - 1) + ", " + expression(depth - 1) + ")";
        case 5:
            return "[" + expression(depth - 1) + ", " + expression(depth - 1) + " : " + operand(depth - 1) +
                   "]";
        case 6:
            // Operands are used here because a bare comparison such as a < b would merge with the
            // interval's own "<" signs.
            return "{" + operand(depth - 1) + (pick(2) ? " < " : " <= ") + operand(depth - 1) + " < " +
                   operand(depth - 1) + "}";
        default:
            return qualified(depth);
        }
    }

private:
    // Gives a number from 0 to n - 1, each equally likely. n must be at least 1, as 0 - 1 wraps
    // around to the largest std::size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    std::string atom() {
        static const char* const atoms[] = {
            "x",   "SELF",         "?", "1", "2.5", "'s'", "TRUE", "UNKNOWN", "IfcWallTypeEnum.STANDARD",
            "f()", "IfcDirection", "[]"};
        return atoms[pick(12)];
    }

    std::string qualified(int depth) {
        std::string e = pick(2) ? "SELF\\IfcRoot" : "g(" + expression(depth - 1) + ")";
        // Adds one to three qualifiers, each ".a", "[i]" or "[i : j]". With depth 1 a result may
        // be "SELF\IfcRoot.a[x : (1)]".
        for (std::size_t n = pick(3) + 1; n > 0; --n) {
            if (pick(2)) {
                e += ".a";
                continue;
            }
            e += "[";
            e += operand(depth - 1);
            if (pick(2)) {
                e += " : ";
                e += operand(depth - 1);
            }
            e += "]";
        }
        // One time in four the qualified name becomes the source of a QUERY, with a new expression
        // as its condition.
        if (pick(4) == 0)
            e = "QUERY(e <* " + e + " | " + expression(depth - 1) + ")";
        return e;
    }

    // The draws share this engine and advance it, so one object gives a series of different texts.
    std::mt19937 rng_;
};

TEST(ExpressionPrinter, RandomTreesReadBackToTheSameTree) {
    // Created once outside the loop; creating it anew with this seed in each round would repeat
    // the first text.
    RandomExpression random(20261218);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = random.expression(4);
        SCOPED_TRACE(text);
        const auto first = ifctest::parseClause("R : " + text + ";");
        ASSERT_EQ(first.error, "");
        ASSERT_EQ(first.rules.size(), 1u);
        const std::string printed = ExpressionPrinter::print(*first.rules[0].expression);
        const auto again = ifctest::parseClause("R : " + printed + ";");
        ASSERT_EQ(again.error, "") << printed;
        ASSERT_EQ(again.rules.size(), 1u);
        ASSERT_EQ(dumpExpression(*again.rules[0].expression), dumpExpression(*first.rules[0].expression))
            << printed;
        // Printing must also be stable: the tree read from the printed text has to print as
        // exactly that text again.
        ASSERT_EQ(ExpressionPrinter::print(*again.rules[0].expression), printed);
    }
}

// Trees the parser never builds still print without crashing.
TEST(ExpressionPrinter, TreesBuiltByHand) {
    // The base of a qualifier is a sum here, which has to be put in parentheses, or ".c" would
    // apply to b alone.
    const GetExpression onSum("c", std::make_unique<BinaryExpression>(std::make_unique<GetExpression>("a"),
                                                                      BinaryOperator::eAdd,
                                                                      std::make_unique<GetExpression>("b")));
    EXPECT_EQ(ExpressionPrinter::print(onSum), "(a + b).c");
    // The minus belongs to the number itself, yet it needs the same space as a nested sign, since
    // "--1" would be a remark.
    const UnaryExpression negated(UnaryOperator::eMinus, std::make_unique<IntegerValueExpression>(-1));
    EXPECT_EQ(ExpressionPrinter::print(negated), "- -1");
    // A null operand shows up as "<null>" in both outputs instead of being dereferenced.
    const BinaryExpression missing(nullptr, BinaryOperator::eAnd,
                                   std::make_unique<LogicalValueExpression>(1));
    EXPECT_EQ(ExpressionPrinter::print(missing), "<null> AND TRUE");
    EXPECT_EQ(dumpExpression(missing), "(AND <null> TRUE)");
    EXPECT_EQ(dumpExpression(GetExpression()), "");
}

} // namespace
