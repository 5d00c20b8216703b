#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qel::ifc::def::schema {

class ExpressionVisitor;

enum class UnaryOperator : std::int32_t { ePlus, eMinus, eNot };

enum class BinaryOperator : std::int32_t {
    eAdd,
    eSubtract,
    eMultiply,
    eDivide,
    eAnd,
    eOr,
    eXor,
    eModulo,
    ePower,
    eEqual,
    eNotEqual,
    eInstanceEqual,
    eInstanceNotEqual,
    eLess,
    eGreater,
    eLessOrEqual,
    eGreaterOrEqual,
    eIn,
    /// The complex entity constructor ||, which joins partial entity values; it binds like AND.
    eComplexEntity,
};

enum class IntervalOperator : std::int32_t { eLess, eLessOrEqual };

enum class ConstantKind : std::int32_t { eSelf, eIndeterminate };

/// The parsed form of one EXPRESS expression. Every child is owned by its parent, so deleting the
/// root deletes the whole tree; trees are never shared or copied and are not changed after parsing.
class IFCSCHEMAPSET_EXPORT Expression {
public:
    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    virtual ~Expression();

    /// Nodes parsed while a schema is read come from the schema's arena and stay there until the schema
    /// goes (deleting one only runs its destructor); any other node is on the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    /// Calls the operation of `visitor` for this node's own class with this node.
    virtual void accept(ExpressionVisitor& visitor) const = 0;
};

using ExpressionPtr = std::unique_ptr<Expression>;

class IFCSCHEMAPSET_EXPORT ValueExpression : public Expression {};

class IFCSCHEMAPSET_EXPORT IntegerValueExpression : public ValueExpression {
public:
    explicit IntegerValueExpression(std::int64_t v) : value(v) {}
    void accept(ExpressionVisitor& visitor) const override;

    std::int64_t value = 0;
};

class IFCSCHEMAPSET_EXPORT DoubleValueExpression : public Expression {
public:
    explicit DoubleValueExpression(double v) : value(v) {}
    void accept(ExpressionVisitor& visitor) const override;

    double value = 0.0;
};

class IFCSCHEMAPSET_EXPORT StringValueExpression : public Expression {
public:
    explicit StringValueExpression(std::string v) : value(std::move(v)) {}
    void accept(ExpressionVisitor& visitor) const override;

    /// The characters between the quotes.
    std::string value;
};

class IFCSCHEMAPSET_EXPORT LogicalValueExpression : public Expression {
public:
    explicit LogicalValueExpression(std::int32_t v) : value(v) {}
    void accept(ExpressionVisitor& visitor) const override;

    /// 1 TRUE, 0 FALSE, -1 UNKNOWN.
    std::int32_t value = 0;
};

/// TypeName.Item, where TypeName names a defined type of the schema.
class IFCSCHEMAPSET_EXPORT EnumerationValueExpression : public Expression {
public:
    EnumerationValueExpression(std::string type, std::string item)
        : typeName(std::move(type)), valueName(std::move(item)) {}
    void accept(ExpressionVisitor& visitor) const override;

    std::string typeName;
    std::string valueName;
};

/// SELF or the indeterminate sign ?.
class IFCSCHEMAPSET_EXPORT ConstantExpression : public Expression {
public:
    explicit ConstantExpression(ConstantKind kind) : constant(kind) {}
    void accept(ExpressionVisitor& visitor) const override;

    ConstantKind constant = ConstantKind::eSelf;
};

class IFCSCHEMAPSET_EXPORT UnaryExpression : public Expression {
public:
    UnaryExpression(UnaryOperator o, ExpressionPtr e) : op(o), operand(std::move(e)) {}
    void accept(ExpressionVisitor& visitor) const override;

    UnaryOperator op = UnaryOperator::ePlus;
    ExpressionPtr operand;
};

class IFCSCHEMAPSET_EXPORT BinaryExpression : public Expression {
public:
    BinaryExpression(ExpressionPtr l, BinaryOperator o, ExpressionPtr r)
        : left(std::move(l)), op(o), right(std::move(r)) {}
    void accept(ExpressionVisitor& visitor) const override;

    ExpressionPtr left;
    BinaryOperator op = BinaryOperator::eAdd;
    ExpressionPtr right;
};

/// { low lowOp item highOp high }.
class IFCSCHEMAPSET_EXPORT IntervalExpression : public Expression {
public:
    IntervalExpression(ExpressionPtr lo, IntervalOperator loOp, ExpressionPtr it, IntervalOperator hiOp,
                       ExpressionPtr hi)
        : low(std::move(lo)), lowOp(loOp), item(std::move(it)), highOp(hiOp), high(std::move(hi)) {}
    void accept(ExpressionVisitor& visitor) const override;

    ExpressionPtr low;
    IntervalOperator lowOp = IntervalOperator::eLess;
    ExpressionPtr item;
    IntervalOperator highOp = IntervalOperator::eLess;
    ExpressionPtr high;
};

/// QUERY ( variable <* source | condition ).
class IFCSCHEMAPSET_EXPORT QueryExpression : public Expression {
public:
    QueryExpression(std::string var, ExpressionPtr src, ExpressionPtr cond)
        : variable(std::move(var)), source(std::move(src)), condition(std::move(cond)) {}
    void accept(ExpressionVisitor& visitor) const override;

    std::string variable;
    ExpressionPtr source;
    ExpressionPtr condition;
};

/// A plain name (no base), an attribute qualifier base.name, or an index qualifier base[index] or
/// base[index : indexEnd], each optionally after a group qualifier: base\Group.name. A group qualifier
/// that no other qualifier follows is a node of its own with an empty name (base\Group).
class IFCSCHEMAPSET_EXPORT GetExpression : public Expression {
public:
    GetExpression() = default;
    explicit GetExpression(std::string name, ExpressionPtr baseExpression = nullptr)
        : selector(std::move(name)), base(std::move(baseExpression)) {}
    GetExpression(ExpressionPtr index, ExpressionPtr end, ExpressionPtr baseExpression)
        : selector(std::move(index)), indexEnd(std::move(end)), base(std::move(baseExpression)) {}
    void accept(ExpressionVisitor& visitor) const override;

    /// The selected name, or null when the selector is an index.
    const std::string* name() const noexcept { return std::get_if<std::string>(&selector); }
    /// The index expression, or null when the selector is a name.
    const Expression* index() const noexcept {
        const auto* p = std::get_if<ExpressionPtr>(&selector);
        return p ? p->get() : nullptr;
    }

    std::variant<std::string, ExpressionPtr> selector;
    ExpressionPtr indexEnd;
    ExpressionPtr base;
    /// The entity of a group qualifier written between `base` and the selector; empty when none was.
    std::string group;
};

/// element : count inside an aggregate initializer.
class IFCSCHEMAPSET_EXPORT RepetitionExpression : public Expression {
public:
    RepetitionExpression(ExpressionPtr e, ExpressionPtr c) : element(std::move(e)), count(std::move(c)) {}
    void accept(ExpressionVisitor& visitor) const override;

    ExpressionPtr element;
    ExpressionPtr count;
};

class IFCSCHEMAPSET_EXPORT AggregateInitializerExpression : public Expression {
public:
    AggregateInitializerExpression() = default;
    explicit AggregateInitializerExpression(std::vector<ExpressionPtr> e) : elements(std::move(e)) {}
    void accept(ExpressionVisitor& visitor) const override;

    std::vector<ExpressionPtr> elements;
};

/// A function call or an entity constructor: a name and a parenthesised argument list.
class IFCSCHEMAPSET_EXPORT FunctionCallExpression : public Expression {
public:
    explicit FunctionCallExpression(std::string n, std::vector<ExpressionPtr> args = {})
        : name(std::move(n)), arguments(std::move(args)) {}
    void accept(ExpressionVisitor& visitor) const override;

    std::string name;
    std::vector<ExpressionPtr> arguments;
};

/// One operation per concrete expression class; `accept` passes each node to the matching one.
class IFCSCHEMAPSET_EXPORT ExpressionVisitor {
public:
    virtual ~ExpressionVisitor();

    virtual void visit(const GetExpression& e) = 0;
    virtual void visit(const QueryExpression& e) = 0;
    virtual void visit(const EnumerationValueExpression& e) = 0;
    virtual void visit(const LogicalValueExpression& e) = 0;
    virtual void visit(const DoubleValueExpression& e) = 0;
    virtual void visit(const IntegerValueExpression& e) = 0;
    virtual void visit(const StringValueExpression& e) = 0;
    virtual void visit(const RepetitionExpression& e) = 0;
    virtual void visit(const AggregateInitializerExpression& e) = 0;
    virtual void visit(const IntervalExpression& e) = 0;
    virtual void visit(const FunctionCallExpression& e) = 0;
    virtual void visit(const ConstantExpression& e) = 0;
    virtual void visit(const BinaryExpression& e) = 0;
    virtual void visit(const UnaryExpression& e) = 0;
};

} // namespace qel::ifc::def::schema
