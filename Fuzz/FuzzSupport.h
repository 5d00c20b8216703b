#pragma once

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Platform/QelGuid.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the fuzz targets share: the corpus folder, a schema loaded once per process, a quiet assertion
// handler and a check that turns a broken promise of the library into a crash libFuzzer reports.
namespace ifcfuzz {

/// $IFC_DATA_DIR, else the corpus folder configured at build time.
std::filesystem::path dataDir();

/// The whole file; aborts with a message naming the path when it cannot be read, since a target
/// without its schema would fuzz nothing.
std::string readFile(const std::filesystem::path& path);

/// Switches the soft assertion facility on with a handler that only counts, so that every reporting
/// path runs without flooding standard error. Safe to call repeatedly.
void quietAsserts();

/// Soft assertions reported since the process started (after quietAsserts).
std::size_t assertCount();

/// The schema of express/<name>.exp of the corpus, read once per process and kept to the end.
qel::ifc::def::SchemaPset& corpusSchema(std::string_view name);

/// The start of a target that reads against one corpus schema: quiet assertions, and the schema
/// loaded before the first input so that no input pays for it. The result for LLVMFuzzerInitialize.
int startWithSchema(std::string_view name);

/// A SchemaPset for every "SCHEMA" line of `stream`, through pStepStreamRead; null without one.
std::unique_ptr<qel::ifc::def::SchemaPset> readSchema(std::istream& stream);

/// Follows every link and asks every query of the schema model, checking the answers that must hold
/// whatever the text was (each object is found by its own name, lookups agree with each other).
void walkSchema(const qel::ifc::def::schema::Schema& schema);

/// Hands `set` to a collection as a host does (checked against the IFC4 schema) and asks the
/// collection's queries about it: by name, by the identifiers in `defIds`, by IfcWall and its
/// supertypes; then formats `errors` as the error listing does.
void collect(std::unique_ptr<qel::ifc::def::xml::SetDef> set, qel::ifc::def::xml::XmlSetErrors errors,
             const std::vector<qel::Guid>& defIds);

/// Export options against `schema` whose callback requires the element of each definition to be still
/// empty and counts the calls in `calls`.
qel::ifc::def::xml::ExtraExportInfo countingExportInfo(const qel::ifc::def::schema::Schema& schema,
                                                       std::size_t& calls);

/// Requires the second and third exports of a set to be the same text; prints both when they differ.
void requireSameExport(const std::string& second, const std::string& third);

/// A text that changes whenever the objects, attributes, clauses or links of the schema do.
std::string fingerprint(const qel::ifc::def::schema::Schema& schema);

/// Aborts with `what` on standard error when `condition` is false.
void require(bool condition, const char* what);

/// The length in characters of each line of `text` (at least one line), lines ending at LF, CR or
/// CR LF as XML reads them; a continuation byte of UTF-8 is no character of its own.
std::vector<std::size_t> lineLengths(std::string_view text);

/// Requires `line` and `column` to lie inside the text whose lineLengths are `lengths`: line 1 to the
/// last, column 1 to one past the line's characters. Prints `what`, `detail` and the place when not.
void requireInside(const std::vector<std::size_t>& lengths, std::size_t line, std::size_t column,
                   const char* what, std::string_view detail = {});

/// The fuzz input as text.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The set a `Set` reads from the root element of the input parsed into `document`, its records in
/// `errors`; null when the input is no XML or holds no element.
template <typename Set>
std::unique_ptr<Set> readSet(qel::xml::Document& document, const std::uint8_t* data, std::size_t size,
                             qel::ifc::def::xml::XmlSetErrors& errors) {
    if (!document.loadString(asText(data, size)))
        return nullptr;
    const auto root = document.documentElement();
    if (!root)
        return nullptr;
    return std::make_unique<Set>(*root, errors);
}

/// The identifiers of `defs` (the property or quantity definitions of a set), for collect.
template <typename Defs> std::vector<qel::Guid> identifiersOf(const Defs& defs) {
    std::vector<qel::Guid> ids;
    for (const auto& def : defs)
        ids.push_back(def->ifdguid);
    return ids;
}

} // namespace ifcfuzz
