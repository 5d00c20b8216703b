/*
 * Handles domain rules in two stages: the constructor gathers the clause's lines while the stream
 * is read, and parseRules later turns them into expression trees against the schema. The stored
 * lines link the stages and also supply the text of the error message.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Format/Ifc/Def/Schema/WordFind.h"

#include "Format/Ifc/Def/Schema/ExpressParser.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Platform/QelAssert.h"

#include <istream>
#include <span>

namespace qel::ifc::def::schema {

WhereRule::WhereRule(std::string labelText, std::unique_ptr<Expression> tree)
    : label(std::move(labelText)), expression(std::move(tree)) {}
WhereRule::WhereRule(WhereRule&&) noexcept = default;
WhereRule& WhereRule::operator=(WhereRule&&) noexcept = default;
WhereRule::~WhereRule() = default;

Where::Where(const Schema&, ReadLineHelper& helper, std::uint64_t, std::istream& stream) {
    bool inRule = false;
    for (;;) {
        helper.next(stream);
        const std::string& line = helper.line;
        // Outside a rule, a line without a colon is skipped. "WR1 : a > 0" followed by "AND b <
        // 5;" stores both lines: the first leaves inRule true, the semicolon in the second clears
        // it.
        const bool starts = !inRule && !line.empty() && line.find(':') != std::string::npos;
        if (starts || inRule) {
            lines.push_back(line);
            inRule = line.find(';') == std::string::npos;
        }
        // The bare prefix matches the end line of any construct; the caller then tests helper.line
        // for its own keyword.
        if (holdsEndKeyword(line, "END_"))
            return;
        if (stream.eof())
            return;
    }
}

Where::~Where() = default;

void Where::parseRules(const Schema& schema) {
    if (parsed_)
        return;
    // Set before parsing, so a clause that fails is not parsed again, which would append its good
    // rules twice.
    parsed_ = true;
    try {
        // The lines are tokenized where they lie, as the text of them joined by line feeds.
        ExpressTokenizer tokenizer{std::span<const std::string>(lines)};
        ExpressParser parser(tokenizer, schema);
        if (!parser.parseRule(rules))
            parser.report("Expected at least one rule in where clause");
        while (parser.parseRule(rules)) {
        }
    } catch (const ExpressParser::SyntaxError& error) {
        if (qel::assert::Assert::isEnabled()) {
            std::string message =
                std::string("Got SyntaxError when parsing an express rule: ") + error.what() + "\n\nRule: ";
            for (const std::string& line : lines)
                message.append(line).append("\n");
            QEL_SOFT_FAIL(message, "qel::ifc::def::schema::Where::parseRules");
        }
    }
}

} // namespace qel::ifc::def::schema
