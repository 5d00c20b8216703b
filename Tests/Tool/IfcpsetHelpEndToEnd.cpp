// What ifcpset says to a user who mistypes, reads from standard input or names paths without a
// definition file.
#include "Support/ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string schemaFile = "Examples/Data/MINI_IFC.exp";

using Run = ifctest::ToolRun;

// Runs the tool in the source folder; `input` names a file for its standard input.
Run runTool(const std::string& args, const std::string& input = "/dev/null") {
    // The process id keeps test programs that run side by side in separate folders. Calls within
    // one process reuse the name, which works because the folder is removed again before the
    // function returns.
    const fs::path dir = fs::temp_directory_path() / ("ifcpset-help-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The shell splits args into words, so a word with spaces must arrive quoted. The redirection
    // is opened after the cd, so a relative input counts from the source folder; the default
    // /dev/null gives end of file at once instead of waiting on a terminal.
    Run run =
        ifctest::runShell("cd '" IFCPSET_SOURCE_DIR "' && '" IFCPSET_TOOL "' " + args + " <" + input, dir);
    fs::remove_all(dir);
    return run;
}

TEST(Hints, MistypedWordsGetTheNearestName) {
    struct Case {
        std::string args;
        int status;
        std::string hint;
    };
    // Status 2 goes with a misspelt command or option, status 1 with a name that cannot be found
    // as asked. IfcLabel and the second IfcWall are spelt correctly but are of another kind, so
    // the hint names that kind.
    const Case cases[] = {
        {"entiy " + schemaFile + " IfcWall", 2, "'entiy' is not a command: did you mean 'entity'?"},
        {"entity --jsn " + schemaFile + " IfcWall", 2,
         "'--jsn' is not an option of entity: did you mean '--json'?"},
        {"entity " + schemaFile + " IfcWal", 1,
         "no entity 'IfcWal' in schema MINI_IFC (did you mean IfcWall?)"},
        {"entity " + schemaFile + " IfcLabel", 1, "('IfcLabel' is a defined type)"},
        {"type " + schemaFile + " IfcWall", 1, "('IfcWall' is an entity: ifcpset entity)"},
        {"property " + schemaFile + " --defs Examples/Data/psd Pset_WallComon.IsExternal", 1,
         "no set and no entity named Pset_WallComon (did you mean Pset_WallCommon?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = runTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
    }
}

TEST(StandardInput, ReadsTheSchemaOrOneDefinitionFile) {
    const auto fromFile = runTool("info " + schemaFile);
    const auto fromPipe = runTool("info -", schemaFile);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);

    // Standard input can feed one argument per run, so here the schema comes from its file and the
    // "-" after --defs takes the piped set.
    const auto set = runTool("property " + schemaFile + " --defs - Pset_WallCommon.IsExternal",
                             "Examples/Data/psd/Pset_WallCommon.xml");
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "IfcBoolean\n");

    const auto twice = runTool("check - -", schemaFile);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("standard input is already read"), std::string::npos) << twice.err;
}

TEST(NoDefinitionFile, CheckAndExportSaySoWithStatusTwo) {
    const fs::path empty = fs::temp_directory_path() / ("ifcpset-empty-" + std::to_string(getpid()));
    fs::create_directories(empty / "sub");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the tool runs. The search thus meets a subfolder and a file, yet no definition file.
    std::ofstream(empty / "sub" / "notes.txt") << "not a definition file";
    for (const std::string& command :
         {"check " + schemaFile + " " + empty.string(),
          "export " + schemaFile + " --defs " + empty.string() + " --out " + empty.string() + "-out"}) {
        SCOPED_TRACE(command);
        const auto run = runTool(command);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("no definition file under the paths '" + empty.string() + "'"),
                  std::string::npos)
            << run.err;
    }
    fs::remove_all(empty);
    // remove_all accepts a path that does not exist, so this works whether or not export made the
    // folder.
    fs::remove_all(empty.string() + "-out");
}

TEST(Completion, ScriptsNameEveryCommand) {
    const auto bash = runTool("completion bash");
    const auto zsh = runTool("completion zsh");
    ASSERT_EQ(bash.status, 0);
    ASSERT_EQ(zsh.status, 0);
    // This list is kept by hand: a new command is tested only once it is added here. For info, the
    // bash script must hold " info) ", the form of a case label, and the zsh script "'info:".
    for (const char* command : {"info", "entity", "check", "sets", "property", "export", "completion"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(bash.out.find(std::string(" ") + command + ") "), std::string::npos);
        EXPECT_NE(zsh.out.find(std::string("'") + command + ":"), std::string::npos);
    }
    EXPECT_EQ(runTool("completion fish").status, 2);
}

} // namespace
