/*
 * Loads a schema of the corpus and reads a folder of set definitions against it, for tests on real
 * data. The schema comes first, since collectSets needs it: setFromXml makes a set from each file
 * and xmlSetAdd takes it over. A file that fails at either step is listed as refused and the rest
 * go on.
 */
#pragma once

#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Support/Corpus.h"

#include "DefinitionTestSupport.h"

#include <fstream>
#include <memory>

namespace ifctest {

/// The schema of /express/<file> read as a SchemaPset, or null.
inline std::unique_ptr<qel::ifc::def::SchemaPset> corpusSchema(const std::string& file) {
    std::ifstream in(dataDir() / "express" / file, std::ios::binary);
    if (!in)
        return nullptr;
    // The factory makes the reader build a SchemaPset, which is what allows the static_cast below.
    // The raw pointer is then owned by the unique_ptr, and null stays null.
    auto* schema = qel::ifc::def::schema::pStepStreamRead(
        in,
        [](std::istream& s, const std::string& line, std::uint64_t pos) -> qel::ifc::def::schema::Schema* {
            return new qel::ifc::def::SchemaPset(s, line, pos);
        });
    return std::unique_ptr<qel::ifc::def::SchemaPset>(static_cast<qel::ifc::def::SchemaPset*>(schema));
}

struct CollectedSets {
    qel::ifc::def::SchemaPropertySetDefinitions definitions;
    std::vector<std::filesystem::path> files;
    std::vector<std::string> refused;
};

/// Every *.xml definition file under `folder` (recursively), read, checked and added.
inline CollectedSets collectSets(const qel::ifc::def::schema::Schema& schema,
                                 const std::filesystem::path& folder) {
    CollectedSets out;
    out.files = filesUnder(folder, ".xml");
    for (const auto& file : out.files) {
        // A new collector per file keeps the records of one set out of the next one's check.
        qel::ifc::def::xml::XmlSetErrors errors;
        auto set = setFromXml(readFile(file), errors);
        if (!set) {
            out.refused.push_back(file.filename().string());
            continue;
        }
        if (!out.definitions.xmlSetAdd(schema, std::move(set), errors))
            out.refused.push_back(file.filename().string());
    }
    return out;
}

} // namespace ifctest
