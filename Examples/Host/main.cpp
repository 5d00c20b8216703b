// Loads a schema through the process-wide loader and prints its name and the counts of what it declares.
#include <IfcSchemaPset.h>

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: example-host SCHEMA.exp\n";
        return 2;
    }
    using namespace qel::ifc;
    const std::string path = argv[1];
    // The callable ignores the name it is handed and opens the captured path. The capture is by
    // reference, so it may run only while this local is alive, and it must be installed before
    // pSchemaFromName is called.
    SchemaLoader::curr().schemaNewCallback = [&path](const std::string&) -> def::SchemaPset* {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        auto* schema = def::schema::pStepStreamRead(
            in, [](std::istream& s, const std::string& line, std::uint64_t pos) -> def::schema::Schema* {
                return new def::SchemaPset(s, line, pos);
            });
        // Valid because the creation lambda returns a SchemaPset for every schema it makes.
        return static_cast<def::SchemaPset*>(schema);
    };
    def::SchemaPset* schema = nullptr;
    try {
        schema = SchemaLoader::curr().pSchemaFromName(path);
    } catch (const std::exception& e) {
        std::cerr << path << ": cannot be read: " << e.what() << '\n';
        return 2;
    }
    // Separate from the exception case above, though both end with exit code 2, as does wrong
    // usage.
    if (!schema) {
        std::cerr << path << ": no schema found\n";
        return 2;
    }
    std::size_t counts[5] = {};
    // The remainder keeps the index inside the five slots whatever the enumerator's value: 7 would
    // count in slot 2.
    for (const auto& [name, object] : schema->objects)
        ++counts[static_cast<std::size_t>(object->objectType) % 5];
    using T = def::schema::ObjectBase::Type;
    std::cout << "IfcSchemaPset " << IFCSCHEMAPSET_VERSION_STRING << ", schema " << schema->schemaName << ": "
              << counts[static_cast<int>(T::eType)] << " types, " << counts[static_cast<int>(T::eEntity)]
              << " entities, " << counts[static_cast<int>(T::eFunction)] << " functions, "
              << counts[static_cast<int>(T::eRule)] << " rules\n";
    return 0;
}
