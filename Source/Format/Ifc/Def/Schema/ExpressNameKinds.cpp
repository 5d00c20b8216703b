#include "Format/Ifc/Def/Schema/ExpressNameKinds.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"

#include <typeinfo>

namespace qel::ifc::def::schema {

ExpressNameKinds::~ExpressNameKinds() = default;

ExpressNameKind SchemaNameKinds::nameKindGet(std::string_view name) const {
    const ObjectBase* object = schema_.pObjectFromName(name);
    // Exactly these classes: a class derived from them is something else to the grammar.
    if (object && object->objectType == ObjectBase::eEntity && typeid(*object) == typeid(Entity))
        return ExpressNameKind::eEntity;
    if (object && object->objectType == ObjectBase::eType && typeid(*object) == typeid(Type))
        return ExpressNameKind::eType;
    return ExpressNameKind::eOther;
}

} // namespace qel::ifc::def::schema
