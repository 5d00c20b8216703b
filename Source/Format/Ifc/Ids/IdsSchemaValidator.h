#pragma once

#include "Format/Ifc/Ids/IdsDocument.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::ids {

/// One way in which a document breaks the IDS XML schema.
struct IFCSCHEMAPSET_EXPORT StructureFinding {
    std::string message;
    Location where;
};

/// Validates IDS documents against the IDS XML schema (ids.xsd). Nothing is ever fetched: the schema's
/// imports of http://www.w3.org/2001/xml.xsd and http://www.w3.org/2001/XMLSchema.xsd resolve to the
/// files xml.xsd and xsdschema.xsd in the folder of ids.xsd, and every other remote import is refused
/// (XMLSchema-instance has no schema and is skipped). Validation of several documents at once from
/// several threads is safe; loading the schema is serialised.
class IFCSCHEMAPSET_EXPORT SchemaValidator {
public:
    /// Loads the schema from `xsdPath`; throws qel::exception naming the file and the first problem when
    /// the schema cannot be read or is not a valid XML schema.
    explicit SchemaValidator(const std::filesystem::path& xsdPath);
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator&) = delete;
    SchemaValidator& operator=(const SchemaValidator&) = delete;

    /// Every violation of the schema in `text`, in document order; empty when valid. Text that is not
    /// well-formed XML gives one finding from the parser. No DTD or external entity is loaded.
    std::vector<StructureFinding> validate(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qel::ifc::ids
