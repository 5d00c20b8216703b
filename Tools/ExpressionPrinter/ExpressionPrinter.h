#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"

#include <string>

namespace qel::ifc::tools {

/// Prints an expression tree back as EXPRESS text, with parentheses only where the binding of the
/// parser requires them, so that parsing the text again gives the same tree.
class ExpressionPrinter : public def::schema::ExpressionVisitor {
public:
    /// The EXPRESS text of `expression`, e.g. "'IFC4.IFCWALL' IN TYPEOF(SELF)".
    static std::string print(const def::schema::Expression& expression);

    void visit(const def::schema::GetExpression& e) override;
    void visit(const def::schema::QueryExpression& e) override;
    void visit(const def::schema::EnumerationValueExpression& e) override;
    void visit(const def::schema::LogicalValueExpression& e) override;
    void visit(const def::schema::DoubleValueExpression& e) override;
    void visit(const def::schema::IntegerValueExpression& e) override;
    void visit(const def::schema::StringValueExpression& e) override;
    void visit(const def::schema::RepetitionExpression& e) override;
    void visit(const def::schema::AggregateInitializerExpression& e) override;
    void visit(const def::schema::IntervalExpression& e) override;
    void visit(const def::schema::FunctionCallExpression& e) override;
    void visit(const def::schema::ConstantExpression& e) override;
    void visit(const def::schema::BinaryExpression& e) override;
    void visit(const def::schema::UnaryExpression& e) override;

private:
    // Prints `e`, in parentheses when it binds more loosely than `minLevel` (1 relational, 2 adding,
    // 3 multiplying, 4 power, 5 prefix and primaries); a missing child prints as "<null>".
    void child(const def::schema::Expression* e, int minLevel);

    std::string out_;
};

/// A compact, fully bracketed dump of the tree's structure, e.g. "(- (+ a (* b c)) d)" for
/// a + b * c - d; names plain, attribute qualifiers "(. base name)" (after a group qualifier
/// "(. base\Group name)", alone "(. base\Group)"), index qualifiers "([] base i)",
/// calls "(call f args...)", aggregates "(agg ...)", repetitions "(: e n)", queries
/// "(QUERY v source condition)", intervals "({} lo < x <= hi)", enumeration values "T.ITEM".
std::string dumpExpression(const def::schema::Expression& expression);

/// The EXPRESS spelling of an operator ("+", "AND", ":<>:", "IN", ...); empty for an unknown value.
std::string operatorText(def::schema::BinaryOperator op);
/// The EXPRESS spelling of a prefix operator ("+", "-", "NOT"); empty for an unknown value.
const char* operatorText(def::schema::UnaryOperator op);
/// The EXPRESS spelling of an interval operator ("<" or "<=").
const char* operatorText(def::schema::IntervalOperator op);

} // namespace qel::ifc::tools
