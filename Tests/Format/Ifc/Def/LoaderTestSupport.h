#pragma once

#include "Format/Ifc/Def/IfcSchemaLoader.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"

#include <sstream>
#include <string>

namespace ifctest {

/// A SchemaPset read from `text` (a complete schema starting with its SCHEMA line), or null.
inline qel::ifc::def::SchemaPset* schemaFromText(const std::string& text) {
    std::istringstream in(text);
    auto* schema = qel::ifc::def::schema::pStepStreamRead(
        in,
        [](std::istream& s, const std::string& line, std::uint64_t pos) -> qel::ifc::def::schema::Schema* {
            return new qel::ifc::def::SchemaPset(s, line, pos);
        });
    return static_cast<qel::ifc::def::SchemaPset*>(schema);
}

/// A minimal schema text named `name`.
inline std::string emptySchemaText(const std::string& name) {
    return "SCHEMA " + name + ";\nEND_SCHEMA;\n";
}

/// Frees the process-wide loader before and after each test.
class FreshLoader : public ::testing::Test {
protected:
    void SetUp() override { qel::ifc::SchemaLoader::vCurrFree(); }
    void TearDown() override { qel::ifc::SchemaLoader::vCurrFree(); }
};

} // namespace ifctest
