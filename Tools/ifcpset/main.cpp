// ifcpset: looks into an IFC EXPRESS schema and checks property and quantity set definition files
// against it. Exit status: 0 ok, 1 errors recorded or nothing found, 2 usage or I/O error.
#include "SchemaCommands.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#ifndef IFCPSET_VERSION
#define IFCPSET_VERSION "0"
#endif

namespace {

using namespace ifcpset;

struct Arguments {
    std::string schema;
    std::string name;
    CommonOptions common;
};

CLI::App* commandAdd(CLI::App& app, const std::string& name, const std::string& description, Arguments& args,
                     bool json) {
    auto* command = app.add_subcommand(name, description);
    command->add_option("SCHEMA", args.schema, "EXPRESS schema file (.exp)")->required();
    if (json)
        command->add_flag("--json", args.common.json, "write the result as JSON");
    command->add_flag("-q,--quiet", args.common.quiet, "do not write soft assertions to standard error");
    return command;
}

int run(int argc, char** argv) {
    CLI::App app{"Looks into IFC EXPRESS schemas and checks property and quantity set definitions against them.",
                 "ifcpset"};
    app.set_version_flag("--version", std::string("ifcpset ") + IFCPSET_VERSION);
    app.require_subcommand(1);

    Arguments args;
    std::function<int()> action;

    auto* info = commandAdd(app, "info", "name and counts of the schema, soft assertions raised while loading",
                            args, true);
    info->callback([&] { action = [&] { return runInfo(args.schema, args.common); }; });

    auto* entity = commandAdd(app, "entity", "one entity: supertypes, subtypes, attributes, clauses", args, true);
    entity->add_option("NAME", args.name, "entity name (any letter case)")->required();
    entity->callback([&] { action = [&] { return runEntity(args.schema, args.name, args.common); }; });

    auto* type = commandAdd(app, "type", "one defined type: underlying type, items, WHERE rules", args, true);
    type->add_option("NAME", args.name, "defined type name (any letter case)")->required();
    type->callback([&] { action = [&] { return runType(args.schema, args.name, args.common); }; });

    auto* dump = commandAdd(app, "dump", "the whole schema model as JSON", args, false);
    dump->callback([&] { action = [&] { return runDump(args.schema, args.common); }; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? exitOk : exitUsage;
    }
    return action ? action() : exitUsage;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const ToolError& e) {
        std::cout.flush();
        std::cerr << "ifcpset: " << e.what() << '\n';
        return e.code;
    } catch (const qel::exception& e) {
        std::cerr << "ifcpset: library error: " << e.what() << '\n';
        return exitUsage;
    } catch (const std::exception& e) {
        std::cerr << "ifcpset: " << e.what() << '\n';
        return exitUsage;
    }
}
