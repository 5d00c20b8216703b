/*
 * Turns an expression tree into text in two forms: EXPRESS source with few parentheses, and a
 * fully bracketed dump that shows the structure. Both are visitors: accept on a node calls the
 * matching visit, which appends to one output string and descends into the children from left to
 * right. The source form compares the binding level of a child with the minimum its place allows
 * and adds parentheses when the child binds more loosely. The dump needs no levels, since its
 * brackets already show the nesting. Spelling of operators, reals and logicals is shared, so a
 * change there alters both forms.
 */
#include "ExpressionPrinter.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace qel::ifc::tools {
namespace {

using namespace def::schema;

// Binding strength of an operator, where a higher number binds tighter. The comparisons, the
// instance comparisons and IN reach the default and get 1, and so would an operator added to the
// enumeration without a case here.
int binaryLevel(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::eAdd:
    case BinaryOperator::eSubtract:
    case BinaryOperator::eOr:
    case BinaryOperator::eXor:
        return 2;
    case BinaryOperator::eMultiply:
    case BinaryOperator::eDivide:
    case BinaryOperator::eAnd:
    case BinaryOperator::eModulo:
    case BinaryOperator::eComplexEntity:
        return 3;
    case BinaryOperator::ePower:
        return 4;
    default:
        return 1;
    }
}

// Anything that is not a binary expression counts as 5, prefix operators included, so it gets no
// parentheses from child. A new node type that binds more loosely needs its own branch here.
int level(const Expression& e) {
    if (const auto* binary = dynamic_cast<const BinaryExpression*>(&e))
        return binaryLevel(binary->op);
    return 5;
}

// Only a qualified primary takes qualifiers in the parser.
bool takesQualifier(const Expression& e) {
    return dynamic_cast<const GetExpression*>(&e) || dynamic_cast<const FunctionCallExpression*>(&e) ||
           dynamic_cast<const ConstantExpression*>(&e);
}

// Shortest text that reads back as the same double and is a real literal (it has a decimal point).
std::string realText(double value) {
    char buffer[64];
    // Without a format argument to_chars picks the shortest text that reads back exactly, which
    // may lack a point: 2.0 gives "2" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // The letters n and i catch "nan" and "inf", which have no digits to put a point after and are
    // returned unchanged.
    if (text.find_first_of(".ni") != std::string_view::npos)
        return std::string(text);
    // The point goes before the exponent, or at the end when there is none, because min turns npos
    // into the text's length: "1e+20" becomes "1.e+20" and "2" becomes "2.".
    const std::size_t exponent = std::min(text.find('e'), text.size());
    std::string out(text.substr(0, exponent));
    out += '.';
    out += text.substr(exponent);
    return out;
}

const char* logicalText(std::int32_t value) {
    return value == 1 ? "TRUE" : value == 0 ? "FALSE" : "UNKNOWN";
}

class TreeDumper : public ExpressionVisitor {
public:
    std::string out;

    void node(const Expression* e) {
        if (e)
            e->accept(*this);
        else
            out += "<null>";
    }
    void list(const std::vector<ExpressionPtr>& items) {
        for (const auto& item : items) {
            out += ' ';
            node(item.get());
        }
    }

    void visit(const GetExpression& e) override {
        // A name without a base is a plain reference and stays unbracketed. With a base, or with
        // an index instead of a name, the node is written as a qualifier.
        if (!e.base && e.name()) {
            out += *e.name();
            return;
        }
        out += e.name() ? "(. " : "([] ";
        node(e.base.get());
        if (!e.group.empty()) {
            out += '\\' + e.group;
            // An empty name after a group means that the group stands alone, so the bracket closes
            // here, without the space that would precede a name.
            if (e.name() && e.name()->empty()) {
                out += ')';
                return;
            }
        }
        out += ' ';
        if (e.name()) {
            out += *e.name();
        } else {
            node(e.index());
            if (e.indexEnd) {
                out += ' ';
                node(e.indexEnd.get());
            }
        }
        out += ')';
    }
    void visit(const QueryExpression& e) override {
        out += "(QUERY " + e.variable + ' ';
        node(e.source.get());
        out += ' ';
        node(e.condition.get());
        out += ')';
    }
    void visit(const EnumerationValueExpression& e) override { out += e.typeName + '.' + e.valueName; }
    void visit(const LogicalValueExpression& e) override { out += logicalText(e.value); }
    void visit(const DoubleValueExpression& e) override { out += realText(e.value); }
    void visit(const IntegerValueExpression& e) override { out += std::to_string(e.value); }
    void visit(const StringValueExpression& e) override { out += '\'' + e.value + '\''; }
    void visit(const RepetitionExpression& e) override {
        out += "(: ";
        node(e.element.get());
        out += ' ';
        node(e.count.get());
        out += ')';
    }
    void visit(const AggregateInitializerExpression& e) override {
        out += "(agg";
        list(e.elements);
        out += ')';
    }
    void visit(const IntervalExpression& e) override {
        out += "({} ";
        node(e.low.get());
        // The interval overload of operatorText returns const char*, so one side of the first +
        // must be a std::string; adding a char to the bare pointer would move the pointer instead
        // of joining text.
        out += std::string(" ") + operatorText(e.lowOp) + ' ';
        node(e.item.get());
        out += std::string(" ") + operatorText(e.highOp) + ' ';
        node(e.high.get());
        out += ')';
    }
    void visit(const FunctionCallExpression& e) override {
        out += "(call " + e.name;
        list(e.arguments);
        out += ')';
    }
    void visit(const ConstantExpression& e) override {
        out += e.constant == ConstantKind::eSelf ? "SELF" : "?";
    }
    void visit(const BinaryExpression& e) override {
        out += '(' + operatorText(e.op) + ' ';
        node(e.left.get());
        out += ' ';
        node(e.right.get());
        out += ')';
    }
    void visit(const UnaryExpression& e) override {
        out += std::string("(") + operatorText(e.op) + ' ';
        node(e.operand.get());
        out += ')';
    }
};

} // namespace

const char* operatorText(UnaryOperator op) {
    switch (op) {
    case UnaryOperator::ePlus:
        return "+";
    case UnaryOperator::eMinus:
        return "-";
    case UnaryOperator::eNot:
        return "NOT";
    }
    return "";
}

const char* operatorText(IntervalOperator op) {
    return op == IntervalOperator::eLessOrEqual ? "<=" : "<";
}

std::string operatorText(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::eAdd:
        return "+";
    case BinaryOperator::eSubtract:
        return "-";
    case BinaryOperator::eMultiply:
        return "*";
    case BinaryOperator::eDivide:
        return "/";
    case BinaryOperator::eAnd:
        return "AND";
    case BinaryOperator::eOr:
        return "OR";
    case BinaryOperator::eXor:
        return "XOR";
    case BinaryOperator::eModulo:
        return "MOD";
    case BinaryOperator::ePower:
        return "**";
    case BinaryOperator::eEqual:
        return "=";
    case BinaryOperator::eNotEqual:
        return "<>";
    case BinaryOperator::eInstanceEqual:
        return ":=:";
    case BinaryOperator::eInstanceNotEqual:
        return ":<>:";
    case BinaryOperator::eLess:
        return "<";
    case BinaryOperator::eGreater:
        return ">";
    case BinaryOperator::eLessOrEqual:
        return "<=";
    case BinaryOperator::eGreaterOrEqual:
        return ">=";
    case BinaryOperator::eIn:
        return "IN";
    case BinaryOperator::eComplexEntity:
        return "||";
    }
    return "";
}

std::string dumpExpression(const Expression& expression) {
    TreeDumper dumper;
    expression.accept(dumper);
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // text would be copied.
    return std::move(dumper.out);
}

std::string ExpressionPrinter::print(const Expression& expression) {
    ExpressionPrinter printer;
    expression.accept(printer);
    return std::move(printer.out_);
}

void ExpressionPrinter::child(const Expression* e, int minLevel) {
    if (!e) {
        out_ += "<null>";
        return;
    }
    // The test is strict, so a child exactly at minLevel stays bare: in a * (b + c) the sum has
    // level 2 below the required 4 and is wrapped, while a power there has level 4 and is not.
    const bool parenthesise = level(*e) < minLevel;
    if (parenthesise)
        out_ += '(';
    e->accept(*this);
    if (parenthesise)
        out_ += ')';
}

void ExpressionPrinter::visit(const GetExpression& e) {
    if (e.base) {
        // Level 5 is not enough for a base: a prefix expression or a literal has that level too,
        // yet cannot take a qualifier directly and must be wrapped.
        if (takesQualifier(*e.base)) {
            e.base->accept(*this);
        } else {
            out_ += '(';
            e.base->accept(*this);
            out_ += ')';
        }
    }
    if (!e.group.empty())
        out_ += '\\' + e.group;
    if (const std::string* name = e.name()) {
        // The dot is left out when a group stands alone, which is stored as an empty name. With
        // base SELF and group IfcRoot, an empty name prints SELF\IfcRoot and the name Name prints
        // SELF\IfcRoot.Name.
        if (e.base && !(name->empty() && !e.group.empty()))
            out_ += '.';
        out_ += *name;
        return;
    }
    out_ += '[';
    // Minimum 2 wraps a comparison used as an index but leaves sums and anything tighter bare, so
    // i + 1 prints as [i + 1].
    child(e.index(), 2);
    if (e.indexEnd) {
        out_ += " : ";
        child(e.indexEnd.get(), 2);
    }
    out_ += ']';
}

void ExpressionPrinter::visit(const QueryExpression& e) {
    out_ += "QUERY(" + e.variable + " <* ";
    child(e.source.get(), 2);
    out_ += " | ";
    // The condition runs up to the closing parenthesis, so a comparison may stand bare here,
    // whereas the source before the bar is held to level 2.
    child(e.condition.get(), 1);
    out_ += ')';
}

void ExpressionPrinter::visit(const EnumerationValueExpression& e) {
    out_ += e.typeName + '.' + e.valueName;
}
void ExpressionPrinter::visit(const LogicalValueExpression& e) {
    out_ += logicalText(e.value);
}
void ExpressionPrinter::visit(const DoubleValueExpression& e) {
    out_ += realText(e.value);
}
void ExpressionPrinter::visit(const IntegerValueExpression& e) {
    out_ += std::to_string(e.value);
}
void ExpressionPrinter::visit(const StringValueExpression& e) {
    out_ += '\'' + e.value + '\'';
}

void ExpressionPrinter::visit(const RepetitionExpression& e) {
    child(e.element.get(), 1);
    out_ += " : ";
    child(e.count.get(), 2);
}

void ExpressionPrinter::visit(const AggregateInitializerExpression& e) {
    out_ += '[';
    for (std::size_t i = 0; i < e.elements.size(); ++i) {
        if (i)
            out_ += ", ";
        child(e.elements[i].get(), 1);
    }
    out_ += ']';
}

void ExpressionPrinter::visit(const IntervalExpression& e) {
    out_ += '{';
    child(e.low.get(), 2);
    out_ += std::string(" ") + operatorText(e.lowOp) + ' ';
    child(e.item.get(), 2);
    out_ += std::string(" ") + operatorText(e.highOp) + ' ';
    child(e.high.get(), 2);
    out_ += '}';
}

void ExpressionPrinter::visit(const FunctionCallExpression& e) {
    out_ += e.name + '(';
    for (std::size_t i = 0; i < e.arguments.size(); ++i) {
        if (i)
            out_ += ", ";
        child(e.arguments[i].get(), 1);
    }
    out_ += ')';
}

void ExpressionPrinter::visit(const ConstantExpression& e) {
    out_ += e.constant == ConstantKind::eSelf ? "SELF" : "?";
}

void ExpressionPrinter::visit(const BinaryExpression& e) {
    const int own = binaryLevel(e.op);
    // Chains bind to the left, so a right operand of the same level needs parentheses; the parser
    // takes at most one relational and one power operator, so both of their operands must bind tighter.
    const int leftMin = own == 1 ? 2 : own == 4 ? 5 : own;
    const int rightMin = own == 1 ? 2 : own == 4 ? 5 : own + 1;
    child(e.left.get(), leftMin);
    out_ += ' ' + operatorText(e.op) + ' ';
    child(e.right.get(), rightMin);
}

void ExpressionPrinter::visit(const UnaryExpression& e) {
    out_ += operatorText(e.op);
    if (e.op == UnaryOperator::eNot) {
        out_ += ' ';
        child(e.operand.get(), 5);
        return;
    }
    // Remembers where the operand's text begins, so that its first character can be checked once
    // it is printed. Negating -5 gives "- -5", while negating a - b gives "-(a - b)", which starts
    // with a parenthesis and needs no space.
    const std::size_t at = out_.size();
    child(e.operand.get(), 5);
    // "--" would start a remark.
    if (e.op == UnaryOperator::eMinus && at < out_.size() && out_[at] == '-')
        out_.insert(at, 1, ' ');
}

} // namespace qel::ifc::tools
