/*
 * Builds expression trees from a token stream by recursive descent, deciding each step from a
 * single look-ahead token. parseRule reads the label and enters at expression, which descends
 * through the binding levels to simpleFactor; brackets, arguments and queries climb back up to
 * expression or simpleExpression. Each function returns an owned subtree and leaves the look-ahead
 * on the first token it did not use, so its caller decides whether that token is legal. Errors are
 * thrown, which frees the partial trees, and the shared nesting count limits recursion and chain
 * length.
 */
#include "Format/Ifc/Def/Schema/ExpressParser.h"

#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"

namespace qel::ifc::def::schema {
namespace {

using K = ExpressTokenKind;

// In the three operator tables, no value means that the token does not belong to this level; the
// level then ends and leaves the token to its caller.
std::optional<BinaryOperator> relationalOperator(K kind) noexcept {
    switch (kind) {
    case K::LESS:
        return BinaryOperator::eLess;
    case K::GREATER:
        return BinaryOperator::eGreater;
    case K::LESS_OR_EQUAL:
        return BinaryOperator::eLessOrEqual;
    case K::GREATER_OR_EQUAL:
        return BinaryOperator::eGreaterOrEqual;
    case K::NOT_EQUAL:
        return BinaryOperator::eNotEqual;
    case K::EQUAL:
        return BinaryOperator::eEqual;
    case K::SEMI_NOT_EQUAL:
        return BinaryOperator::eInstanceNotEqual;
    case K::SEMI_EQUAL:
        return BinaryOperator::eInstanceEqual;
    case K::IN:
        return BinaryOperator::eIn;
    default:
        return std::nullopt;
    }
}

// OR and XOR bind as loosely as + and -, so a OR b AND c becomes a OR (b AND c).
std::optional<BinaryOperator> addingOperator(K kind) noexcept {
    switch (kind) {
    case K::ADD:
        return BinaryOperator::eAdd;
    case K::SUBTRACT:
        return BinaryOperator::eSubtract;
    case K::OR:
        return BinaryOperator::eOr;
    case K::XOR:
        return BinaryOperator::eXor;
    default:
        return std::nullopt;
    }
}

// AND binds as tightly as *, hence tighter than a comparison. The single '|' is in none of the
// tables, which lets query use it as a separator.
std::optional<BinaryOperator> multiplyingOperator(K kind) noexcept {
    switch (kind) {
    case K::ASTERISK:
        return BinaryOperator::eMultiply;
    case K::SLASH:
        return BinaryOperator::eDivide;
    case K::MOD:
        return BinaryOperator::eModulo;
    case K::AND:
        return BinaryOperator::eAnd;
    case K::OR_SIGN:
        return BinaryOperator::eComplexEntity;
    default:
        return std::nullopt;
    }
}

ExpressionPtr binary(ExpressionPtr left, BinaryOperator op, ExpressionPtr right) {
    return std::make_unique<BinaryExpression>(std::move(left), op, std::move(right));
}

} // namespace

// Restores the nesting count when a grammar function is left, normally or by a throw.
class ExpressParser::Nesting {
public:
    // Siblings do not add up, because each one gives back what it counted: a long argument list of
    // shallow expressions stays shallow.
    explicit Nesting(ExpressParser& parser) : parser_(parser), saved_(parser.nesting_) {}
    ~Nesting() { parser_.nesting_ = saved_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    ExpressParser& parser_;
    unsigned saved_;
};

ExpressParser::ExpressParser(ExpressTokenizer& tokenizer, const ExpressNameKinds& names)
    : tokenizer_(tokenizer), names_(names) {
    take();
}

// names_ is bound to the object inside schemaNames_, so schemaNames_ must stay declared before
// names_ in the class; members are initialised in declaration order.
ExpressParser::ExpressParser(ExpressTokenizer& tokenizer, const Schema& schema)
    : tokenizer_(tokenizer), schemaNames_(schema), names_(*schemaNames_) {
    take();
}

void ExpressParser::reportExpected(ExpressTokenKind expected, ExpressTokenKind got) const {
    report("Expected token " + std::string(tokenKindName(expected)) + " but got " +
           std::string(tokenKindName(got)));
}

void ExpressParser::report(std::string_view message) const {
    const ExpressToken& at = peek();
    throw SyntaxError(std::string(message) + " at " + std::to_string(at.line) + ":" +
                      std::to_string(at.column));
}

void ExpressParser::reportTooDeep() const {
    report("Expression nested deeper than " + std::to_string(kMaxNesting) + " levels");
}

bool ExpressParser::parseRule(std::vector<WhereRule>& rules) {
    if (!check(K::IDENTIFIER))
        return false;
    // Copied into a string of its own, since the next take replaces the token the text came from.
    std::string label(take().text());
    expect(K::COLON);
    ExpressionPtr tree = expression();
    // Taking the ';' also fetches the token after it, so a token the tokenizer refuses there makes
    // this rule fail, although its own text is complete.
    expect(K::SEMICOLON);
    // Appended only after the whole rule has been read, which is what keeps `rules` unchanged on a
    // throw. The tokens consumed by then are not given back.
    rules.emplace_back(std::move(label), std::move(tree));
    return true;
}

// expression := simple [ relop simple ]
ExpressionPtr ExpressParser::expression() {
    Nesting nesting(*this);
    ExpressionPtr left = simpleExpression();
    // At most one comparison per level. In a > 0 AND b > 0 the right side becomes 0 AND b, the
    // second '>' is left over, and parseRule throws because it expects ';'. Each comparison needs
    // its own parentheses.
    if (const auto op = relationalOperator(peek().kind)) {
        take();
        deeper();
        left = binary(std::move(left), *op, simpleExpression());
    }
    return left;
}

// simple := term { ( + | - | OR | XOR ) term }
inline ExpressionPtr ExpressParser::simpleExpression() {
    Nesting nesting(*this);
    ExpressionPtr left = term();
    // The loop makes chains lean left: a - b - c becomes (a - b) - c.
    while (const auto op = addingOperator(peek().kind)) {
        take();
        // The count stays raised until this function returns, so every link adds one. In a flat
        // sum at the top of a rule, 255 operators pass; the 256th brings the count to 256 and its
        // operand to 257, which is refused.
        deeper();
        left = binary(std::move(left), *op, term());
    }
    return left;
}

// term := factor { ( * | / | MOD | AND | || ) factor }
inline ExpressionPtr ExpressParser::term() {
    Nesting nesting(*this);
    ExpressionPtr left = factor();
    while (const auto op = multiplyingOperator(peek().kind)) {
        take();
        deeper();
        // The right operand is a factor, so a following * is left to this loop: a / b * c becomes
        // (a / b) * c.
        left = binary(std::move(left), *op, factor());
    }
    return left;
}

// factor := simpleFactor [ ** simpleFactor ]
inline ExpressionPtr ExpressParser::factor() {
    Nesting nesting(*this);
    ExpressionPtr left = simpleFactor();
    // Not a loop: a ** b ** c leaves the second ** unread, and the caller fails on it. Signs
    // belong to the operand, so -a ** 2 is (-a) ** 2.
    if (accept(K::POWER)) {
        deeper();
        left = binary(std::move(left), BinaryOperator::ePower, simpleFactor());
    }
    return left;
}

// The alternatives are told apart by their first token; only an identifier needs the name kinds.
ExpressionPtr ExpressParser::simpleFactor() {
    Nesting nesting(*this);
    // Parentheses and prefix operators come back through here, so each costs a level: 255
    // parentheses around a name reach the limit of 256, one more exceeds it.
    deeper();
    switch (peek().kind) {
    case K::LEFT_BRACKET:
        take();
        return aggregateInitializer();
    case K::IDENTIFIER:
        return identifierFactor();
    case K::LEFT_BRACE:
        take();
        return interval();
    case K::QUERY:
        take();
        return query();
    case K::LEFT_PAREN: {
        take();
        ExpressionPtr inner = expression();
        expect(K::RIGHT_PAREN);
        // Parentheses leave no node of their own; the grouping survives only in the shape of the
        // tree.
        return inner;
    }
    case K::ADD:
        take();
        return std::make_unique<UnaryExpression>(UnaryOperator::ePlus, simpleFactor());
    case K::SUBTRACT:
        take();
        return std::make_unique<UnaryExpression>(UnaryOperator::eMinus, simpleFactor());
    // NOT takes just the next simple factor: NOT a = b is read as (NOT a) = b.
    case K::NOT:
        take();
        return std::make_unique<UnaryExpression>(UnaryOperator::eNot, simpleFactor());
    case K::TRUE:
    case K::FALSE:
    case K::UNKNOWN:
    case K::INTEGER_LITERAL:
    case K::REAL_LITERAL:
    case K::STRING_LITERAL:
        return literal();
    default:
        return qualifiedPrimary();
    }
}

// ENTITY_NAME '(' arguments | TYPE_NAME '.' IDENTIFIER | primary { qualifier }
ExpressionPtr ExpressParser::identifierFactor() {
    // The name is looked up before it is taken, so qualifiedPrimary still finds the identifier as
    // its look-ahead.
    const ExpressNameKind kind = names_.nameKindGet(peek().text());
    if (kind == ExpressNameKind::eEntity) {
        std::string name(take().text());
        // The result is returned without qualifiers: a '.' or '[' after an entity call is left to
        // the caller, unlike after an ordinary function call.
        if (accept(K::LEFT_PAREN))
            return std::make_unique<FunctionCallExpression>(std::move(name), arguments());
        // Without '(' the entity name is a primary like any other name.
        return qualified(std::make_unique<GetExpression>(std::move(name)));
    }
    if (kind == ExpressNameKind::eType) {
        std::string typeName(take().text());
        // A name known as a defined type can only select an item; anything but '.' after it
        // throws.
        expect(K::DOT);
        std::string item(expect(K::IDENTIFIER));
        return std::make_unique<EnumerationValueExpression>(std::move(typeName), std::move(item));
    }
    return qualifiedPrimary();
}

ExpressionPtr ExpressParser::literal() {
    // The reference points at the parser's last taken token, so no further token may be taken
    // while it is in use.
    const ExpressToken& token = take();
    switch (token.kind) {
    case K::TRUE:
        return std::make_unique<LogicalValueExpression>(1);
    case K::FALSE:
        return std::make_unique<LogicalValueExpression>(0);
    case K::UNKNOWN:
        // Three-valued logic: 1 is true, 0 false and -1 unknown.
        return std::make_unique<LogicalValueExpression>(-1);
    case K::INTEGER_LITERAL:
        // std::get relies on the tokenizer storing a std::int64_t for integer literals and a
        // double for real ones; a mismatch would throw std::bad_variant_access, not SyntaxError.
        return std::make_unique<IntegerValueExpression>(std::get<std::int64_t>(token.value));
    case K::REAL_LITERAL:
        return std::make_unique<DoubleValueExpression>(std::get<double>(token.value));
    // Only string literals arrive here, as simpleFactor passes on just the six literal kinds.
    default:
        return std::make_unique<StringValueExpression>(std::string(token.text()));
    }
}

// '[' [ element { ',' element } ] ']' with element := expression [ ':' simple ]; '[' already taken.
ExpressionPtr ExpressParser::aggregateInitializer() {
    auto aggregate = std::make_unique<AggregateInitializerExpression>();
    if (accept(K::RIGHT_BRACKET))
        return aggregate;
    do {
        // A comma must be followed by another element: [1, ] fails here with "Unexpected token".
        ExpressionPtr element = expression();
        // In [0 : 3] the element is 0 and the part after the colon is 3, joined in one repetition
        // node.
        if (accept(K::COLON))
            element = std::make_unique<RepetitionExpression>(std::move(element), simpleExpression());
        aggregate->elements.push_back(std::move(element));
    } while (accept(K::COMMA));
    expect(K::RIGHT_BRACKET);
    return aggregate;
}

// '{' simple ( < | <= ) simple ( < | <= ) simple '}'; '{' already taken.
ExpressionPtr ExpressParser::interval() {
    const auto intervalOperator = [this] {
        if (accept(K::LESS))
            return IntervalOperator::eLess;
        if (accept(K::LESS_OR_EQUAL))
            return IntervalOperator::eLessOrEqual;
        // report never returns, so the lambda needs no value on this path.
        report("Expected a interval operator");
    };
    // The three operands are simple expressions because expression would swallow the '<' as a
    // comparison. {0 < x <= 5} gives low 0, eLess, item x, eLessOrEqual, high 5. Separate
    // statements fix the reading order, which function arguments would not.
    ExpressionPtr low = simpleExpression();
    const IntervalOperator lowOp = intervalOperator();
    ExpressionPtr item = simpleExpression();
    const IntervalOperator highOp = intervalOperator();
    ExpressionPtr high = simpleExpression();
    expect(K::RIGHT_BRACE);
    return std::make_unique<IntervalExpression>(std::move(low), lowOp, std::move(item), highOp,
                                                std::move(high));
}

// QUERY '(' IDENTIFIER '<*' simple '|' expression ')'; QUERY already taken.
ExpressionPtr ExpressParser::query() {
    expect(K::LEFT_PAREN);
    std::string variable(expect(K::IDENTIFIER));
    expect(K::QUERY_OPERATOR);
    // Stops at '|', which no operator level accepts.
    ExpressionPtr source = simpleExpression();
    expect(K::BITWISE_OR);
    // The variable is not registered anywhere: in QUERY(e <* s | e > 0) the later e is looked up
    // and parsed like any other name.
    ExpressionPtr condition = expression();
    expect(K::RIGHT_PAREN);
    return std::make_unique<QueryExpression>(std::move(variable), std::move(source), std::move(condition));
}

// primary { qualifier } with primary := SELF | '?' | IDENTIFIER [ '(' arguments ]
ExpressionPtr ExpressParser::qualifiedPrimary() {
    ExpressionPtr primary;
    if (accept(K::SELF)) {
        primary = std::make_unique<ConstantExpression>(ConstantKind::eSelf);
    } else if (accept(K::QUESTION)) {
        primary = std::make_unique<ConstantExpression>(ConstantKind::eIndeterminate);
    } else if (check(K::IDENTIFIER)) {
        std::string name(take().text());
        if (accept(K::LEFT_PAREN))
            primary = std::make_unique<FunctionCallExpression>(std::move(name), arguments());
        else
            primary = std::make_unique<GetExpression>(std::move(name));
    } else {
        // Reached for every token that can start no operand, such as a stray ')'. It throws, so
        // the primary is never null below.
        report("Unexpected token");
    }
    return qualified(std::move(primary));
}

// { qualifier } after a primary.
ExpressionPtr ExpressParser::qualified(ExpressionPtr primary) {
    Nesting nesting(*this);
    // Most primaries have no qualifier: the token that would start one is checked before the call.
    for (K kind = peek().kind; kind == K::BACKSLASH || kind == K::DOT || kind == K::LEFT_BRACKET;
         kind = peek().kind) {
        // Each qualifier wraps what came before, so the last one is outermost:
        // SELF\IfcRoot.Name[1] is an index node over a Name node with group IfcRoot over SELF. A
        // null result leaves `primary` untouched.
        ExpressionPtr next = qualifier(primary);
        if (!next)
            break;
        primary = std::move(next);
    }
    return primary;
}

// qualifier := [ '\' IDENTIFIER ] ( '.' IDENTIFIER | '[' simple [ ':' simple ] ']' ); null when none
// follows. A group qualifier alone makes a node with an empty name, so that it is not lost.
ExpressionPtr ExpressParser::qualifier(ExpressionPtr& base) {
    std::string group;
    if (accept(K::BACKSLASH))
        group = expect(K::IDENTIFIER);
    std::unique_ptr<GetExpression> node;
    if (accept(K::DOT)) {
        // There is no Nesting guard in this function, so the level stays counted in the guard of
        // qualified and long chains of qualifiers reach the limit too.
        deeper();
        std::string name(expect(K::IDENTIFIER));
        node = std::make_unique<GetExpression>(std::move(name), std::move(base));
    } else if (accept(K::LEFT_BRACKET)) {
        deeper();
        // A simple expression is enough and ends at ':' or ']'. For [1:3] both ends are set; for
        // [1] the second stays null.
        ExpressionPtr index = simpleExpression();
        ExpressionPtr indexEnd;
        if (accept(K::COLON))
            indexEnd = simpleExpression();
        expect(K::RIGHT_BRACKET);
        node = std::make_unique<GetExpression>(std::move(index), std::move(indexEnd), std::move(base));
    } else if (!group.empty()) {
        deeper();
        node = std::make_unique<GetExpression>(std::string(), std::move(base));
    } else {
        return nullptr;
    }
    // The group shares the node of the selection that follows it and is empty when there was no
    // '\'.
    node->group = std::move(group);
    return node;
}

// arguments := [ expression { ',' expression } ] ')'; '(' already taken.
std::vector<ExpressionPtr> ExpressParser::arguments() {
    std::vector<ExpressionPtr> list;
    // An empty list, as in f(), has to be caught first, because expression would fail on the ')'.
    if (accept(K::RIGHT_PAREN))
        return list;
    do
        list.push_back(expression());
    while (accept(K::COMMA));
    expect(K::RIGHT_PAREN);
    return list;
}

} // namespace qel::ifc::def::schema
