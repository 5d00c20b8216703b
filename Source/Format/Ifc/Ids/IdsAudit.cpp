/*
 * Audits the specifications of an IDS document against the IFC releases they name and returns the
 * mismatches as findings. audit() first tests the occurrence bounds of a specification, then asks
 * the lookup for each named release and runs one SpecAudit per release found. SpecAudit must
 * resolve the applicability's entity facet first, because the resulting set of entities is the
 * context in which attribute and property facets are judged. Findings go through one shared
 * vector, which some checks swap for a temporary to capture or drop what a helper reports.
 * ReleaseCatalog supplies the releases: it loads schema and set files on the first request,
 * remembers failures too, and owns what the returned pointers refer to.
 */
#include "Format/Ifc/Ids/IdsAudit.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcApplicability.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDerive.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssert.h"
#include "Platform/QelSuggest.h"
#include "Platform/QelText.h"
#include "Platform/QelXml.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace qel::ifc::ids {

namespace schema = qel::ifc::def::schema;

namespace {

using qel::equalsIgnoreCase;

std::string upper(std::string_view text) {
    return qel::toUpper(text);
}

std::vector<std::string> nearest(std::string_view wanted, const std::vector<std::string_view>& names) {
    return qel::nearestNames(wanted, names);
}

// ---- value kinds and the IDS lexical forms ----------------------------------------------------------

enum class ValueKind {
    // Stands for a type that could not be determined. Checks are lenient with it: any text passes
    // lexicalProblem, and patterns, bounds and lengths are not refused on account of the kind.
    unknown,
    boolean,
    logical,
    integer,
    real,
    string,
    binary,
    enumeration,
    select,
    aggregate,
    entity
};

// What valueFits needs to know about the type of a value. The items are filled for enumerations
// and stay empty otherwise; the name is set by classify for entities and defined types, so a bare
// data type leaves it empty.
struct TypeInfo {
    ValueKind kind = ValueKind::unknown;
    std::vector<std::string> items;
    std::string name;
};

bool isNumeric(ValueKind k) {
    return k == ValueKind::integer || k == ValueKind::real;
}

// The phrase carries its article because the messages splice it in directly, as in "holds an
// integer".
std::string_view kindWord(ValueKind k) {
    switch (k) {
    case ValueKind::boolean:
        return "a boolean";
    case ValueKind::logical:
        return "a logical";
    case ValueKind::integer:
        return "an integer";
    case ValueKind::real:
        return "a real number";
    case ValueKind::string:
        return "a string";
    case ValueKind::binary:
        return "a binary";
    case ValueKind::enumeration:
        return "an enumeration";
    case ValueKind::select:
        return "a select";
    case ValueKind::aggregate:
        return "an aggregate";
    case ValueKind::entity:
        return "an entity";
    case ValueKind::unknown:
        break;
    }
    return "of unknown type";
}

// Tests the class of the data type before its dataKind, so enumerations, selects and aggregates
// are settled before the switch. The kinds 0 and 3 both become real, since they share one lexical
// form here; a kind the switch does not list stays unknown.
TypeInfo classifyDataType(const schema::DataTypeBase& type) {
    TypeInfo info;
    if (const auto* e = dynamic_cast<const schema::DataTypeEnum*>(&type)) {
        info.kind = ValueKind::enumeration;
        info.items = e->items;
        return info;
    }
    if (dynamic_cast<const schema::DataTypeSelect*>(&type)) {
        info.kind = ValueKind::select;
        return info;
    }
    if (dynamic_cast<const schema::DataTypeListInterface*>(&type)) {
        info.kind = ValueKind::aggregate;
        return info;
    }
    switch (type.dataKind) {
    case schema::DataType<0>::kind:
    case schema::DataType<3>::kind:
        info.kind = ValueKind::real;
        break;
    case schema::DataType<1>::kind:
        info.kind = ValueKind::boolean;
        break;
    case schema::DataType<2>::kind:
        info.kind = ValueKind::integer;
        break;
    case schema::DataType<4>::kind:
        info.kind = ValueKind::string;
        break;
    case schema::DataType<5>::kind:
        info.kind = ValueKind::logical;
        break;
    case schema::DataType<6>::kind:
        info.kind = ValueKind::binary;
        break;
    default:
        break;
    }
    return info;
}

// Reduces whatever a type reference points at to a TypeInfo. A null object, or one that is neither
// an entity, a defined type nor a data type, gives unknown, which later turns the kind-dependent
// checks off instead of raising findings.
TypeInfo classify(const schema::ObjectBase* object) {
    TypeInfo info;
    if (!object)
        return info;
    if (object->objectType == schema::ObjectBase::eEntity) {
        info.kind = ValueKind::entity;
        info.name = object->name;
        return info;
    }
    if (const auto* type = dynamic_cast<const schema::Type*>(object)) {
        // pDataType already is the end of the chain of defined types, so one step is enough
        // however many types lie between. It is null when the chain breaks, and the kind then
        // stays unknown.
        if (type->pDataType)
            info = classifyDataType(*type->pDataType);
        // Has to follow the assignment above, which replaces the whole of info, the name included.
        info.name = type->name;
        return info;
    }
    if (const auto* data = dynamic_cast<const schema::DataTypeBase*>(object))
        return classifyDataType(*data);
    return info;
}

// Empty text is not a number. The callers rely on this after stripping a sign or splitting off an
// exponent, so that "+" or "1e" fails. Comparing with '0' and '9' directly keeps the result
// independent of the locale.
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strips at most one sign: "-12" leaves "12" and passes, "+" leaves nothing and fails, and "--1"
// fails on the second sign.
bool isXsInteger(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    return isDigits(s);
}

// Splits the text into sign, mantissa and exponent and tests the digits of each. For "-1.5E+3" the
// mantissa is "1.5" and the exponent "+3", reduced to "3", so it passes. The special words are
// compared exactly, so "inf" fails.
bool isXsDouble(std::string_view s) {
    if (s == "INF" || s == "-INF" || s == "+INF" || s == "NaN")
        return true;
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    // Without an exponent e is npos, and substr then takes the whole text as the mantissa.
    const auto e = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view exponent = s.substr(e + 1);
        if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
            exponent.remove_prefix(1);
        if (!isDigits(exponent))
            return false;
    }
    const auto dot = mantissa.find('.');
    if (dot == std::string_view::npos)
        return isDigits(mantissa);
    const auto whole = mantissa.substr(0, dot);
    const auto fraction = mantissa.substr(dot + 1);
    // One side of the point may be missing, but not both: "1." and ".5" pass, "." does not.
    if (whole.empty() && fraction.empty())
        return false;
    return (whole.empty() || isDigits(whole)) && (fraction.empty() || isDigits(fraction));
}

bool isXsBoolean(std::string_view s) {
    return s == "true" || s == "false" || s == "1" || s == "0";
}

// Whether `text` is a value of `kind` in the lexical form IDS prescribes; the reason when it is not.
std::optional<std::string> lexicalProblem(ValueKind kind, std::string_view text) {
    // A logical is held to the same four spellings as a boolean. Strings, binaries, enumerations
    // and unknown types fall to the default and accept any text; membership in an enumeration is
    // tested by valueFits, which has the items.
    switch (kind) {
    case ValueKind::boolean:
    case ValueKind::logical:
        if (isXsBoolean(text))
            return std::nullopt;
        return std::string("booleans are written \"true\" or \"false\" in lower case");
    case ValueKind::integer:
        if (isXsInteger(text))
            return std::nullopt;
        // Reached when the text is no integer. A text such as "3.0" or "1e3" is still a number, so
        // it gets a reason that points at the point or exponent instead of calling it no integer.
        if (isXsDouble(text))
            return std::string("an integer cannot be written with a decimal point or an exponent");
        return std::string("not an integer: digits with an optional sign");
    case ValueKind::real:
        if (isXsDouble(text))
            return std::nullopt;
        return std::string(
            "not a number: a decimal point \".\" and an optional exponent, no thousands separators");
    default:
        return std::nullopt;
    }
}

// XSD patterns match the whole value and have no anchors; std::regex in ECMAScript grammar is close
// enough for the patterns IDS files use. Absent when the pattern cannot be compiled here, or when it is
// too large to match against every name of a release.
//
// The matcher runs in polynomial mode (libstdc++'s breadth-first executor, for patterns without back
// references): a backtracking one takes exponential time on a short name for patterns such as
// "(a*)*b" or "IFC***X". Its time is then the name's length times the size of the pattern's automaton,
// in which a counted repetition is a copy of its operand per count; the size is bounded here.
#if defined(__GLIBCXX__)
constexpr std::size_t kMaxPatternLength = 512;
constexpr std::size_t kMaxAutomatonStates = 1000;

// An estimate of the automaton's states, at least what libstdc++ builds; saturates past the bound.
std::size_t automatonSize(std::string_view pattern) {
    // The saturation value, one past the bound. Sums are cut off here, so the arithmetic cannot
    // overflow on huge counts, and the result 1001 is enough for compilePattern to refuse the
    // pattern.
    constexpr std::size_t over = kMaxAutomatonStates + 1;
    // A stack of running sizes: the bottom entry belongs to the whole pattern, and each open "("
    // pushes one of its own. The matching ")" pops it and adds it to the level below as a single
    // operand.
    std::vector<std::size_t> groups{0};
    // Size of the latest operand, which a following {n,m} multiplies. It is kept apart from the
    // running sum because the sum must be corrected by exactly this amount.
    std::size_t last = 0;
    auto add = [&](std::size_t size) {
        groups.back() = std::min(over, groups.back() + size);
        last = size;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // An escape counts as one state together with the character after it. A category such as
        // \p{Lu} is consumed up to its "}", since its braces would otherwise be read as a
        // repetition count.
        if (c == '\\') {
            ++i;
            if (i < pattern.size() && (pattern[i] == 'p' || pattern[i] == 'P') && i + 1 < pattern.size() &&
                pattern[i + 1] == '{')
                while (i < pattern.size() && pattern[i] != '}')
                    ++i;
            add(1);
        } else if (c == '[') {
            // A bracket expression counts as one state however many characters it lists. The
            // opening "[" raises depth to 1, nested ones raise it further, and the loop stops at
            // the "]" that brings it back to 0; escaped characters are stepped over.
            std::size_t depth = 0;
            for (; i < pattern.size(); ++i) {
                if (pattern[i] == '\\')
                    ++i;
                else if (pattern[i] == '[')
                    ++depth;
                else if (pattern[i] == ']' && --depth == 0)
                    break;
            }
            add(1);
        } else if (c == '(') {
            groups.push_back(0);
        } else if (c == ')' && groups.size() > 1) {
            // The closed group becomes the operand of a quantifier that may follow. For "(ab)" the
            // inner size is 2, so 4 is added to the outer level and remembered as the latest
            // operand.
            const std::size_t inner = groups.back();
            groups.pop_back();
            add(std::min(over, inner + 2));
        } else if (c == '|') {
            groups.back() = std::min(over, groups.back() + 1);
        } else if (c == '*' || c == '+' || c == '?') {
            groups.back() = std::min(over, groups.back() + 2);
        } else if (c == '{') {
            // {n}, {n,} and {n,m}: the operand n or m times (n + 1 for an open end).
            std::size_t counts[2] = {0, 0};
            std::size_t which = 0;
            // Set by a comma and cleared by any digit after it, so it ends true for "{2,}" and
            // false for "{2}" and "{2,5}".
            bool open = false;
            std::size_t j = i + 1;
            for (; j < pattern.size() && pattern[j] != '}'; ++j) {
                if (pattern[j] == ',') {
                    which = 1;
                    open = true;
                } else if (pattern[j] >= '0' && pattern[j] <= '9') {
                    // The count is built digit by digit and cut at the saturation value each time,
                    // so a count with very many digits cannot wrap around to a small one.
                    open = false;
                    counts[which] =
                        std::min(over, counts[which] * 10 + static_cast<std::size_t>(pattern[j] - '0'));
                }
            }
            // Leaves i on the closing brace, which the loop then steps over; when the brace is
            // missing, i is at the end and the loop stops.
            i = j;
            // The number of copies to reckon with: "{3}" gives 3, "{2,}" gives 3, "{2,5}" gives 5,
            // and "{0}" is raised to 1.
            const std::size_t times = std::max<std::size_t>(1, which == 0 ? counts[0]
                                                               : open     ? counts[0] + 1
                                                                          : std::max(counts[0], counts[1]));
            // Dividing before multiplying keeps the product from overflowing. A count with no
            // operand before it has last at 0 and is rated as too large, which also avoids the
            // division by zero.
            const std::size_t copies = last == 0 || times > over / last ? over : last * times;
            // Takes out the single operand counted earlier and puts in its copies. For "(ab){3}"
            // the sum is 4 and the operand 4, so the result is 4 - 4 + 12 + 2 = 14. The
            // subtraction is limited to the sum itself, because the latest operand can be larger
            // than the sum of a group just opened, and the unsigned value would wrap.
            groups.back() = std::min(over, groups.back() - std::min(groups.back(), last) + copies + 2);
            // The repeated operand is now the latest one, so another count directly after it
            // multiplies the copies again.
            last = copies;
        } else {
            add(1);
        }
        if (groups.back() >= over)
            return over;
    }
    return groups.front();
}
#endif

// Returns an empty result for any pattern that will not be evaluated. Callers must take that as
// "cannot tell" and not as "matches nothing", or they would report findings about names that might
// well match.
std::optional<std::regex> compilePattern(std::string_view pattern) {
#if defined(__GLIBCXX__)
    // Both limits are tested before the regex is built, since constructing it already expands the
    // counted repetitions. The length test comes first and bounds the work of the estimate.
    if (pattern.size() > kMaxPatternLength || automatonSize(pattern) > kMaxAutomatonStates)
        return std::nullopt;
    try {
        // In polynomial mode the library throws regex_error for a pattern with a back reference,
        // as it does for a malformed one, so both end in the empty result below.
        return std::regex(std::string(pattern), std::regex::ECMAScript | std::regex_constants::__polynomial);
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
#else
    // Other standard libraries have no matcher known to end in bounded time on any pattern.
    (void)pattern;
    // On such a build each rule with a name pattern is skipped: entityNames marks its match as not
    // known, and attributeFacet returns without a finding.
    return std::nullopt;
#endif
}

// ---- the audit of one specification against one release -----------------------------------------

struct EntityMatch {
    std::vector<const schema::Entity*> entities;
    /// False when the value could not be evaluated (an unknown name already reported, a pattern that does
    /// not compile): later rules that need the entities are then skipped.
    bool known = true;
};

// The audit of a single specification against a single release, meant for one call of run(). It
// keeps references to the specification, the release and the output vector, so all three must
// outlive it. The release must have a schema, because the constructor dereferences the pointer;
// audit() tests this before it creates one.
class SpecAudit {
public:
    SpecAudit(const Specification& spec, const Release& release, std::vector<Finding>& out)
        : spec_(spec), release_(release), schema_(*release.schema), out_(out) {
        // Collects the entities once, in the order of the schema's object table. The pointers stay
        // owned by the schema.
        for (const auto& [nameUpper, object] : schema_.objects)
            if (object->objectType == schema::ObjectBase::eEntity)
                allEntities_.push_back(static_cast<const schema::Entity*>(object.get()));
    }

    // Fixes the context before any other facet is looked at, since attributeFacet and
    // propertyFacet read it. Then come the remaining applicability facets, the requirement facets
    // and, last, the comparison of required classes with applicable ones.
    void run() {
        const auto* applicabilityEntity = firstEntityFacet(spec_.applicability);
        EntityMatch applicable;
        applicable.known = false;
        if (applicabilityEntity) {
            // The first entity facet alone defines the context. It is checked here and handed to
            // group() as already done, so that its findings are not reported twice; further entity
            // facets are checked but do not narrow the context.
            applicable = entityFacet(*applicabilityEntity, "applicability/entity");
            // When the entities could not be determined the context is emptied and marked as not
            // known. The flag is what counts: an empty context by itself would make each attribute
            // name look wrong.
            context_ = applicable.known ? applicable.entities : std::vector<const schema::Entity*>();
            contextKnown_ = applicable.known;
        } else {
            // Without an entity facet the specification may concern any entity, so the context is
            // the whole schema. The extra flag lets rules tell this from a deliberate choice of
            // entities.
            context_ = allEntities_;
            contextKnown_ = true;
            contextIsAll_ = true;
        }
        group(spec_.applicability, "applicability", applicabilityEntity);
        if (spec_.requirements) {
            group(*spec_.requirements, "requirements", nullptr);
            // The comparison needs a set of applicable classes that was named and resolved.
            // Otherwise there is nothing to contradict, and the class requirements have had their
            // own check in group() already.
            if (applicabilityEntity && applicable.known)
                for (const auto& facet : spec_.requirements->facets)
                    if (facet.kind == FacetKind::entity)
                        entityRequirementMatches(facet, applicable);
        }
    }

private:
    static const Facet* firstEntityFacet(const FacetGroup& g) {
        for (const auto& f : g.facets)
            if (f.kind == FacetKind::entity)
                return &f;
        return nullptr;
    }

    // Adds the specification and release names, so callers pass just what differs. All findings of
    // this class go through here into out_, which is why swapping that vector for another captures
    // what a helper reports.
    void report(std::string code, Severity severity, std::string facet, const Location& where,
                std::string message, std::string value = {}, std::vector<std::string> suggestions = {}) {
        Finding f;
        f.code = std::move(code);
        f.severity = severity;
        f.message = std::move(message);
        f.specification = spec_.name;
        f.facet = std::move(facet);
        f.release = release_.name;
        f.value = std::move(value);
        f.suggestions = std::move(suggestions);
        f.where = where;
        out_.push_back(std::move(f));
    }

    void group(const FacetGroup& g, const std::string& part, const Facet* alreadyDone) {
        for (const auto& facet : g.facets) {
            // The facet is recognised by its address, not its content, so a second facet with
            // equal text is still checked. Null skips none.
            if (&facet == alreadyDone)
                continue;
            const std::string where = part + "/" + std::string(facetKindName(facet.kind));
            switch (facet.kind) {
            case FacetKind::entity:
                entityFacet(facet, where);
                break;
            case FacetKind::attribute:
                attributeFacet(facet, where);
                break;
            case FacetKind::property:
                propertyFacet(facet, where);
                break;
            case FacetKind::partOf:
                partOfFacet(facet, where);
                break;
            case FacetKind::classification:
            // These two facets name nothing that the schema or the standard sets could confirm, so
            // there is no check for them.
            case FacetKind::material:
                break;
            }
        }
    }

    // -- entity names ---------------------------------------------------------------------------

    std::vector<std::string_view> entityNames() const {
        std::vector<std::string_view> names;
        for (const auto* e : allEntities_)
            names.emplace_back(e->nameUpper);
        return names;
    }

    // Null both for an unknown name and for a name that belongs to another kind of object, such as
    // a defined type. The static cast depends on the objectType test before it.
    const schema::Entity* entityNamed(std::string_view name) const {
        const auto* object = schema_.pObjectFromName(name);
        return object && object->objectType == schema::ObjectBase::eEntity
                   ? static_cast<const schema::Entity*>(object)
                   : nullptr;
    }

    // One name written as a simple value or an enumeration item.
    const schema::Entity* entityName(std::string_view name, const Location& where, const std::string& facet) {
        const auto* entity = entityNamed(name);
        // The lookup can hand back an entity for a name that is not spelled as its upper-case
        // form. Such a name, "IfcWall" for instance, gets IDS010 with the right spelling as the
        // suggestion, and null is returned so that it counts as unresolved.
        if (entity && name != entity->nameUpper) {
            report("IDS010", Severity::error, facet, where,
                   "entity names are written in upper case: \"" + std::string(name) + "\" matches no entity",
                   std::string(name), {entity->nameUpper});
            return nullptr;
        }
        if (!entity)
            report("IDS011", Severity::error, facet, where,
                   "\"" + std::string(name) + "\" is not an entity of " + release_.name, std::string(name),
                   nearest(upper(name), entityNames()));
        return entity;
    }

    // Turns a facet's name value into the entities it allows. A simple value gives one entity; an
    // enumeration gives its resolvable items; patterns then filter that list, or all entities when
    // there is no enumeration. A restriction with neither leaves all entities.
    EntityMatch entityNames(const Value& value, const Location& where, const std::string& facet) {
        EntityMatch match;
        if (value.isSimple()) {
            if (const auto* e = entityName(value.simple, value.where, facet))
                match.entities.push_back(e);
            else
                match.known = false;
            return match;
        }
        const auto enumerations = value.facetValues("enumeration");
        const auto patterns = value.facetValues("pattern");
        if (!enumerations.empty()) {
            for (const auto item : enumerations)
                if (const auto* e = entityName(item, value.where, facet))
                    match.entities.push_back(e);
            // One item that resolves is enough to go on. The others have been reported by
            // entityName, and later rules work with those found.
            if (match.entities.empty())
                match.known = false;
        } else {
            match.entities = allEntities_;
        }
        if (!patterns.empty()) {
            std::vector<std::regex> compiled;
            for (const auto p : patterns)
                if (auto r = compilePattern(p))
                    compiled.push_back(std::move(*r));
                else
                    match.known = false;
            // The patterns are alternatives, so one that cannot be evaluated might have matched
            // more entities, and the result of the others would be incomplete. The test also
            // catches an enumeration without a single valid item, which needs no second finding
            // about the pattern.
            if (!match.known)
                return match;
            std::vector<const schema::Entity*> kept;
            for (const auto* e : match.entities)
                for (const auto& r : compiled)
                    if (std::regex_match(e->nameUpper, r)) {
                        kept.push_back(e);
                        // Stops at the first pattern that matches, so an entity matched by two
                        // patterns is listed once.
                        break;
                    }
            match.entities = std::move(kept);
            // An empty result is reported here and then marked as not known, which keeps the later
            // rules from adding findings that merely follow from it.
            if (match.entities.empty()) {
                report("IDS012", Severity::error, facet, where,
                       "the entity pattern matches no entity of " + release_.name,
                       std::string(patterns.front()));
                match.known = false;
            }
        }
        return match;
    }

    // Resolves the entities and, if that succeeded, checks the predefined type against them. A
    // facet without a name gives an unknown match and no finding.
    EntityMatch entityFacet(const Facet& facet, const std::string& where) {
        if (!facet.name)
            return EntityMatch{{}, false};
        auto match = entityNames(*facet.name, facet.where, where);
        if (match.known && facet.predefinedType)
            predefinedType(match.entities, *facet.predefinedType, where);
        return match;
    }

    // Searches the links of the attribute's type for an enumeration, either directly or at the end
    // of a defined type. A defined type whose chain is broken has a null pDataType, for which
    // dynamic_cast gives null, so the search just goes on.
    static const schema::DataTypeEnum* enumOf(const schema::Attribute& attribute) {
        for (const auto* link : attribute.typeChain) {
            if (const auto* e = dynamic_cast<const schema::DataTypeEnum*>(link))
                return e;
            if (const auto* t = dynamic_cast<const schema::Type*>(link))
                if (const auto* e = dynamic_cast<const schema::DataTypeEnum*>(t->pDataType))
                    return e;
        }
        return nullptr;
    }

    // Checks a predefined type against the enumerations of the given entities taken together. The
    // check is abandoned as soon as one entity could hold free text, because a value outside the
    // lists may then be legitimate.
    void predefinedType(const std::vector<const schema::Entity*>& entities, const Value& value,
                        const std::string& where) {
        std::vector<const schema::DataTypeEnum*> enums;
        bool userDefinedPossible = false;
        for (const auto* e : entities) {
            if (const auto* a = e->pAttributeFromNameUpper("PREDEFINEDTYPE", true)) {
                if (const auto* en = enumOf(*a)) {
                    enums.push_back(en);
                    if (std::find(en->items.begin(), en->items.end(), "USERDEFINED") != en->items.end())
                        userDefinedPossible = true;
                } else {
                    // The attribute exists but no enumeration was found behind it. Without a list
                    // nothing can be ruled out, so it is treated like an entity that takes free
                    // text.
                    userDefinedPossible = true;
                }
            } else if (e->pAttributeFromNameUpper("ELEMENTTYPE", true) ||
                       e->pAttributeFromNameUpper("PROCESSTYPE", true)) {
                // An entity without PredefinedType may still state its type in one of these two
                // attributes, which have no list to check against.
                userDefinedPossible = true;
            }
        }
        // Reached when not one of the entities offers a place for a predefined type, so any value
        // at all would be wrong; hence the return before the value is looked at.
        if (enums.empty() && !userDefinedPossible) {
            const std::string names = entities.size() == 1 ? entities.front()->name : "the entities named";
            report("IDS014", Severity::error, where, value.where,
                   names + " has no PredefinedType attribute in " + release_.name,
                   value.isSimple() ? value.simple : std::string());
            return;
        }
        if (userDefinedPossible)
            return;
        // The union of all items without repeats, which serves both as the test and as the
        // suggestions. Enumerations {A, B} and {B, C} give A, B, C, so a value valid for a single
        // one of the entities passes. The views refer to strings owned by the schema.
        std::vector<std::string_view> items;
        for (const auto* en : enums)
            for (const auto& item : en->items)
                if (std::find(items.begin(), items.end(), item) == items.end())
                    items.emplace_back(item);
        auto check = [&](std::string_view text) {
            if (std::find(items.begin(), items.end(), text) != items.end())
                return;
            std::vector<std::string> valid(items.begin(), items.end());
            report("IDS013", Severity::error, where, value.where,
                   "\"" + std::string(text) + "\" is not a predefined type of " +
                       (entities.size() == 1 ? entities.front()->name : std::string("these entities")) +
                       " in " + release_.name + " (no USERDEFINED value)",
                   std::string(text), valid);
        };
        // In a restriction the enumeration items are tested one by one; its patterns and other
        // facets are not evaluated here.
        if (value.isSimple())
            check(value.simple);
        else
            for (const auto item : value.facetValues("enumeration"))
                check(item);
    }

    void entityRequirementMatches(const Facet& facet, const EntityMatch& applicable) {
        if (!facet.name)
            return;
        std::vector<Finding> scratch;
        // The names of this facet were checked by group() already. An empty vector takes the place
        // of out_ during the call, so the repeated findings land in scratch and are dropped; the
        // second swap has to come before the early return below, or the real findings would be
        // lost.
        std::swap(scratch, out_);
        auto required = entityNames(*facet.name, facet.where, "requirements/entity");
        std::swap(scratch, out_);
        if (!required.known)
            return;
        // One class common to both sides suffices. The pointers are compared, so a required
        // supertype of an applicable class does not count as a match.
        for (const auto* a : applicable.entities)
            if (std::find(required.entities.begin(), required.entities.end(), a) != required.entities.end())
                return;
        // The applicable classes serve as suggestions, cut to three because a pattern can resolve
        // to very many.
        std::vector<std::string> names;
        for (const auto* a : applicable.entities)
            if (names.size() < 3)
                names.push_back(a->nameUpper);
        report("IDS015", Severity::error, "requirements/entity", facet.where,
               "no entity the specification applies to can be of the required class: an entity facet matches "
               "the "
               "class itself, not its subtypes",
               facet.name->isSimple() ? facet.name->simple : std::string(), names);
    }

    // -- attributes -----------------------------------------------------------------------------

    static bool isDerived(const schema::Entity& entity, std::string_view nameUpper) {
        // Climbs from the entity through its supertypes, since a derivation declared higher up
        // holds for the subtype too. nameUpper must already be in upper case, as it is compared
        // with upper-case text.
        for (const auto* e = &entity; e; e = e->pSupertype) {
            if (!e->pDerive)
                continue;
            for (const auto& d : e->pDerive->values) {
                if (d.attribute) {
                    if (d.attribute->nameUpper == nameUpper)
                        return true;
                    continue;
                }
                // An entry without a linked attribute is judged by its text. Its name can be
                // qualified, as in SELF\IfcNamedUnit.Dimensions, so just the part after the last
                // dot is compared.
                std::string_view n = d.name;
                if (const auto dot = n.rfind('.'); dot != std::string_view::npos)
                    n = n.substr(dot + 1);
                if (upper(n) == nameUpper)
                    return true;
            }
        }
        return false;
    }

    std::vector<std::string_view> attributeNames() const {
        std::vector<std::string_view> names;
        // With the whole schema as context no names are collected, so the finding carries no
        // suggestions drawn from unrelated entities.
        const std::size_t limit = contextIsAll_ ? 0 : context_.size();
        for (std::size_t i = 0; i < limit; ++i)
            for (const auto* e = context_[i]; e; e = e->pSupertype)
                for (const auto& a : e->attributes)
                    names.emplace_back(a.name);
        return names;
    }

    // Finds the attributes the facet's name stands for and then tests the value against their
    // types. Nothing is reported while the context is not known, because a missing attribute could
    // not be told from a missing entity.
    void attributeFacet(const Facet& facet, const std::string& where) {
        if (!facet.name || !contextKnown_)
            return;
        std::vector<const schema::Attribute*> matched;
        if (facet.name->isSimple()) {
            const std::string& name = facet.name->simple;
            const std::string nameUpper = upper(name);
            const schema::Attribute* explicitAttribute = nullptr;
            bool derived = false, inverse = false;
            for (const auto* e : context_) {
                // Tested before the explicit attributes, because a subtype can redeclare an
                // inherited explicit attribute as derived, and it then holds no value for it. The
                // loop still goes on, as another entity of the context may hold the attribute
                // explicitly.
                if (isDerived(*e, nameUpper)) {
                    derived = true;
                    continue;
                }
                if (const auto* a = e->pAttributeFromNameUpper(nameUpper, true)) {
                    explicitAttribute = a;
                    break;
                }
                if (e->pAttributeInverseFromNameUpper(nameUpper, true))
                    inverse = true;
            }
            // The order of the branches is the rule: an explicit attribute in any one entity wins
            // over a derived or an inverse one elsewhere, and the derived case is reported before
            // the inverse one.
            if (explicitAttribute) {
                // The search used the upper-case name, so the spelling is compared here. A wrong
                // spelling ends the check, with the right one as the suggestion.
                if (explicitAttribute->name != name) {
                    report("IDS020", Severity::error, where, facet.name->where,
                           "attribute names are case-sensitive: \"" + name + "\" is written \"" +
                               explicitAttribute->name + "\"",
                           name, {explicitAttribute->name});
                    return;
                }
                matched.push_back(explicitAttribute);
            } else if (derived) {
                report("IDS022", Severity::error, where, facet.name->where,
                       "\"" + name + "\" is a derived attribute: it has no value in a model to check", name);
                return;
            } else if (inverse) {
                report("IDS021", Severity::error, where, facet.name->where,
                       "\"" + name + "\" is an inverse attribute: inverse attributes cannot be checked",
                       name);
                return;
            } else {
                report("IDS020", Severity::error, where, facet.name->where,
                       "no entity the specification applies to has an attribute \"" + name + "\" in " +
                           release_.name,
                       name, nearest(name, attributeNames()));
                return;
            }
        } else {
            const auto enumerations = facet.name->facetValues("enumeration");
            const auto patterns = facet.name->facetValues("pattern");
            std::vector<std::regex> compiled;
            for (const auto p : patterns) {
                auto r = compilePattern(p);
                // A pattern that cannot be evaluated leaves open which attributes are meant, so
                // the whole facet is passed over without a finding.
                if (!r)
                    return;
                compiled.push_back(std::move(*r));
            }
            // Each attribute is tried once, though every subtype in the context inherits it.
            std::set<const schema::Attribute*> tried;
            for (const auto* e : context_)
                for (const auto* s = e; s; s = s->pSupertype)
                    for (const auto& a : s->attributes) {
                        if (!tried.insert(&a).second)
                            continue;
                        if (!enumerations.empty() &&
                            std::find(enumerations.begin(), enumerations.end(), a.name) == enumerations.end())
                            continue;
                        // With no patterns the enumeration test above decides alone; with several,
                        // one match is enough. If both kinds are present, a name has to satisfy
                        // both.
                        bool ok = compiled.empty();
                        for (const auto& r : compiled)
                            ok = ok || std::regex_match(a.name, r);
                        if (ok)
                            matched.push_back(&a);
                    }
            if (matched.empty()) {
                report("IDS020", Severity::error, where, facet.name->where,
                       "the attribute name restriction matches no attribute of the entities the "
                       "specification applies to",
                       patterns.empty() ? std::string() : std::string(patterns.front()));
                return;
            }
        }
        if (!facet.value)
            return;
        // Holds the findings of the first attribute that did not fit. A name restriction can match
        // attributes of different types, and the value is acceptable if it fits one of them; if it
        // fits none, reporting this one set avoids repeating similar findings for each attribute.
        std::vector<Finding> first;
        for (const auto* a : matched) {
            const schema::ObjectBase* target = a->typeChain.empty() ? nullptr : a->typeChain.front();
            TypeInfo info = classify(target);
            std::vector<Finding> found;
            // Redirects what valueFits reports into found, so that it can be examined. The second
            // swap restores the real output before any return.
            std::swap(found, out_);
            valueFits(info, *facet.value, where, "IDS023", "attribute " + a->name);
            std::swap(found, out_);
            // This attribute raised no finding at all, not even a note, so the value fits and the
            // findings of the attributes tried earlier are dropped.
            if (found.empty())
                return;
            if (first.empty())
                first = std::move(found);
        }
        for (auto& f : first)
            out_.push_back(std::move(f));
    }

    // The value (simple or restriction) against the kind of values it is compared with.
    void valueFits(const TypeInfo& info, const Value& value, const std::string& where,
                   const std::string& code, const std::string& subject) {
        const ValueKind k = info.kind;
        // These kinds hold no plain value to compare with, so one finding about the value as a
        // whole replaces the tests of its single facets.
        if (k == ValueKind::entity || k == ValueKind::select || k == ValueKind::aggregate) {
            report("IDS024", Severity::error, where, value.where,
                   subject + " holds " + std::string(kindWord(k)) +
                       ": value checks only apply to simple values, enumerations and defined types",
                   value.isSimple() ? value.simple : std::string());
            return;
        }
        auto one = [&](std::string_view text, const Location& at) {
            if (auto problem = lexicalProblem(k, text)) {
                report(code, Severity::error, where, at,
                       "\"" + std::string(text) + "\" cannot be a value of " + subject + " (" +
                           std::string(kindWord(k)) + "): " + *problem,
                       std::string(text));
                return;
            }
            // The items of a set's own enumeration are a closed list; those of an enumeration data type
            // are what a model holds, and a test of a value that no model can hold is legal.
            if (k == ValueKind::enumeration && !info.items.empty() &&
                std::find(info.items.begin(), info.items.end(), text) == info.items.end()) {
                // The code passed in decides the severity. IDS036 comes from propertyFacet for the
                // items of a standard property; for any other code the finding becomes the note
                // IDS037, whatever the caller's code was.
                const bool closed = code == "IDS036";
                report(closed ? code : "IDS037", closed ? Severity::error : Severity::note, where, at,
                       "\"" + std::string(text) + "\" is not an item of the enumeration of " + subject,
                       std::string(text), info.items);
            }
        };
        if (value.isSimple()) {
            one(value.simple, value.where);
            return;
        }
        for (const auto& facet : value.facets) {
            if (facet.kind == "enumeration") {
                one(facet.value, facet.where);
            } else if (facet.kind == "pattern") {
                if (isNumeric(k) || k == ValueKind::boolean || k == ValueKind::logical)
                    report("IDS025", Severity::error, where, facet.where,
                           "patterns only apply to strings; " + subject + " holds " +
                               std::string(kindWord(k)),
                           facet.value);
            } else if (facet.kind == "minInclusive" || facet.kind == "maxInclusive" ||
                       facet.kind == "minExclusive" || facet.kind == "maxExclusive") {
                // For an unknown type the kind is not held against the bound, but the bound itself
                // must still be a number. The else keeps it to one finding per bound.
                if (k != ValueKind::unknown && !isNumeric(k))
                    report("IDS026", Severity::error, where, facet.where,
                           "bounds only apply to numbers; " + subject + " holds " + std::string(kindWord(k)),
                           facet.value);
                else if (!isXsDouble(facet.value))
                    report("IDS026", Severity::error, where, facet.where,
                           "the bound \"" + facet.value + "\" is not a number", facet.value);
            } else if (facet.kind == "length" || facet.kind == "minLength" || facet.kind == "maxLength") {
                // Lengths are accepted for enumerations as well as strings, since the items are
                // compared as text; an unknown type is let through.
                if (k != ValueKind::unknown && k != ValueKind::string && k != ValueKind::enumeration)
                    report("IDS026", Severity::error, where, facet.where,
                           "lengths only apply to strings; " + subject + " holds " + std::string(kindWord(k)),
                           facet.value);
            }
        }
    }

    // -- properties -----------------------------------------------------------------------------

    const def::xml::SetDef* standardSet(std::string_view name) const {
        if (!release_.sets)
            return nullptr;
        return release_.sets->getXmlSetFromName(name);
    }

    std::vector<std::string_view> setNames() const {
        std::vector<std::string_view> names;
        if (release_.sets)
            for (const auto& [key, set] : release_.sets->setsByName)
                names.emplace_back(set->name);
        return names;
    }

    static std::vector<std::pair<std::string_view, const def::xml::Def*>>
    membersOf(const def::xml::SetDef& set) {
        // Brings property sets and quantity sets to one list of names and definitions, so the
        // caller need not tell them apart. The views and pointers refer into the set; a set of any
        // other class gives an empty list.
        std::vector<std::pair<std::string_view, const def::xml::Def*>> out;
        if (const auto* p = dynamic_cast<const def::pset::PropertySetDef*>(&set))
            for (const auto& d : p->propertyDefs)
                out.emplace_back(d->name, d.get());
        if (const auto* q = dynamic_cast<const def::qto::QuantitySetDef*>(&set))
            for (const auto& d : q->quantityDefs)
                out.emplace_back(d->name, d.get());
        return out;
    }

    // Whether some entity of the context may carry `set`: a class entry names the entity or a supertype
    // (any predefined type, since the facet does not fix one), and its template type allows occurrences;
    // a type object also gets the sets of its occurrence class whose template type allows types.
    bool appliesToContext(const def::xml::SetDef& set) const {
        auto names = [&](const schema::Entity& entity) {
            for (const auto& entry : set.applicableClasses) {
                // An entry whose class the schema does not have gives a null entity; the loop
                // condition tests this, so such an entry matches nothing.
                const auto* named = def::applicableClassRead(schema_, entry).entity;
                for (const auto* e = &entity; named && e; e = e->pSupertype)
                    if (e == named)
                        return true;
            }
            return false;
        };
        for (const auto* e : context_) {
            const bool typeObject = def::boTypeObject(*e);
            const bool allowed = typeObject ? def::boTemplateAllowsTypes(set.templateType)
                                            : def::boTemplateAllowsOccurrences(set.templateType);
            // A type object that the set names directly is accepted whatever the template type
            // says, whereas an occurrence also needs a template type that allows occurrences.
            if (names(*e) && (allowed || typeObject))
                return true;
            if (typeObject && def::boTemplateAllowsTypes(set.templateType))
                if (const auto* occurrence = def::pOccurrenceClass(schema_, *e);
                    occurrence && names(*occurrence))
                    return true;
        }
        return false;
    }

    // The IFC type of a member's values: a single value's data type, IfcLabel for an enumerated value,
    // a quantity's measure; absent for the kinds without one type (tables, lists, complex properties).
    static std::optional<std::string> memberTypeName(const def::xml::Def& member) {
        if (const auto* quantity = dynamic_cast<const def::qto::QuantityDef*>(&member))
            return quantity->type ? std::optional<std::string>(std::string(quantity->type->sMeasureType()))
                                  : std::nullopt;
        const auto* property = dynamic_cast<const def::pset::PropertyDef*>(&member);
        if (!property || !property->type)
            return std::nullopt;
        if (const auto* single =
                dynamic_cast<const def::pset::TypePropertySingleValue*>(property->type.get())) {
            // Blanks around the data type name are cut off, as they would defeat the comparison.
            // The result can be empty, a case the caller tests separately.
            std::string_view t = single->dataType;
            while (!t.empty() && t.back() == ' ')
                t.remove_suffix(1);
            while (!t.empty() && t.front() == ' ')
                t.remove_prefix(1);
            return std::string(t);
        }
        if (dynamic_cast<const def::pset::TypePropertyEnumeratedValue*>(property->type.get()))
            return std::string("IfcLabel");
        return std::nullopt;
    }

    // Letter case is ignored, so that "pset_WallCommon" is also recognised as meant for a standard
    // set and then reported for its spelling. A name shorter than the prefix is no problem, since
    // substr returns what there is.
    static bool reservedPrefix(std::string_view name) {
        return upper(name.substr(0, 5)) == "PSET_" || upper(name.substr(0, 4)) == "QTO_";
    }

    // Checks the data type, then the set and property names against the standard sets, and last
    // the value against both the data type and the property's own list. An unknown data type does
    // not end the check, but an unknown set or property does.
    void propertyFacet(const Facet& facet, const std::string& where) {
        std::optional<TypeInfo> dataType;
        std::string dataTypeName;
        if (const auto d = facet.attribute("dataType")) {
            dataTypeName = std::string(*d);
            const auto* object = schema_.pObjectFromName(*d);
            // The name must be a defined type; an entity of that name is refused as well. dataType
            // then stays empty, which switches off the type comparison and the value check that
            // depend on it.
            if (!object || object->objectType != schema::ObjectBase::eType) {
                std::vector<std::string_view> typeNames;
                for (const auto& [nameUpper, o] : schema_.objects)
                    if (o->objectType == schema::ObjectBase::eType)
                        typeNames.emplace_back(o->nameUpper);
                report("IDS034", Severity::error, where, facet.where,
                       "data type \"" + dataTypeName + "\" is not a defined type of " + release_.name,
                       dataTypeName, nearest(dataTypeName, typeNames));
            } else {
                dataType = classify(object);
            }
        }
        const def::xml::Def* member = nullptr;
        std::string setName;
        // Applies to one literal name with a reserved prefix. Custom sets and restrictions are
        // left alone, and without loaded sets the step is skipped, since otherwise each standard
        // name would be reported as unknown.
        if (facet.propertySet && facet.propertySet->isSimple() && reservedPrefix(facet.propertySet->simple) &&
            release_.sets) {
            setName = facet.propertySet->simple;
            const auto* set = standardSet(setName);
            // A set can be found and still carry another spelling of the name. That counts as an
            // error too, and the suggestion is then the set's own name instead of the nearest
            // ones.
            if (!set || set->name != setName) {
                report("IDS030", Severity::error, where, facet.propertySet->where,
                       "\"" + setName +
                           "\" uses a prefix reserved for the standard sets but is not a standard set of " +
                           release_.name,
                       setName, set ? std::vector<std::string>{set->name} : nearest(setName, setNames()));
                return;
            }
            // Whether a set applies can be judged only for entities the specification chose
            // itself. The finding does not end the check, so the property name below is still
            // looked at.
            if (contextKnown_ && !contextIsAll_ && !appliesToContext(*set)) {
                std::vector<std::string> classes;
                for (const auto& c : set->applicableClasses)
                    classes.push_back(c.className + (c.predefinedType.empty() ? "" : "/" + c.predefinedType));
                report("IDS031", Severity::error, where, facet.propertySet->where,
                       "the standard set \"" + setName +
                           "\" does not apply to the entities the specification applies to",
                       setName, classes);
            }
            if (facet.baseName && facet.baseName->isSimple()) {
                const std::string& baseName = facet.baseName->simple;
                std::vector<std::string_view> names;
                for (const auto& [name, def] : membersOf(*set)) {
                    names.push_back(name);
                    if (name == baseName)
                        member = def;
                }
                if (!member) {
                    // Names that differ in letter case alone are the likeliest meant, so the
                    // nearest names are sought only when there are none.
                    std::vector<std::string> suggestions;
                    for (const auto n : names)
                        if (equalsIgnoreCase(n, baseName))
                            suggestions.emplace_back(n);
                    if (suggestions.empty())
                        suggestions = nearest(baseName, names);
                    report("IDS032", Severity::error, where, facet.baseName->where,
                           "\"" + baseName + "\" is not a property of the standard set \"" + setName + "\"",
                           baseName, suggestions);
                    return;
                }
                // Runs only for a data type that resolved, as the other case has its finding
                // already. For a property of type IfcLabel, "IFCLABEL" passes because case is
                // ignored, and "IFCTEXT" gives IDS033 with IFCLABEL as the suggestion.
                if (!dataTypeName.empty() && dataType) {
                    const auto expected = memberTypeName(*member);
                    if (expected && !expected->empty() && !equalsIgnoreCase(*expected, dataTypeName))
                        report("IDS033", Severity::error, where, facet.where,
                               "\"" + setName + "." + baseName + "\" is of data type " + upper(*expected) +
                                   ", not " + dataTypeName,
                               dataTypeName, {upper(*expected)});
                }
            }
        }
        if (!facet.value)
            return;
        if (dataType)
            valueFits(*dataType, *facet.value, where, "IDS035", "data type " + dataTypeName);
        // member is null unless a standard property was found, and the cast then gives null. This
        // check comes in addition to the data type check above, because the label type accepts any
        // string while the property lists the values it allows.
        if (const auto* property = dynamic_cast<const def::pset::PropertyDef*>(member))
            if (const auto* enumerated =
                    dynamic_cast<const def::pset::TypePropertyEnumeratedValue*>(property->type.get()))
                if (!enumerated->enumItems.empty()) {
                    TypeInfo items;
                    items.kind = ValueKind::enumeration;
                    items.items = enumerated->enumItems;
                    valueFits(items, *facet.value, where, "IDS036", setName + "." + property->name);
                }
    }

    // -- partOf ---------------------------------------------------------------------------------

    static bool isA(const schema::Entity& entity, const schema::Entity& base) {
        // Compares addresses, which works because both entities come from the same schema. An
        // entity counts as its own base.
        for (const auto* e = &entity; e; e = e->pSupertype)
            if (e == &base)
                return true;
        return false;
    }

    // Derives from the relation the class that can stand on its relating side, then requires one
    // of the named entities to be that class or a subtype. Without a relation the entity and its
    // predefined type are still checked.
    void partOfFacet(const Facet& facet, const std::string& where) {
        const schema::Entity* relating = nullptr;
        if (const auto relation = facet.attribute("relation")) {
            const auto* rel = entityNamed(*relation);
            if (!rel) {
                report("IDS040", Severity::error, where, facet.where,
                       "relation \"" + std::string(*relation) + "\" is not an entity of " + release_.name,
                       std::string(*relation));
                return;
            }
            // Climbs from the relation through its supertypes, as the relating attribute may be
            // inherited, and takes the nearest one. The break leaves the attribute loop and the
            // test of relating ends the climb. An attribute that refers to something other than an
            // entity is passed over; if none is left, relating stays null and the final check is
            // skipped.
            for (const auto* e = rel; e && !relating; e = e->pSupertype)
                for (const auto& a : e->attributes)
                    if (a.nameUpper.rfind("RELATING", 0) == 0 && !a.typeChain.empty() &&
                        a.typeChain.front()->objectType == schema::ObjectBase::eEntity) {
                        relating = static_cast<const schema::Entity*>(a.typeChain.front());
                        break;
                    }
        }
        if (!facet.name)
            return;
        const std::string entityWhere = where + "/entity";
        auto match = entityNames(*facet.name, facet.entityWhere, entityWhere);
        if (!match.known)
            return;
        if (facet.predefinedType)
            predefinedType(match.entities, *facet.predefinedType, entityWhere);
        if (!relating)
            return;
        for (const auto* e : match.entities)
            if (isA(*e, *relating))
                return;
        // The relation can be dereferenced here because relating is set only when the facet has
        // one.
        report("IDS041", Severity::error, entityWhere, facet.entityWhere,
               "relation " + std::string(*facet.attribute("relation")) + " relates to " +
                   relating->nameUpper + " and its subtypes only",
               facet.name->isSimple() ? facet.name->simple : std::string(), {relating->nameUpper});
    }

    const Specification& spec_;
    const Release& release_;
    const def::SchemaPset& schema_;
    // Refers to the caller's vector. Several checks swap its content out for a moment, so no
    // iterator or reference into it may be kept across a call of a helper that reports.
    std::vector<Finding>& out_;
    std::vector<const schema::Entity*> allEntities_;
    // The entities the specification applies to. Empty while contextKnown_ is false, which then
    // says nothing about the specification.
    std::vector<const schema::Entity*> context_;
    bool contextKnown_ = false;
    // True when there was no entity facet and the context is the whole schema. Suggestions of
    // attribute names and the test whether a set applies are then left out.
    bool contextIsAll_ = false;
};

} // namespace

std::string_view severityName(Severity severity) noexcept {
    switch (severity) {
    case Severity::error:
        return "error";
    case Severity::warning:
        return "warning";
    case Severity::note:
        return "note";
    }
    return "error";
}

// Findings come out in document order: for each specification first those on its occurrence
// bounds, which need no release, then those of each version in turn. The same mistake can
// therefore appear once per release, told apart by the release name.
std::vector<Finding> audit(const Document& document, const ReleaseLookup& releases) {
    std::vector<Finding> out;
    for (const auto& spec : document.specifications) {
        const auto max = spec.maxOccurs();
        const bool hasRequirements = spec.requirements && !spec.requirements->facets.empty();
        if (max && *max == 0 && hasRequirements)
            out.push_back(
                {"IDS002",
                 Severity::error,
                 "a prohibited specification (maxOccurs 0) has requirements: it forbids the applicable "
                 "entities, so its requirements can never be checked",
                 spec.name,
                 "applicability",
                 "",
                 "maxOccurs=\"0\"",
                 {},
                 spec.applicability.where});
        // An absent maximum is no limit and is not compared. With minOccurs 2 and maxOccurs 1 no
        // number of matches would do, and the finding carries "2" as its value.
        if (max && spec.minOccurs() > *max)
            out.push_back({"IDS003",
                           Severity::error,
                           "minOccurs is greater than maxOccurs",
                           spec.name,
                           "applicability",
                           "",
                           std::to_string(spec.minOccurs()),
                           {},
                           spec.applicability.where});
        for (const auto& version : spec.ifcVersions) {
            // An empty lookup is treated as one that knows no release, since calling it would
            // throw. The version then gets the warning below, and the loop goes on with the next
            // one.
            const Release* release = releases ? releases(version) : nullptr;
            if (!release || !release->schema) {
                out.push_back(
                    {"IDS001",
                     Severity::warning,
                     "no schema of " + version + " is available: the specification is not audited for it",
                     spec.name,
                     "",
                     version,
                     version,
                     {},
                     spec.where});
                continue;
            }
            SpecAudit(spec, *release, out).run();
        }
    }
    return out;
}

// ---- the release catalog ------------------------------------------------------------------------

struct ReleaseCatalog::Loaded {
    // Declared before the sets, so it is destroyed after them; the sets are filled with reference
    // to this schema.
    std::unique_ptr<def::SchemaPset> schema;
    def::SchemaPropertySetDefinitions sets;
    // Holds pointers to the schema and sets of this same object. The object must therefore stay
    // where it is, which the catalog ensures by keeping it behind a unique_ptr.
    Release release;
    // Becomes true as the last step of a complete load. An entry with false is a remembered
    // failure.
    bool ok = false;
};

ReleaseCatalog::ReleaseCatalog(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}

// Defined here, where Loaded is a complete type, because destroying the unique_ptr entries needs
// its definition.
ReleaseCatalog::~ReleaseCatalog() = default;

namespace {

// Cuts an upper-case release name at its addendum, corrigendum or candidate suffix:
// "IFC4_ADD2_TC1" gives "IFC4" and "IFC2X3_TC1" gives "IFC2X3". A name without a suffix is its own
// family.
std::string familyOf(std::string_view name) {
    for (const std::string_view cut : {"_ADD", "_TC", "_RC"})
        if (const auto at = name.find(cut); at != std::string_view::npos)
            return std::string(name.substr(0, at));
    return std::string(name);
}

// The entry of `names` for `wanted`: its own, else the latest of its family not after it, else the
// earliest after it.
std::string nearestEntry(const std::vector<std::string>& names, std::string_view wanted) {
    // Names are compared in upper case and in text order, but returned as they are spelled on
    // disk, since paths are built from them. With IFC4 and IFC4_ADD2 present, "IFC4_ADD2_TC1"
    // finds IFC4_ADD2; with IFC4_ADD1 and IFC4_ADD2, "IFC4" finds IFC4_ADD1, the earliest after
    // it. The result is empty when the family has no entry.
    const std::string want = upper(wanted);
    const std::string family = familyOf(want);
    std::string before, after;
    for (const auto& n : names) {
        const std::string u = upper(n);
        if (u == want)
            return n;
        if (familyOf(u) != family)
            continue;
        if (u < want && (before.empty() || upper(before) < u))
            before = n;
        if (u > want && (after.empty() || u < upper(after)))
            after = n;
    }
    return before.empty() ? after : before;
}

// Lists either the .exp files, without their extension, or the subfolders. The error_code
// overloads make a missing folder give an empty list instead of an exception.
std::vector<std::string> entriesOf(const std::filesystem::path& folder, bool files) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const bool isDir = it->is_directory(ec);
        if (files && !isDir && it->path().extension() == ".exp")
            names.push_back(it->path().stem().string());
        if (!files && isDir)
            names.push_back(it->path().filename().string());
    }
    // The order in which a directory is listed is unspecified, so sorting makes the choice among
    // the names repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The schema and the set folder are matched independently, so they can come from different
// releases of the same family. Either path stays empty when its folder has no entry of the family.
ReleaseCatalog::Sources ReleaseCatalog::sourcesOf(std::string_view ifcVersion) const {
    Sources sources;
    const auto schemaName = nearestEntry(entriesOf(folder_ / "express", true), ifcVersion);
    if (!schemaName.empty())
        sources.schemaFile = folder_ / "express" / (schemaName + ".exp");
    const auto setName = nearestEntry(entriesOf(folder_ / "psd", false), ifcVersion);
    if (!setName.empty())
        sources.setFolder = folder_ / "psd" / setName;
    return sources;
}

const Release* ReleaseCatalog::release(std::string_view ifcVersion) {
    // Held for the whole load, so a second thread asking for the same version waits and then finds
    // the finished entry instead of loading it again. Requests for other versions wait as well.
    std::lock_guard lock(mutex_);
    const std::string key = upper(ifcVersion);
    if (auto it = loaded_.find(key); it != loaded_.end())
        return it->second->ok ? &it->second->release : nullptr;
    auto loaded = std::make_unique<Loaded>();
    auto* slot = loaded.get();
    // The entry goes into the map before anything is read, with ok still false. Each failed return
    // below thus leaves an entry that answers later requests with null without trying again.
    // Moving the unique_ptr does not move the object, so slot stays valid.
    loaded_.emplace(key, std::move(loaded));
    const auto sources = sourcesOf(ifcVersion);
    // A FIFO or device in the data folder would block the read: only regular files are opened.
    std::error_code notAFile;
    if (sources.schemaFile.empty() || !std::filesystem::is_regular_file(sources.schemaFile, notAFile))
        return nullptr;
    std::ifstream in(sources.schemaFile, std::ios::binary);
    if (!in)
        return nullptr;
    try {
        std::unique_ptr<schema::Schema> read(schema::pStepStreamRead(
            in, [](std::istream& s, const std::string& line, std::uint64_t pos) -> schema::Schema* {
                return new def::SchemaPset(s, line, pos);
            }));
        if (!read)
            return nullptr;
        // The cast is valid because the factory passed to the reader creates nothing but
        // SchemaPset objects.
        slot->schema.reset(static_cast<def::SchemaPset*>(read.release()));
    } catch (const std::exception&) {
        return nullptr;
    }
    // The name as it was requested, not that of the file chosen, so findings speak of the version
    // the document names. A later request in other letter case shares this entry and its name.
    slot->release.name = std::string(ifcVersion);
    slot->release.schema = slot->schema.get();
    // The sets are optional: without a folder the release is still usable, and the checks on
    // standard sets find none and are skipped.
    if (!sources.setFolder.empty()) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(sources.setFolder, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().extension() == ".xml" && it->is_regular_file(ec))
                files.push_back(it->path());
        // Sorted because directory order varies between systems, and the sets should be added in
        // the same order on each load.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            qel::xml::Document doc;
            // A file that cannot be loaded, has no document element or has another kind of root is
            // passed over, and the remaining files are still read.
            if (!doc.loadFile(file))
                continue;
            const auto root = doc.documentElement();
            if (!root)
                continue;
            def::xml::XmlSetErrors errors;
            std::unique_ptr<def::xml::SetDef> set;
            if (root->tagName() == "QtoSetDef")
                set = std::make_unique<def::qto::QuantitySetDef>(*root, errors);
            else if (root->tagName() == "PropertySetDef")
                set = std::make_unique<def::pset::PropertySetDef>(*root, errors);
            else
                continue;
            slot->sets.xmlSetAdd(*slot->schema, std::move(set), errors);
        }
        slot->release.sets = &slot->sets;
    }
    // Set after everything else, so that an exception while the sets are read leaves the entry
    // marked as failed.
    slot->ok = true;
    return &slot->release;
}

// The function captures the catalog itself, and the releases it returns belong to the catalog. The
// catalog must therefore outlive both the function and any use of those releases.
ReleaseLookup ReleaseCatalog::lookup() {
    return [this](std::string_view ifcVersion) { return release(ifcVersion); };
}

} // namespace qel::ifc::ids
