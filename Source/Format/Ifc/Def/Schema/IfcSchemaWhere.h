#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

class Schema;
class ReadLineHelper;

/// One labelled domain rule of a WHERE clause.
struct IFCSCHEMAPSET_EXPORT WhereRule {
    std::string label;
    std::unique_ptr<Expression> expression;

    WhereRule(std::string labelText, std::unique_ptr<Expression> tree);
    WhereRule(WhereRule&&) noexcept;
    WhereRule& operator=(WhereRule&&) noexcept;
    ~WhereRule();
};

/// The domain rules of one entity or defined type: the clause lines collected while reading, and one
/// parsed expression tree per rule once `parseRules` has run.
class IFCSCHEMAPSET_EXPORT Where {
public:
    /// Collects the clause lines from the line after the WHERE line; returns with `helper.line` holding
    /// the line that ended the clause. Throws qel::exception (empty message) when the stream fails.
    Where(const Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
    ~Where();
    Where(const Where&) = delete;
    Where& operator=(const Where&) = delete;

    /// Parses `lines` into `rules`, one labelled tree per rule in text order. A syntax error (also a
    /// clause without any rule) is reported as one soft assertion and ends parsing; the rules before it
    /// stay. Only the first call parses: later calls (a defined type is updated once per type derived
    /// from it) leave `rules` as they are and report nothing again. std::out_of_range from a number
    /// literal that does not fit is not caught.
    void parseRules(const Schema& schema);

    std::vector<std::string> lines;
    std::vector<WhereRule> rules;

private:
    bool parsed_ = false;
};

} // namespace qel::ifc::def::schema
