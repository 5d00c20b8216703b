#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <string>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {

class XmlSetErrors;

/// Base of every value kind of a property or quantity. Has no data.
class IFCSCHEMAPSET_EXPORT TypeBase {
public:
    virtual ~TypeBase();

    /// The IFC entity that stands for the value kind, e.g. "IfcPropertySingleValue".
    virtual std::string sEntityName() const = 0;
    /// Checks the kind against `schema`, recording problems in `errors`; records nothing and returns
    /// true unless a kind overrides it.
    virtual bool checkForErrors(const qel::ifc::def::schema::Schema& schema, XmlSetErrors& errors) const;

protected:
    TypeBase() = default;
    TypeBase(const TypeBase&) = default;
    TypeBase& operator=(const TypeBase&) = default;
};

} // namespace qel::ifc::def::xml
