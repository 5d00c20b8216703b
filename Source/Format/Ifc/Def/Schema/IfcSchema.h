#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

class Attribute;
class DataTypeBase;
class SchemaArena;

/// The model of one EXPRESS schema, built in one go from a stream and read-only afterwards. The schema
/// owns every object and data type; links between them are plain pointers valid while it lives.
class IFCSCHEMAPSET_EXPORT Schema {
    // Declared first, so that it goes after everything that holds objects made in it.
    std::unique_ptr<SchemaArena> arena_;

public:
    /// Reads `stream`, positioned just after `line` (which holds "SCHEMA" at `position`), up to END_SCHEMA
    /// or its end, then indexes and resolves everything. Throws qel::exception (empty message) when a read
    /// fails other than at the end of the stream; unresolved names are soft assertions.
    Schema(std::istream& stream, const std::string& line, std::uint64_t position);
    virtual ~Schema();
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    /// The TYPE, ENTITY, FUNCTION or RULE whose name equals `objectName` ignoring letter case, or null.
    const ObjectBase* pObjectFromName(std::string_view objectName) const;
    ObjectBase* pObjectFromName(std::string_view objectName);
    /// The attribute `attributeName` declared by the entity `entityName` itself (any letter case), or null.
    const Attribute* pAttributeGet(std::string_view entityName, std::string_view attributeName) const;
    /// Every explicit attribute of any entity named `attributeName` (any letter case), in resolution order.
    std::vector<std::reference_wrapper<const Attribute>> attributesGet(std::string_view attributeName) const;

    /// Bytes that the objects, data types and expression nodes made while reading take in the schema's
    /// own memory (their texts and lists are on the heap), as the heap counts its blocks: the regions
    /// reserve up to 2 MiB more. 0 when they are on the heap (address sanitizer builds).
    std::size_t arenaBytes() const noexcept;

    std::string schemaName;
    /// Upper-case name -> the first object read of that name.
    std::map<std::string, ObjectBase*> objectsByName;
    /// Every declared object with a copy of its upper-case name, ordered by (hash, length, bytes) of it.
    std::vector<std::pair<std::string, std::unique_ptr<ObjectBase>>> objects;
    /// The one shared instance per schema of each builtin type, keyed by its kind number.
    std::map<std::int32_t, std::unique_ptr<DataTypeBase>> builtinTypes;
    /// Every other data type, in order of creation.
    std::vector<std::unique_ptr<DataTypeBase>> dataTypes;
    /// Upper-case attribute name -> explicit attributes of that name, in resolution order.
    std::multimap<std::string, const Attribute*> attributesByName;

private:
    // The phases of construction, in this order: every declaration read, their names indexed, then
    // every link resolved.
    void vDeclarationsRead(std::istream& stream);
    void vNamesIndex();
    void vResolve();

    // The lookup table of pObjectFromName: open addressing over the upper-case names, hashed eight
    // bytes at a time while they are upper-cased, so that a lookup is mostly one probe. `index` is
    // one more than the position in `objects`; 0 marks a free slot.
    struct NameSlot {
        std::uint32_t check = 0;
        std::uint32_t index = 0;
    };
    std::vector<NameSlot> nameSlots_;
};

/// The comma-separated names of `text` from `start`; the last name ends at ";", else at a space.
IFCSCHEMAPSET_EXPORT std::vector<std::string> sListFromStringCommaSep(std::string_view text,
                                                                      std::uint64_t start);

/// Creation callable of pStepStreamRead: (the stream, the line holding "SCHEMA", its position in it).
using SchemaCreate = std::function<Schema*(std::istream&, const std::string&, std::uint64_t)>;

/// Finds each "SCHEMA" line outside comment blocks and calls `create` for it; returns the result of the
/// last call, or null when there was none. A result replaced by a later call is deleted. Throws
/// qel::exception (empty message) when a read fails other than at the end of the stream.
IFCSCHEMAPSET_EXPORT Schema* pStepStreamRead(std::istream& stream, SchemaCreate create);

} // namespace qel::ifc::def::schema
