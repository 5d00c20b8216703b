#pragma once

#include "Format/Ifc/Def/XmlSchema/IfcXmlAttribute.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlOption.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlSchema.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlUosElement.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <iosfwd>
#include <memory>
#include <vector>

namespace qel::ifc::def {
class SchemaPset;
}

namespace qel::ifc::def::xmlschema {

/// The ifcXML configuration of one schema, read from an ISO 10303-28 configuration stream. It owns one
/// record per attribute entry it read and links each named schema attribute to its record, so it must
/// live as long as the schema (the SchemaPset owns it). Problems in the file are soft assertions.
class IFCSCHEMAPSET_EXPORT Config {
public:
    /// Reads the whole configuration for `schema` and links its attributes. A stream that is not XML, or
    /// a document element without "id", leaves the defaults silently; an "id" other than the schema's
    /// name (letter case aside) reports "Illegal ifc version" and leaves the defaults. Should reading throw,
    /// every link it wrote is put back before the exception leaves.
    Config(SchemaPset& schema, std::istream& stream);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    /// Appends an owned copy of `record` to `attributes` and returns the copy.
    const Attribute* pAttribute(const Attribute& record);
    /// Appends an owned copy of `record` to `inverses` and returns the copy.
    const AttributeInverse* pAttributeInverse(const AttributeInverse& record);

    Option option;
    Schema xmlSchema;
    UosElement uosElement;
    /// Records are never removed: schema attributes point at them.
    std::vector<std::unique_ptr<Attribute>> attributes;
    std::vector<std::unique_ptr<AttributeInverse>> inverses;

private:
    friend class Attribute;
    friend class AttributeInverse;

    struct LinkLog;

    /// Points `slot` (a schema attribute's xmlConfig) at `record`, remembering the old value while the
    /// constructor runs.
    void vLinkSet(const Attribute*& slot, const Attribute* record);
    void vLinkSet(const AttributeInverse*& slot, const AttributeInverse* record);

    /// Non-owning: the undo log of the running constructor; null afterwards.
    LinkLog* linkLog_ = nullptr;
};

} // namespace qel::ifc::def::xmlschema
