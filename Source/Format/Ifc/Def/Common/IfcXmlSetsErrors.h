#pragma once

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <string>
#include <vector>

namespace qel::ifc::def::xml {

/// The problems of many definition files, one collector per set name, in ascending order of set name
/// (bytes compared unsigned).
class IFCSCHEMAPSET_EXPORT XmlSetsErrors {
public:
    /// Adds the collector at its place by set name; a collector whose set name is already present has
    /// its records appended to the present one's, so every set name occurs once.
    void vSetErrorsAdd(XmlSetErrors setErrors);

    /// One line "set name;Error;subject;message" (or "FatalError") plus a line feed per record, the
    /// collectors by ascending set name, the records in their order; empty without records. Texts are
    /// written unquoted.
    std::string getFormattedErrors() const;
    /// Writes getFormattedErrors() into the file `path`, replacing its content; does nothing, and
    /// reports nothing, when the file cannot be opened or `path` is null.
    void vDump(const char* path) const;

    /// Kept in ascending order of setName by vSetErrorsAdd; formatting walks it in that order even
    /// when the host has filled it otherwise.
    std::vector<XmlSetErrors> setsErrors;
};

} // namespace qel::ifc::def::xml
