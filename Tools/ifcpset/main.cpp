// ifcpset: looks into an IFC EXPRESS schema and checks property and quantity set definition files
// against it. Exit status: 0 ok, 1 errors recorded or nothing found, 2 usage or I/O error.
#include "ApplicabilityCommands.h"
#include "DefinitionCommands.h"
#include "DiffCommandLine.h"
#include "IdsCommand.h"
#include "LintCommand.h"
#include "PsetCommand.h"
#include "SchemaCommands.h"
#include "ToolHelp.h"
#include "ToolSupport.h"
#include "XmlConfigCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#ifndef IFCPSET_VERSION
#define IFCPSET_VERSION "0"
#endif

namespace {

using namespace ifcpset;

struct Arguments {
    std::string schema;
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> defs;
    std::string config;
    SetsOptions sets;
    CheckOptions check;
    ExportOptions exportTo;
    CommonOptions common;
};

// "--defs A B NAME" hands NAME to the greedy --defs as well: the last value is then the name.
void vNameFromDefs(Arguments& args, const char* what) {
    if (args.name.empty() && args.defs.size() > 1) {
        args.name = args.defs.back();
        args.defs.pop_back();
    }
    if (args.name.empty())
        throw CLI::RequiredError(what);
}

CLI::Option* defsAdd(CLI::App& command, Arguments& args) {
    return command.add_option("-d,--defs", args.defs, "definition files or folders (*.xml, recursively)")
        ->required()
        ->expected(1, -1);
}

void jobsAdd(CLI::App& command, Arguments& args) {
    command
        .add_option("-j,--jobs", args.common.jobs, "threads reading definition files (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
}

CLI::App* commandAdd(CLI::App& app, const std::string& name, const std::string& description,
                     Arguments& args) {
    auto* command = app.add_subcommand(name, description);
    command->add_option("SCHEMA", args.schema, "EXPRESS schema file (.exp)")->required();
    command->add_flag("--json", args.common.json, "write the result as JSON");
    command->add_flag("-q,--quiet", args.common.quiet, "do not write soft assertions to standard error");
    return command;
}

int run(int argc, char** argv) {
    CLI::App app{
        "Looks into IFC EXPRESS schemas and checks property and quantity set definitions against them.",
        "ifcpset"};
    app.set_version_flag("--version", std::string("ifcpset ") + IFCPSET_VERSION);
    app.require_subcommand(1);

    Arguments args;
    std::function<int()> action;

    // Only the command asked for is built: the command lines of all of them were most of a short run's
    // start-up (1.3 M of 1.7 M instructions). Anything else (help, the version, a mistyped or missing
    // command, completion, which lists them all) builds every command.
    static constexpr std::array<std::string_view, 15> commandNames{
        "info",   "entity",    "type", "dump", "check", "sets", "applies",   "property",
        "export", "xmlconfig", "diff", "ids",  "pset",  "lint", "completion"};
    const std::string_view asked = argc > 1 ? argv[1] : "";
    const bool everyCommand = asked == "completion" || std::find(commandNames.begin(), commandNames.end(),
                                                                 asked) == commandNames.end();
    const auto wanted = [&](std::string_view name) { return everyCommand || asked == name; };

    if (wanted("info")) {
        auto* info = commandAdd(app, "info",
                                "name and counts of the schema, soft assertions raised while loading", args);
        info->callback([&] { action = [&] { return runInfo(args.schema, args.common); }; });
    }

    if (wanted("entity")) {
        auto* entity =
            commandAdd(app, "entity", "one entity: supertypes, subtypes, attributes, clauses", args);
        entity->add_option("NAME", args.name, "entity name (any letter case)")->required();
        entity->callback([&] { action = [&] { return runEntity(args.schema, args.name, args.common); }; });
    }

    if (wanted("type")) {
        auto* type = commandAdd(app, "type", "one defined type: underlying type, items, WHERE rules", args);
        type->add_option("NAME", args.name, "defined type name (any letter case)")->required();
        type->callback([&] { action = [&] { return runType(args.schema, args.name, args.common); }; });
    }

    if (wanted("dump")) {
        // --json is accepted here too, so that scripts can pass it to every command.
        auto* dump = commandAdd(app, "dump", "the whole schema model as JSON", args);
        dump->callback([&] { action = [&] { return runDump(args.schema, args.common); }; });
    }

    if (wanted("check")) {
        auto* check = commandAdd(app, "check",
                                 "check definition files against the schema, print the error listing", args);
        check->add_option("PATH", args.paths, "definition files or folders (*.xml, recursively)")->required();
        jobsAdd(*check, args);
        check->add_option("--dump", args.check.dumpPath, "also write the error listing to this file");
        check->callback(
            [&] { action = [&] { return runCheck(args.schema, args.paths, args.check, args.common); }; });
    }

    if (wanted("sets")) {
        auto* sets =
            commandAdd(app, "sets", "the sets an element of an entity may carry, root level first", args);
        defsAdd(*sets, args);
        jobsAdd(*sets, args);
        sets->add_option("ENTITY", args.name, "entity name (any letter case), optionally /PREDEFINEDTYPE");
        sets->add_flag("--unbound", args.sets.withUnbound,
                       "also list sets without applicable classes (at the root level)");
        sets->add_flag("--psets", args.sets.propertySetsOnly, "property sets only");
        sets->add_flag("--qtos", args.sets.quantitySetsOnly, "quantity sets only");
        sets->callback([&] {
            vNameFromDefs(args, "ENTITY");
            action = [&] { return runSets(args.schema, args.defs, args.name, args.sets, args.common); };
        });
    }

    if (wanted("applies")) {
        auto* applies =
            commandAdd(app, "applies", "every concrete entity, occurrence or type, a set applies to", args);
        defsAdd(*applies, args);
        jobsAdd(*applies, args);
        applies->add_option("SETNAME", args.name, "set name (any letter case)");
        applies->callback([&] {
            vNameFromDefs(args, "SETNAME");
            action = [&] { return runApplies(args.schema, args.defs, args.name, args.common); };
        });
    }

    if (wanted("property")) {
        auto* property =
            commandAdd(app, "property", "the value type name of Set.Property or Entity.Attribute", args);
        defsAdd(*property, args);
        jobsAdd(*property, args);
        property->add_option("QUALIFIED.NAME", args.name,
                             "Pset_X.Property, Qto_X.Quantity or IfcEntity.Attribute");
        property->callback([&] {
            vNameFromDefs(args, "QUALIFIED.NAME");
            action = [&] { return runProperty(args.schema, args.defs, args.name, args.common); };
        });
    }

    if (wanted("export")) {
        auto* exportSets =
            commandAdd(app, "export", "write every accepted set back as XML, one file per set", args);
        defsAdd(*exportSets, args);
        jobsAdd(*exportSets, args);
        exportSets->add_option("-o,--out", args.exportTo.outDir, "output folder (created when missing)")
            ->required();
        exportSets->add_flag("--force", args.exportTo.force,
                             "replace files already in the output folder (written beside, then renamed)");
        exportSets->add_flag("--generate-ids", args.exportTo.generateIds,
                             "write a new identifier for definitions that have none");
        exportSets->callback(
            [&] { action = [&] { return runExport(args.schema, args.defs, args.exportTo, args.common); }; });
    }

    if (wanted("xmlconfig")) {
        auto* xmlconfig =
            commandAdd(app, "xmlconfig", "what an ifcXML configuration attaches to the schema", args);
        xmlconfig->add_option("CONFIG", args.config, "ISO 10303-28 configuration file (.xml)")->required();
        xmlconfig->callback(
            [&] { action = [&] { return runXmlConfig(args.schema, args.config, args.common); }; });
    }

    if (wanted("diff"))
        vDiffCommandAdd(app, action);
    if (wanted("ids"))
        idsCommandAdd(app, action);
    if (wanted("pset"))
        vPsetCommandAdd(app, action);
    if (wanted("lint"))
        lintCommandAdd(app, action);
    if (wanted("completion"))
        vCompletionCommandAdd(app, action);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        if (status != 0)
            if (const auto hint = usageHint(app, argc, argv); !hint.empty())
                std::cerr << "ifcpset: " << hint << '\n';
        return status == 0 ? exitOk : exitUsage;
    }
    return action ? action() : exitUsage;
}

// Output that did not reach its place (a full disk, a closed pipe) is no success, whatever the command gave.
int withOutputWritten(int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout)
        return status;
    std::cerr << "ifcpset: cannot write standard output: " << std::strerror(errno ? errno : EIO) << '\n';
    return exitUsage;
}

int statusOf(int argc, char** argv) {
    try {
        return withOutputWritten(run(argc, argv));
    } catch (const ToolError& e) {
        const int status = withOutputWritten(e.code);
        std::cerr << "ifcpset: " << e.what() << '\n';
        return status;
    } catch (const qel::exception& e) {
        std::cerr << "ifcpset: library error: " << e.what() << '\n';
        return exitUsage;
    } catch (const std::exception& e) {
        std::cerr << "ifcpset: " << e.what() << '\n';
        return exitUsage;
    }
}

void mainHeapPrepare() {
    // The heaps grow 16 MiB at a time (address space only; pages are still faulted in as used): the
    // reading threads' heaps otherwise grew a few pages per mprotect, 570 of them for psd/IFC4, each
    // taking the lock that every thread's page faults wait on.
    mallopt(M_TOP_PAD, 16 << 20);
#if !defined(__SANITIZE_ADDRESS__)
    if (const char* mode = std::getenv("IFCPSET_HUGE_PAGES"); mode && *mode == '0')
        return;
    // A model faulted in 4 KiB at a time was a third of `info`'s time: the main heap's allocations
    // are made to start on a 2 MiB boundary of its grown top, which is then given to transparent huge
    // pages where the system offers them on request. The gap below the boundary is held by blocks
    // that are never written beyond their headers, so it costs address space only.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    constexpr std::size_t kStep = 120 << 10; // below the heap's mmap threshold
    void* volatile first = std::malloc(kStep);
    void* volatile second = std::malloc(kStep);
    std::free(second);
    std::free(first);
    auto next = reinterpret_cast<std::uintptr_t>(first);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Above every header the two blocks wrote: a huge page cannot back a range already faulted in.
    const std::uintptr_t boundary = (next + 2 * kStep + (64 << 10) + kHugePage - 1) & ~(kHugePage - 1);
    // Only a heap that grew where the break is (glibc falls back to a mapping when it cannot).
    if (!first || end < boundary + kHugePage || end - next > (32u << 20))
        return;
    // volatile: the blocks are never read, and the compiler would otherwise drop their allocation.
    static std::array<void* volatile, 24> gapBlocks{};
    for (std::size_t count = 0; next < boundary && count < gapBlocks.size(); ++count) {
        const std::uintptr_t gap = boundary - next;
        if (gap < 256)
            break;
        void* block = std::malloc(gap > kStep + 4096 ? kStep : gap - 128);
        if (!block)
            return;
        gapBlocks[count] = block;
        next = reinterpret_cast<std::uintptr_t>(block) + (gap > kStep + 4096 ? kStep + 16 : gap);
    }
    madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
#endif
}

} // namespace

int main(int argc, char** argv) {
    mainHeapPrepare();
    return exitNow(statusOf(argc, argv));
}
