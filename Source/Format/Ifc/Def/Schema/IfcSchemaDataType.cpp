/*
 * Builds the data types of a schema from their written form and links them to the objects they
 * name. Requests go through one dispatch on the first word: simple types come from a map shared by
 * the whole schema, the others are made anew and handed to `schema.dataTypes`. Constructors only
 * take the text apart; vUpdate turns names into pointers afterwards, so it needs the schema's
 * names indexed. Resolving an aggregate can create and resolve further types, and the innermost
 * and compatibility queries then follow the finished links.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssert.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

namespace {

// Stream extraction semantics without a stream: leading white space skipped, digits up to the first
// other character; anything unreadable (or too large) leaves 0.
template <typename Number> Number numberFrom(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    // std::from_chars accepts no plus sign, so it is stepped over here. With the unsigned types
    // used in this code a minus sign is not accepted either, and "-3" gives 0.
    if (at < text.size() && text[at] == '+')
        ++at;
    Number value = 0;
    if (std::from_chars(text.data() + at, text.data() + text.size(), value).ec != std::errc())
        value = 0;
    return value;
}

// The result views `line`, so it holds only while that string is alive and unchanged; a position
// at or past the end gives an empty view instead of the exception substr could throw.
std::string_view tail(const std::string& line, std::uint64_t position) {
    return position < line.size() ? std::string_view(line).substr(static_cast<std::size_t>(position))
                                  : std::string_view();
}

// Far beyond any published schema (they nest three deep).
constexpr std::size_t kMaxNesting = 64;

DataTypeBase* builtin(Schema& schema, DataKind kind, std::string_view word) {
    // The first request for a kind inserts an empty slot, which is filled below; later requests
    // get the same object. Its address stays valid because the map owns it through a pointer.
    std::unique_ptr<DataTypeBase>& slot = schema.builtinTypes[dataKindNumber(kind)];
    if (!slot) {
        switch (kind) {
        case DataKind::eReal:
            slot = std::make_unique<DataTypeReal>();
            break;
        case DataKind::eBoolean:
            slot = std::make_unique<DataTypeBoolean>();
            break;
        case DataKind::eInteger:
            slot = std::make_unique<DataTypeInteger>();
            break;
        case DataKind::eNumber:
            slot = std::make_unique<DataTypeNumber>();
            break;
        case DataKind::eString:
            slot = std::make_unique<DataTypeString>(word, std::string_view());
            break;
        case DataKind::eLogical:
            slot = std::make_unique<DataTypeLogical>();
            break;
        // Of the kinds the callers pass, only BINARY is left for this branch.
        default:
            slot = std::make_unique<DataTypeBinary>(word);
            break;
        }
        slot->vNameSet(std::string(word));
    }
    return slot.get();
}

// The kind a type word names, tested in this order: the simple words exactly, STRING and BINARY
// anywhere in the word (STRING(255)), the others exactly; none for any other word.
std::optional<DataKind> kindOfWord(std::string_view word) {
    static constexpr std::pair<std::string_view, DataKind> kExact[] = {
        {"REAL", DataKind::eReal},     {"BOOLEAN", DataKind::eBoolean}, {"INTEGER", DataKind::eInteger},
        {"NUMBER", DataKind::eNumber}, {"LOGICAL", DataKind::eLogical},
    };
    for (const auto& [text, kind] : kExact)
        if (word == text)
            return kind;
    // These two are matched by content because the width is part of the word: "STRING(22)" equals
    // no keyword but still has to be recognised.
    if (word.find("STRING") != std::string_view::npos)
        return DataKind::eString;
    if (word.find("BINARY") != std::string_view::npos)
        return DataKind::eBinary;
    static constexpr std::pair<std::string_view, DataKind> kAggregates[] = {
        {"ENUMERATION", DataKind::eEnumeration},
        {"SELECT", DataKind::eSelect},
        {"ARRAY", DataKind::eArray},
        {"LIST", DataKind::eList},
        {"SET", DataKind::eSet},
    };
    // An aggregate keyword has to be the whole word, so a space must separate it from its bounds:
    // "LIST [1:?]" yields the word LIST.
    for (const auto& [text, kind] : kAggregates)
        if (word == text)
            return kind;
    return std::nullopt;
}

DataTypeBase* adopt(Schema& schema, std::unique_ptr<DataTypeBase> created, std::string word,
                    bool resolveNow) {
    created->vNameSet(std::move(word));
    // The raw pointer is taken before ownership moves to the schema. It stays valid when resolving
    // adds inner types to `dataTypes`, since growing that vector moves the owning pointers and not
    // the objects. An outer type therefore precedes the inner ones it creates.
    DataTypeBase* raw = created.get();
    schema.dataTypes.push_back(std::move(created));
    if (resolveNow)
        raw->vUpdate(schema);
    return raw;
}

// The one keyword dispatch of both readers: `source` is what the readers of lists and bounds take,
// either the rest of a type text or (the line holder, a position, the stream).
template <typename... Source>
DataTypeBase* typeCreate(Schema& schema, std::string word, bool resolveNow, Source&&... source) {
    // A null result means that the word is no type keyword, which callers meet when the text is an
    // unknown name. Nothing has been added to the schema in that case.
    const std::optional<DataKind> kind = word.empty() ? std::nullopt : kindOfWord(word);
    if (!kind)
        return nullptr;
    std::unique_ptr<DataTypeBase> created;
    switch (*kind) {
    case DataKind::eString:
        // Only the bare keyword shares the builtin instance. "STRING(22)" gets an object of its
        // own, since its width and FIXED flag belong to that one use.
        if (word == "STRING")
            return builtin(schema, *kind, word);
        created = std::make_unique<DataTypeString>(word, source...);
        break;
    case DataKind::eBinary:
        if (word == "BINARY")
            return builtin(schema, *kind, word);
        created = std::make_unique<DataTypeBinary>(word);
        break;
    case DataKind::eEnumeration:
        created = std::make_unique<DataTypeEnum>(source...);
        break;
    case DataKind::eSelect:
        created = std::make_unique<DataTypeSelect>(source...);
        break;
    case DataKind::eArray:
        created = std::make_unique<DataTypeArray>(source...);
        break;
    case DataKind::eList:
        created = std::make_unique<DataTypeList>(source...);
        break;
    case DataKind::eSet:
        created = std::make_unique<DataTypeSet>(source...);
        break;
    case DataKind::eReal:
    case DataKind::eBoolean:
    case DataKind::eInteger:
    case DataKind::eNumber:
    case DataKind::eLogical:
        return builtin(schema, *kind, word);
    }
    // Builtins have returned before this point, so they are neither listed in `dataTypes` nor
    // resolved, whatever `resolveNow` says.
    return adopt(schema, std::move(created), std::move(word), resolveNow);
}

} // namespace

DataTypeBase::DataTypeBase(std::int32_t kind) : ObjectBase(eDataType), dataKind(kind) {}

DataTypeBase::~DataTypeBase() = default;

// Each override hands the visitor its concrete type; a kind that does not override this is visited
// as a plain data type.
void DataTypeBase::accept(ObjectVisitor& visitor) const {
    visitor.visitDataType(*this);
}
void DataTypeString::accept(ObjectVisitor& visitor) const {
    visitor.visitString(*this);
}
void DataTypeBinary::accept(ObjectVisitor& visitor) const {
    visitor.visitBinary(*this);
}
void DataTypeEnum::accept(ObjectVisitor& visitor) const {
    visitor.visitEnumeration(*this);
}
void DataTypeSelect::accept(ObjectVisitor& visitor) const {
    visitor.visitSelect(*this);
}
void DataTypeArray::accept(ObjectVisitor& visitor) const {
    visitor.visitArray(*this);
}
void DataTypeList::accept(ObjectVisitor& visitor) const {
    visitor.visitList(*this);
}
void DataTypeSet::accept(ObjectVisitor& visitor) const {
    visitor.visitSet(*this);
}

DataTypeBase* DataTypeBase::pTypeCreateOnSchema(Schema& schema, const std::string& text, bool resolveNow) {
    // The first space separates keyword and rest: "LIST [1:?] OF IfcLabel" becomes "LIST" and
    // "[1:?] OF IfcLabel". Without a space the word ends at the semicolon, so "REAL;" becomes
    // "REAL" with an empty rest.
    std::size_t cut = text.find(' ');
    if (cut == std::string::npos)
        cut = text.find(';');
    if (cut == std::string::npos)
        return typeCreate(schema, text, resolveNow, std::string_view());
    // The rest is only read, so it stays a view into the text.
    return typeCreate(schema, text.substr(0, cut), resolveNow, std::string_view(text).substr(cut + 1));
}

DataTypeBase* DataTypeBase::pTypeCreateOnSchema(Schema& schema, std::string word, std::string rest,
                                                bool resolveNow) {
    // The view into `rest` lasts only for this call, which is enough because the constructors copy
    // what they keep.
    return typeCreate(schema, std::move(word), resolveNow, std::string_view(rest));
}

DataTypeBase* DataTypeBase::pTypeCreateOnSchema(Schema& schema, const std::string& word,
                                                ReadLineHelper& helper, std::uint64_t position,
                                                std::istream& stream) {
    // Nothing is resolved while the stream is being read: a type may name objects declared further
    // down, and names are indexed only after the last declaration.
    return typeCreate(schema, word, false, helper, position, stream);
}

// A type that wraps nothing is its own innermost object, which AttributeBase::vUpdate takes as the
// end of a chain.
const ObjectBase* DataTypeBase::pInnermostGet() const {
    return this;
}

// False tells the caller that this kind has no names; the vector is left untouched.
bool DataTypeBase::boNamesGet(std::vector<std::string>&) const {
    return false;
}

template <std::int32_t N> DataTypeWithSize<N>::DataTypeWithSize(std::string_view word) {
    // "STRING(" and "BINARY(" both take 7 characters, so the shortest word with a width has 9:
    // "STRING(5)" passes "5)" on and yields 5. Shorter words leave the width as it was
    // initialised.
    if (word.size() >= 9)
        width = numberFrom<std::uint64_t>(word.substr(7));
}

// The template members are defined in this source, so these instantiations are what other sources
// link against; another sized kind would need its own line.
template class DataTypeWithSize<dataKindNumber(DataKind::eString)>;
template class DataTypeWithSize<dataKindNumber(DataKind::eBinary)>;

DataTypeString::DataTypeString(std::string_view word, std::string_view rest)
    : DataTypeWithSize(word), fixed(rest.find("FIXED") != std::string_view::npos) {}

DataTypeString::DataTypeString(std::string_view word, const ReadLineHelper& helper, std::uint64_t position,
                               std::istream&)
    : DataTypeWithSize(word) {
    const std::string& line = helper.line;
    // The length test comes first because `line.size() - 5` would wrap around on a shorter line.
    // The position test then ensures that at least five characters remain: in a line of 30 the
    // search may start at 25 at the latest.
    fixed = line.size() >= 5 && position <= line.size() - 5 &&
            line.find("FIXED", static_cast<std::size_t>(position)) != std::string::npos;
}

DataTypeBinary::DataTypeBinary(std::string_view word) : DataTypeWithSize(word) {}

// Leaves the items empty; a type text is not searched for names here.
DataTypeEnum::DataTypeEnum(std::string_view) {}

DataTypeEnum::DataTypeEnum(const std::vector<std::string>& names) : items(names) {
    // The index points at the strings inside `items`, so that vector must not grow, shrink or be
    // reassigned afterwards.
    for (const std::string& item : items)
        itemIndex.insert(&item);
}

DataTypeEnum::DataTypeEnum(ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : items(helper.getNamesInList(position, stream)) {
    // Schemas list the items mostly in alphabetical order, so the end of the index is usually where an
    // item goes: the hint costs one comparison there and is ignored elsewhere.
    for (const std::string& item : items)
        itemIndex.insert(itemIndex.end(), &item);
}

bool DataTypeEnum::boNamesGet(std::vector<std::string>& names) const {
    // A caller may pass the member itself, in which case there is nothing to copy.
    if (&names != &items)
        names = items;
    return true;
}

DataTypeSelect::DataTypeSelect(std::string_view) {}

DataTypeSelect::DataTypeSelect(ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : itemNames(helper.getNamesInList(position, stream)) {}

void DataTypeSelect::vUpdate(Schema& schema) {
    // The flag starts out true and stays so when no item resolves. Items are appended without
    // clearing the list, so a select is meant to be resolved once.
    entitiesOnly = true;
    items.reserve(itemNames.size());
    for (const std::string& itemName : itemNames) {
        const ObjectBase* item = std::as_const(schema).pObjectFromName(itemName);
        QEL_SOFT_ASSERT(item, "Object not found", "qel::ifc::def::schema::DataTypeSelect::vUpdate");
        // An unresolved name is reported and left out, so `items` can be shorter than `itemNames`
        // and positions in the two need not match.
        if (!item)
            continue;
        items.push_back(item);
        // Any TYPE among the items clears the flag, even one that is itself a select made up of
        // entities.
        if (item->objectType != eEntity)
            entitiesOnly = false;
    }
}

bool DataTypeSelect::boNamesGet(std::vector<std::string>& names) const {
    if (&names != &itemNames)
        names = itemNames;
    return true;
}

namespace {

// Selects nest through defined types to any depth, so the nested selects are searched from a list of
// pending ones rather than by recursion; each select is searched once.
bool selectCompatible(const DataTypeSelect& outer, const ObjectBase& object) {
    // For anything but an entity this stays null, the set below stays empty, and only the object
    // itself can match.
    const Entity* entity =
        object.objectType == ObjectBase::eEntity ? dynamic_cast<const Entity*>(&object) : nullptr;
    // The supertypes are listed once, not walked again for every entity item.
    std::unordered_set<const ObjectBase*> supertypes;
    // The walk starts above the entity because the entity itself is matched by identity in the
    // loop below.
    for (const Entity* up = entity ? entity->pSupertype : nullptr; up; up = up->pSupertype)
        supertypes.insert(up);
    std::vector<const DataTypeSelect*> pending{&outer};
    // The outer select counts as visited from the start, so selects that refer back to each other
    // still end the search.
    std::unordered_set<const DataTypeSelect*> visited{&outer};
    while (!pending.empty()) {
        // The reference is to the select and not to the list element, so it survives the pop and
        // the later insertions.
        const DataTypeSelect& select = *pending.back();
        pending.pop_back();
        for (const ObjectBase* item : select.items) {
            if (item == &object)
                return true;
            if (item->objectType == ObjectBase::eEntity && supertypes.count(item))
                return true;
            if (item->objectType != ObjectBase::eType)
                continue;
            const auto* type = dynamic_cast<const Type*>(item);
            // Suppose the outer select holds a TYPE whose data type is a second select listing
            // entity S. For an entity below S the TYPE itself does not match, the second select is
            // queued, and S is then found among the supertypes. A TYPE over anything else gives
            // null and is dropped.
            const auto* inner = type ? dynamic_cast<const DataTypeSelect*>(type->pDataType) : nullptr;
            if (inner && visited.insert(inner).second)
                pending.push_back(inner);
        }
    }
    return false;
}

} // namespace

bool DataTypeSelect::isCompatible(const ObjectBase& object) const {
    // A select without resolved items accepts nothing, and this answers before any set is built.
    if (items.empty())
        return false;
    return selectCompatible(*this, object);
}

std::string AggregateBound::text() const {
    switch (state) {
    case eNumber:
        return std::to_string(count);
    case eUnbounded:
        // The same sign that vInit reads as unbounded; a bound that was not written gives an empty
        // text.
        return "?";
    case eNone:
        break;
    }
    return {};
}

DataTypeListInterface::~DataTypeListInterface() = default;

std::uint32_t DataTypeListInterface::fixedCountGet() const {
    const AggregateBound lower = lowerBoundGet();
    const AggregateBound upper = upperBoundGet();
    // Both bounds must be numbers and equal: [3:3] gives 3, while [1:3] and [1:?] give 0. A
    // written [0:0] gives 0 as well, so 0 does not tell the two cases apart.
    if (lower.state == AggregateBound::eNumber && upper.state == AggregateBound::eNumber &&
        lower.count == upper.count)
        return lower.count;
    return 0;
}

template <std::int32_t N> DataTypeListBase<N>::DataTypeListBase(std::string_view text, bool* unique) {
    vInit(text, unique);
}

template <std::int32_t N>
DataTypeListBase<N>::DataTypeListBase(ReadLineHelper& helper, std::uint64_t position, std::istream&,
                                      bool* unique) {
    vInit(tail(helper.line, position), unique);
}

template <std::int32_t N> void DataTypeListBase<N>::vUpdate(Schema& schema) {
    // Indexed by the distance from the ARRAY kind, so ARRAY, LIST and SET must keep consecutive
    // kind numbers in this order.
    static constexpr const char* functions[] = {"qel::ifc::def::schema::DataTypeListBase<9>::vUpdate",
                                                "qel::ifc::def::schema::DataTypeListBase<10>::vUpdate",
                                                "qel::ifc::def::schema::DataTypeListBase<11>::vUpdate"};
    // Makes a repeated call harmless: a type resolved at creation can be met again when the schema
    // resolves its types. An element that failed to resolve is tried again.
    if (pElement)
        return;
    // Declared names come first. Texts such as "REAL" or "LIST [1:3] OF IfcLabel" normally name no
    // object and go on to be created below.
    pElement = std::as_const(schema).pObjectFromName(elementText);
    if (!pElement) {
        // Each nesting level copies the rest of the text and resolves it at once: a text nesting
        // aggregates thousands deep would cost quadratic memory and recursion as deep as the text.
        std::size_t levels = 0;
        // Each "OF " left in the element text stands for one more level. Counting stops at the
        // 65th, so a huge text is not scanned to its end; 64 levels are still accepted.
        for (std::size_t at = elementText.find("OF "); at != std::string::npos && levels <= kMaxNesting;
             at = elementText.find("OF ", at + 3))
            ++levels;
        if (levels > kMaxNesting) {
            QEL_SOFT_FAIL("Aggregates nested too deeply", functions[N - dataKindNumber(DataKind::eArray)]);
            return;
        }
        // Resolving at once makes the inner aggregate resolve its own element in turn, so the
        // whole nest is linked when this returns.
        pElement = DataTypeBase::pTypeCreateOnSchema(schema, elementText, true);
    }
    QEL_SOFT_ASSERT(pElement, "Type not found", functions[N - dataKindNumber(DataKind::eArray)]);
}

template <std::int32_t N> const ObjectBase* DataTypeListBase<N>::pInnermostGet() const {
    // For SET OF LIST OF IfcLabel the set asks its list, which returns the declared IfcLabel. An
    // aggregate without a resolved element returns itself, so the result is never null.
    if (!pElement)
        return this;
    if (pElement->objectType != ObjectBase::eDataType)
        return pElement;
    return static_cast<const DataTypeBase*>(pElement)->pInnermostGet();
}

template <std::int32_t N> AggregateBound DataTypeListBase<N>::lowerBoundGet() const {
    return lowerBound;
}

template <std::int32_t N> AggregateBound DataTypeListBase<N>::upperBoundGet() const {
    return upperBound;
}

template <std::int32_t N> const ObjectBase* DataTypeListBase<N>::pElementGet() const {
    return pElement;
}

// Takes apart the text after the keyword. "[1:?] OF UNIQUE IfcLabel;" gives the lower bound 1, an
// unbounded upper bound and the element "IfcLabel", with the flag set if the caller asked for it.
template <std::int32_t N> void DataTypeListBase<N>::vInit(std::string_view text, bool* unique) {
    auto readBound = [](std::string_view boundText, AggregateBound& bound) {
        if (!boundText.empty() && boundText.front() == '?') {
            bound.state = AggregateBound::eUnbounded;
        } else if (!boundText.empty()) {
            bound.count = numberFrom<std::uint32_t>(boundText);
            bound.state = AggregateBound::eNumber;
        }
    };
    std::size_t scan = 0;
    const std::size_t open = text.find('[');
    // A failed search passes its npos on to the next, so the bounds are read only when bracket,
    // colon and closing bracket were found in that order.
    const std::size_t colon = open == std::string_view::npos ? open : text.find(':', open + 1);
    const std::size_t close = colon == std::string_view::npos ? colon : text.find(']', colon + 1);
    if (close != std::string_view::npos) {
        readBound(text.substr(open + 1, colon - open - 1), lowerBound);
        readBound(text.substr(colon + 1, close - colon - 1), upperBound);
        scan = close + 1;
    }
    // Written before the early return below, so the caller's flag has a value even when the text
    // has no "OF ".
    if (unique)
        *unique = false;
    const std::size_t of = text.find("OF ", scan);
    if (of == std::string_view::npos)
        return;
    std::size_t start = of + 3;
    if (unique) {
        const std::size_t uniqueAt = text.find("UNIQUE ", start);
        const std::string_view element = text.substr(start);
        // With a nested aggregate directly after OF, a later UNIQUE belongs to the inner list: in
        // "OF LIST [1:2] OF UNIQUE X" the outer flag stays false. In "OF UNIQUE LIST [1:2] OF X"
        // it is the outer one, and the element becomes "LIST [1:2] OF X".
        const bool nested =
            element.starts_with("LIST ") || element.starts_with("ARRAY ") || element.starts_with("SET ");
        if (uniqueAt != std::string_view::npos && !nested) {
            *unique = true;
            start = uniqueAt + 7;
        }
    }
    const std::size_t semicolon = text.find(';', start);
    elementText.assign(
        text.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
}

template class DataTypeListBase<dataKindNumber(DataKind::eArray)>;
template class DataTypeListBase<dataKindNumber(DataKind::eList)>;
template class DataTypeListBase<dataKindNumber(DataKind::eSet)>;

DataTypeArray::DataTypeArray(std::string_view text) : DataTypeListBase(text, nullptr) {}
DataTypeArray::DataTypeArray(ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : DataTypeListBase(helper, position, stream, nullptr) {}

// Only LIST asks for the UNIQUE flag. It is written while the base is being constructed, and an
// initializer on a member of DataTypeList itself would run later and overwrite it.
DataTypeList::DataTypeList(std::string_view text) : DataTypeListBase(text, &unique) {}
DataTypeList::DataTypeList(ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : DataTypeListBase(helper, position, stream, &unique) {}

DataTypeSet::DataTypeSet(std::string_view text) : DataTypeListBase(text, nullptr) {}
DataTypeSet::DataTypeSet(ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : DataTypeListBase(helper, position, stream, nullptr) {}

} // namespace qel::ifc::def::schema
