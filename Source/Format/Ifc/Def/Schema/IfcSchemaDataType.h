#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {

class Schema;
class ReadLineHelper;

/// The kinds of data type, by name; each value is the `dataKind` of the data types of that kind, and a
/// switch over them warns when one is left out.
enum class DataKind : std::int32_t {
    eReal,
    eBoolean,
    eInteger,
    eNumber,
    eString,
    eLogical,
    eBinary,
    eEnumeration,
    eSelect,
    eArray,
    eList,
    eSet,
};

/// The `dataKind` number of `kind`.
constexpr std::int32_t dataKindNumber(DataKind kind) noexcept {
    return static_cast<std::int32_t>(kind);
}

/// Every type expression of a schema: builtin types, enumerations, selects and aggregates. Data types
/// are owned by the schema and are never found by Schema::pObjectFromName.
class IFCSCHEMAPSET_EXPORT DataTypeBase : public ObjectBase {
public:
    explicit DataTypeBase(std::int32_t kind);
    ~DataTypeBase() override;
    void accept(ObjectVisitor& visitor) const override;

    /// Data type for a type text such as "LIST [1:?] OF IfcX" or "STRING(255)"; null when its first
    /// word is no type word (a defined type or entity name). `resolveNow` resolves a created type at once.
    static DataTypeBase* pTypeCreateOnSchema(Schema& schema, const std::string& text, bool resolveNow);
    /// Data type for `word` with the text after it in `rest`; null for an empty or unknown word.
    static DataTypeBase* pTypeCreateOnSchema(Schema& schema, std::string word, std::string rest,
                                             bool resolveNow);
    /// Data type for `word` of a TYPE head line; item lists are read from `helper.line` at `position`,
    /// possibly from further lines of `stream`. Created types are resolved later by the schema.
    static DataTypeBase* pTypeCreateOnSchema(Schema& schema, const std::string& word, ReadLineHelper& helper,
                                             std::uint64_t position, std::istream& stream);

    /// The innermost element of an aggregate; the data type itself for everything else.
    virtual const ObjectBase* pInnermostGet() const;
    /// Copies the item names of an enumeration or select into `names` and returns true; false otherwise,
    /// leaving `names` untouched.
    virtual bool boNamesGet(std::vector<std::string>& names) const;

    /// `dataKind` by name.
    DataKind kindGet() const noexcept { return static_cast<DataKind>(dataKind); }

    std::int32_t dataKind;
};

/// A data type of kind N, the number of a DataKind.
template <std::int32_t N> class IFCSCHEMAPSET_EXPORT DataType : public DataTypeBase {
public:
    static constexpr std::int32_t kind = N;
    DataType() : DataTypeBase(N) {}
};

using DataTypeReal = DataType<dataKindNumber(DataKind::eReal)>;
using DataTypeBoolean = DataType<dataKindNumber(DataKind::eBoolean)>;
using DataTypeInteger = DataType<dataKindNumber(DataKind::eInteger)>;
using DataTypeNumber = DataType<dataKindNumber(DataKind::eNumber)>;
using DataTypeLogical = DataType<dataKindNumber(DataKind::eLogical)>;

/// STRING and BINARY with their optional width in parentheses.
template <std::int32_t N> class IFCSCHEMAPSET_EXPORT DataTypeWithSize : public DataType<N> {
public:
    /// Width read from a word such as STRING(255); 0 when the word is shorter or the number unreadable.
    explicit DataTypeWithSize(std::string_view word);

    std::uint64_t width = 0;
};

extern template class DataTypeWithSize<dataKindNumber(DataKind::eString)>;
extern template class DataTypeWithSize<dataKindNumber(DataKind::eBinary)>;

class IFCSCHEMAPSET_EXPORT DataTypeString : public DataTypeWithSize<dataKindNumber(DataKind::eString)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    /// Width from `word`; fixed when "FIXED" occurs in `rest`.
    DataTypeString(std::string_view word, std::string_view rest);
    /// Width from `word`; fixed when "FIXED" occurs in `helper.line` at or after `position`.
    DataTypeString(std::string_view word, const ReadLineHelper& helper, std::uint64_t position,
                   std::istream& stream);

    bool fixed = false;
};

class IFCSCHEMAPSET_EXPORT DataTypeBinary : public DataTypeWithSize<dataKindNumber(DataKind::eBinary)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    explicit DataTypeBinary(std::string_view word);
};

/// Orders pointers to texts by the texts they point to.
struct IFCSCHEMAPSET_EXPORT TextPointerLess {
    bool operator()(const std::string* a, const std::string* b) const noexcept { return *a < *b; }
};

class IFCSCHEMAPSET_EXPORT DataTypeEnum : public DataType<dataKindNumber(DataKind::eEnumeration)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    /// An enumeration without items; the text is not read.
    explicit DataTypeEnum(std::string_view text);
    explicit DataTypeEnum(const std::vector<std::string>& names);
    /// Items read from the parenthesised list at `position`, across lines. Throws qel::exception when
    /// the stream fails or ends before the list is closed.
    DataTypeEnum(ReadLineHelper& helper, std::uint64_t position, std::istream& stream);

    bool boNamesGet(std::vector<std::string>& names) const override;

    std::vector<std::string> items;
    /// One pointer into `items` per distinct item, for lookups by text.
    std::set<const std::string*, TextPointerLess> itemIndex;
};

class IFCSCHEMAPSET_EXPORT DataTypeSelect : public DataType<dataKindNumber(DataKind::eSelect)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    /// A select without items; the text is not read.
    explicit DataTypeSelect(std::string_view text);
    /// Item names read from the parenthesised list at `position`, across lines. Throws qel::exception
    /// when the stream fails or ends before the list is closed.
    DataTypeSelect(ReadLineHelper& helper, std::uint64_t position, std::istream& stream);

    /// Resolves `itemNames` into `items`; reports "Object not found" for each name without an object.
    void vUpdate(Schema& schema) override;
    bool boNamesGet(std::vector<std::string>& names) const override;
    /// True when `object` is an item, a subtype of an entity item, or compatible with a select that a
    /// defined-type item stands for; false for a select without resolved items.
    bool isCompatible(const ObjectBase& object) const;

    std::vector<std::string> itemNames;
    std::vector<const ObjectBase*> items;
    bool entitiesOnly = true;
};

/// One bound of an aggregate.
struct IFCSCHEMAPSET_EXPORT AggregateBound {
    enum State : std::int32_t { eNone = 0, eNumber = 1, eUnbounded = 2 };

    std::uint32_t count = 0;
    State state = eNone;

    /// The bound as a schema writes it: the number, "?" when unbounded, empty when there is none.
    std::string text() const;
};

/// What the three aggregates have in common.
class IFCSCHEMAPSET_EXPORT DataTypeListInterface {
public:
    virtual ~DataTypeListInterface();
    virtual AggregateBound lowerBoundGet() const = 0;
    virtual AggregateBound upperBoundGet() const = 0;
    /// The element count when both bounds are the same number, else 0.
    virtual std::uint32_t fixedCountGet() const;
    /// The resolved element type; null until resolved or when it did not resolve.
    virtual const ObjectBase* pElementGet() const = 0;
};

template <std::int32_t N>
class IFCSCHEMAPSET_EXPORT DataTypeListBase : public DataType<N>, public DataTypeListInterface {
public:
    /// Bounds and element text parsed from `text`; `unique` (may be null) receives the UNIQUE flag.
    DataTypeListBase(std::string_view text, bool* unique);
    /// The same over `helper.line` from `position` to its end; only the current line is read.
    DataTypeListBase(ReadLineHelper& helper, std::uint64_t position, std::istream& stream, bool* unique);

    /// Resolves `elementText` by name, else as a type text; reports "Type not found" when both fail, and
    /// "Aggregates nested too deeply" (element left null) beyond 64 nested aggregates.
    void vUpdate(Schema& schema) override;
    const ObjectBase* pInnermostGet() const override;
    AggregateBound lowerBoundGet() const override;
    AggregateBound upperBoundGet() const override;
    const ObjectBase* pElementGet() const override;

    AggregateBound lowerBound;
    AggregateBound upperBound;
    std::string elementText;
    const ObjectBase* pElement = nullptr;

private:
    void vInit(std::string_view text, bool* unique);
};

extern template class DataTypeListBase<dataKindNumber(DataKind::eArray)>;
extern template class DataTypeListBase<dataKindNumber(DataKind::eList)>;
extern template class DataTypeListBase<dataKindNumber(DataKind::eSet)>;

class IFCSCHEMAPSET_EXPORT DataTypeArray : public DataTypeListBase<dataKindNumber(DataKind::eArray)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    explicit DataTypeArray(std::string_view text);
    DataTypeArray(ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
};

class IFCSCHEMAPSET_EXPORT DataTypeList : public DataTypeListBase<dataKindNumber(DataKind::eList)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    explicit DataTypeList(std::string_view text);
    DataTypeList(ReadLineHelper& helper, std::uint64_t position, std::istream& stream);

    // No initialiser: the base constructor has already written it.
    bool unique;
};

class IFCSCHEMAPSET_EXPORT DataTypeSet : public DataTypeListBase<dataKindNumber(DataKind::eSet)> {
public:
    void accept(ObjectVisitor& visitor) const override;
    explicit DataTypeSet(std::string_view text);
    DataTypeSet(ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
};

} // namespace qel::ifc::def::schema
