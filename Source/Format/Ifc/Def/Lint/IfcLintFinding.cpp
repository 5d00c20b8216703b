/*
 * Keeps the fixed table of finding codes and the text names of the severities. The table ties each
 * code to its severity and a short meaning, and lintCodeFind searches it by exact code. The linter
 * builds its findings through that lookup, so changing a severity in the table changes it for
 * every finding of that code made from then on. Nothing here changes after the table is built on
 * first use.
 */
#include "Format/Ifc/Def/Lint/IfcLintFinding.h"

#include <algorithm>

namespace qel::ifc::def::lint {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a severity is added.
std::string_view severityName(Severity severity) noexcept {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    // Reached by a value cast from an integer outside the enumerators; such a value reads as the
    // most severe one.
    return "error";
}

// Inverts severityName by trying the three severities in turn, so the two functions cannot drift
// apart. The comparison is exact: "warning" gives Warning, while "Warning" or an empty text gives
// nullopt. A new severity has to be added to this list as well.
std::optional<Severity> severityFromName(std::string_view name) noexcept {
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note})
        if (severityName(severity) == name)
            return severity;
    return std::nullopt;
}

// The order of the entries is the order callers see. A code must be unique, since lintCodeFind
// stops at the first match.
const std::vector<LintCode>& lintCodes() {
    using enum Severity;
    // Initialised on the first call, which the language guards when several threads arrive
    // together, and const from then on. References and pointers into it therefore stay valid until
    // static objects are destroyed.
    static const std::vector<LintCode> codes{
        {"unreadable-file", Error, "the file cannot be read"},
        {"xml-error", Error, "the file is not well-formed XML"},
        {"unknown-root", Error, "the root element is neither PropertySetDef nor QtoSetDef"},
        {"unknown-element", Error, "an element the reader does not know there; it is skipped"},
        {"bad-identifier", Error, "an ifdguid that is not an identifier"},
        {"bad-template-type", Error, "a templatetype that is none of the template types"},
        {"nested-too-deeply", Error, "complex properties nested too deeply to be read"},
        {"read-error", Error, "another error recorded while the file was read"},
        {"unknown-class", Error, "an applicable class that is not an entity of the schema"},
        {"no-predefined-type", Error, "a predefined type on an entity without a PredefinedType attribute"},
        {"predefined-type-untyped", Error, "the entity's PredefinedType attribute has no defined type"},
        {"bad-predefined-type", Error, "a predefined type that is not an item of the entity's enumeration"},
        {"check-error", Error, "another error recorded by the check against the schema"},
        {"set-refused", Error, "the check refuses the set: queries do not find it"},
        {"duplicate-set", Warning,
         "a set name (in any letter case) that an earlier file has; this set is "
         "discarded"},
        {"version-mismatch", Error, "the file's IfcVersion names another release than the schema"},
        {"missing-name", Error, "a set, property or quantity without a name"},
        {"padded-name", Warning, "a name with leading or trailing blanks"},
        {"duplicate-property", Error, "two properties or quantities of one name in a set"},
        {"duplicate-identifier", Warning, "one ifdguid used by two definitions"},
        {"no-applicable-classes", Warning, "a set without applicable classes"},
        {"missing-value-kind", Warning, "a property without a value kind"},
        {"unknown-value-kind", Error, "a PropertyType holding no known value kind"},
        {"unread-value-kind", Note, "a value kind the reader passes over (TypeSimpleProperty)"},
        {"missing-data-type", Error, "a value without a data type, or with an empty one"},
        {"padded-data-type", Error, "a data type with leading or trailing blanks"},
        {"unknown-data-type", Error, "a data type that names nothing in the schema"},
        {"not-a-defined-type", Error, "a value's data type that is not a defined type of the schema"},
        {"not-a-value-type", Warning, "a value's data type that is not a member of the schema's IfcValue"},
        {"unknown-bound", Error, "a bound that is neither a number nor a name of the schema"},
        {"missing-unit-type", Warning, "a UnitType without a type, or with an empty one"},
        {"padded-unit-type", Error, "a unit type with leading or trailing blanks"},
        {"unknown-unit-type", Error, "a unit type that is no item of the schema's unit enumerations"},
        {"empty-enumeration", Error, "an enumerated value without items"},
        {"empty-enum-item", Warning, "an enumeration item without text; it is dropped"},
        {"duplicate-enum-item", Error, "an enumeration item listed twice"},
        {"missing-quantity-type", Error, "a quantity without a QtoType keyword"},
        {"unknown-quantity-type", Error, "a QtoType that is none of the quantity keywords"},
        {"unknown-measure-type", Error, "a quantity's measure type that is not a defined type of the schema"},
        {"unknown-kind-entity", Error, "the schema lacks the entity that holds a value of this kind"},
        {"soft-assertion", Warning, "another soft assertion raised while the file was read or checked"},
    };
    return codes;
}

// A linear scan is enough for a table of this size. The result points into the static table, so
// the caller must not delete it and may keep it.
const LintCode* lintCodeFind(std::string_view code) noexcept {
    const auto& codes = lintCodes();
    const auto found =
        std::find_if(codes.begin(), codes.end(), [&](const LintCode& entry) { return entry.code == code; });
    return found == codes.end() ? nullptr : &*found;
}

} // namespace qel::ifc::def::lint
