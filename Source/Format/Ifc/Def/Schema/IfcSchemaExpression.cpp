/*
 * Gives expression nodes their storage and their dispatch by class. The virtual accept selects the
 * node's class at run time, and the static type of *this then selects the matching visit overload.
 * An accept passes on just its own node, so a visitor that wants the children calls accept on them
 * itself.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"

#include "Format/Ifc/Def/Schema/SchemaArena.h"

namespace qel::ifc::def::schema {

Expression::~Expression() = default;

void* Expression::operator new(std::size_t size) {
    return SchemaArena::blockAllocate(size);
}

// Must stay paired with operator new, since both go through SchemaArena.
void Expression::operator delete(void* block) noexcept {
    SchemaArena::blockRelease(block);
}
ExpressionVisitor::~ExpressionVisitor() = default;

// This body can't move up to Expression, where *this would be a const Expression& that no visit
// overload takes.
void IntegerValueExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void DoubleValueExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void StringValueExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void LogicalValueExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void EnumerationValueExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void ConstantExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void UnaryExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void BinaryExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void IntervalExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void QueryExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void GetExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void RepetitionExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void AggregateInitializerExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}
void FunctionCallExpression::accept(ExpressionVisitor& visitor) const {
    visitor.visit(*this);
}

} // namespace qel::ifc::def::schema
