/*
 * Attaches XML write settings to the attributes of an already loaded schema. Each vRead takes the
 * name in "select", finds the schema attribute it means, builds a record from the element and has
 * the configuration store it and set the link. The constructors only parse the element; lookup and
 * linking stay in vRead.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlAttribute.h"

#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"

#include <string_view>
#include <vector>

namespace qel::ifc::def::xmlschema {

namespace {

bool boolFromText(std::string_view text) {
    return qel::xml::const_Node::from_string<bool>(text).value_or(false);
}

// Lookups hand out const attributes, but the configuration must write their link. The declaring entity
// is reachable non-const through `pEntity`, so the writable element is found in its own array instead of
// casting the constness away.
template <typename T> T* writable(const T* found, std::vector<T>& (*array)(schema::Entity&)) {
    // A null `found` is let through to here, so callers can pass a lookup result on without
    // testing it.
    if (!found || !found->pEntity)
        return nullptr;
    for (T& candidate : array(*found->pEntity)) {
        // Compares addresses, not names: `found` must point into the declaring entity's own array,
        // since a copy of the attribute would never match and would give null.
        if (&candidate == found)
            return &candidate;
    }
    return nullptr;
}

std::vector<schema::Attribute>& explicitAttributes(schema::Entity& entity) {
    return entity.attributes;
}
std::vector<schema::AttributeInverse>& inverseAttributes(schema::Entity& entity) {
    return entity.inverseAttributes;
}

// The entity's own attributes are searched first, so one declared here wins over an inherited one
// of the same name. For an inherited one the result is the element in the declaring entity's
// array, so a link set through it is not confined to `entity`.
schema::Attribute* explicitAttributeFind(schema::Entity& entity, std::string_view name) {
    const std::uint32_t hash = qel::nameHash(name);
    for (schema::Attribute& own : entity.attributes) {
        // The hash rules out most names cheaply; the text is still compared because different
        // names can share a hash.
        if (own.nameHash == hash && own.name == name)
            return &own;
    }
    if (!entity.pSupertype)
        return nullptr;
    return writable(entity.pSupertype->pAttributeFromName(schema::AttributeName(name, hash), true),
                    &explicitAttributes);
}

} // namespace

Attribute::Attribute(const qel::xml::const_Element& element) {
    // "select" is accepted without being stored, because vRead has already used it to find the
    // target. An attribute absent from the element leaves its member at the default from the
    // class.
    detail::forEachXmlAttribute(element, [this](std::string_view name, std::string_view value) {
        if (name == "exp-attribute")
            expAttribute = expAttributeFromString(value);
        else if (name == "tagless")
            tagless = boolFromText(value);
        else if (name == "keep")
            keep = boolFromText(value);
        else if (name != "select")
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Attribute::{ctor}::<lambda_1>::operator ()");
    });
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element",
                      "qel::ifc::def::xmlschema::Attribute::{ctor}::<lambda_2>::operator ()");
    });
}

void Attribute::vRead(Config& config, SchemaPset&, schema::Entity& entity,
                      const qel::xml::const_Element& element) {
    const auto select = element.AttributeNodeGet("select");
    if (!select) {
        QEL_SOFT_FAIL("XML Attribute not found", "qel::ifc::def::xmlschema::Attribute::vRead");
        return;
    }
    // Both lookups come before the record is built, so an element without a usable target adds
    // nothing to the configuration.
    schema::Attribute* target = explicitAttributeFind(entity, select->getValue());
    if (!target) {
        QEL_SOFT_FAIL("Attribute not found", "qel::ifc::def::xmlschema::Attribute::vRead");
        return;
    }
    config.vLinkSet(target->xmlConfig, config.pAttribute(Attribute(element)));
}

// Only "exp-attribute" has an effect here; "tagless" and "keep" are reported as unknown, unlike
// for explicit attributes.
AttributeInverse::AttributeInverse(const qel::xml::const_Element& element) {
    detail::forEachXmlAttribute(element, [this](std::string_view name, std::string_view value) {
        if (name == "exp-attribute")
            expAttribute = expAttributeFromString(value);
        else if (name != "select")
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::AttributeInverse::{ctor}::<lambda_1>::operator ()");
    });
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element",
                      "qel::ifc::def::xmlschema::AttributeInverse::{ctor}::<lambda_2>::operator ()");
    });
}

void AttributeInverse::vRead(Config& config, SchemaPset&, schema::Entity& entity,
                             const qel::xml::const_Element& element) {
    const auto select = element.AttributeNodeGet("select");
    if (!select) {
        QEL_SOFT_FAIL("XML Attribute not found", "qel::ifc::def::xmlschema::AttributeInverse::vRead");
        return;
    }
    // The lookup starts at `entity` itself, with no separate pass over its own array as explicit
    // attributes have. Its const result is mapped back to the writable element, whose xmlConfig is
    // set below.
    schema::AttributeInverse* target =
        writable(entity.pAttributeInverseFromName(select->getValue(), true), &inverseAttributes);
    if (!target) {
        QEL_SOFT_FAIL("Attribute not found", "qel::ifc::def::xmlschema::AttributeInverse::vRead");
        return;
    }
    config.vLinkSet(target->xmlConfig, config.pAttributeInverse(AttributeInverse(element)));
}

} // namespace qel::ifc::def::xmlschema
