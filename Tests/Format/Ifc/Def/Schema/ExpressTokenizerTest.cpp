/*
 * Feeds short EXPRESS texts to the tokenizer and compares the result with expected strings that
 * hold kind, value and position. describe turns one token into such a string; tokens collects them
 * up to the end of the input and lets errors escape, while tokensAndEnd also records how the input
 * ended, so that two forms of input can be compared down to the last position or message. The
 * table tests run on these helpers, and the others drive a tokenizer directly where the end token,
 * a reserved word or a stream matters. A tokenizer moves forward with each getToken call, so
 * reading a text again takes a new one.
 */
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/ExpressParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qel::ifc::def::schema::ExpressParser;
using qel::ifc::def::schema::ExpressToken;
using qel::ifc::def::schema::ExpressTokenizer;
using qel::ifc::def::schema::ExpressTokenKind;
using qel::ifc::def::schema::tokenKindName;

// "KIND value@line:column", value only for tokens that carry one.
std::string describe(const ExpressToken& token) {
    // The stream's default format gives six significant digits and drops a bare point: 2.e2
    // becomes "200" and 1. becomes "1". Only the kind name then tells a real from an integer.
    std::ostringstream out;
    out << tokenKindName(token.kind);
    // The type held by the variant picks the suffix. A token that holds std::monostate matches no
    // branch and prints as kind and position alone, such as "COLON@1:3".
    if (const auto* text = std::get_if<std::string_view>(&token.value))
        out << " '" << *text << "'";
    else if (const auto* integer = std::get_if<std::int64_t>(&token.value))
        out << ' ' << *integer;
    else if (const auto* real = std::get_if<double>(&token.value))
        out << ' ' << *real;
    out << '@' << token.line << ':' << token.column;
    return out.str();
}

// Every token up to, not including, END_OF_FILE.
std::vector<std::string> tokens(std::string_view text) {
    // Errors thrown by getToken pass through to the caller, and the tokens gathered so far are
    // lost with them. The error tests below depend on this.
    ExpressTokenizer tokenizer(text);
    std::vector<std::string> out;
    for (ExpressToken t = tokenizer.getToken(); !t.is(ExpressTokenKind::END_OF_FILE);
         t = tokenizer.getToken())
        out.push_back(describe(t));
    return out;
}

// One row of the token table. The expected list holds describe's strings in reading order without
// the end token, so a text of blanks or remarks expects an empty list.
struct TokenCase {
    const char* name;
    // A view can be given its length and so keep a NUL inside: std::string_view("a\0b", 3) holds
    // three bytes, while one built from the bare literal would stop after the first.
    std::string_view text;
    std::vector<std::string> expected;
};

// Many rows pin how far the tokenizer looks ahead and what it gives back. ":<>:" is one token, but
// without the last colon it falls apart into COLON and NOT_EQUAL. In "1.5e+x" no digit follows the
// sign, so the number ends at 1.5 and "e", "+" and "x" are read again as tokens of their own.
TEST(ExpressTokenizer, TokensWithValuesAndPositions) {
    const TokenCase cases[] = {
        {"empty", "", {}},
        {"blanks only", " \t\r\n ", {}},
        {"word on first line", "ab", {"IDENTIFIER 'ab'@1:3"}},
        {"word on second line", "x\nab", {"IDENTIFIER 'x'@1:2", "IDENTIFIER 'ab'@2:2"}},
        {"colon then less", "a:<b", {"IDENTIFIER 'a'@1:2", "COLON@1:3", "LESS@1:4", "IDENTIFIER 'b'@1:5"}},
        {"colon then not equal",
         "a:<>b",
         {"IDENTIFIER 'a'@1:2", "COLON@1:3", "NOT_EQUAL@1:5", "IDENTIFIER 'b'@1:6"}},
        {"instance not equal", "a:<>:b", {"IDENTIFIER 'a'@1:2", "SEMI_NOT_EQUAL@1:6", "IDENTIFIER 'b'@1:7"}},
        {"colon less at end", ":<", {"COLON@1:2", "LESS@1:3"}},
        {"colon not equal at end", ":<>", {"COLON@1:2", "NOT_EQUAL@1:4"}},
        {"instance equal and assign", ":=: :=", {"SEMI_EQUAL@1:4", "ASSIGN@1:7"}},
        {"operators", "** * || | >= > <* <= <> < = ( ) [ ] { } , ? . / \\ + - ;", {"POWER@1:3",
                                                                                   "ASTERISK@1:5",
                                                                                   "OR_SIGN@1:8",
                                                                                   "BITWISE_OR@1:10",
                                                                                   "GREATER_OR_EQUAL@1:13",
                                                                                   "GREATER@1:15",
                                                                                   "QUERY_OPERATOR@1:18",
                                                                                   "LESS_OR_EQUAL@1:21",
                                                                                   "NOT_EQUAL@1:24",
                                                                                   "LESS@1:26",
                                                                                   "EQUAL@1:28",
                                                                                   "LEFT_PAREN@1:30",
                                                                                   "RIGHT_PAREN@1:32",
                                                                                   "LEFT_BRACKET@1:34",
                                                                                   "RIGHT_BRACKET@1:36",
                                                                                   "LEFT_BRACE@1:38",
                                                                                   "RIGHT_BRACE@1:40",
                                                                                   "COMMA@1:42",
                                                                                   "QUESTION@1:44",
                                                                                   "DOT@1:46",
                                                                                   "SLASH@1:48",
                                                                                   "BACKSLASH@1:50",
                                                                                   "ADD@1:52",
                                                                                   "SUBTRACT@1:54",
                                                                                   "SEMICOLON@1:56"}},
        {"integers", "0 2147483647", {"INTEGER_LITERAL 0@1:2", "INTEGER_LITERAL 2147483647@1:13"}},
        {"real with sign in exponent then no digit",
         "1.5e+x",
         {"REAL_LITERAL 1.5@1:4", "IDENTIFIER 'e'@1:5", "ADD@1:6", "IDENTIFIER 'x'@1:7"}},
        {"real with exponent letter then no digit",
         "1.5E;",
         {"REAL_LITERAL 1.5@1:4", "IDENTIFIER 'E'@1:5", "SEMICOLON@1:6"}},
        {"real with negative exponent", "1.5E-3", {"REAL_LITERAL 0.0015@1:7"}},
        {"real without fraction digits", "2.e2 1.", {"REAL_LITERAL 200@1:5", "REAL_LITERAL 1@1:8"}},
        {"exponent only after a point", "1e5", {"INTEGER_LITERAL 1@1:2", "IDENTIFIER 'e5'@1:4"}},
        {"leading point", ".5", {"DOT@1:2", "INTEGER_LITERAL 5@1:3"}},
        {"sign is an operator", "-1", {"SUBTRACT@1:2", "INTEGER_LITERAL 1@1:3"}},
        {"reserved words in any case",
         "integer String SELF Self_1",
         {"INTEGER@1:8", "STRING@1:15", "SELF@1:20", "IDENTIFIER 'Self_1'@1:27"}},
        {"words that are not reserved",
         "DIV LIKE ANDOR PI END_POINT e",
         {"IDENTIFIER 'DIV'@1:4", "IDENTIFIER 'LIKE'@1:9", "IDENTIFIER 'ANDOR'@1:15", "IDENTIFIER 'PI'@1:18",
          "IDENTIFIER 'END_POINT'@1:28", "IDENTIFIER 'e'@1:30"}},
        {"tail remark", "a -- note\nb", {"IDENTIFIER 'a'@1:2", "IDENTIFIER 'b'@2:1"}},
        {"tail remark at the end without line feed", "a -- note", {"IDENTIFIER 'a'@1:2"}},
        {"embedded remark", "(* x *) c", {"IDENTIFIER 'c'@1:10"}},
        {"embedded remark spanning lines counts them", "(* x\n\n **)\nc", {"IDENTIFIER 'c'@4:1"}},
        {"remarks do not nest",
         "(* (* *) c *)",
         {"IDENTIFIER 'c'@1:11", "ASTERISK@1:13", "RIGHT_PAREN@1:14"}},
        {"unclosed embedded remark ends with the input", "a (* b c", {"IDENTIFIER 'a'@1:2"}},
        {"paren star close is still open", "(*) c", {}},
        {"string literal", "'IFC4.IFCWALL'", {"STRING_LITERAL 'IFC4.IFCWALL'@1:15"}},
        {"doubled quote starts a new literal",
         "'a''b'",
         {"STRING_LITERAL 'a'@1:4", "STRING_LITERAL 'b'@1:7"}},
        {"line feed inside a literal keeps the line",
         "'a\nb' c",
         {"STRING_LITERAL 'a\nb'@1:6", "IDENTIFIER 'c'@1:8"}},
        {"empty literal", "''", {"STRING_LITERAL ''@1:3"}},
        {"carriage returns are blanks", "a\r\nb", {"IDENTIFIER 'a'@1:2", "IDENTIFIER 'b'@2:1"}},
        {"NUL byte ends the input", std::string_view("a\0b", 3), {"IDENTIFIER 'a'@1:2"}},
        {"group qualifier",
         "SELF\\IfcRoot.Name",
         {"SELF@1:5", "BACKSLASH@1:6", "IDENTIFIER 'IfcRoot'@1:13", "DOT@1:14", "IDENTIFIER 'Name'@1:18"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokens(c.text), c.expected);
    }
}

// Ties the numeric order of the token kinds to their printed names. Values 0 to 40 are expected to
// be reserved words whose printed name is also their spelling; 41 to 74 only need a name. A kind
// inserted or moved across the boundary at 40 means changing both limits here.
TEST(ExpressTokenizer, EveryReservedWordAndPrintedName) {
    for (int value = 0; value <= 74; ++value) {
        const auto kind = static_cast<ExpressTokenKind>(value);
        const std::string name(tokenKindName(kind));
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        if (value > 40)
            continue;
        std::string lower = name;
        // std::tolower is undefined for negative values other than EOF, hence the step through
        // unsigned char.
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Both the printed upper-case form and its lower-case copy must give the same kind, since
        // reserved words are matched in any case.
        for (const std::string& spelling : {name, lower}) {
            ExpressTokenizer tokenizer(spelling);
            const ExpressToken token = tokenizer.getToken();
            EXPECT_EQ(token.kind, kind);
            // The kind already says which word it was, so a reserved word carries no text. This is
            // why the table expects "SELF@1:5" and not a quoted value.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(token.value));
        }
    }
    EXPECT_EQ(tokenKindName(ExpressTokenKind::END_OF_FILE), "END_OF_FILE");
    EXPECT_EQ(tokenKindName(ExpressTokenKind::IDENTIFIER), "IDENTIFIER");
    // The values just outside the range, 75 and -1, must give an empty name. The loop above uses
    // the same sign to detect a kind that has no name.
    EXPECT_EQ(tokenKindName(static_cast<ExpressTokenKind>(75)), "");
    EXPECT_EQ(tokenKindName(static_cast<ExpressTokenKind>(-1)), "");
}

// Asking again after the end is allowed and returns END_OF_FILE each time, but the column still
// grows by one per call. After "a\n" the first end token is at 2:1 and the second at 2:2, so
// positions match only between readers that made equally many calls.
TEST(ExpressTokenizer, EndOfFileRepeatsAndCarriesItsPosition) {
    ExpressTokenizer tokenizer(std::string_view("a\n"));
    EXPECT_EQ(describe(tokenizer.getToken()), "IDENTIFIER 'a'@1:2");
    EXPECT_EQ(describe(tokenizer.getToken()), "END_OF_FILE@2:1");
    EXPECT_EQ(describe(tokenizer.getToken()), "END_OF_FILE@2:2");
    EXPECT_TRUE(tokenizer.getToken().is(ExpressTokenKind::END_OF_FILE));
}

TEST(ExpressTokenizer, StreamInputGivesTheSameTokens) {
    // The text mixes reserved words, a literal, a qualifier, a tail remark followed by a line
    // feed, a four-character operator and an exponent. The string has to outlive fromView, which
    // is given the text in place.
    const std::string text = "WR1 : 'a' IN TYPEOF(SELF\\IfcRoot) -- r\n AND x :<>: 1.5E2;";
    std::istringstream stream(text);
    ExpressTokenizer fromStream(stream);
    ExpressTokenizer fromView(text);
    for (;;) {
        const ExpressToken a = fromStream.getToken();
        const ExpressToken b = fromView.getToken();
        // The comparison comes before the end check and stops the test on a mismatch. Once it
        // passes, both tokens have the same kind, so testing one of them for the end is enough.
        ASSERT_EQ(describe(a), describe(b));
        if (a.is(ExpressTokenKind::END_OF_FILE))
            break;
    }
}

// Every token, then what ended the input: END_OF_FILE or the error's message.
template <typename Input> std::vector<std::string> tokensAndEnd(Input&& input) {
    ExpressTokenizer tokenizer(input);
    std::vector<std::string> out;
    try {
        // The loop has no condition because the end token is recorded before it breaks off. Its
        // position thus takes part in the comparison, which tokens would leave out.
        for (ExpressToken t = tokenizer.getToken();; t = tokenizer.getToken()) {
            out.push_back(describe(t));
            if (t.is(ExpressTokenKind::END_OF_FILE))
                break;
        }
    } catch (const std::exception& e) {
        // The message goes after the tokens read before the error. For the lines "a", "'bc", "d"
        // the result is "IDENTIFIER 'a'@1:2" and then the missing-quote message with position 2:1.
        out.push_back(e.what());
    }
    return out;
}

// Over lines the tokens (texts, positions, errors) are those of the lines joined by line feeds, also
// where a token, a literal or a remark meets a line end.
TEST(ExpressTokenizer, LinesGiveTheTokensOfTheirJoinedText) {
    // The rows place line ends where a reader working line by line could wrongly join or split:
    // between ":" and "=", after "1." and before "5", between an exponent letter and its digits,
    // or between two quotes.
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"no lines", {}},
        {"one empty line", {""}},
        {"rules", {"\tWR1 : SELF\\IfcRoot.Name <> 'a';", "\tWR2 : SIZEOF([1, 2 : 3]) = 1.5E2;"}},
        {"empty lines between", {"a", "", "", "b"}},
        {"literal over a line end", {"x = 'ab", "c", "d' + 'e'"}},
        {"two literals over line ends", {"'a", "b' 'c", "d'"}},
        {"quote at a line end", {"'", "'"}},
        {"literal never closed", {"a", "'bc", "d"}},
        {"remark over lines", {"a (* b", "c *) d"}},
        {"remark never closed", {"a (* b", "c"}},
        {"tail remark", {"a -- b", "c"}},
        {"colon and less at a line end", {"a :<", "b :", "= c :<>", ":"}},
        {"number at a line end", {"1.", "5 2.5e", "3 7E+"}},
        {"NUL ends the input", {"a", std::string("b\0c", 3), "d"}},
        {"refused character", {"a", "#"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string joined;
        // The last line gets a line feed too. One empty line therefore stands for "\n", while no
        // lines stand for an empty text, and the two end at different positions.
        for (const std::string& line : c.lines)
            joined += line + '\n';
        EXPECT_EQ(tokensAndEnd(std::span<const std::string>(c.lines)),
                  tokensAndEnd(std::string_view(joined)));
    }
}

// One row of the error table. The message is compared as a whole, including the refused byte or
// the position of the literal.
struct ErrorCase {
    const char* name;
    std::string_view text;
    std::string message;
};

TEST(ExpressTokenizer, SyntaxErrorsWithTheirMessages) {
    // The position in the missing-quote message lies just past the opening quote, not where the
    // input ran out: in "a\n  'abc" two blanks and the quote make 2:3. A NUL ends the input even
    // inside a literal, so the quote after it in the last row closes nothing.
    const ErrorCase cases[] = {
        {"hash", "x # y", "ExpressTokenizer didn't expect the character # here..."},
        {"double quote", "\"a\"", "ExpressTokenizer didn't expect the character \" here..."},
        {"underscore cannot start a word", "_a", "ExpressTokenizer didn't expect the character _ here..."},
        {"high byte", "a \xe9", "ExpressTokenizer didn't expect the character \xe9 here..."},
        {"form feed", "\f", "ExpressTokenizer didn't expect the character \f here..."},
        {"unclosed string", "a\n  'abc",
         "ExpressTokenizer found no closing quote for the string literal at 2:3"},
        {"unclosed string stopped by NUL", std::string_view("'ab\0c'", 6),
         "ExpressTokenizer found no closing quote for the string literal at 1:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            tokens(c.text);
            // Reached only when tokens returned normally. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "no SyntaxError";
        } catch (const ExpressParser::SyntaxError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// The limit for integers is that of 32 signed bits, although describe reads them as std::int64_t:
// 2147483647 is accepted in the token table and 2147483648, one more, must throw. 1.0e999 lies
// beyond the largest double.
TEST(ExpressTokenizer, NumbersOutOfRangeThrowOutOfRange) {
    EXPECT_THROW(tokens("2147483648"), std::out_of_range);
    EXPECT_THROW(tokens("99999999999999999999999999"), std::out_of_range);
    EXPECT_THROW(tokens("1.0e999"), std::out_of_range);
    // EXPECT_THROW also accepts derived classes, so it could not tell a SyntaxError that derives
    // from std::out_of_range. The handler for SyntaxError stands first for the same reason.
    try {
        tokens("a 2147483648");
    } catch (const ExpressParser::SyntaxError&) {
        ADD_FAILURE() << "out of range must not be a SyntaxError";
    } catch (const std::out_of_range&) {
    }
}

// No byte may crash or hang the tokenizer: each one, alone and between two words, either yields tokens
// or raises the error for a character that starts no token.
TEST(ExpressTokenizer, EveryByteValueEndsWithTokensOrSyntaxError) {
    // Punctuation and blanks that are accepted at the start of a token; letters, digits and NUL
    // are added below. NUL needs its own test because a view built from a literal ends before it.
    // The underscore is absent: alone it is refused, yet "a_b" reads as one word.
    const std::string_view valid = "\t\r\n ()[]{},?./\\+-;=*:<>|'";
    for (int b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        SCOPED_TRACE(b);
        const bool startsToken = valid.find(ch) != std::string_view::npos || (ch >= '0' && ch <= '9') ||
                                 (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || b == 0;
        // The third text puts a quote after the byte. That leaves a literal open for most accepted
        // bytes, but closes an empty one when the byte is itself a quote. The braces build each
        // string from a list of characters, so a NUL stays inside.
        for (const std::string& text : {std::string{ch}, std::string{'a', ch, 'b'}, std::string{ch, '\''}}) {
            try {
                tokens(text);
            } catch (const ExpressParser::SyntaxError& e) {
                const std::string what = e.what();
                // An accepted byte may fail only through an open literal, and rfind with position
                // 0 tests for that message as a prefix. Another byte may fail only with the
                // message that names it.
                if (startsToken)
                    EXPECT_EQ(what.rfind("ExpressTokenizer found no closing quote", 0), 0u) << what;
                else
                    EXPECT_EQ(what,
                              std::string("ExpressTokenizer didn't expect the character ") + ch + " here...");
            }
        }
    }
}

} // namespace
