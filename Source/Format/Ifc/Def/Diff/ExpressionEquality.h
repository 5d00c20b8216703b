#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <string_view>
#include <vector>

namespace qel::ifc::def::diff {

/// Structural equality of two expression trees: the same node classes in the same places with the same
/// operators and values. Spacing and parentheses of the source leave no trace in a tree, so they do not
/// count; names (attributes, group qualifiers, functions, enumeration values) compare ignoring letter case,
/// string literals exactly. Two null trees are equal, a null and a non-null one are not.
///
/// Comparing across schemas, a string literal that names a declaration of its own schema
/// ('IFC4.IFCWALL') equals the one naming the same declaration of the other ('IFC4X3.IFCWALL'): every rule
/// that tests a type would otherwise differ between any two releases.
class IFCSCHEMAPSET_EXPORT ExpressionEquality : public schema::ExpressionVisitor {
public:
    /// True when `a` and `b` are equal as described above.
    static bool equal(const schema::Expression* a, const schema::Expression* b);
    /// The same, with `aSchema` and `bSchema` the names of the schemas of `a` and `b` (see above).
    static bool equal(const schema::Expression* a, const schema::Expression* b, std::string_view aSchema,
                      std::string_view bSchema);

    void visit(const schema::GetExpression& e) override;
    void visit(const schema::QueryExpression& e) override;
    void visit(const schema::EnumerationValueExpression& e) override;
    void visit(const schema::LogicalValueExpression& e) override;
    void visit(const schema::DoubleValueExpression& e) override;
    void visit(const schema::IntegerValueExpression& e) override;
    void visit(const schema::StringValueExpression& e) override;
    void visit(const schema::RepetitionExpression& e) override;
    void visit(const schema::AggregateInitializerExpression& e) override;
    void visit(const schema::IntervalExpression& e) override;
    void visit(const schema::FunctionCallExpression& e) override;
    void visit(const schema::ConstantExpression& e) override;
    void visit(const schema::BinaryExpression& e) override;
    void visit(const schema::UnaryExpression& e) override;

private:
    ExpressionEquality(const schema::Expression& other, std::string_view aSchema, std::string_view bSchema)
        : other_(other), aSchema_(aSchema), bSchema_(bSchema) {}

    bool same(const schema::Expression* a, const schema::Expression* b) const;
    bool same(const std::vector<schema::ExpressionPtr>& a, const std::vector<schema::ExpressionPtr>& b) const;

    // The node of the other tree standing where the visited node stands.
    const schema::Expression& other_;
    std::string_view aSchema_;
    std::string_view bSchema_;
    bool equal_ = false;
};

} // namespace qel::ifc::def::diff
