/*
 * Turns EXPRESS text into tokens one at a time, reading from a caller's view, a buffered stream or
 * a list of lines. Construction puts the first character in current_; each getToken call then
 * consumes characters until one token is complete and hands words, numbers and quoted text to
 * their own scanners. These share next_, current_ and the position counters, so a scanner that
 * jumps ahead in bulk has to update all of them itself. Words are looked up in a table built at
 * compile time to tell reserved words from identifiers. Identifier and literal texts are views,
 * not copies, apart from literals that cross a boundary between lines.
 */
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"

#include "Format/Ifc/Def/Schema/ExpressSyntaxError.h"
#include "Platform/QelText.h"

#include <array>
#include <charconv>
#include <istream>
#include <span>
#include <stdexcept>

namespace qel::ifc::def::schema {
namespace {

using K = ExpressTokenKind;

// Indexed by the enumerator's value, so the order has to match ExpressTokenKind exactly. The
// entries up to XOR also serve as the upper-case spellings that reserved words are compared with,
// so renaming one changes what the tokenizer recognises.
constexpr std::array<std::string_view, 75> kKindNames = {
    "BEGIN",
    "END",
    "CASE",
    "END_CASE",
    "IF",
    "END_IF",
    "REPEAT",
    "END_REPEAT",
    "AND",
    "ARRAY",
    "BINARY",
    "BOOLEAN",
    "ENUMERATION",
    "ESCAPE",
    "FALSE",
    "FOR",
    "FIXED",
    "GENERIC",
    "IN",
    "INTEGER",
    "LIST",
    "LOCAL",
    "LOGICAL",
    "MOD",
    "NOT",
    "NUMBER",
    "OF",
    "OR",
    "OTHERWISE",
    "QUERY",
    "REAL",
    "RETURN",
    "SELECT",
    "SELF",
    "SET",
    "STRING",
    "THEN",
    "TO",
    "TRUE",
    "UNKNOWN",
    "XOR",
    "IDENTIFIER",
    "STRING_LITERAL",
    "INTEGER_LITERAL",
    "REAL_LITERAL",
    "LEFT_PAREN",
    "RIGHT_PAREN",
    "LEFT_BRACKET",
    "RIGHT_BRACKET",
    "LEFT_BRACE",
    "RIGHT_BRACE",
    "COMMA",
    "QUESTION",
    "DOT",
    "SLASH",
    "BACKSLASH",
    "ADD",
    "SUBTRACT",
    "SEMICOLON",
    "SEMI_EQUAL",
    "SEMI_NOT_EQUAL",
    "ASSIGN",
    "COLON",
    "POWER",
    "ASTERISK",
    "OR_SIGN",
    "BITWISE_OR",
    "GREATER_OR_EQUAL",
    "GREATER",
    "QUERY_OPERATOR",
    "LESS_OR_EQUAL",
    "NOT_EQUAL",
    "LESS",
    "EQUAL",
    "END_OF_FILE",
};

// The reserved words by first letter and length: a word is compared with at most two of them, and
// most words with none.
constexpr std::size_t kLongestReserved = 11;
// IDENTIFIER marks a free place. Places fill from the front, so the first free one ends the
// candidates.
struct ReservedCandidates {
    std::array<K, 2> kinds{K::IDENTIFIER, K::IDENTIFIER};
};
// A slot is (letter - 'A') * 12 + length. END_IF and ESCAPE both start with E and have 6 letters,
// so they share slot 4 * 12 + 6 = 54.
constexpr std::array<ReservedCandidates, 26 * (kLongestReserved + 1)> kReserved = [] {
    std::array<ReservedCandidates, 26 * (kLongestReserved + 1)> table{};
    for (std::size_t i = 0; i <= static_cast<std::size_t>(K::XOR); ++i) {
        const std::string_view word = kKindNames[i];
        auto& slot = table[static_cast<std::size_t>(word[0] - 'A') * (kLongestReserved + 1) + word.size()];
        // The table is evaluated at compile time, so reaching this throw stops the build rather
        // than failing at run time. A new reserved word that trips it needs a larger kinds array.
        if (slot.kinds[1] != K::IDENTIFIER)
            throw "three reserved words share a first letter and a length";
        slot.kinds[slot.kinds[0] == K::IDENTIFIER ? 0 : 1] = static_cast<K>(i);
    }
    return table;
}();

// The slot already guarantees an equal first letter and equal length, so comparison starts at
// index 1 and needs no size check. Calling it with words from different slots could read past the
// end of `reserved`.
bool restMatches(std::string_view word, std::string_view reserved) noexcept {
    for (std::size_t i = 1; i < word.size(); ++i)
        if (upperChar(word[i]) != reserved[i])
            return false;
    return true;
}

// `word` starts with a letter.
ExpressTokenKind wordKind(std::string_view word) noexcept {
    // Must come before the table access: a 12-letter word would index into the next letter's row,
    // and under Z past the end of the table.
    if (word.size() > kLongestReserved)
        return K::IDENTIFIER;
    const std::size_t letter = static_cast<std::size_t>(upperChar(word[0]) - 'A');
    for (K kind : kReserved[letter * (kLongestReserved + 1) + word.size()].kinds) {
        if (kind == K::IDENTIFIER)
            break;
        if (restMatches(word, kKindNames[static_cast<std::size_t>(kind)]))
            return kind;
    }
    return K::IDENTIFIER;
}

// Plain range tests cover ASCII alone and ignore the locale; bytes of 128 and above are neither
// digits nor letters.
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool isLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isWordChar(char c) noexcept {
    return isLetter(c) || isDigit(c) || c == '_';
}

// isWordChar by byte value: one load per character of the word scan, which every identifier passes.
constexpr std::array<bool, 256> kWordChars = [] {
    std::array<bool, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = isWordChar(static_cast<char>(static_cast<unsigned char>(i)));
    return table;
}();

} // namespace

// The unsigned conversion turns a negative value into a large one, so a single comparison rejects
// both ends of the range.
std::string_view tokenKindName(ExpressTokenKind kind) noexcept {
    const auto index = static_cast<std::uint32_t>(kind);
    return index < kKindNames.size() ? kKindNames[index] : std::string_view();
}

ExpressTokenizer::ExpressTokenizer(std::string_view text) : text_(text) {
    current_ = text_.empty() ? '\0' : text_[0];
}

ExpressTokenizer::ExpressTokenizer(std::istream& stream) {
    char buffer[4096];
    // The last, short block makes read() fail but still leaves a count, so the second test keeps
    // that tail. The following round reads nothing and ends the loop.
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0)
        owned_.append(buffer, static_cast<std::size_t>(stream.gcount()));
    // Taken once owned_ has stopped growing, because an append could reallocate the buffer and
    // leave the view dangling.
    text_ = owned_;
    current_ = text_.empty() ? '\0' : text_[0];
}

ExpressTokenizer::ExpressTokenizer(std::span<const std::string> lines) : lines_(lines), overLines_(true) {
    // No lines at all behaves like empty text, and clearing the flag keeps lineEnd() from looking
    // for a current line.
    if (lines_.empty()) {
        overLines_ = false;
        current_ = '\0';
        return;
    }
    text_ = lines_.front();
    // An empty first line still contributes its line feed.
    current_ = text_.empty() ? '\n' : text_[0];
}

// Over lines, next_ tells two states apart. For the line "AB", next_ is 2 once B is consumed,
// which yields the line feed; consuming that makes it 3, which moves on to the next line. text_
// therefore changes only when a line feed is consumed, and scanners that stop before it can still
// cut their text from text_.
char ExpressTokenizer::lineEnd() noexcept {
    if (!overLines_)
        return '\0';
    if (next_ == text_.size())
        return '\n';
    // The line feed has been consumed: on to the next line.
    if (lineIndex_ + 1 == lines_.size()) {
        overLines_ = false;
        text_ = {};
        next_ = 0;
        return '\0';
    }
    text_ = lines_[++lineIndex_];
    next_ = 0;
    return text_.empty() ? '\n' : text_[0];
}

// Entered with "(*" already consumed, so the ")" in "(*)" does not close the remark. A failed
// match consumes nothing, which lets "**)" close on its second asterisk. Line feeds are counted
// here because getToken does not see them.
void ExpressTokenizer::skipEmbeddedRemark() noexcept {
    for (;;) {
        const char c = advance();
        if (c == '\0')
            return; // never closed: the remark ends with the input
        if (c == '\n')
            newLine();
        else if (c == '*' && match(')'))
            return;
    }
}

// Stops before the line feed so that getToken consumes and counts it.
void ExpressTokenizer::skipTailRemark() noexcept {
    while (current_ != '\n' && current_ != '\0')
        advance();
}

ExpressToken ExpressTokenizer::getToken() {
    for (;;) {
        const char c = advance();
        switch (c) {
        case '\0':
            // At the end advance() leaves next_ and current_ alone, so later calls arrive here
            // again.
            return make(K::END_OF_FILE);
        case '\t':
        case '\r':
        case ' ':
            continue;
        case '\n':
            newLine();
            continue;
        case '(':
            if (match('*')) {
                skipEmbeddedRemark();
                continue;
            }
            return make(K::LEFT_PAREN);
        case '-':
            if (match('-')) {
                skipTailRemark();
                continue;
            }
            return make(K::SUBTRACT);
        case '\'':
            return stringLiteral();
        case '*':
            return make(match('*') ? K::POWER : K::ASTERISK);
        case ':':
            if (match('='))
                return make(match(':') ? K::SEMI_EQUAL : K::ASSIGN);
            // Needs more lookahead than current_ offers, so characters are consumed on trial and
            // given back. In ":<>" without a final colon, two are returned: this call yields COLON
            // and the next one NOT_EQUAL.
            if (match('<')) {
                if (!match('>')) {
                    giveBack(1);
                    return make(K::COLON);
                }
                if (match(':'))
                    return make(K::SEMI_NOT_EQUAL);
                giveBack(2);
            }
            return make(K::COLON);
        case '<':
            if (match('*'))
                return make(K::QUERY_OPERATOR);
            if (match('='))
                return make(K::LESS_OR_EQUAL);
            return make(match('>') ? K::NOT_EQUAL : K::LESS);
        case '>':
            return make(match('=') ? K::GREATER_OR_EQUAL : K::GREATER);
        case '|':
            return make(match('|') ? K::OR_SIGN : K::BITWISE_OR);
        case ')':
            return make(K::RIGHT_PAREN);
        case '[':
            return make(K::LEFT_BRACKET);
        case ']':
            return make(K::RIGHT_BRACKET);
        case '{':
            return make(K::LEFT_BRACE);
        case '}':
            return make(K::RIGHT_BRACE);
        case ',':
            return make(K::COMMA);
        case '?':
            return make(K::QUESTION);
        case '.':
            return make(K::DOT);
        case '/':
            return make(K::SLASH);
        case '\\':
            return make(K::BACKSLASH);
        case '+':
            return make(K::ADD);
        case ';':
            return make(K::SEMICOLON);
        case '=':
            return make(K::EQUAL);
        default:
            if (isLetter(c))
                return word();
            if (isDigit(c))
                return number();
            // A leading underscore also ends up here, since it may continue a word but not start
            // one. The character is already consumed when this is thrown.
            throw ExpressSyntaxError(std::string("ExpressTokenizer didn't expect the character ") + c +
                                     " here...");
        }
    }
}

ExpressToken ExpressTokenizer::word() {
    const std::size_t start = next_ - 1;
    // One tight scan over the bytes instead of a step of the counters per character; a NUL byte is
    // no word character, so it still ends the word as it ends the input.
    std::size_t end = next_;
    if (overLines_) {
        // A line is a std::string, whose NUL after the last character ends the scan without a bound.
        while (kWordChars[static_cast<unsigned char>(text_[end])])
            ++end;
    } else {
        while (end < text_.size() && kWordChars[static_cast<unsigned char>(text_[end])])
            ++end;
    }
    // Accounts for the skipped characters as advance() would have; it must precede the change of
    // next_ that it measures from.
    position_ += end - next_;
    next_ = end;
    current_ = next_ < text_.size() ? text_[next_] : lineEnd();
    const std::string_view text = text_.substr(start, next_ - start);
    const ExpressTokenKind kind = wordKind(text);
    if (kind != K::IDENTIFIER)
        return make(kind);
    // The text keeps the letter case of the input; only the reserved word comparison ignores case.
    return make(kind, text);
}

// The first digit is already consumed. A point decides the kind: "12" is an integer and "12." a
// real, while "1e5" gives the integer 1 followed by the identifier e5. A sign in front is a
// separate token.
ExpressToken ExpressTokenizer::number() {
    const std::size_t start = next_ - 1;
    while (isDigit(current_))
        advance();
    if (current_ != '.') {
        const std::string_view digits = text_.substr(start, next_ - start);
        std::int32_t value = 0;
        // Only digits were collected, so the one failure left is a value beyond 32 bits.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
            throw std::out_of_range("ExpressTokenizer: integer literal " + std::string(digits) +
                                    " is out of range");
        return make(K::INTEGER_LITERAL, std::int64_t{value});
    }
    advance();
    while (isDigit(current_))
        advance();
    if (current_ == 'e' || current_ == 'E') {
        advance();
        std::size_t consumed = 1;
        if (current_ == '+' || current_ == '-') {
            advance();
            consumed = 2;
        }
        // An exponent without digits is not part of the number. For "2.5e+x" both "e" and "+" go
        // back, leaving 2.5 here and e, + and x as later tokens.
        if (!isDigit(current_))
            giveBack(consumed);
        while (isDigit(current_))
            advance();
    }
    const std::string_view text = text_.substr(start, next_ - start);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        throw std::out_of_range("ExpressTokenizer: real literal " + std::string(text) + " is out of range");
    return make(K::REAL_LITERAL, value);
}

ExpressToken ExpressTokenizer::stringLiteral() {
    const std::size_t start = next_;
    // Most literals close on the piece of text they open on: one scan to the quote. A NUL byte ends
    // the input, so the character loop below is left to report it.
    std::size_t end = start;
    while (end < text_.size() && text_[end] != '\'' && text_[end] != '\0')
        ++end;
    if (end < text_.size() && text_[end] == '\'') {
        // Counts the content and the closing quote: with next_ at 5 and the quote at 8, the
        // position moves by 4.
        position_ += end + 1 - next_;
        next_ = end + 1;
        current_ = next_ < text_.size() ? text_[next_] : lineEnd();
        return make(K::STRING_LITERAL, text_.substr(start, end - start));
    }
    // Saved before the scan because advance() may move text_ and lineIndex_ to later lines, while
    // the opening piece and the error message still need the starting place.
    const std::size_t startLine = lineIndex_;
    const std::uint64_t line = line_;
    const std::uint64_t column = position_ - lineStart_;
    for (;;) {
        const char c = advance();
        if (c == '\'' && lineIndex_ == startLine)
            return make(K::STRING_LITERAL, text_.substr(start, next_ - 1 - start));
        // List nodes stay where they are as more literals are added, so views of earlier joined
        // texts remain valid; moving the strings could invalidate them.
        if (c == '\'') {
            // Over lines, a literal that runs over a line end is not one piece of any line.
            std::string& joined = spanning_.emplace_front(std::string_view(lines_[startLine]).substr(start));
            for (std::size_t i = startLine + 1; i < lineIndex_; ++i)
                joined.append("\n").append(lines_[i]);
            // text_ is now the closing line and next_ - 1 the offset of its quote. The lines "x
            // 'ab", "" and "cd'" join to ab, two line feeds and cd.
            joined.append("\n").append(text_.substr(0, next_ - 1));
            return make(K::STRING_LITERAL, std::string_view(joined));
        }
        if (c == '\0')
            throw ExpressSyntaxError("ExpressTokenizer found no closing quote for the string literal at " +
                                     std::to_string(line) + ":" + std::to_string(column));
    }
}

} // namespace qel::ifc::def::schema
