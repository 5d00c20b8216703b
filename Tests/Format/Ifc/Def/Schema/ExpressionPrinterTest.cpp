#include "ExpressionPrinter.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace qel::ifc::def::schema;
using qel::ifc::tools::dumpExpression;
using qel::ifc::tools::ExpressionPrinter;

struct PrintCase {
    const char* expression;
    const char* printed;
};

// Each expression prints with the fewest parentheses, and the printed text parses to the same tree.
TEST(ExpressionPrinter, PrintsMinimalParenthesesAndReadsBackToTheSameTree) {
    const PrintCase cases[] = {
        {"a + b * c - d", "a + b * c - d"},
        {"(a + b) * c", "(a + b) * c"},
        {"((a - b)) - c", "a - b - c"},
        {"a - (b - c)", "a - (b - c)"},
        {"a / (b * c)", "a / (b * c)"},
        {"a * (b OR c)", "a * (b OR c)"},
        {"a || b", "a OR b"},
        {"(a || b) * c", "(a OR b) * c"},
        {"a || b * c", "(a OR b) * c"},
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
        {"SELF\\IfcRoot.Name", "SELF.Name"},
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
        const auto first = ifctest::parseClause(std::string("R : ") + c.expression + ";");
        ASSERT_EQ(first.error, "");
        ASSERT_EQ(first.rules.size(), 1u);
        const std::string printed = ExpressionPrinter::print(*first.rules[0].expression);
        EXPECT_EQ(printed, c.printed);
        const auto again = ifctest::parseClause("R : " + printed + ";");
        ASSERT_EQ(again.error, "");
        ASSERT_EQ(again.rules.size(), 1u);
        EXPECT_EQ(dumpExpression(*again.rules[0].expression), dumpExpression(*first.rules[0].expression));
    }
}

// Trees the parser never builds still print without crashing.
TEST(ExpressionPrinter, TreesBuiltByHand) {
    const GetExpression onSum("c", std::make_unique<BinaryExpression>(std::make_unique<GetExpression>("a"),
                                                                      BinaryOperator::eAdd,
                                                                      std::make_unique<GetExpression>("b")));
    EXPECT_EQ(ExpressionPrinter::print(onSum), "(a + b).c");
    const UnaryExpression negated(UnaryOperator::eMinus, std::make_unique<IntegerValueExpression>(-1));
    EXPECT_EQ(ExpressionPrinter::print(negated), "- -1");
    const BinaryExpression missing(nullptr, BinaryOperator::eAnd, std::make_unique<LogicalValueExpression>(1));
    EXPECT_EQ(ExpressionPrinter::print(missing), "<null> AND TRUE");
    EXPECT_EQ(dumpExpression(missing), "(AND <null> TRUE)");
    EXPECT_EQ(dumpExpression(GetExpression()), "");
}

} // namespace
