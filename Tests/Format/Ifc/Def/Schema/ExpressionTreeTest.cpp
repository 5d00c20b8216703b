/*
 * Checks the double dispatch of the expression tree and the defaults of its nodes. One node of
 * each class is held through the common base pointer and accepts a visitor that notes the number
 * of the overload it reached; that number must equal the node's index. The second test pins
 * enumeration values and what a node returns for members that were not set.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;

// Records which operation each accept reached, by the visitor's slot order.
class RecordingVisitor : public ExpressionVisitor {
public:
    // A list and not a single number, so that an accept which calls nothing, or calls two
    // operations, is noticed as well.
    std::vector<int> calls;

    // The numbers pushed here and the order in which the test below fills its vector form one
    // sequence; a new overload needs its place in both.
    void visit(const GetExpression&) override { calls.push_back(0); }
    void visit(const QueryExpression&) override { calls.push_back(1); }
    void visit(const EnumerationValueExpression&) override { calls.push_back(2); }
    void visit(const LogicalValueExpression&) override { calls.push_back(3); }
    void visit(const DoubleValueExpression&) override { calls.push_back(4); }
    void visit(const IntegerValueExpression&) override { calls.push_back(5); }
    void visit(const StringValueExpression&) override { calls.push_back(6); }
    void visit(const RepetitionExpression&) override { calls.push_back(7); }
    void visit(const AggregateInitializerExpression&) override { calls.push_back(8); }
    void visit(const IntervalExpression&) override { calls.push_back(9); }
    void visit(const FunctionCallExpression&) override { calls.push_back(10); }
    void visit(const ConstantExpression&) override { calls.push_back(11); }
    void visit(const BinaryExpression&) override { calls.push_back(12); }
    void visit(const UnaryExpression&) override { calls.push_back(13); }
};

// Makes an owned node from a name, to serve as an operand where its content does not matter.
ExpressionPtr name(const char* text) {
    return std::make_unique<GetExpression>(text);
}

TEST(ExpressionTree, AcceptReachesTheOperationOfItsOwnClassOnly) {
    // The order of the following lines is what the test compares, so swapping two of them makes it
    // fail. Slot 12, for instance, is the binary node and 13 the unary one.
    std::vector<ExpressionPtr> nodes;
    nodes.push_back(name("x"));
    nodes.push_back(std::make_unique<QueryExpression>("e", name("s"), name("e")));
    nodes.push_back(std::make_unique<EnumerationValueExpression>("IfcWallTypeEnum", "USERDEFINED"));
    nodes.push_back(std::make_unique<LogicalValueExpression>(-1));
    nodes.push_back(std::make_unique<DoubleValueExpression>(1.5));
    nodes.push_back(std::make_unique<IntegerValueExpression>(7));
    nodes.push_back(std::make_unique<StringValueExpression>("s"));
    nodes.push_back(std::make_unique<RepetitionExpression>(name("a"), name("n")));
    nodes.push_back(std::make_unique<AggregateInitializerExpression>());
    nodes.push_back(std::make_unique<IntervalExpression>(name("a"), IntervalOperator::eLess, name("x"),
                                                         IntervalOperator::eLessOrEqual, name("b")));
    nodes.push_back(std::make_unique<FunctionCallExpression>("f"));
    nodes.push_back(std::make_unique<ConstantExpression>(ConstantKind::eIndeterminate));
    nodes.push_back(std::make_unique<BinaryExpression>(name("a"), BinaryOperator::eIn, name("b")));
    nodes.push_back(std::make_unique<UnaryExpression>(UnaryOperator::eNot, name("a")));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        // A new visitor for each node keeps earlier calls out of the comparison.
        RecordingVisitor visitor;
        nodes[i]->accept(visitor);
        // The braces make a list with the single element i; parentheses would make i zeros
        // instead.
        EXPECT_EQ(visitor.calls, std::vector<int>{static_cast<int>(i)});
    }
}

TEST(ExpressionTree, EnumerationValuesAndEmptyMembers) {
    // The numeric values are pinned, so inserting or reordering an enumerator before one of these
    // fails here even though the code still compiles.
    EXPECT_EQ(static_cast<int>(BinaryOperator::eOr), 5);
    EXPECT_EQ(static_cast<int>(BinaryOperator::eIn), 17);
    EXPECT_EQ(static_cast<int>(BinaryOperator::eInstanceNotEqual), 12);
    EXPECT_EQ(static_cast<int>(UnaryOperator::eNot), 2);
    EXPECT_EQ(static_cast<int>(IntervalOperator::eLessOrEqual), 1);
    EXPECT_EQ(static_cast<int>(ConstantKind::eIndeterminate), 1);

    const GetExpression fresh;
    const std::string* freshName = fresh.name();
    // An unset name is a pointer to an empty string, whereas an unset index or base is null. The
    // test stops here if the pointer is null, because the next line dereferences it.
    ASSERT_NE(freshName, nullptr);
    EXPECT_EQ(*freshName, "");
    EXPECT_EQ(fresh.index(), nullptr);
    EXPECT_EQ(fresh.indexEnd, nullptr);
    EXPECT_EQ(fresh.base, nullptr);
    EXPECT_TRUE(AggregateInitializerExpression().elements.empty());
    EXPECT_TRUE(FunctionCallExpression("f").arguments.empty());
}

} // namespace
