#pragma once

#include "ExpressionPrinter.h"
#include "Format/Ifc/Def/Schema/ExpressParser.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ifctest {

/// A schema read from `text` (starting with its SCHEMA line); null when the text has none.
inline std::unique_ptr<qel::ifc::def::schema::Schema> schemaFromExpress(const std::string& text) {
    std::istringstream in(text);
    return std::unique_ptr<qel::ifc::def::schema::Schema>(qel::ifc::def::schema::pStepStreamRead(
        in, [](std::istream& s, const std::string& line, std::uint64_t at) {
            return new qel::ifc::def::schema::Schema(s, line, at);
        }));
}

/// A small schema with the names the parser looks up: the entities IfcDirection and IfcRoot, the
/// defined types IfcWallTypeEnum and IfcLabel, and the function IfcNormalise.
inline const qel::ifc::def::schema::Schema& tinySchema() {
    static const auto schema = schemaFromExpress(R"(SCHEMA TINY;

TYPE IfcLabel = STRING;
END_TYPE;

TYPE IfcWallTypeEnum = ENUMERATION OF
	(STANDARD
	,USERDEFINED);
END_TYPE;

ENTITY IfcRoot;
	Name : OPTIONAL IfcLabel;
END_ENTITY;

ENTITY IfcDirection;
	DirectionRatios : LIST [2:3] OF REAL;
END_ENTITY;

FUNCTION IfcNormalise
	(Arg : REAL) : REAL;
	RETURN (Arg);
END_FUNCTION;

END_SCHEMA;
)");
    return *schema;
}

/// The rules of a clause text as the parser gives them, and the message of the SyntaxError that ended
/// parsing (empty when none).
struct ParsedClause {
    std::vector<qel::ifc::def::schema::WhereRule> rules;
    std::string error;

    /// "label: tree dump" per rule.
    std::vector<std::string> dumps() const {
        std::vector<std::string> out;
        for (const auto& rule : rules)
            out.push_back(rule.label + ": " + qel::ifc::tools::dumpExpression(*rule.expression));
        return out;
    }
};

/// Parses every rule of `text` as Where::parseRules does, but keeps the error message.
inline ParsedClause parseClause(std::string_view text,
                                const qel::ifc::def::schema::Schema& schema = tinySchema()) {
    ParsedClause clause;
    try {
        qel::ifc::def::schema::ExpressTokenizer tokenizer(text);
        qel::ifc::def::schema::ExpressParser parser(tokenizer, schema);
        while (parser.parseRule(clause.rules)) {
        }
    } catch (const qel::ifc::def::schema::ExpressParser::SyntaxError& e) {
        clause.error = e.what();
    }
    return clause;
}

} // namespace ifctest
