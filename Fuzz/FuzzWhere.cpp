// A WHERE clause on its own: the tokenizer over arbitrary bytes, then the clause reader and the rule
// parser against the IFC4 schema (so that entity constructors and enumeration references occur).
// Every rule parsed is printed back and parsed again; both trees must have the same shape.
#include "FuzzSupport.h"

#include "ExpressionPrinter.h"
#include "Format/Ifc/Def/Schema/ExpressParser.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/QelException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;

// Every token up to the end; the tokenizer must go on after a refused character and end within one
// call per byte.
void tokenizeAll(std::string_view text) {
    ExpressTokenizer tokenizer(text);
    std::size_t calls = 0;
    for (;;) {
        ifcfuzz::require(++calls <= text.size() + 2, "tokenizer makes no progress");
        try {
            const ExpressToken token = tokenizer.getToken();
            ifcfuzz::require(token.line >= 1, "token before line 1");
            const std::string_view value = token.text();
            ifcfuzz::require(value.empty() || (value.data() >= text.data() &&
                                               value.data() + value.size() <= text.data() + text.size()),
                             "token text outside the input");
            if (token.is(ExpressTokenKind::END_OF_FILE))
                break;
        } catch (const ExpressParser::SyntaxError&) {
        } catch (const std::out_of_range&) {
        }
    }
    ifcfuzz::require(tokenizer.getToken().is(ExpressTokenKind::END_OF_FILE), "END_OF_FILE is not repeated");
}

// Every token with its position and value, then what ended the input (END_OF_FILE or the error).
template <typename Input> std::vector<std::string> describeAll(Input input, std::size_t maxCalls) {
    ExpressTokenizer tokenizer(input);
    std::vector<std::string> out;
    try {
        for (std::size_t calls = 0; calls <= maxCalls; ++calls) {
            const ExpressToken token = tokenizer.getToken();
            std::string entry = std::string(tokenKindName(token.kind)) + '@' + std::to_string(token.line) +
                                ':' + std::to_string(token.column) + ' ';
            if (const auto* text = std::get_if<std::string_view>(&token.value))
                entry.append(*text);
            else if (const auto* integer = std::get_if<std::int64_t>(&token.value))
                entry += std::to_string(*integer);
            else if (const auto* real = std::get_if<double>(&token.value))
                entry += std::to_string(*real);
            out.push_back(std::move(entry));
            if (token.is(ExpressTokenKind::END_OF_FILE))
                break;
        }
    } catch (const std::exception& error) {
        out.emplace_back(error.what());
    }
    return out;
}

// A clause is tokenized over its lines where they lie; that must give the tokens of the joined text.
void compareOverLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t feed = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, feed - at));
        joined.append(lines.back()).append("\n");
        at = feed + 1;
    }
    const std::size_t maxCalls = joined.size() + 2;
    const bool same = describeAll(std::span<const std::string>(lines), maxCalls) ==
                      describeAll(std::string_view(joined), maxCalls);
    ifcfuzz::require(same, "tokens over lines differ from those of the joined text");
}

void reparse(const Schema& schema, const WhereRule& rule) {
    const std::string printed = qel::ifc::tools::ExpressionPrinter::print(*rule.expression);
    const std::string text = "R : " + printed + ";\n";
    std::vector<WhereRule> again;
    try {
        ExpressTokenizer tokenizer(text);
        ExpressParser parser(tokenizer, schema);
        ifcfuzz::require(parser.parseRule(again) && again.size() == 1, "printed rule does not parse");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "printed rule: %s\nerror: %s\n", text.c_str(), error.what());
        ifcfuzz::require(false, "printed rule does not parse");
    }
    const std::string before = qel::ifc::tools::dumpExpression(*rule.expression);
    const std::string after = qel::ifc::tools::dumpExpression(*again.front().expression);
    if (before != after)
        std::fprintf(stderr, "printed: %s\nbefore: %s\nafter:  %s\n", printed.c_str(), before.c_str(),
                     after.c_str());
    ifcfuzz::require(before == after, "printed rule parses into another tree");
}

void parseClause(std::string_view text) {
    const Schema& schema = ifcfuzz::corpusSchema("IFC4");
    std::istringstream stream{std::string(text)};
    ReadLineHelper helper;
    helper.line = "WHERE";
    try {
        Where where(schema, helper, 5, stream);
        where.parseRules(schema);
        for (const WhereRule& rule : where.rules) {
            ifcfuzz::require(rule.expression != nullptr, "rule without expression");
            reparse(schema, rule);
        }
    } catch (const qel::exception&) {
    } catch (const std::out_of_range&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return ifcfuzz::startWithSchema("IFC4");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = ifcfuzz::asText(data, size);
    tokenizeAll(text);
    compareOverLines(text);
    parseClause(text);
    return 0;
}
