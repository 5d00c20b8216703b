#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"

#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/ObjectCast.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"

#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

namespace {

const Entity* asEntity(const ObjectBase* object) {
    return object && object->objectType == ObjectBase::eEntity ? objectCast<const Entity>(object) : nullptr;
}

// Marking stops at entities already marked: their subtrees were marked with them, and a subtype
// graph that is not a tree is walked only once. The walk keeps its own list, since subtype chains
// can be as long as the schema.
void markReferenced(Entity& entity) {
    std::vector<Entity*> pending{&entity};
    while (!pending.empty()) {
        Entity* next = pending.back();
        pending.pop_back();
        if (next->referencedByInverse)
            continue;
        next->referencedByInverse = true;
        pending.insert(pending.end(), next->subtypes.begin(), next->subtypes.end());
    }
}

} // namespace

AttributeInverse::AttributeInverse(Entity& entity, std::string attributeName, std::string typeTextWritten,
                                   std::string forNameWritten)
    : AttributeBase(entity, std::move(attributeName), typeTextWritten, 0),
      forName(std::move(forNameWritten)) {}

void AttributeInverse::vUpdate(Schema& schema) {
    AttributeBase::vUpdate(schema);
    if (pInverted)
        return;
    const Entity* target = nullptr;
    if (!typeChain.empty()) {
        target = asEntity(typeChain.front());
        if (!target && typeChain.front()->objectType == ObjectBase::eDataType)
            target = asEntity(static_cast<const DataTypeBase*>(typeChain.front())->pInnermostGet());
    }
    const Attribute* found = nullptr;
    if (target) {
        const AttributeName key(forName, qel::nameHash(forName));
        for (const Attribute& attribute : target->attributes) {
            if (attribute.nameHash == key.hash && attribute.name == key.nameView) {
                found = &attribute;
                break;
            }
        }
        if (!found && target->pSupertype)
            found = target->pSupertype->pAttributeFromName(key, true);
    }
    QEL_SOFT_ASSERT(found, "Entity not found", "qel::ifc::def::schema::AttributeInverse::vUpdate");
    if (!found)
        return;
    pInverted = found;
    // Resolution is the one writer of these links; the schema owns every object it reaches.
    auto* inverted = const_cast<Attribute*>(found);
    markReferenced(*inverted->pEntity);
    inverted->inverses.push_back(this);
}

} // namespace qel::ifc::def::schema
