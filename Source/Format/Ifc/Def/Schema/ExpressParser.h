#pragma once

#include "Format/Ifc/Def/Schema/ExpressNameKinds.h"
#include "Format/Ifc/Def/Schema/ExpressSyntaxError.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {

class Schema;
class Expression;
struct WhereRule;

/// Recursive-descent parser for the labelled rules of one WHERE clause. The grammar, one production
/// per level, loosest binding first ([] optional, {} repeated):
///
///   rule          := IDENTIFIER ':' expression ';'                  WR1 : SELF > 0;
///   expression    := simple [ relop simple ]                        a < b, x IN TYPEOF(SELF)
///   relop         := < > <= >= <> = :<>: :=: IN
///   simple        := term { ( + | - | OR | XOR ) term }             a + b OR c
///   term          := factor { ( * | / | MOD | AND | || ) factor }    a * b AND c
///   factor        := simpleFactor [ ** simpleFactor ]                a ** 2
///   simpleFactor  := '[' [ element { ',' element } ] ']'             [1, 2 : 3]
///                  | ENTITY_NAME '(' arguments                       IfcDirection([1.,0.,0.])
///                  | TYPE_NAME '.' IDENTIFIER                        IfcWallTypeEnum.USERDEFINED
///                  | '{' simple ( < | <= ) simple ( < | <= ) simple '}'   {0 < x <= 5}
///                  | QUERY '(' IDENTIFIER '<*' simple '|' expression ')'  QUERY(e <* s | e > 0)
///                  | '(' expression ')'
///                  | ( + | - | NOT ) simpleFactor                    NOT EXISTS(a)
///                  | TRUE | FALSE | UNKNOWN | INTEGER | REAL | STRING
///                  | primary { qualifier }                           SELF\IfcRoot.Name[1]
///   element       := expression [ ':' simple ]
///   primary       := SELF | '?' | IDENTIFIER [ '(' arguments ]
///   arguments     := [ expression { ',' expression } ] ')'
///   qualifier     := '\' IDENTIFIER [ select ] | select               SELF\IfcRoot.Name
///   select        := '.' IDENTIFIER | '[' simple [ ':' simple ] ']'
///
/// ENTITY_NAME and TYPE_NAME are identifiers that the name kinds (usually a schema's) call an entity or
/// a defined type. The parser holds references to the tokenizer and the name kinds (or the schema),
/// which must outlive it.
class IFCSCHEMAPSET_EXPORT ExpressParser {
public:
    /// The error of the tokenizer and the parser; parser messages end with " at " line ":" column.
    using SyntaxError = ExpressSyntaxError;

    /// Deeper nesting than this is refused with a SyntaxError, so that no text can exhaust the stack.
    static constexpr unsigned kMaxNesting = 256;

    /// Takes the first token; throws SyntaxError when the tokenizer refuses it.
    ExpressParser(ExpressTokenizer& tokenizer, const ExpressNameKinds& names);
    /// The same with the entities and defined types of `schema`.
    ExpressParser(ExpressTokenizer& tokenizer, const Schema& schema);
    ExpressParser(const ExpressParser&) = delete;
    ExpressParser& operator=(const ExpressParser&) = delete;

    /// Parses one rule and appends it to `rules`; false, consuming nothing, when the next token is not
    /// an identifier (the end of the text included). Throws SyntaxError on malformed text, leaving
    /// `rules` as it was.
    bool parseRule(std::vector<WhereRule>& rules);

    /// Throws SyntaxError with `message`, " at " and the line:column of the next token.
    [[noreturn]] void report(std::string_view message) const;

private:
    class Nesting;

    // Token primitives, inline so that they stay out of the library's interface and fold into the
    // grammar functions.
    const ExpressToken& take() {
        previous_ = lookAhead_;
        lookAhead_ = tokenizer_.getToken();
        return previous_;
    }
    const ExpressToken& peek() const noexcept { return lookAhead_; }
    bool check(ExpressTokenKind kind) const noexcept { return peek().kind == kind; }
    bool accept(ExpressTokenKind kind) {
        if (!check(kind))
            return false;
        take();
        return true;
    }
    // The text of the token taken (empty unless it is an identifier or a string literal).
    std::string_view expect(ExpressTokenKind kind) {
        const ExpressToken& token = take();
        if (token.kind != kind)
            reportExpected(kind, token.kind);
        return token.text();
    }
    [[noreturn]] void reportExpected(ExpressTokenKind expected, ExpressTokenKind got) const;
    // Counts one level of the tree being built; every recursion and every link of a chain passes here,
    // so the count bounds both the stack depth of the parser and the depth its destructors walk.
    void deeper() {
        if (++nesting_ > kMaxNesting)
            reportTooDeep();
    }
    [[noreturn]] void reportTooDeep() const;

    std::unique_ptr<Expression> expression();
    [[gnu::always_inline]] std::unique_ptr<Expression> simpleExpression();
    // The levels between a simple expression and a simple factor are folded into their callers: most
    // operands pass through them without an operator, and a call per level costs more than the level.
    [[gnu::always_inline]] std::unique_ptr<Expression> term();
    [[gnu::always_inline]] std::unique_ptr<Expression> factor();
    std::unique_ptr<Expression> simpleFactor();
    std::unique_ptr<Expression> identifierFactor();
    std::unique_ptr<Expression> literal();
    std::unique_ptr<Expression> aggregateInitializer();
    std::unique_ptr<Expression> interval();
    std::unique_ptr<Expression> query();
    std::unique_ptr<Expression> qualifiedPrimary();
    std::unique_ptr<Expression> qualified(std::unique_ptr<Expression> primary);
    std::unique_ptr<Expression> qualifier(std::unique_ptr<Expression>& base);
    std::vector<std::unique_ptr<Expression>> arguments();

    ExpressTokenizer& tokenizer_;
    std::optional<SchemaNameKinds> schemaNames_;
    const ExpressNameKinds& names_;
    ExpressToken lookAhead_;
    // The token the last take handed out; grammar functions read it instead of keeping copies, which
    // keeps their frames small on deeply nested text.
    ExpressToken previous_;
    unsigned nesting_ = 0;
};

} // namespace qel::ifc::def::schema
