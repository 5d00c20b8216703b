#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel::ifc::def::schema {

class Schema;
class Entity;
class ObjectVisitor;
class ReadLineHelper;

/// Base of every named object of a schema: defined types, entities, functions, rules and data types.
/// Objects are owned by their schema and never copied, because other objects point into them.
class IFCSCHEMAPSET_EXPORT ObjectBase {
public:
    enum Type : std::int32_t { eDataType = 0, eType = 1, eEntity = 2, eFunction = 3, eRule = 4 };

    /// Both names empty; data types are named afterwards with vNameSet.
    explicit ObjectBase(Type type);
    /// Reads the name from `helper.line` at `start` (after spaces); `end` receives the position of the
    /// first space after the name, else of the first ";", else std::string::npos.
    ObjectBase(Type type, const ReadLineHelper& helper, std::uint64_t start, std::uint64_t& end);
    /// The same for readers that do not need the end of the name.
    ObjectBase(Type type, const ReadLineHelper& helper, std::uint64_t start);
    virtual ~ObjectBase();
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    /// Objects made while a schema is read come from the schema's arena and stay there until the schema
    /// goes (deleting one only runs its destructor); any other object is on the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    /// Resolution hook called by the schema once reading is complete; does nothing here.
    virtual void vUpdate(Schema& schema);
    /// Calls the operation of `visitor` for this object's own class; does nothing for a bare ObjectBase.
    virtual void accept(ObjectVisitor& visitor) const;

    /// Replaces the name and recomputes the upper-case name and both hashes.
    void vNameSet(std::string newName);

    Type objectType;
    std::string name;
    std::string nameUpper;
    std::uint32_t nameHash = 0;
    std::uint32_t nameUpperHash = 0;

private:
    void vNameRead(const ReadLineHelper& helper, std::uint64_t start, std::uint64_t& end);
};

/// The upper-case name and its hash of an entity, as a cheap lookup key; valid while the entity lives.
struct IFCSCHEMAPSET_EXPORT ObjectName {
    explicit ObjectName(const Entity& entity);

    std::string_view nameView;
    std::uint32_t hash;
};

} // namespace qel::ifc::def::schema
