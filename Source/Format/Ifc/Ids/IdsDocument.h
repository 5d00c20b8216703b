#pragma once

// Information Delivery Specification (IDS 1.0) documents: read from XML, written back without loss.

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::xml {
class const_Element;
class Element;
} // namespace qel::xml

namespace qel::ifc::ids {

/// A 1-based line and column in the source text; 0 when not known (a document built in code).
struct IFCSCHEMAPSET_EXPORT Location {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

/// Attributes as written, in their order, names with their prefix.
using Attributes = std::vector<std::pair<std::string, std::string>>;

/// The value of the attribute `name` among `attributes`, or absent.
IFCSCHEMAPSET_EXPORT std::optional<std::string_view> attributeFind(const Attributes& attributes,
                                                                   std::string_view name);

/// One facet of an xs:restriction ("enumeration", "pattern", "minInclusive", "length", ...), as written.
struct IFCSCHEMAPSET_EXPORT RestrictionFacet {
    /// The local name of the element, without prefix.
    std::string kind;
    /// Its "value" attribute.
    std::string value;
    /// Every attribute as written ("value" included), for a lossless write.
    Attributes attributes;
    Location where;
};

/// An idsValue: a simpleValue or an xs:restriction.
struct IFCSCHEMAPSET_EXPORT Value {
    enum class Kind { simple, restriction };

    Kind kind = Kind::simple;
    /// The text of simpleValue, exactly as written.
    std::string simple;
    /// The restriction's base ("xs:string", "xs:double", ...), as written; empty without one.
    std::string base;
    /// The restriction's facets in document order.
    std::vector<RestrictionFacet> facets;
    /// Attributes of the restriction element as written ("base" included).
    Attributes restrictionAttributes;
    /// The prefix of the restriction element ("xs" in xs:restriction), kept for writing back.
    std::string restrictionPrefix = "xs";
    Location where;

    bool isSimple() const noexcept { return kind == Kind::simple; }
    /// The values of every facet of `kind`, in order.
    std::vector<std::string_view> facetValues(std::string_view facetKind) const;
};

/// The six kinds of facet.
enum class FacetKind { entity, attribute, property, classification, material, partOf };

/// The element name of a facet kind ("entity", "attribute", ..., "partOf").
IFCSCHEMAPSET_EXPORT std::string_view facetKindName(FacetKind kind) noexcept;

/// One facet of an applicability or a requirements element. Which values are present depends on the
/// kind: entity {name, predefinedType}, attribute {name, value}, property {propertySet, baseName, value},
/// classification {value, system}, material {value}, partOf {name, predefinedType of its entity}.
struct IFCSCHEMAPSET_EXPORT Facet {
    FacetKind kind = FacetKind::entity;
    /// The facet element's attributes as written (cardinality, dataType, relation, uri, instructions).
    Attributes attributes;
    std::optional<Value> name;
    std::optional<Value> predefinedType;
    std::optional<Value> value;
    std::optional<Value> propertySet;
    std::optional<Value> baseName;
    std::optional<Value> system;
    /// partOf only: where its entity element starts.
    Location entityWhere;
    Location where;

    /// The cardinality as written, else "required" (the IDS default).
    std::string_view cardinality() const;
    /// The attribute `attributeName` as written, or absent.
    std::optional<std::string_view> attribute(std::string_view attributeName) const;
};

/// The applicability or the requirements of a specification.
struct IFCSCHEMAPSET_EXPORT FacetGroup {
    Attributes attributes;
    std::vector<Facet> facets;
    Location where;
};

/// One specification.
struct IFCSCHEMAPSET_EXPORT Specification {
    /// Every attribute as written (name, ifcVersion, identifier, description, instructions).
    Attributes attributes;
    std::string name;
    /// The releases of "ifcVersion", split at blanks.
    std::vector<std::string> ifcVersions;
    FacetGroup applicability;
    std::optional<FacetGroup> requirements;
    Location where;

    /// applicability's minOccurs: 1 when absent (the IDS default) or not a number.
    std::uint64_t minOccurs() const;
    /// applicability's maxOccurs: absent for "unbounded", 1 when absent.
    std::optional<std::uint64_t> maxOccurs() const;
};

/// A child element of info (title, copyright, version, description, author, date, purpose, milestone).
struct IFCSCHEMAPSET_EXPORT InfoItem {
    std::string element;
    std::string text;
    Location where;
};

/// Where reading a document stopped: an element that is not where IDS 1.0 allows it.
struct IFCSCHEMAPSET_EXPORT ReadProblem {
    std::string message;
    Location where;
};

/// An IDS document.
class IFCSCHEMAPSET_EXPORT Document {
public:
    /// Reads the document whose root element is `root` ("ids", any prefix). Content that IDS 1.0 does
    /// not define is reported in `problems` and skipped; the rest is read.
    static Document read(const qel::xml::const_Element& root, std::vector<ReadProblem>& problems);
    /// The same, with the source `text` the element was parsed from, for the line and column of every
    /// element (all 0 when `text` does not match the tree).
    static Document readWithText(const qel::xml::const_Element& root, std::string_view text,
                                 std::vector<ReadProblem>& problems);

    /// Writes the document as IDS XML text: the root's attributes (namespaces) as read, the elements in
    /// IDS order with the prefixes read.
    std::string toString() const;

    /// The root's attributes as written (namespace declarations, xsi:schemaLocation).
    Attributes rootAttributes;
    /// The prefix of the IDS elements as read ("" for the default namespace).
    std::string prefix;
    std::vector<InfoItem> info;
    std::vector<Specification> specifications;
    /// True when the document had an info element (even an empty one).
    bool hasInfo = false;
    /// True when the text was well-formed XML with a root element (whatever the root was).
    bool wellFormed = false;
    Location where;
};

/// Reads the IDS file at `path`; `problems` receives what could not be read, a document that is not
/// well-formed XML gives one problem with the parser's line and column and an empty document.
IFCSCHEMAPSET_EXPORT Document readFile(const std::filesystem::path& path, std::vector<ReadProblem>& problems);
/// The same for IDS text in memory.
IFCSCHEMAPSET_EXPORT Document readString(std::string_view text, std::vector<ReadProblem>& problems);

} // namespace qel::ifc::ids
