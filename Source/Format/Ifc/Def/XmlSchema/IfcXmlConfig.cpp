/*
 * Builds the ifcXML configuration of one schema from a stream. The constructor parses the XML,
 * compares the document's id with the schema name and hands each top-level element to the reader
 * for its node name. pAttribute and pAttributeInverse store records at addresses that stay fixed,
 * and vLinkSet points schema slots at them. While the constructor runs, linkLog_ collects the old
 * slot values, so an exception can restore them before the records are freed.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlEntity.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlType.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"
#include "Platform/QelXml.h"

#include <istream>
#include <utility>

namespace qel::ifc::def::xmlschema {

// A Config that fails half-way is destroyed by its caller, so links it already wrote would dangle; the
// log lets the constructor put back what the schema held before.
struct Config::LinkLog {
    // Each pair holds a slot's address and its earlier pointer, so the schema's attributes must
    // stay in place while the constructor runs.
    std::vector<std::pair<const Attribute**, const Attribute*>> attributes;
    std::vector<std::pair<const AttributeInverse**, const AttributeInverse*>> inverses;

    // Newest entries go first, so a slot written twice ends on its oldest value: after null, r1,
    // r2 the log holds null and r1, and the walk writes r1, then null.
    void vUndo() noexcept {
        for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
            *it->first = it->second;
        for (auto it = inverses.rbegin(); it != inverses.rend(); ++it)
            *it->first = it->second;
    }
};

Config::Config(SchemaPset& schema, std::istream& stream) {
    LinkLog log;
    linkLog_ = &log;
    try {
        qel::xml::File file(nullptr, qel::xml::VerboseLevel{4}, qel::xml::ValidateLevel{0});
        const auto root = file.parse(stream, {}, nullptr);
        // Without a document element or an "id" there is nothing to say about the file.
        const auto id = root ? root->AttributeNodeGet("id") : std::nullopt;
        if (id && !qel::equalsIgnoreCase(id->getValue(), schema.schemaName)) {
            QEL_SOFT_FAIL("Illegal ifc version", "qel::ifc::def::xmlschema::Config::Config");
        } else if (id) {
            const auto dispatch = [&](const qel::xml::const_Element& element) {
                if (element.boNodeNameIs("cnf:entity"))
                    Entity::vRead(*this, schema, element);
                else if (element.boNodeNameIs("cnf:type"))
                    Type::vRead(*this, schema, element);
                else if (element.boNodeNameIs("cnf:uosElement"))
                    uosElement.vInit(element);
                else if (element.boNodeNameIs("cnf:schema"))
                    xmlSchema.vInit(element);
                else if (element.boNodeNameIs("cnf:option"))
                    option.vInit(element);
                else
                    QEL_SOFT_FAIL("Unknown nodename",
                                  "qel::ifc::def::xmlschema::Config::{ctor}::<lambda_1>::operator ()");
            };
            // id was read from root, so a present id proves that root exists.
            for (const qel::xml::const_Node node : root->ChildNodesGet()) {
                if (const auto element = qel::xml::const_Element::toWrapper(node))
                    dispatch(*element);
            }
        }
    } catch (...) {
        log.vUndo();
        linkLog_ = nullptr;
        throw;
    }
    linkLog_ = nullptr;
}

Config::~Config() = default;

const Attribute* Config::pAttribute(const Attribute& record) {
    // The vector owns pointers, not records, so its growth leaves the returned addresses valid.
    attributes.push_back(std::make_unique<Attribute>(record));
    return attributes.back().get();
}

const AttributeInverse* Config::pAttributeInverse(const AttributeInverse& record) {
    inverses.push_back(std::make_unique<AttributeInverse>(record));
    return inverses.back().get();
}

void Config::vLinkSet(const Attribute*& slot, const Attribute* record) {
    // The old value is logged before the slot changes, so if emplace_back throws, the slot is
    // still untouched.
    if (linkLog_)
        linkLog_->attributes.emplace_back(&slot, slot);
    slot = record;
}

void Config::vLinkSet(const AttributeInverse*& slot, const AttributeInverse* record) {
    if (linkLog_)
        linkLog_->inverses.emplace_back(&slot, slot);
    slot = record;
}

} // namespace qel::ifc::def::xmlschema
