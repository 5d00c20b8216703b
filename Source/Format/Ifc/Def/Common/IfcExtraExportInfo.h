#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <functional>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {

class Def;

/// Options of an export, passed by pointer (null: none).
struct IFCSCHEMAPSET_EXPORT ExtraExportInfo {
    /// Called with each property or quantity and its new element, before anything is written into it.
    std::function<void(const Def& def, qel::xml::Element& element)> onDefExport;
    /// Non-owning: the schema in which data type names are looked up; required by property exports.
    const qel::ifc::def::schema::Schema* schema = nullptr;
    /// Definitions without identifier are written with a freshly generated one (not stored).
    bool boGenerateIfdguid = false;
};

} // namespace qel::ifc::def::xml
