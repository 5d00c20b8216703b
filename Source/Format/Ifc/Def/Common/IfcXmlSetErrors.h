#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::xml {

/// One problem found in a definition file.
struct IFCSCHEMAPSET_EXPORT XmlSetError {
    enum Severity : std::int32_t { Error = 0, FatalError = 1 };

    Severity severity = Error;
    /// The text of the file the problem is about (attribute value, tag name, class name), as read.
    std::string subject;
    /// The fixed message of the check that failed.
    std::string message;
};

/// The problems of one definition file, in the order they were found. Owned by the host; readers and
/// checks only append.
class IFCSCHEMAPSET_EXPORT XmlSetErrors {
public:
    /// Appends a record of severity Error.
    void vErrorAdd(std::string_view subject, std::string_view message);

    /// The set the records belong to; filled by the set check when records exist, or by the host.
    std::string setName;
    std::vector<XmlSetError> errors;
};

} // namespace qel::ifc::def::xml
