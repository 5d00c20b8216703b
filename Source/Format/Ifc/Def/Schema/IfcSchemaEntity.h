#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDerive.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Format/Ifc/Def/Schema/IfcSchemaUnique.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {

class ReadLineHelper;
class Schema;

/// An ENTITY declaration with its attributes and clauses. Never copied or moved once read: attributes
/// and other entities point into it.
class IFCSCHEMAPSET_EXPORT Entity : public ObjectBase {
public:
    /// An entity without name, attributes or links.
    Entity();
    /// Reads the block whose head line is `helper.line` (keyword "ENTITY" at `position`) up to and
    /// including its END_ENTITY line, or to the end of the stream. Throws qel::exception on a failed stream.
    Entity(Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
    ~Entity() override;
    void accept(ObjectVisitor& visitor) const override;

    /// Links supertype, subtypes and attribute types, resolves derived attributes and parses the domain
    /// rules. Names that do not resolve report "Entity not found"; a supertype link that would close a
    /// ring reports "Supertype cycle: <entity>" and is left out (rings of subtype lists are cut by the
    /// schema once every entity is linked).
    void vUpdate(Schema& schema) override;
    /// Resolves every inverse attribute, in declaration order.
    void vUpdateInverse(Schema& schema);
    /// Numbers this entity and its subtype tree in pre-order with the shared `counter` (wraps at 16 bits).
    void vNumber(std::uint16_t& counter);

    /// The nearest explicit attribute whose upper-case name is `nameUpperText`; supertypes are searched
    /// only with `searchSupertypes`. Null when there is none.
    const Attribute* pAttributeFromNameUpper(std::string_view nameUpperText, bool searchSupertypes) const;
    /// The nearest explicit attribute whose name is exactly the key's (letter case counts), or null.
    const Attribute* pAttributeFromName(const AttributeName& key, bool searchSupertypes) const;
    /// The nearest inverse attribute whose upper-case name is `nameUpperText`, or null.
    const AttributeInverse* pAttributeInverseFromNameUpper(std::string_view nameUpperText,
                                                           bool searchSupertypes) const;
    /// The nearest inverse attribute whose name equals `nameText` ignoring letter case, or null.
    const AttributeInverse* pAttributeInverseFromName(std::string_view nameText, bool searchSupertypes) const;
    /// The deepest common supertype of both (which may be either of them); null when their roots differ.
    static const Entity* pCommonBaseGet(const Entity& a, const Entity& b);

    /// Non-owning: the supertype; null for a root or when it did not resolve.
    const Entity* pSupertype = nullptr;
    bool abstract = false;
    bool referencedByInverse = false;
    std::vector<std::string> subtypeNames;
    /// Non-owning: the entities of `subtypeNames` that resolved, in the same order, less a link that
    /// would close a ring of subtype lists.
    std::vector<Entity*> subtypes;
    std::string supertypeName;
    std::vector<Attribute> attributes;
    std::vector<AttributeInverse> inverseAttributes;
    std::unique_ptr<Where> pWhere;
    std::unique_ptr<Unique> pUnique;
    std::unique_ptr<Derive> pDerive;
    std::uint16_t firstNumber = 0;
    std::uint16_t lastNumber = 0;

private:
    /// The topmost entity of the supertype chain as linked so far.
    const Entity* pChainTopGet() const;

    // Non-owning: an entity further up the supertype chain, for pChainTopGet; null at the top.
    mutable const Entity* pChainTop_ = nullptr;
};

} // namespace qel::ifc::def::schema
