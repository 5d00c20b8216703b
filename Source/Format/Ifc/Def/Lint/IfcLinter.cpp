/*
 * Checks property set and quantity set XML files against a schema and turns each problem into a
 * finding with its place in the file. lintFile and lintText parse the input and pass it to
 * lintDocument, which answers for files that hold no readable set and gives the others to a
 * FileChecker. That class runs the library's own reader and check, pairs the model they build with
 * the document's elements, translates their error records and soft assertions, and then adds
 * checks of its own. Those steps depend on their order. vAdd finally gathers the results file by
 * file and finds set names and identifiers used more than once.
 */
#include "Format/Ifc/Def/Lint/IfcLinter.h"

#include "Format/Ifc/Def/Common/IfcTemplateType.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcApplicability.h"
#include "Format/Ifc/Def/Lint/IfcLintSuggest.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertScope.h"
#include "Platform/QelText.h"
#include "Platform/QelXml.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace qel::ifc::def::lint {

namespace sch = qel::ifc::def::schema;
using qel::xml::const_Element;
using qel::xml::const_Node;

// ---- what lint needs of the schema, worked out once --------------------------------------------

struct Linter::Facts {
    explicit Facts(const sch::Schema& s);

    // Held by reference, and the name lists below view strings owned by its objects, so the schema
    // must outlive the linter and stay unchanged.
    const sch::Schema& schema;
    // The schema's name reduced by releaseOf, so that it can be compared with a file's IfcVersion
    // reduced in the same way.
    std::string release;
    std::vector<std::string_view> typeNames;
    std::vector<std::string_view> entityNames;
    // The types, sorted, followed by the entities, sorted. nearestNames breaks ties by candidate
    // order, so a type is suggested before an equally near entity.
    std::vector<std::string_view> objectNames;
    // The items of both unit enumerations in one set. The transparent comparison lets a
    // string_view be looked up without building a string.
    std::set<std::string, std::less<>> unitItems;
    // The same items as views into unitItems, in the form nearestNames takes; the set must not
    // change once this is filled.
    std::vector<std::string_view> unitItemList;
    // The types that can stand where IfcValue is asked for: the select itself, the selects nested
    // in it and their member types.
    std::unordered_set<const sch::ObjectBase*> valueTypes;
    // False when the schema has no type named IfcValue; the test for value types is then left out,
    // since it would reject every type.
    bool hasValueSelect = false;
};

namespace {

// "IFC4X3_ADD2", "IFC4X3" and "IFC4x3 TC1" are one release: the letters after "IFC" up to an addendum.
std::string releaseOf(std::string_view version) {
    // Upper-casing comes first so that the prefix test and the later comparison ignore letter
    // case. "IFC4x3 TC1" becomes "IFC4X3 TC1", then "4X3 TC1", and is cut at the blank to "4X3".
    std::string upper = qel::toUpper(version);
    // The prefix is optional: "4x3" and "IFC4X3" both give "4X3".
    if (upper.starts_with("IFC"))
        upper.erase(0, 3);
    const auto cut = upper.find_first_of("_ ");
    if (cut != std::string::npos)
        upper.resize(cut);
    return upper;
}

// Takes null and gives null for anything that is not a type, so a failed schema lookup can be
// passed straight in. The callers test just the result.
const sch::Type* typeOf(const sch::ObjectBase* object) noexcept {
    return object && object->objectType == sch::ObjectBase::eType ? dynamic_cast<const sch::Type*>(object)
                                                                  : nullptr;
}

const sch::Entity* entityOf(const sch::ObjectBase* object) noexcept {
    return object && object->objectType == sch::ObjectBase::eEntity ? dynamic_cast<const sch::Entity*>(object)
                                                                    : nullptr;
}

// Null when there is no type or when its data type is something other than an enumeration.
const sch::DataTypeEnum* enumOf(const sch::Type* type) noexcept {
    return type ? dynamic_cast<const sch::DataTypeEnum*>(type->pDataType) : nullptr;
}

// Walks the select tree depth first and adds what it finds to `into`. `visited` belongs to the
// caller and must be shared by the whole walk.
void valueTypesCollect(const sch::Type& select, std::unordered_set<const sch::ObjectBase*>& into,
                       std::set<const sch::Type*>& visited) {
    // A select can be reached by more than one path. Without this test it would be walked again
    // each time, and a cycle of selects would recurse without end.
    if (!visited.insert(&select).second)
        return;
    // The select itself takes any of its values, so it is a value type as well.
    into.insert(&select);
    const auto* data = dynamic_cast<const sch::DataTypeSelect*>(select.pDataType);
    if (!data)
        return;
    // Items that are not types, such as entities, are passed over. A nested select is opened by
    // the recursion, which also inserts it, while any other type is inserted directly.
    for (const sch::ObjectBase* item : data->items) {
        const sch::Type* type = typeOf(item);
        if (!type)
            continue;
        if (dynamic_cast<const sch::DataTypeSelect*>(type->pDataType))
            valueTypesCollect(*type, into, visited);
        else
            into.insert(type);
    }
}

// A finding of `code` at a place of `file`, with the severity the code has (an error when unknown).
Finding findingAt(std::string_view code, const std::string& file, std::size_t line, std::size_t column,
                  std::string message, std::string value) {
    Finding finding;
    finding.file = file;
    finding.line = line;
    finding.column = column;
    // The severity is looked up here and not passed in, so a check that uses a new code needs an
    // entry in lintCodes() to be anything but an error.
    const LintCode* known = lintCodeFind(code);
    finding.severity = known ? known->severity : Severity::Error;
    finding.code = std::string(code);
    finding.message = std::move(message);
    finding.value = std::move(value);
    return finding;
}

} // namespace

Linter::Facts::Facts(const sch::Schema& s) : schema(s), release(releaseOf(s.schemaName)) {
    // The names are kept in the letter case of the schema, not as the upper-case keys, because
    // they are shown to the user as suggestions.
    for (const auto& [upper, object] : s.objects) {
        if (object->objectType == sch::ObjectBase::eType)
            typeNames.emplace_back(object->name);
        else if (object->objectType == sch::ObjectBase::eEntity)
            entityNames.emplace_back(object->name);
    }
    // Sorting fixes the order of the candidates and with it the choice between equally near names.
    // It has to happen before objectNames is put together from the two lists.
    std::sort(typeNames.begin(), typeNames.end());
    std::sort(entityNames.begin(), entityNames.end());
    objectNames = typeNames;
    objectNames.insert(objectNames.end(), entityNames.begin(), entityNames.end());
    // An enumeration the schema lacks adds no items. If neither exists the set stays empty, and
    // vUnitChecks then accepts every unit type.
    for (const char* name : {"IfcUnitEnum", "IfcDerivedUnitEnum"})
        if (const auto* units = enumOf(typeOf(s.pObjectFromName(name))))
            for (const auto& item : units->items)
                unitItems.insert(item);
    for (const auto& item : unitItems)
        unitItemList.emplace_back(item);
    // When IfcValue is a type the collection is never empty, since the walk starts by inserting
    // that type itself. The flag thus tells whether the schema has it.
    if (const sch::Type* value = typeOf(s.pObjectFromName("IfcValue"))) {
        std::set<const sch::Type*> visited;
        valueTypesCollect(*value, valueTypes, visited);
        hasValueSelect = !valueTypes.empty();
    }
}

// ---- one file ---------------------------------------------------------------------------------

namespace {

// Compared for equality with the message of a recorded assertion, so it has to match that text
// letter for letter, spelling included.
constexpr std::string_view kExpectedName = "Excpeted name to exist in schema";

// Reads the value of the first child node and no further, so text behind a nested element is not
// seen. An element without children gives an empty view.
std::string_view textOf(const const_Element& element) noexcept {
    const auto child = element.FirstChildGet();
    return child ? child->getNodeValue() : std::string_view();
}

// Visits direct child elements in document order; text and comments between them are passed over.
// The pairing by index further down relies on that order.
template <typename F> void forChildren(const const_Element& element, F&& f) {
    for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
        f(*child);
}

// When a tag is repeated the last one counts, so the loop runs to the end instead of stopping at
// the first hit.
std::optional<const_Element> lastChild(const const_Element& element, std::string_view tag) {
    std::optional<const_Element> found;
    forChildren(element, [&](const const_Element& child) {
        if (child.boNodeNameIs(tag))
            found = child;
    });
    return found;
}

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ") {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

// Names just the first suggestion, which is the nearest one because the lists are ordered that
// way. An empty list adds nothing to the message.
std::string didYouMean(const std::vector<std::string>& suggestions) {
    if (suggestions.empty())
        return {};
    return "; did you mean " + inQuotes(suggestions.front()) + "?";
}

// The whole trimmed text has to be a number: "2.5" passes, while "5 mm" fails because parsing
// stops at the blank. A number too large for a double fails as well, and "?" passes as an open
// bound.
bool isNumberOrUnbounded(std::string_view text) {
    text = qel::trimWhiteSpace(text);
    if (text == "?")
        return true;
    // std::from_chars does not take a leading plus sign, so "+5" is parsed as "5". A lone "+"
    // leaves nothing and is refused by the next test.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> views(std::initializer_list<std::string_view> list) {
    return std::vector<std::string_view>(list);
}

// The value kinds an element below PropertyType can name. TypeSimpleProperty is not among them;
// vPropertyChecks gives it a finding of its own.
const std::vector<std::string_view>& kindNames() {
    static const auto names =
        views({"TypePropertySingleValue", "TypePropertyEnumeratedValue", "TypePropertyBoundedValue",
               "TypePropertyTableValue", "TypePropertyReferenceValue", "TypePropertyListValue",
               "TypeComplexProperty"});
    return names;
}

// What each reader takes from an element's children, to place the "Unknown xml node" records and to
// name what would have been read there.
const std::vector<std::string_view>& vocabulary(std::string_view parent, bool quantities) {
    // The lists are static, so each is built once and the returned reference stays valid. A tag
    // that is absent from its parent's list becomes a Site, and the list also serves as the
    // candidates for a suggestion.
    static const auto psetRoot =
        views({"Name", "Definition", "IfcVersion", "ApplicableClasses", "ApplicableTypeValue", "PropertyDefs",
               "PsetDefinitionAliases", "Applicability"});
    static const auto qtoRoot =
        views({"Name", "Definition", "IfcVersion", "ApplicableClasses", "ApplicableTypeValue", "QtoDefs",
               "QtoDefinitionAliases", "Applicability"});
    static const auto property =
        views({"Name", "Definition", "NameAliases", "DefinitionAliases", "PropertyType", "ValueDef"});
    static const auto quantity = views({"Name", "Definition", "NameAliases", "DefinitionAliases", "QtoType"});
    static const auto single = views({"DataType", "UnitType"});
    static const auto reference = views({"DataType"});
    static const auto bounded = views({"DataType", "UnitType", "ValueRangeDef"});
    static const auto range = views({"LowerBoundValue", "UpperBoundValue"});
    static const auto enumerated = views({"EnumList", "ConstantList"});
    static const auto constant = views({"Name", "Definition", "NameAliases", "DefinitionAliases"});
    static const auto table = views({"Expression", "DefiningValue", "DefinedValue"});
    static const auto list = views({"ListValue"});
    static const auto value = views({"DataType", "UnitType", "Value", "Values"});
    static const std::vector<std::string_view> none;
    // Holds pointers to the static lists above, which are initialised before it. The three value
    // elements share one list.
    static const std::map<std::string_view, const std::vector<std::string_view>*> byParent{
        {"PropertyDef", &property},
        {"QtoDef", &quantity},
        {"TypePropertySingleValue", &single},
        {"TypePropertyReferenceValue", &reference},
        {"TypePropertyBoundedValue", &bounded},
        {"ValueRangeDef", &range},
        {"TypePropertyEnumeratedValue", &enumerated},
        {"ConstantDef", &constant},
        {"TypePropertyTableValue", &table},
        {"TypePropertyListValue", &list},
        {"DefiningValue", &value},
        {"DefinedValue", &value},
        {"ListValue", &value},
    };
    // The root is asked for with an empty parent, because its list depends on whether the file
    // holds quantities or properties.
    if (parent.empty())
        return quantities ? qtoRoot : psetRoot;
    const auto found = byParent.find(parent);
    // A parent that is not in the map has an empty vocabulary, so each of its children would count
    // as unknown.
    return found == byParent.end() ? none : *found->second;
}

/// A place the reader records an error for: an element it does not know, or an identifier attribute.
struct Site {
    // The element or attribute whose position the finding shows.
    const_Node node;
    // What the record's subject must equal to be matched with this place: the tag for an element,
    // the attribute's value for an identifier.
    std::string_view key;
    bool identifier = false;
    // Index into members_ of the outermost property or quantity around the place; -1 stands for
    // the set itself.
    int member = -1;
    // For an element, the key that vocabulary takes, empty below the root. It decides which names
    // are suggested.
    std::string_view parent;
    // Set once a record has taken the place, so that two equal records are shown at two places and
    // not both at the first.
    bool used = false;
};

/// One property or quantity of the set, its element, and the soft assertions raised for it.
struct Member {
    // Points into the model owned by set_, so it is valid as long as the checker keeps that set.
    const xml::Def* def = nullptr;
    const_Element element;
    // Checks that report the same problem more precisely remove their assertion from here through
    // explain. What is left when they are done becomes soft-assertion findings.
    std::vector<qel::assert::AssertRecord> pending;
};

// Works on one document and is used for one vRun call, since the sites, members and cursor build
// up in the object. Facts, document and result are references that must outlive it, and the
// result's `file` has to be filled in beforehand because add copies it into each finding.
class FileChecker {
public:
    FileChecker(const Linter::Facts& facts, const qel::xml::Document& document, FileLint& out)
        : facts_(facts), document_(document), out_(out) {}

    void vRun();

private:
    // Reading and pairing.
    void vSitesCollect();
    // `depth` counts the complex properties around the element, while `member` stays that of the
    // outermost property, however deep the element lies.
    void vMemberSites(const const_Element& element, int member, std::size_t depth);
    void vKindSites(const const_Element& kind, int member, std::size_t depth);
    void vChildSites(const const_Element& element, std::string_view parent, int member);
    void vMembersPair();
    // `reading` tells which step raised the assertions and so which step has to be repeated for
    // each member.
    void vAssertionsAttribute(std::vector<qel::assert::AssertRecord> raised, bool reading);

    // Records of the library.
    void vReadRecord(const xml::XmlSetError& record);
    // `nextClass` is carried from one record to the next and marks where the search for the
    // following class begins.
    void vCheckRecord(const xml::XmlSetError& record, std::size_t& nextClass);

    // Checks of lint's own.
    void vSetChecks();
    void vMemberChecks(Member& member);
    void vPropertyChecks(const pset::PropertyDef& property, const const_Element& element,
                         const std::string& path, Member& pool);
    void vQuantityChecks(const qto::QuantityDef& quantity, const const_Element& element, Member& pool);
    void vNameChecks(const std::string& name, const const_Element& element, const std::string& path);
    void vDataTypeCheck(const pset::TypePropertyReferenceValue& value, const const_Element& element,
                        bool isValue, const std::string& path, Member& pool);
    void vUnitChecks(const const_Element& element, const std::string& path, Member& pool);
    void vBoundChecks(const pset::TypePropertyBoundedValue& value, const const_Element& element,
                      const std::string& path, Member& pool);
    void vEnumerationChecks(const pset::TypePropertyEnumeratedValue& value, const const_Element& element,
                            const std::string& path);
    void vDuplicateNames(const std::vector<std::pair<std::string, const_Element>>& named,
                         const std::string& prefix);

    static bool explain(Member& pool, std::string_view function, std::string_view message);

    // The reference points into the list of findings and holds until the next add. The suggestions
    // are taken by const reference, so a caller's std::move moves nothing and the caller may still
    // read the list in another argument of the same call. Taking them by value would make that
    // depend on evaluation order.
    Finding& add(std::string_view code, const const_Node& at, std::string property, std::string subject,
                 std::string message, std::string value = {},
                 const std::vector<std::string>& suggestions = {});
    qel::xml::TextPosition where(const const_Node& node) const;
    std::string memberPath(int member) const;

    const Linter::Facts& facts_;
    const qel::xml::Document& document_;
    FileLint& out_;
    const_Element root_;
    bool quantities_ = false;
    std::unique_ptr<xml::SetDef> set_;
    std::vector<Site> sites_;
    // One past the site matched last, where the search for the next record starts.
    std::size_t siteCursor_ = 0;
    std::vector<Member> members_;
    // Kept parallel to set_->applicableClasses, so that the index of a class also finds its
    // element.
    std::vector<const_Element> classElements_;
    // Collects the assertions no member could be found for. Just `pending` is used; `def` stays
    // null.
    Member setPool_;
};

// An empty node, or one without a known position, falls back to the root. Callers can therefore
// pass an attribute that may be absent and still get a place.
qel::xml::TextPosition FileChecker::where(const const_Node& node) const {
    if (node)
        if (const auto position = document_.positionOf(node))
            return position;
    return document_.positionOf(root_);
}

// Gives an empty path for the set itself, and also for an index beyond the pairs, which occurs
// when the document holds more items than the model.
std::string FileChecker::memberPath(int member) const {
    if (member < 0 || static_cast<std::size_t>(member) >= members_.size())
        return {};
    return members_[static_cast<std::size_t>(member)].def->name;
}

Finding& FileChecker::add(std::string_view code, const const_Node& at, std::string property,
                          std::string subject, std::string message, std::string value,
                          const std::vector<std::string>& suggestions) {
    const auto position = where(at);
    Finding finding =
        findingAt(code, out_.file, position.line, position.column, std::move(message), std::move(value));
    finding.set = set_ ? set_->name : std::string();
    finding.property = std::move(property);
    finding.subject = std::move(subject);
    finding.suggestions = suggestions;
    out_.findings.push_back(std::move(finding));
    return out_.findings.back();
}

// Matches the message exactly but just the end of the function name, so qualifiers in front of it
// do not matter. One record is removed per call: two equal assertions need two calls. The result
// tells whether there was one.
bool FileChecker::explain(Member& pool, std::string_view function, std::string_view message) {
    const auto found = std::find_if(pool.pending.begin(), pool.pending.end(), [&](const auto& record) {
        return record.message == message && std::string_view(record.function).ends_with(function);
    });
    if (found == pool.pending.end())
        return false;
    pool.pending.erase(found);
    return true;
}

// ---- pairing the model with the document ----------------------------------------------------------

void FileChecker::vMembersPair() {
    const std::string_view container = quantities_ ? "QtoDefs" : "PropertyDefs";
    const std::string_view item = quantities_ ? "QtoDef" : "PropertyDef";
    // The model's definitions in their own order, brought to the common base type so that both
    // kinds of set can be paired by the same loop.
    std::vector<const xml::Def*> defs;
    if (quantities_)
        for (const auto& quantity : static_cast<const qto::QuantitySetDef&>(*set_).quantityDefs)
            defs.push_back(quantity.get());
    else
        for (const auto& property : static_cast<const pset::PropertySetDef&>(*set_).propertyDefs)
            defs.push_back(property.get());
    // The nth definition is paired with the nth item element in document order, counted across all
    // containers of that name. The size test ends the pairing when the model has fewer definitions
    // than the document has elements.
    forChildren(root_, [&](const const_Element& child) {
        if (!child.boNodeNameIs(container))
            return;
        forChildren(child, [&](const const_Element& element) {
            if (element.boNodeNameIs(item) && members_.size() < defs.size())
                members_.push_back(Member{defs[members_.size()], element, {}});
        });
    });
    forChildren(root_, [&](const const_Element& child) {
        if (!child.boNodeNameIs("ApplicableClasses"))
            return;
        // A ClassName without text is left out here, because an extra element would shift every
        // later class to the wrong place. The nth element kept stands for the nth applicable
        // class.
        forChildren(child, [&](const const_Element& element) {
            if (element.boNodeNameIs("ClassName") && element.FirstChildGet() &&
                !qel::trimWhiteSpace(textOf(element)).empty() &&
                textOf(element).find_first_not_of(' ') != std::string_view::npos)
                classElements_.push_back(element);
        });
    });
}

void FileChecker::vChildSites(const const_Element& element, std::string_view parent, int member) {
    const auto& known = vocabulary(parent, quantities_);
    forChildren(element, [&](const const_Element& child) {
        const auto tag = child.tagName();
        // A UnitType without a `type` attribute is handled as unknown although its tag is in the
        // list. vReadRecord expects such a site and reports it as missing-unit-type.
        const bool takesUnit = tag != "UnitType" || child.AttributeNodeGet("type");
        if (std::find(known.begin(), known.end(), tag) == known.end() || !takesUnit)
            sites_.push_back(Site{child, tag, false, member, parent});
        else if (tag == "ValueRangeDef")
            vChildSites(child, "ValueRangeDef", member);
        else if (tag == "DefiningValue" || tag == "DefinedValue" || tag == "ListValue")
            vChildSites(child, tag, member);
        else if (tag == "ConstantList")
            forChildren(child,
                        [&](const const_Element& constant) { vChildSites(constant, "ConstantDef", member); });
    });
}

// Chooses how to descend by the kind of value. A complex property leads back to vMemberSites for
// each inner PropertyDef; the other known kinds are searched as plain elements.
void FileChecker::vKindSites(const const_Element& kind, int member, std::size_t depth) {
    const auto tag = kind.tagName();
    if (tag == "TypeComplexProperty") {
        // Stops at the same limit the complex property type declares, which also bounds the
        // recursion between this method and vMemberSites.
        if (depth >= pset::TypeComplexProperty::maxNestingDepth)
            return;
        // Other children get no site here. vPropertyChecks reports them with the help of the
        // assertion they raise.
        forChildren(kind, [&](const const_Element& child) {
            if (child.boNodeNameIs("PropertyDef"))
                vMemberSites(child, member, depth + 1);
        });
        return;
    }
    const auto& kinds = kindNames();
    // A kind with an unknown tag gets no sites either, since there is no vocabulary to compare its
    // children with.
    if (std::find(kinds.begin(), kinds.end(), tag) != kinds.end())
        vChildSites(kind, tag, member);
}

void FileChecker::vMemberSites(const const_Element& element, int member, std::size_t depth) {
    // The identifier is added before the children so that the sites stay in document order, which
    // the cursor in vReadRecord builds on.
    if (const auto guid = element.AttributeNodeGet("ifdguid"))
        sites_.push_back(Site{*guid, guid->getValue(), true, member, element.tagName()});
    // A QtoDef can stand only at the top of a quantity set; whatever is nested is a PropertyDef.
    const std::string_view parent = quantities_ && depth == 0 ? "QtoDef" : "PropertyDef";
    const auto& known = vocabulary(parent, quantities_);
    // Below PropertyType just the first child element is followed, as vPropertyChecks does when it
    // takes the value kind.
    forChildren(element, [&](const const_Element& child) {
        const auto tag = child.tagName();
        if (std::find(known.begin(), known.end(), tag) == known.end())
            sites_.push_back(Site{child, tag, false, member, parent});
        else if (tag == "PropertyType")
            if (const auto kind = child.FirstElementChildGet())
                vKindSites(*kind, member, depth);
    });
}

void FileChecker::vSitesCollect() {
    if (const auto guid = root_.AttributeNodeGet("ifdguid"))
        sites_.push_back(Site{*guid, guid->getValue(), true, -1, root_.tagName()});
    const auto& known = vocabulary({}, quantities_);
    const std::string_view container = quantities_ ? "QtoDefs" : "PropertyDefs";
    const std::string_view item = quantities_ ? "QtoDef" : "PropertyDef";
    // Counts the item elements in the same order as vMembersPair, so the number is also the index
    // into members_.
    int member = 0;
    forChildren(root_, [&](const const_Element& child) {
        const auto tag = child.tagName();
        // An IfcVersion without its `version` attribute is recorded as unread, like the unit type
        // without a type, and is recognised again in vReadRecord.
        const bool versionless = tag == "IfcVersion" && !child.AttributeNodeGet("version");
        if (std::find(known.begin(), known.end(), tag) == known.end() || versionless) {
            sites_.push_back(Site{child, tag, false, -1, {}});
            return;
        }
        if (tag != container)
            return;
        forChildren(child, [&](const const_Element& element) {
            if (element.boNodeNameIs(item))
                vMemberSites(element, member++, 0);
        });
    });
}

// The readers raise their soft assertions while a whole set is read or checked; reading or checking
// each member once more on its own tells whose they are. Only files that raised any pay for this.
void FileChecker::vAssertionsAttribute(std::vector<qel::assert::AssertRecord> raised, bool reading) {
    // Most of the cost is in repeating the work below, so a file without assertions leaves at
    // once.
    if (raised.empty())
        return;
    // Takes the error records of the repeated run, which are dropped because the first run has
    // already recorded them.
    xml::XmlSetErrors scratch;
    for (Member& member : members_) {
        // A new scope for each member, so the records it holds come from that member alone.
        qel::assert::ThreadAssertScope scope;
        // The object is built for its assertions and destroyed at once. When checking, just
        // properties are repeated; assertions from the check of a quantity set stay with the set.
        if (reading && quantities_)
            qto::QuantityDef(static_cast<const qto::QuantitySetDef&>(*set_), member.element, scratch);
        else if (reading)
            pset::PropertyDef(static_cast<const pset::PropertySetDef*>(set_.get()), member.element, scratch);
        else if (!quantities_)
            static_cast<const pset::PropertyDef*>(member.def)->checkForErrors(facts_.schema, scratch);
        for (auto& record : scope.recordsTake()) {
            // An assertion counts for the member only if the whole run raised an equal one that is
            // still unclaimed. Each match is removed, so an assertion raised twice can be given to
            // two members but not to three.
            const auto found = std::find_if(raised.begin(), raised.end(), [&](const auto& r) {
                return r.message == record.message && r.function == record.function;
            });
            if (found == raised.end())
                continue;
            raised.erase(found);
            member.pending.push_back(std::move(record));
        }
    }
    // What no member raised on its own belongs to the set, and vRun reports it at the root.
    for (auto& record : raised)
        setPool_.pending.push_back(std::move(record));
}

// ---- the library's records ------------------------------------------------------------------------

void FileChecker::vReadRecord(const xml::XmlSetError& record) {
    // The records carry no code, so their kind is told by the message text. A message worded
    // differently falls through to read-error at the end.
    const bool identifier = record.message == "Illegal ifdguid in xml file";
    const bool unknown = record.message.starts_with("Unknown xml node");
    if (record.message == "Illegal templatetype used") {
        std::vector<std::string_view> names;
        // Relies on the template types being numbered from 0 without gaps and NOTDEFINED being the
        // last.
        for (int value = 0; value <= static_cast<int>(xml::TemplateType::NOTDEFINED); ++value)
            names.push_back(xml::sTemplateTypeName(static_cast<xml::TemplateType>(value)));
        auto suggestions = nearestNames(record.subject, names);
        // If the attribute is absent an empty one is passed, and the finding is placed at the
        // root.
        add("bad-template-type", root_.AttributeNodeGet("templatetype").value_or(qel::xml::const_Attr()), {},
            "@templatetype",
            "template type " + inQuotes(record.subject) + " is none of the template types" +
                didYouMean(suggestions),
            record.subject, std::move(suggestions));
        return;
    }
    Site* site = nullptr;
    // With the cursor at 3 and the one fitting site at 1, the first pass looks from 3 on and finds
    // nothing, and the second starts at 0 and finds it. A record without any site is placed at the
    // root.
    if (identifier || unknown) {
        // The records come in document order: look on from the last place found, then from the start.
        for (int pass = 0; pass < 2 && !site; ++pass)
            for (std::size_t i = pass == 0 ? siteCursor_ : 0; i < sites_.size(); ++i)
                if (!sites_[i].used && sites_[i].identifier == identifier &&
                    sites_[i].key == record.subject) {
                    site = &sites_[i];
                    siteCursor_ = i + 1;
                    break;
                }
    }
    // Worked out before the kinds are told apart, because each branch below uses the place and the
    // member's name.
    const const_Node at = site ? site->node : const_Node(root_);
    const std::string property = site ? memberPath(site->member) : std::string();
    if (site)
        site->used = true;
    if (identifier) {
        add("bad-identifier", at, property, "@ifdguid",
            "identifier " + inQuotes(record.subject) + " is not 32 hexadecimal digits", record.subject);
        return;
    }
    if (unknown) {
        const auto element = const_Element::toWrapper(at);
        const std::string_view parent = site ? site->parent : std::string_view();
        // The element is known but its attribute is absent, so suggesting a similar tag would
        // mislead. The finding names the attribute instead.
        if (record.subject == "UnitType" && element && !element->AttributeNodeGet("type")) {
            // The same gap also raised an assertion for the member. It is withdrawn here, which
            // works because the assertions were given to their members before the records are
            // read.
            if (site && site->member >= 0)
                explain(members_[static_cast<std::size_t>(site->member)], "TypePropertySingleValue::boCheck",
                        "Could not find attribute");
            add("missing-unit-type", at, property, "UnitType",
                "UnitType without a type attribute is not read");
            return;
        }
        // An empty parent means directly below the root. There, IfcVersion is a known name, and
        // the attribute is what keeps it from being read.
        if (record.subject == "IfcVersion" && parent.empty()) {
            add("unknown-element", at, property, "IfcVersion",
                "IfcVersion without a version attribute is not read", record.subject);
            return;
        }
        // The candidates are what would have been read at this very place, so a tag that is valid
        // elsewhere in the file is not suggested.
        auto suggestions = nearestNames(record.subject, vocabulary(parent, quantities_));
        const std::string in = parent.empty() ? std::string(root_.tagName()) : std::string(parent);
        add("unknown-element", at, property, std::string(record.subject),
            "element <" + record.subject + "> is not read in <" + in + ">" + didYouMean(suggestions),
            record.subject, std::move(suggestions));
        return;
    }
    if (record.message == "Complex property nested too deeply") {
        add("nested-too-deeply", at, property, record.subject,
            "complex properties nested too deeply to be read", record.subject);
        return;
    }
    // Keeps the library's own wording for a record of no kind recognised above.
    add("read-error", at, property, record.subject, record.message, record.subject);
}

// Finds the applicable class a record is about and rewords the record. The class gives the finding
// its place in the document and the names for its suggestions.
void FileChecker::vCheckRecord(const xml::XmlSetError& record, std::size_t& nextClass) {
    const auto& classes = set_->applicableClasses;
    // The subject may be the class alone or the class with its predefined type, as in "IfcWall" or
    // "IfcWall/SOLIDWALL".
    auto matches = [&](const xml::ApplicableClasses& applicable) {
        return record.subject == applicable.className ||
               record.subject == applicable.className + "/" + applicable.predefinedType;
    };
    // The search goes on behind the class matched last. If "IfcFoo" is listed at 2 and again at 4
    // and both fail, the first record takes 2, sets the cursor to 3, and the second record takes
    // 4.
    std::size_t index = nextClass;
    while (index < classes.size() && !matches(classes[index]))
        ++index;
    // No class fits, so the record is reported for the set and the cursor stays where it was.
    if (index == classes.size()) {
        add("check-error", root_, {}, record.subject, record.message, record.subject);
        return;
    }
    nextClass = index + 1;
    const auto& applicable = classes[index];
    // Falls back to the root if the document gave fewer class elements than the model has classes.
    const const_Node at =
        index < classElements_.size() ? const_Node(classElements_[index]) : const_Node(root_);
    const std::string written = applicable.predefinedType.empty()
                                    ? applicable.className
                                    : applicable.className + "/" + applicable.predefinedType;
    const sch::Entity* entity = entityOf(facts_.schema.pObjectFromName(applicable.className));
    if (record.message.starts_with("Applicable class in xml set is not defined")) {
        std::vector<std::string> suggestions;
        std::string hint;
        // The likeliest causes are tried from the surest to the vaguest: an entity name behind the
        // slash, a valid name with blanks around it, then similar names. For "Foo/IfcWall" the
        // part behind the slash is an entity, so IfcWall is suggested.
        const sch::Entity* after = entityOf(facts_.schema.pObjectFromName(applicable.predefinedType));
        const sch::Entity* inner =
            entityOf(facts_.schema.pObjectFromName(qel::trimWhiteSpace(applicable.className)));
        if (after) {
            suggestions.push_back(after->name);
            hint = "; the part after the slash, " + after->name + ", is one";
        } else if (inner) {
            suggestions.push_back(inner->name);
            hint = "; it holds blanks or line breaks around " + inner->name;
        } else {
            suggestions = nearestNames(qel::trimWhiteSpace(applicable.className), facts_.entityNames);
            hint = didYouMean(suggestions);
        }
        add("unknown-class", at, {}, "ClassName",
            "applicable class " + inQuotes(applicable.className) + " is not an entity of " +
                facts_.schema.schemaName + hint,
            written, std::move(suggestions));
        return;
    }
    if (record.message.starts_with("Predefined type set on xml set, but no")) {
        // Uses the schema's spelling of the entity when it is found and the file's text otherwise,
        // so the message can be built either way.
        add("no-predefined-type", at, {}, "ClassName",
            (entity ? entity->name : applicable.className) + " has no PredefinedType attribute to take " +
                inQuotes(applicable.predefinedType),
            applicable.predefinedType);
        return;
    }
    if (record.message.starts_with("Attribute predefinedType is doesnt exist")) {
        add("predefined-type-untyped", at, {}, "ClassName",
            "the PredefinedType attribute of " + (entity ? entity->name : applicable.className) +
                " has no defined type, so " + inQuotes(applicable.predefinedType) + " cannot be checked",
            applicable.predefinedType);
        return;
    }
    if (record.message.starts_with("Predefined type set on xml set, but the value is illegal")) {
        const sch::Attribute* attribute = entity ? pPredefinedTypeAttribute(*entity) : nullptr;
        // The first link of the attribute's type chain is taken as its enumeration, whose name
        // goes into the message. Without one the message says "its enumeration".
        const sch::Type* type =
            attribute && !attribute->typeChain.empty() ? typeOf(attribute->typeChain.front()) : nullptr;
        const auto* items = entity ? pPredefinedTypeItems(*entity) : nullptr;
        // The finding carries all valid items as suggestions, while the question in the message
        // names just the nearest. That is why `near` is worked out separately, with a limit of
        // one.
        std::vector<std::string> suggestions = items ? *items : std::vector<std::string>();
        std::vector<std::string_view> candidates(suggestions.begin(), suggestions.end());
        const auto near = nearestNames(applicable.predefinedType, candidates, 1);
        add("bad-predefined-type", at, {}, "ClassName",
            "predefined type " + inQuotes(applicable.predefinedType) + " of " +
                (entity ? entity->name : applicable.className) + " is not an item of " +
                (type ? type->name : std::string("its enumeration")) + " (valid: " + joined(suggestions) +
                ")" + didYouMean(near),
            applicable.predefinedType, std::move(suggestions));
        return;
    }
    // A message of no known wording still keeps the place of its class.
    add("check-error", at, {}, record.subject, record.message, record.subject);
}

// ---- lint's own checks ----------------------------------------------------------------------------

void FileChecker::vNameChecks(const std::string& name, const const_Element& element,
                              const std::string& path) {
    const auto nameElement = lastChild(element, "Name");
    // Points at the Name element when there is one, since that is what has to be edited, and
    // otherwise at the element that lacks it.
    const const_Node at = nameElement ? const_Node(*nameElement) : const_Node(element);
    const std::string what = path.empty() ? "set" : element.boNodeNameIs("QtoDef") ? "quantity" : "property";
    // A name of blanks only counts as absent. It returns here, so it is not reported as padded
    // too.
    if (qel::trimWhiteSpace(name).empty()) {
        add("missing-name", at, path, "Name", "the " + what + " has no name", name);
        return;
    }
    // Compares the name with its trimmed form and offers that form as the suggestion.
    if (qel::trimWhiteSpace(name) != name)
        add("padded-name", at, path, "Name", "the name " + inQuotes(name) + " has blanks around it", name,
            {std::string(qel::trimWhiteSpace(name))});
}

// Reports at most one finding per value. The tests run from absent over padded and unknown to the
// wrong kind of object, and each one relies on those before it having passed.
void FileChecker::vDataTypeCheck(const pset::TypePropertyReferenceValue& value, const const_Element& element,
                                 bool isValue, const std::string& path, Member& pool) {
    const std::string& dataType = value.dataType;
    std::optional<const_Element> typeElement;
    std::optional<qel::xml::const_Attr> typeAttribute;
    // With several DataType children the last one counts, and the last one that has a `type`
    // attribute supplies the attribute.
    forChildren(element, [&](const const_Element& child) {
        if (!child.boNodeNameIs("DataType"))
            return;
        typeElement = child;
        if (const auto attribute = child.AttributeNodeGet("type"))
            typeAttribute = attribute;
    });
    // A reference may also name its type by `reftype` on its own element. This is looked at only
    // when no DataType gave a type.
    if (!typeAttribute && !isValue)
        typeAttribute = element.AttributeNodeGet("reftype");
    // The narrowest place available: the attribute, else the DataType element, else the value
    // itself.
    const const_Node at = typeAttribute ? const_Node(*typeAttribute)
                          : typeElement ? const_Node(*typeElement)
                                        : const_Node(element);
    const std::string subject =
        typeAttribute ? (typeAttribute->boNodeNameIs("reftype") ? "@reftype" : "DataType/@type") : "DataType";
    const sch::ObjectBase* object = dataType.empty() ? nullptr : facts_.schema.pObjectFromName(dataType);
    // A name that cannot be found also raises an assertion in the library's check. It is withdrawn
    // before any return below, since each of them reports the problem in clearer words.
    if (!dataType.empty() && !object)
        explain(pool, "TypePropertyReferenceValue::checkForErrors", kExpectedName);
    const auto bare = qel::trimWhiteSpace(dataType);
    if (bare.empty()) {
        const std::string what = dataType.empty() ? (typeElement ? "an empty data type" : "no data type")
                                                  : "a data type of blanks only";
        add("missing-data-type", at, path, subject, "the value has " + what, dataType);
        return;
    }
    // A value needs a defined type, so entities are not offered for it; a reference may name
    // either.
    const auto& candidates = isValue ? facts_.typeNames : facts_.objectNames;
    if (bare != dataType) {
        // If the name is right apart from the blanks it is the single suggestion; otherwise
        // similar names are looked for.
        const sch::ObjectBase* inner = facts_.schema.pObjectFromName(bare);
        auto suggestions = inner ? std::vector<std::string>{inner->name} : nearestNames(bare, candidates);
        add("padded-data-type", at, path, subject,
            "data type " + inQuotes(dataType) + " has blanks around it, so it names nothing" +
                didYouMean(suggestions),
            dataType, std::move(suggestions));
        return;
    }
    if (!object) {
        auto suggestions = nearestNames(dataType, candidates);
        add("unknown-data-type", at, path, subject,
            "data type " + inQuotes(dataType) + " is not a " + (isValue ? "defined type" : "type or entity") +
                " of " + facts_.schema.schemaName + didYouMean(suggestions),
            dataType, std::move(suggestions));
        return;
    }
    // A reference is done once its name is found, because it may point to an entity as well as to
    // a type.
    if (!isValue)
        return;
    const sch::Type* type = typeOf(object);
    if (!type) {
        const std::string kind =
            object->objectType == sch::ObjectBase::eEntity ? "an entity" : "no defined type";
        add("not-a-defined-type", at, path, subject,
            "data type " + inQuotes(dataType) + " is " + kind + " of " + facts_.schema.schemaName +
                "; a value needs a defined type",
            dataType);
        return;
    }
    // Skipped for a schema without IfcValue, where the set of value types is empty and the test
    // would always fail.
    if (facts_.hasValueSelect && !facts_.valueTypes.contains(type))
        add("not-a-value-type", at, path, subject,
            "data type " + inQuotes(dataType) +
                " is not a member of IfcValue, the types a property value can take",
            dataType);
}

namespace {

// "IFCPOWERMEASURE" is the measure of the unit POWERUNIT: a unit type written as its measure.
std::string unitOfMeasure(std::string_view text, const std::set<std::string, std::less<>>& items) {
    // For "IfcPositiveLengthMeasure" the core is "POSITIVELENGTH". POSITIVELENGTHUNIT is no item,
    // so the prefix POSITIVE is dropped and LENGTHUNIT is found. An empty result means that no
    // unit fits.
    std::string upper = qel::toUpper(text);
    if (!upper.starts_with("IFC") || !upper.ends_with("MEASURE"))
        return {};
    // Takes off "IFC" (3 letters) and "MEASURE" (7). The two cannot overlap, so a text that passed
    // both tests has at least 10 letters and the subtraction does not wrap.
    std::string core = upper.substr(3, upper.size() - 3 - 7);
    // The empty prefix is tried first, so a unit that matches the whole core wins over one found
    // by dropping a prefix.
    for (std::string_view prefix : {"", "POSITIVE", "NONNEGATIVE", "NORMALISED"})
        if (core.starts_with(prefix) && items.contains(core.substr(prefix.size()) + "UNIT"))
            return core.substr(prefix.size()) + "UNIT";
    return {};
}

} // namespace

void FileChecker::vUnitChecks(const const_Element& element, const std::string& path, Member& pool) {
    forChildren(element, [&](const const_Element& child) {
        if (!child.boNodeNameIs("UnitType"))
            return;
        const auto attribute = child.AttributeNodeGet("type");
        // The absent attribute is reported from the reader's record, so a finding here would
        // repeat it.
        if (!attribute)
            return;
        const std::string_view unit = attribute->getValue();
        // A trailing blank raises an assertion in the reader. It is withdrawn because the branches
        // below report blanks of every kind.
        if (unit.ends_with(' '))
            explain(pool, "TypePropertySingleValue::boCheck", "Name should not end with space");
        const auto bare = qel::trimWhiteSpace(unit);
        if (bare.empty()) {
            add("missing-unit-type", *attribute, path, "UnitType/@type",
                unit.empty() ? "the unit type is empty" : "the unit type is blanks only", std::string(unit));
            return;
        }
        // With no unit enumeration to compare with, every unit type counts as known.
        const bool known = facts_.unitItems.empty() || facts_.unitItems.contains(bare);
        // A padded name that is also unknown gives two findings: the blanks have to go, and the
        // name behind them is still wrong.
        if (bare != unit) {
            add("padded-unit-type", *attribute, path, "UnitType/@type",
                "unit type " + inQuotes(unit) + " has blanks around it", std::string(unit),
                {std::string(bare)});
            if (known)
                return;
        }
        if (known)
            return;
        std::vector<std::string> suggestions;
        // The unit derived from a measure name goes first, so the message asks about it. Such a
        // name can be many edits away from the unit and would then be lost among the similar
        // names.
        if (auto measured = unitOfMeasure(bare, facts_.unitItems); !measured.empty())
            suggestions.push_back(std::move(measured));
        // The derived unit may turn up again as a near name, so repeated entries are left out.
        for (auto& near : nearestNames(bare, facts_.unitItemList))
            if (std::find(suggestions.begin(), suggestions.end(), near) == suggestions.end())
                suggestions.push_back(std::move(near));
        add("unknown-unit-type", *attribute, path, "UnitType/@type",
            "unit type " + inQuotes(bare) + " is no item of IfcUnitEnum or IfcDerivedUnitEnum" +
                didYouMean(suggestions),
            std::string(bare), std::move(suggestions));
    });
}

void FileChecker::vBoundChecks(const pset::TypePropertyBoundedValue& value, const const_Element& element,
                               const std::string& path, Member& pool) {
    std::optional<qel::xml::const_Attr> lower, upper;
    // Just the attributes' places are collected here; the bounds themselves come from the model.
    // With repeated elements the last one that has a `value` is shown.
    forChildren(element, [&](const const_Element& child) {
        if (!child.boNodeNameIs("ValueRangeDef"))
            return;
        forChildren(child, [&](const const_Element& bound) {
            if (bound.boNodeNameIs("LowerBoundValue") && bound.AttributeNodeGet("value"))
                lower = bound.AttributeNodeGet("value");
            else if (bound.boNodeNameIs("UpperBoundValue") && bound.AttributeNodeGet("value"))
                upper = bound.AttributeNodeGet("value");
        });
    });
    auto check = [&](const std::string& bound, const std::optional<qel::xml::const_Attr>& attribute,
                     std::string_view subject) {
        // An empty bound is no bound, and the name of a schema object is accepted. Neither is
        // looked at further.
        if (bound.empty() || facts_.schema.pObjectFromName(bound))
            return;
        // Must come before the test for numbers. The library's check looks each bound up as a
        // name, so a plain "0" raises this assertion too, and returning first would leave it to be
        // reported.
        explain(pool, "TypePropertyBoundedValue::checkForErrors", kExpectedName);
        // A number or "?" (no bound) is what a bound normally holds, not a name to look up.
        if (isNumberOrUnbounded(bound))
            return;
        add("unknown-bound", attribute ? const_Node(*attribute) : const_Node(element), path,
            std::string(subject),
            "bound " + inQuotes(bound) + " is neither a number nor a name of " + facts_.schema.schemaName,
            bound);
    };
    check(value.lowerBound, lower, "LowerBoundValue/@value");
    check(value.upperBound, upper, "UpperBoundValue/@value");
}

void FileChecker::vEnumerationChecks(const pset::TypePropertyEnumeratedValue& value,
                                     const const_Element& element, const std::string& path) {
    // Maps the text of an item to the line where it first appears, across all EnumList elements of
    // the value.
    std::map<std::string, std::size_t, std::less<>> seen;
    std::optional<const_Element> list;
    forChildren(element, [&](const const_Element& child) {
        if (!child.boNodeNameIs("EnumList"))
            return;
        list = child;
        // Walks the document and not the model, because the model has already dropped the items
        // without text and holds no positions.
        forChildren(child, [&](const const_Element& item) {
            const auto text = qel::trimWhiteSpace(textOf(item));
            if (text.empty()) {
                add("empty-enum-item", item, path, std::string(item.tagName()),
                    "an enumeration item without text is dropped");
                return;
            }
            const std::size_t line = where(item).line;
            // Items are compared trimmed but with their letter case, so "A" and " A " are equal
            // and "A" and "a" are not. A third copy also refers to the first line, since
            // try_emplace keeps the entry it finds.
            const auto [at, inserted] = seen.try_emplace(std::string(text), line);
            if (!inserted)
                add("duplicate-enum-item", item, path, std::string(item.tagName()),
                    "enumeration item " + inQuotes(text) + " is listed twice (first on line " +
                        std::to_string(at->second) + ")",
                    std::string(text));
        });
    });
    // Some files give the values only as constants, which is an enumeration all the same.
    if (value.enumItems.empty() && value.constants.empty())
        add("empty-enumeration", list ? const_Node(*list) : const_Node(element), path, "EnumList",
            "the enumeration has no items");
}

void FileChecker::vDuplicateNames(const std::vector<std::pair<std::string, const_Element>>& named,
                                  const std::string& prefix) {
    // The keys are views of the names in `named`, which the caller keeps alive during the call.
    std::map<std::string_view, std::size_t> first;
    for (const auto& [name, element] : named) {
        // Nameless entries are not duplicates of each other; vNameChecks reports each of them.
        if (name.empty())
            continue;
        const auto nameElement = lastChild(element, "Name");
        const const_Node at = nameElement ? const_Node(*nameElement) : const_Node(element);
        const std::size_t line = where(at).line;
        // The letter case counts here, unlike for the names of sets. Each repetition refers to the
        // line of the first.
        const auto [found, inserted] = first.try_emplace(name, line);
        if (!inserted)
            add("duplicate-property", at, prefix + name, "Name",
                inQuotes(name) + " is defined twice in the set (first on line " +
                    std::to_string(found->second) + ")",
                name);
    }
}

// Checks a property together with everything inside it and calls itself for the parts of a complex
// property. `pool` stays that of the outermost property, because the assertions of inner ones were
// collected there.
void FileChecker::vPropertyChecks(const pset::PropertyDef& property, const const_Element& element,
                                  const std::string& path, Member& pool) {
    vNameChecks(property.name, element, path);
    const auto propertyType = lastChild(element, "PropertyType");
    const auto kind = propertyType ? propertyType->FirstElementChildGet() : std::nullopt;
    if (!kind) {
        add("missing-value-kind", propertyType ? const_Node(*propertyType) : const_Node(element), path,
            "PropertyType", "the property has no value kind");
        return;
    }
    const auto tag = kind->tagName();
    const auto& kinds = kindNames();
    // The element exists but the model has no value for it. The cases are told apart by the tag: a
    // kind that is passed over, a known kind that was not built, which gets no finding here, and a
    // tag that is no kind at all.
    if (!property.type) {
        if (tag == "TypeSimpleProperty")
            add("unread-value-kind", *kind, path, std::string(tag),
                "<TypeSimpleProperty> is not read, so the property has no value kind", std::string(tag));
        if (tag == "TypeSimpleProperty" || std::find(kinds.begin(), kinds.end(), tag) != kinds.end())
            return;
        explain(pool, "PropertyType::pCreate", "Unknown node");
        auto suggestions = nearestNames(tag, kinds);
        add("unknown-value-kind", *kind, path, std::string(tag),
            "<" + std::string(tag) + "> is no value kind" + didYouMean(suggestions), std::string(tag),
            std::move(suggestions));
        return;
    }
    const pset::PropertyType* type = property.type.get();
    // The checks below go on after this finding, since they look at the value and do not need the
    // entity.
    if (!entityOf(facts_.schema.pObjectFromName(type->sEntityName()))) {
        explain(pool, "PropertyDef::checkForErrors", "Entity not found");
        add("unknown-kind-entity", *kind, path, std::string(tag),
            facts_.schema.schemaName + " has no entity " + type->sEntityName() + " to hold this value kind",
            type->sEntityName());
    }
    // The order of the casts matters. Bounded and single values are handed to vDataTypeCheck as
    // reference values, so testing for a reference first would catch them and skip their unit and
    // bound checks.
    if (const auto* bounded = dynamic_cast<const pset::TypePropertyBoundedValue*>(type)) {
        vDataTypeCheck(*bounded, *kind, true, path, pool);
        vUnitChecks(*kind, path, pool);
        vBoundChecks(*bounded, *kind, path, pool);
    } else if (const auto* single = dynamic_cast<const pset::TypePropertySingleValue*>(type)) {
        vDataTypeCheck(*single, *kind, true, path, pool);
        vUnitChecks(*kind, path, pool);
    } else if (const auto* reference = dynamic_cast<const pset::TypePropertyReferenceValue*>(type)) {
        // A reference may name an entity, hence false for `isValue`, and it has no unit to check.
        vDataTypeCheck(*reference, *kind, false, path, pool);
    } else if (const auto* enumerated = dynamic_cast<const pset::TypePropertyEnumeratedValue*>(type)) {
        vEnumerationChecks(*enumerated, *kind, path);
    } else if (const auto* list = dynamic_cast<const pset::TypePropertyListValue*>(type)) {
        // The elements are paired with the model's values by their order. The size test guards
        // against a document with more elements than the model has values.
        std::size_t index = 0;
        forChildren(*kind, [&](const const_Element& child) {
            if (child.boNodeNameIs("ListValue") && index < list->listValues.size()) {
                vDataTypeCheck(list->listValues[index++], child, true, path, pool);
                vUnitChecks(child, path, pool);
            }
        });
    } else if (const auto* table = dynamic_cast<const pset::TypePropertyTableValue*>(type)) {
        // The two kinds of value are counted apart because they may alternate. For Defining,
        // Defined, Defining the pairs are definingValues[0], definedValues[0] and
        // definingValues[1].
        std::size_t defining = 0, defined = 0;
        forChildren(*kind, [&](const const_Element& child) {
            const pset::TypePropertyValue* value = nullptr;
            if (child.boNodeNameIs("DefiningValue") && defining < table->definingValues.size())
                value = &table->definingValues[defining++];
            else if (child.boNodeNameIs("DefinedValue") && defined < table->definedValues.size())
                value = &table->definedValues[defined++];
            if (value) {
                vDataTypeCheck(*value, child, true, path, pool);
                vUnitChecks(child, path, pool);
            }
        });
    } else if (const auto* complex = dynamic_cast<const pset::TypeComplexProperty*>(type)) {
        std::vector<std::pair<std::string, const_Element>> named;
        std::size_t index = 0;
        forChildren(*kind, [&](const const_Element& child) {
            if (!child.boNodeNameIs("PropertyDef") || index >= complex->subPropertyDefs.size())
                return;
            // The names are gathered along with the recursion, which extends the path: "Inner"
            // inside "Outer" is reported as "Outer.Inner".
            const auto& sub = complex->subPropertyDefs[index++];
            named.emplace_back(sub.name, child);
            vPropertyChecks(sub, child, path + "." + sub.name, pool);
        });
        // Other children were refused with an assertion and no error record. Each one found is
        // withdrawn and turned into a finding with a place; without a matching assertion nothing
        // is added.
        forChildren(*kind, [&](const const_Element& child) {
            if (!child.boNodeNameIs("PropertyDef") &&
                explain(pool, "TypeComplexProperty::TypeComplexProperty", "Unknown node"))
                add("unknown-element", child, path, std::string(child.tagName()),
                    "element <" + std::string(child.tagName()) + "> is not read in <TypeComplexProperty>",
                    std::string(child.tagName()), {"PropertyDef"});
        });
        // Looks for repeated names within this one complex property; the same name may appear in
        // another one.
        vDuplicateNames(named, path + ".");
    }
}

// Stops at the first thing that leaves no quantity type to look at. With a type, the measure and
// the entity are checked independently, so both findings can appear.
void FileChecker::vQuantityChecks(const qto::QuantityDef& quantity, const const_Element& element,
                                  Member& pool) {
    const std::string& path = quantity.name;
    vNameChecks(quantity.name, element, path);
    const auto qtoType = lastChild(element, "QtoType");
    if (!qtoType) {
        add("missing-quantity-type", element, path, "QtoType", "the quantity has no QtoType");
        return;
    }
    if (!quantity.type) {
        // An empty QtoType and one with an unknown keyword raise different assertions, so each
        // branch withdraws its own.
        const auto child = qtoType->FirstChildGet();
        if (!child) {
            explain(pool, "QuantityType::pCreate", "Child not found");
            add("missing-quantity-type", *qtoType, path, "QtoType", "the QtoType is empty");
            return;
        }
        explain(pool, "QuantityType::pCreate", "Unknown node");
        const std::string text(child->getNodeValue());
        // The keyword is trimmed for the comparison alone; the message and the value show the text
        // as it is written.
        auto suggestions =
            nearestNames(qel::trimWhiteSpace(text),
                         views({"Q_COUNT", "Q_WEIGHT", "Q_LENGTH", "Q_AREA", "Q_VOLUME", "Q_TIME"}));
        add("unknown-quantity-type", *qtoType, path, "QtoType",
            "quantity type " + inQuotes(text) + " is none of the quantity keywords" + didYouMean(suggestions),
            text, std::move(suggestions));
        return;
    }
    // The measure and the entity follow from the quantity keyword and not from the file's text, so
    // these two findings mean that the schema does not support the keyword.
    const auto measure = quantity.type->sMeasureType();
    if (!typeOf(facts_.schema.pObjectFromName(measure)))
        add("unknown-measure-type", *qtoType, path, "QtoType",
            facts_.schema.schemaName + " has no defined type " + measure + " for " +
                quantity.type->getQtoType(),
            measure);
    if (!entityOf(facts_.schema.pObjectFromName(quantity.type->sEntityName())))
        add("unknown-kind-entity", *qtoType, path, "QtoType",
            facts_.schema.schemaName + " has no entity " + quantity.type->sEntityName() +
                " to hold this quantity",
            quantity.type->sEntityName());
}

// The casts rest on quantities_: vMembersPair filled the members from the matching kind of set.
void FileChecker::vMemberChecks(Member& member) {
    if (quantities_)
        vQuantityChecks(static_cast<const qto::QuantityDef&>(*member.def), member.element, member);
    else
        vPropertyChecks(static_cast<const pset::PropertyDef&>(*member.def), member.element, member.def->name,
                        member);
    // Must follow the checks, since they take out of `pending` what they have explained. What
    // remains is reported in the library's own words, with its origin written into `debug` through
    // the reference add returns.
    for (const auto& record : member.pending)
        add("soft-assertion", member.element, member.def->name, {}, record.message).debug =
            record.function + " (" + record.file + ":" + std::to_string(record.line) + ")";
}

void FileChecker::vSetChecks() {
    vNameChecks(set_->name, root_, {});
    if (set_->applicableClasses.empty()) {
        const auto classes = lastChild(root_, "ApplicableClasses");
        add("no-applicable-classes", classes ? const_Node(*classes) : const_Node(root_), {},
            "ApplicableClasses", "the set applies to no class");
    }
    // Compares the names at the top level of the set; the parts of complex properties are compared
    // in vPropertyChecks.
    std::vector<std::pair<std::string, const_Element>> named;
    for (const Member& member : members_)
        named.emplace_back(member.def->name, member.element);
    vDuplicateNames(named, {});
    auto identifier = [&](const const_Element& element, const std::string& property) {
        const auto attribute = element.AttributeNodeGet("ifdguid");
        qel::Guid guid;
        // Unreadable identifiers are reported from the reader's record, and a nil one identifies
        // nothing. Listing nil ones would make every two definitions that carry it look like
        // duplicates.
        if (!attribute || !guid.boSet(attribute->getValue()) || guid.isNil())
            return;
        const auto position = where(*attribute);
        // Only noted down here. vAdd compares them, because the other use may be in another file.
        out_.identifiers.push_back(
            {guid, std::string(attribute->getValue()), property, position.line, position.column});
    };
    identifier(root_, {});
    for (const Member& member : members_)
        identifier(member.element, member.def->name);
}

// Runs all steps for one file. Reading and checking come first, then pairing, then the library's
// records and the checks made here, and last the result's own fields. The later steps use what the
// earlier ones left in the members.
void FileChecker::vRun() {
    // Needs a document with a root element, which lintDocument has made sure of.
    root_ = *document_.documentElement();
    quantities_ = root_.boNodeNameIs("QtoSetDef");
    xml::XmlSetErrors errors;
    // Opened before the set is built, so that it catches the assertions raised while reading.
    qel::assert::ThreadAssertScope scope;
    if (quantities_)
        set_ = std::make_unique<qto::QuantitySetDef>(root_, errors);
    else
        set_ = std::make_unique<pset::PropertySetDef>(root_, errors);
    // Reading and checking write to the same list. This count splits it: records before it come
    // from reading, those from it on from the check.
    const std::size_t readRecords = errors.errors.size();
    // Taken between the two steps so that the assertions of each can be matched by repeating that
    // step alone.
    auto readAssertions = scope.recordsTake();
    const bool accepted = set_->checkForErrors(facts_.schema, errors);
    auto checkAssertions = scope.recordsTake();

    // Comes before everything that follows, as the assertions, the sites and the member checks all
    // use the pairs made here.
    vMembersPair();
    vAssertionsAttribute(std::move(readAssertions), true);
    vAssertionsAttribute(std::move(checkAssertions), false);
    // Sites serve only to place the reader's records, so without such records the document is not
    // walked for them.
    if (readRecords)
        vSitesCollect();
    for (std::size_t i = 0; i < readRecords; ++i)
        vReadRecord(errors.errors[i]);
    std::size_t nextClass = 0;
    for (std::size_t i = readRecords; i < errors.errors.size(); ++i)
        vCheckRecord(errors.errors[i], nextClass);
    if (!accepted)
        add("set-refused", root_, {}, std::string(root_.tagName()),
            "the check refuses the set, so no query finds it");
    vSetChecks();
    for (Member& member : members_)
        vMemberChecks(member);
    // Left for the end, as these have no member to be shown at; they are placed at the root.
    for (const auto& record : setPool_.pending)
        add("soft-assertion", root_, {}, {}, record.message).debug =
            record.function + " (" + record.file + ":" + std::to_string(record.line) + ")";

    // vAdd uses the name, place and acceptance to compare this set with those of other files.
    out_.setName = set_->name;
    const auto rootPosition = where(root_);
    out_.setLine = rootPosition.line;
    out_.setColumn = rootPosition.column;
    out_.setAccepted = accepted;

    // A file of another release fails in ways that say nothing about the file: one finding says so, and
    // the others stay as notes behind it.
    if (!set_->ifcVersion.empty() && releaseOf(set_->ifcVersion) != facts_.release) {
        // Lowering the others has to come before the mismatch is added, which keeps its own
        // severity that way. With a file for "IFC2X3" and the schema "IFC4X3_ADD2", the comparison
        // is "2X3" with "4X3".
        for (auto& finding : out_.findings)
            finding.severity = Severity::Note;
        // Counted before the mismatch is added, so the message speaks of the other findings alone.
        const std::size_t others = out_.findings.size();
        std::optional<qel::xml::const_Attr> version;
        forChildren(root_, [&](const const_Element& child) {
            if (child.boNodeNameIs("IfcVersion") && child.AttributeNodeGet("version"))
                version = child.AttributeNodeGet("version");
        });
        add("version-mismatch", version ? const_Node(*version) : const_Node(root_), {}, "IfcVersion/@version",
            "the file is written for " + set_->ifcVersion + ", the schema is " + facts_.schema.schemaName +
                (others ? "; its " + std::to_string(others) + " other finding" +
                              (others == 1 ? " is" : "s are") + " kept as notes"
                        : std::string()),
            set_->ifcVersion);
    }
}

// Orders by line and then by column, so (3, 12) comes before (4, 1). The sort is stable: findings
// at the same place keep the order in which they were raised.
void findingsSort(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        // The mismatch goes to the top wherever IfcVersion stands, because it explains the notes
        // that follow it.
        const bool aFirst = a.code == "version-mismatch", bFirst = b.code == "version-mismatch";
        if (aFirst != bFirst)
            return aFirst;
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
}

// Handles the files that give no set to check, each with one finding and an early return. The
// tests go from the file to its XML, its root and the root's tag, and each one needs those before
// it to have passed.
FileLint lintDocument(const Linter::Facts& facts, std::string file, const qel::xml::Document& document,
                      const qel::xml::ParseResult& parsed) {
    FileLint out;
    out.file = std::move(file);
    // Used where there is no FileChecker yet, so these findings carry no set and no property.
    auto fileFinding = [&](std::string_view code, std::size_t line, std::size_t column, std::string message,
                           std::string value = {}) {
        out.findings.push_back(findingAt(code, out.file, line, column, std::move(message), std::move(value)));
    };
    // Tested before the general failure, since an unreadable file has no line or column to show.
    if (!parsed.readable) {
        out.readable = false;
        fileFinding("unreadable-file", 0, 0, parsed.description);
        return out;
    }
    if (!parsed) {
        fileFinding("xml-error", parsed.line, parsed.column, "not well-formed XML: " + parsed.description);
        return out;
    }
    const auto root = document.documentElement();
    if (!root) {
        fileFinding("xml-error", 1, 1, "the file holds no element");
        return out;
    }
    if (!root->boNodeNameIs("PropertySetDef") && !root->boNodeNameIs("QtoSetDef")) {
        const auto position = document.positionOf(*root);
        fileFinding("unknown-root", position.line, position.column,
                    "root element <" + std::string(root->tagName()) +
                        "> is neither PropertySetDef nor QtoSetDef",
                    std::string(root->tagName()));
        return out;
    }
    FileChecker(facts, document, out).vRun();
    findingsSort(out.findings);
    return out;
}

} // namespace

// ---- the linter ---------------------------------------------------------------------------------

struct Linter::Seen {
    // Where a name or identifier was first used. `property` is empty when the identifier belongs
    // to the set itself.
    struct Place {
        std::string file;
        std::string property;
        std::size_t line = 0;
    };
    // Keyed by the upper-case name, so that names differing just in letter case meet in one entry.
    std::map<std::string, Place> sets;
    std::map<qel::Guid, Place> identifiers;
};

// The facts are worked out once here and then read by every file that is checked.
Linter::Linter(const sch::Schema& schema)
    : facts_(std::make_unique<Facts>(schema)), seen_(std::make_unique<Seen>()) {}

// Defined here because the unique_ptr members need the complete Facts and Seen, which the source
// file alone defines.
Linter::~Linter() = default;

FileLint Linter::lintFile(const std::filesystem::path& path) const {
    qel::xml::Document document;
    // Cleared first so that an error left by an earlier call is not taken for the reason this file
    // could not be read.
    errno = 0;
    auto parsed = document.loadFile(path);
    // The system's text replaces the parser's description only if the file was unreadable and the
    // system gave a reason.
    if (!parsed.readable && errno)
        parsed.description = "cannot be read: " + std::string(std::strerror(errno));
    return lintDocument(*facts_, path.string(), document, parsed);
}

// `file` is just the name shown in the findings; nothing is opened.
FileLint Linter::lintText(std::string_view file, std::string_view text) const {
    qel::xml::Document document;
    const auto parsed = document.loadString(text);
    return lintDocument(*facts_, std::string(file), document, parsed);
}

// Takes the results one file at a time, and the order of the calls decides which use of a name or
// identifier counts as the first. The finding goes to the later file.
void Linter::vAdd(FileLint file) {
    ++files_;
    // Adds a finding that concerns two files. It keeps the severity of its code even in a file of
    // another release, since the other findings were lowered before this point.
    auto across = [&](std::string_view code, std::size_t line, std::size_t column, std::string property,
                      std::string subject, std::string message, std::string value) {
        Finding finding = findingAt(code, file.file, line, column, std::move(message), std::move(value));
        finding.set = file.setName;
        finding.property = std::move(property);
        finding.subject = std::move(subject);
        file.findings.push_back(std::move(finding));
    };
    // As the collection does: the first accepted set of a name is kept, later ones are discarded.
    if (!file.setName.empty() && file.setAccepted) {
        // The entry of the first set stays as it is, so a third set of that name is also compared
        // with the first. A refused set takes no entry and cannot push out a later one.
        const auto [found, inserted] =
            seen_->sets.try_emplace(qel::toUpper(file.setName), Seen::Place{file.file, {}, file.setLine});
        if (!inserted)
            across("duplicate-set", file.setLine, file.setColumn, {}, "Name",
                   "set " + file.setName + " is also defined in " + found->second.file + ":" +
                       std::to_string(found->second.line) + "; this one is discarded",
                   file.setName);
    }
    // The map is filled while the loop runs, so two uses inside one file are found as well as uses
    // in different files. Identifiers count even if the set was refused.
    for (const auto& identifier : file.identifiers) {
        const auto [found, inserted] = seen_->identifiers.try_emplace(
            identifier.guid, Seen::Place{file.file, identifier.property, identifier.line});
        if (inserted)
            continue;
        // An empty property means that the identifier was first used by a set, which the message
        // then says in words.
        const std::string other = found->second.property.empty() ? "its set" : found->second.property;
        across("duplicate-identifier", identifier.line, identifier.column, identifier.property, "@ifdguid",
               "identifier " + identifier.text + " is also the one of " + other + " in " +
                   found->second.file + ":" + std::to_string(found->second.line),
               identifier.text);
    }
    // The findings added above stand at the end of the list, so it is sorted again before it is
    // passed on. Across files the order of the calls is kept.
    findingsSort(file.findings);
    for (auto& finding : file.findings)
        findings_.push_back(std::move(finding));
}

} // namespace qel::ifc::def::lint
