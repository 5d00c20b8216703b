#pragma once

#include "DiffCommand.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>

// The command line of diff, kept out of DiffCommand.cpp so that only main's unit compiles CLI11.
namespace ifcpset {

/// Registers "diff" on `app`; when the command is chosen, `action` is set to run it.
inline void vDiffCommandAdd(CLI::App& app, std::function<int()>& action) {
    auto args = std::make_shared<DiffArguments>();
    auto* command =
        app.add_subcommand("diff", "what changed between two schemas (and two definition releases)");
    command->add_option("OLD", args->oldSchema, "the old EXPRESS schema file (.exp)")->required();
    command->add_option("NEW", args->newSchema, "the new EXPRESS schema file (.exp)")->required();
    command
        ->add_option("-d,--defs", args->defs,
                     "the old and the new definition files or folders, read against OLD and NEW")
        ->expected(2);
    auto* json = command->add_flag("--json", args->json, "write the result as JSON");
    command->add_option("--format", args->format, "text (a changelog), markdown (tables) or json")
        ->check(CLI::IsMember({"text", "markdown", "json"}))
        ->excludes(json);
    command->add_flag("--text", args->texts, "also compare the definition texts of sets and properties");
    command->add_flag("-q,--quiet", args->quiet, "do not write soft assertions to standard error");
    command
        ->add_option(
            "-j,--jobs", args->jobs,
            "threads reading each side's definition files (default: 2, 1 on fewer than 5 processors)")
        ->check(CLI::Range(1u, 1024u));
    command->callback([args, &action] { action = [args] { return runDiff(*args); }; });
}

} // namespace ifcpset
