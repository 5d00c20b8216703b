#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <forward_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qel::ifc::def::schema {

/// What a token is; the enumerator names are the printed names (`tokenKindName`). Values 0 to 40
/// are the reserved words, recognised without regard to letter case.
enum class ExpressTokenKind : std::int32_t {
    BEGIN,
    END,
    CASE,
    END_CASE,
    IF,
    END_IF,
    REPEAT,
    END_REPEAT,
    AND,
    ARRAY,
    BINARY,
    BOOLEAN,
    ENUMERATION,
    ESCAPE,
    FALSE,
    FOR,
    FIXED,
    GENERIC,
    IN,
    INTEGER,
    LIST,
    LOCAL,
    LOGICAL,
    MOD,
    NOT,
    NUMBER,
    OF,
    OR,
    OTHERWISE,
    QUERY,
    REAL,
    RETURN,
    SELECT,
    SELF,
    SET,
    STRING,
    THEN,
    TO,
    TRUE,
    UNKNOWN,
    XOR,
    IDENTIFIER,
    STRING_LITERAL,
    INTEGER_LITERAL,
    REAL_LITERAL,
    LEFT_PAREN,
    RIGHT_PAREN,
    LEFT_BRACKET,
    RIGHT_BRACKET,
    LEFT_BRACE,
    RIGHT_BRACE,
    COMMA,
    QUESTION,
    DOT,
    SLASH,
    BACKSLASH,
    ADD,
    SUBTRACT,
    SEMICOLON,
    SEMI_EQUAL,
    SEMI_NOT_EQUAL,
    ASSIGN,
    COLON,
    POWER,
    ASTERISK,
    OR_SIGN,
    BITWISE_OR,
    GREATER_OR_EQUAL,
    GREATER,
    QUERY_OPERATOR,
    LESS_OR_EQUAL,
    NOT_EQUAL,
    LESS,
    EQUAL,
    END_OF_FILE,
};

/// The printed name of `kind` ("BEGIN" ... "END_OF_FILE"); the empty text for a value outside 0 to 74.
IFCSCHEMAPSET_EXPORT std::string_view tokenKindName(ExpressTokenKind kind) noexcept;

/// One token. Texts are views into the tokenizer's input and are valid as long as that text is.
struct ExpressToken {
    using Value = std::variant<std::monostate, std::string_view, std::int64_t, double>;

    ExpressTokenKind kind = ExpressTokenKind::END_OF_FILE;
    /// Line counter when the token was complete (1 for the first line).
    std::uint64_t line = 0;
    /// Position counter minus the line-start mark when the token was complete.
    std::uint64_t column = 0;
    /// Nothing, the text of an IDENTIFIER or STRING_LITERAL, or the number of a literal.
    Value value;

    bool is(ExpressTokenKind k) const noexcept { return kind == k; }
    /// The text of an IDENTIFIER or STRING_LITERAL; empty for any other token.
    std::string_view text() const noexcept {
        const auto* view = std::get_if<std::string_view>(&value);
        return view ? *view : std::string_view();
    }
};

/// Splits EXPRESS text into tokens, one per `getToken`, skipping white space and remarks.
///
/// A NUL byte ends the input like its real end. Not copyable: tokens point into the text.
class IFCSCHEMAPSET_EXPORT ExpressTokenizer {
public:
    /// Tokenizes `text`, which must outlive the tokenizer and the tokens it hands out.
    explicit ExpressTokenizer(std::string_view text);
    /// Tokenizes the rest of `stream`, read at once into a buffer of the tokenizer's own.
    explicit ExpressTokenizer(std::istream& stream);
    /// Tokenizes `lines` as the text of each followed by a line feed, where they lie: the tokens are
    /// those of the joined text. The lines must outlive the tokenizer and the tokens it hands out.
    explicit ExpressTokenizer(std::span<const std::string> lines);
    ExpressTokenizer(const ExpressTokenizer&) = delete;
    ExpressTokenizer& operator=(const ExpressTokenizer&) = delete;

    /// The next token; END_OF_FILE at the end of the input and on every call after. Throws
    /// ExpressSyntaxError for a character that starts no token and for a string literal that
    /// is never closed, std::out_of_range for a number that does not fit (an integer beyond 32 bits).
    ExpressToken getToken();

private:
    // The character primitives are defined here so that, as inline members, they stay out of the
    // library's interface and the compiler can fold them into the scanning loops.

    // Consumes current_; at the end (or at a NUL byte) yields 0 and reads nothing more.
    char advance() noexcept {
        ++position_;
        if (current_ == '\0')
            return '\0';
        const char c = current_;
        ++next_;
        current_ = next_ < text_.size() ? text_[next_] : lineEnd();
        return c;
    }
    // The character at next_ >= text_.size(): the end of the input, or over lines the line feed after
    // the current line and, once that is consumed, the first character of the next line.
    char lineEnd() noexcept;
    bool match(char c) noexcept {
        if (current_ != c)
            return false;
        advance();
        return true;
    }
    // Makes the last n consumed characters unread again.
    void giveBack(std::size_t n) noexcept {
        next_ -= n;
        position_ -= n;
        current_ = text_[next_];
    }
    void newLine() noexcept {
        ++line_;
        lineStart_ = position_;
    }
    ExpressToken make(ExpressTokenKind kind, ExpressToken::Value value = {}) const noexcept {
        return ExpressToken{kind, line_, position_ - lineStart_, value};
    }
    void skipEmbeddedRemark() noexcept;
    void skipTailRemark() noexcept;
    ExpressToken word();
    ExpressToken number();
    ExpressToken stringLiteral();

    std::string owned_;
    // Over lines: all of them, the one in text_, and the texts of string literals that run over a
    // line end (each kept whole, where the tokens that hand them out can point).
    std::span<const std::string> lines_;
    std::size_t lineIndex_ = 0;
    bool overLines_ = false;
    std::forward_list<std::string> spanning_;
    std::string_view text_;
    // Offset in text_ of the character held in current_ (text_.size() once the input is exhausted).
    std::size_t next_ = 0;
    char current_ = 0;
    std::uint64_t position_ = 1;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
};

} // namespace qel::ifc::def::schema
