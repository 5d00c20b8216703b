/*
 * Decides whether two expression trees are equal by walking them in step. Each pair of nodes gets
 * its own visitor, which holds the node of the second tree while the node of the first accepts it;
 * the chosen visit method casts the held node to the same class and compares fields, then children
 * through same(), which starts the next pair. The result stays false unless a visit sets it, so a
 * mismatch of node classes needs no handling of its own. The schema names travel down unchanged
 * because only string literals need them.
 */
#include "Format/Ifc/Def/Diff/ExpressionEquality.h"

#include "Platform/QelText.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qel::ifc::def::diff {

using namespace qel::ifc::def::schema;

// Trees nest only as deep as the parser let them, which bounds this recursion as it bounds the parser's.
bool ExpressionEquality::equal(const Expression* a, const Expression* b) {
    // Empty schema names switch off the cross-schema rule for string literals, which then have to
    // match exactly.
    return equal(a, b, {}, {});
}

bool ExpressionEquality::equal(const Expression* a, const Expression* b, std::string_view aSchema,
                               std::string_view bSchema) {
    // Optional children arrive here as null: absent on both sides is equal, absent on one side is
    // not. Past this test both nodes exist.
    if (!a || !b)
        return a == b;
    // The accept call selects the visit method by the class of `a`; the class of `b` is tested
    // inside that method.
    ExpressionEquality visitor(*b, aSchema, bSchema);
    a->accept(visitor);
    return visitor.equal_;
}

bool ExpressionEquality::same(const Expression* a, const Expression* b) const {
    return equal(a, b, aSchema_, bSchema_);
}

bool ExpressionEquality::same(const std::vector<ExpressionPtr>& a,
                              const std::vector<ExpressionPtr>& b) const {
    // The size test must come first, as the loop indexes `b` by the positions of `a`. Elements are
    // compared in order, so the same elements in another order are unequal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i].get(), b[i].get()))
            return false;
    return true;
}

void ExpressionEquality::visit(const GetExpression& e) {
    const auto* o = dynamic_cast<const GetExpression*>(&other_);
    // The selector is either a name or an index. Demanding the same alternative on both sides is
    // what allows the other name to be dereferenced below after testing only this one.
    if (!o || e.selector.index() != o->selector.index())
        return;
    const bool selectorEqual =
        e.name() ? equalsIgnoreCase(*e.name(), *o->name()) : same(e.index(), o->index());
    // Comparing the base continues along the chain of accesses, down to where both chains end in
    // null or differ.
    equal_ = selectorEqual && equalsIgnoreCase(e.group, o->group) &&
             same(e.indexEnd.get(), o->indexEnd.get()) && same(e.base.get(), o->base.get());
}

// The variable is compared by its name, so two queries that differ only in the name of their
// variable are unequal.
void ExpressionEquality::visit(const QueryExpression& e) {
    const auto* o = dynamic_cast<const QueryExpression*>(&other_);
    equal_ = o && equalsIgnoreCase(e.variable, o->variable) && same(e.source.get(), o->source.get()) &&
             same(e.condition.get(), o->condition.get());
}

void ExpressionEquality::visit(const EnumerationValueExpression& e) {
    const auto* o = dynamic_cast<const EnumerationValueExpression*>(&other_);
    equal_ = o && equalsIgnoreCase(e.typeName, o->typeName) && equalsIgnoreCase(e.valueName, o->valueName);
}

void ExpressionEquality::visit(const LogicalValueExpression& e) {
    const auto* o = dynamic_cast<const LogicalValueExpression*>(&other_);
    equal_ = o && e.value == o->value;
}

// Exact comparison without a tolerance. An integer literal is another node class, so 1 and 1.0 do
// not match.
void ExpressionEquality::visit(const DoubleValueExpression& e) {
    const auto* o = dynamic_cast<const DoubleValueExpression*>(&other_);
    equal_ = o && e.value == o->value;
}

void ExpressionEquality::visit(const IntegerValueExpression& e) {
    const auto* o = dynamic_cast<const IntegerValueExpression*>(&other_);
    equal_ = o && e.value == o->value;
}

void ExpressionEquality::visit(const StringValueExpression& e) {
    const auto* o = dynamic_cast<const StringValueExpression*>(&other_);
    if (!o)
        return;
    if (e.value == o->value) {
        equal_ = true;
        return;
    }
    // 'IFC4.IFCWALL' against 'IFC4X3.IFCWALL': the same declaration in each one's own schema.
    const std::string_view a(e.value), b(o->value);
    // The length tests guard the indexing after them and leave room for the dot. With schemas IFC4
    // and IFC4X3, 'IFC4.IFCWALL' has its dot at 4 and 'IFC4X3.IFCWALL' at 6; both prefixes match
    // their own schema and the remaining ".IFCWALL" is equal. The remainder ignores letter case
    // here, whereas literals without such a prefix must match exactly.
    equal_ = !aSchema_.empty() && !bSchema_.empty() && a.size() > aSchema_.size() &&
             b.size() > bSchema_.size() && a[aSchema_.size()] == '.' && b[bSchema_.size()] == '.' &&
             equalsIgnoreCase(a.substr(0, aSchema_.size()), aSchema_) &&
             equalsIgnoreCase(b.substr(0, bSchema_.size()), bSchema_) &&
             equalsIgnoreCase(a.substr(aSchema_.size()), b.substr(bSchema_.size()));
}

void ExpressionEquality::visit(const RepetitionExpression& e) {
    const auto* o = dynamic_cast<const RepetitionExpression*>(&other_);
    equal_ = o && same(e.element.get(), o->element.get()) && same(e.count.get(), o->count.get());
}

void ExpressionEquality::visit(const AggregateInitializerExpression& e) {
    const auto* o = dynamic_cast<const AggregateInitializerExpression*>(&other_);
    equal_ = o && same(e.elements, o->elements);
}

// The two operators are part of the comparison, so an open and a closed end of an interval differ
// even with equal limits.
void ExpressionEquality::visit(const IntervalExpression& e) {
    const auto* o = dynamic_cast<const IntervalExpression*>(&other_);
    equal_ = o && e.lowOp == o->lowOp && e.highOp == o->highOp && same(e.low.get(), o->low.get()) &&
             same(e.item.get(), o->item.get()) && same(e.high.get(), o->high.get());
}

void ExpressionEquality::visit(const FunctionCallExpression& e) {
    const auto* o = dynamic_cast<const FunctionCallExpression*>(&other_);
    equal_ = o && equalsIgnoreCase(e.name, o->name) && same(e.arguments, o->arguments);
}

void ExpressionEquality::visit(const ConstantExpression& e) {
    const auto* o = dynamic_cast<const ConstantExpression*>(&other_);
    equal_ = o && e.constant == o->constant;
}

// Operands are compared side by side with no algebraic rearranging: a + b does not equal b + a.
void ExpressionEquality::visit(const BinaryExpression& e) {
    const auto* o = dynamic_cast<const BinaryExpression*>(&other_);
    equal_ = o && e.op == o->op && same(e.left.get(), o->left.get()) && same(e.right.get(), o->right.get());
}

void ExpressionEquality::visit(const UnaryExpression& e) {
    const auto* o = dynamic_cast<const UnaryExpression*>(&other_);
    equal_ = o && e.op == o->op && same(e.operand.get(), o->operand.get());
}

} // namespace qel::ifc::def::diff
