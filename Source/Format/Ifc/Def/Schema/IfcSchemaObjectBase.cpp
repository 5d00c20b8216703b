/*
 * Holds what schema objects share: the name with its upper-case form and hashes, the arena
 * storage, and hooks that do nothing until overridden. The reading constructors take the name from
 * the helper's current line, while other objects get theirs through vNameSet. Both paths refresh
 * all four name fields together, so lookups by text and by hash agree.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"

#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/SchemaArena.h"
#include "Platform/QelText.h"

#include <utility>

namespace qel::ifc::def::schema {

ObjectBase::ObjectBase(Type type) : objectType(type) {}

ObjectBase::ObjectBase(Type type, const ReadLineHelper& helper, std::uint64_t start, std::uint64_t& end)
    : objectType(type) {
    vNameRead(helper, start, end);
}

ObjectBase::ObjectBase(Type type, const ReadLineHelper& helper, std::uint64_t start) : objectType(type) {
    std::uint64_t end = 0;
    vNameRead(helper, start, end);
}

void ObjectBase::accept(ObjectVisitor&) const {}

void ObjectBase::vNameRead(const ReadLineHelper& helper, std::uint64_t start, std::uint64_t& end) {
    const std::string& line = helper.line;
    // Clamped because assign throws for a position beyond the size; a start past the end gives an
    // empty name.
    std::size_t begin = start < line.size() ? static_cast<std::size_t>(start) : line.size();
    while (begin < line.size() && line[begin] == ' ')
        ++begin;
    // In "TYPE IfcLabel = STRING;" with start 4, begin becomes 5 and stop 13. "ENTITY IfcWall;"
    // with start 6 has no later space, so the ";" at 14 ends the name.
    std::size_t stop = line.find(' ', begin);
    if (stop == std::string::npos)
        stop = line.find(';', begin);
    end = stop == std::string::npos ? ~std::uint64_t{0} : stop;
    name.assign(line, begin, stop == std::string::npos ? std::string::npos : stop - begin);
    nameUpper = qel::toUpper(name);
    nameHash = qel::nameHash(name);
    nameUpperHash = qel::nameHash(nameUpper);
}

ObjectBase::~ObjectBase() = default;

void* ObjectBase::operator new(std::size_t size) {
    return SchemaArena::blockAllocate(size);
}

void ObjectBase::operator delete(void* block) noexcept {
    SchemaArena::blockRelease(block);
}

void ObjectBase::vUpdate(Schema&) {}

void ObjectBase::vNameSet(std::string newName) {
    name = std::move(newName);
    nameUpper = qel::toUpper(name);
    nameHash = qel::nameHash(name);
    nameUpperHash = qel::nameHash(nameUpper);
}

// The view points into the entity's nameUpper, so renaming the entity invalidates this key.
ObjectName::ObjectName(const Entity& entity) : nameView(entity.nameUpper), hash(entity.nameUpperHash) {}

} // namespace qel::ifc::def::schema
