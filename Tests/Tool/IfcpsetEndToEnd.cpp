// Runs the built ifcpset as a process: golden files for the example data, facts counted from the
// files themselves for the real corpus, exit statuses and messages for bad input.
#include "Support/Corpus.h"
#include "Support/ScratchFolder.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The paths are relative to the source folder. runTool changes into it before starting the tool,
// and the golden files and expected messages hold the paths in this form. A test that opens one of
// these files itself has to put IFCPSET_SOURCE_DIR in front, as GarbageInputEndsWithAStatus and
// changedExampleSchema do.
const std::string schemaFile = "Examples/Data/MINI_IFC.exp";
const std::string psdFolder = "Examples/Data/psd";
const std::string configFile = "Examples/Data/MINI_IFC_config.xml";

using Run = ifctest::ToolRun;

// The folder is made and emptied at the first call and then shared by the tests of this process;
// the process id in its name keeps test processes running side by side apart. It is left in place
// at exit because removeAtExit stays false. Each run rewrites "stdout" and "stderr" in it, so runs
// must follow one another, and tests put their own files under names of their own.
fs::path scratchDir() {
    static const ifctest::ScratchFolder dir("ifcpset-e2e");
    return dir.path();
}

// Runs the tool from `cwd` (the source folder by default, so that paths in the output are the
// relative ones of the golden files). A run ended by a signal gives status -1.
Run runTool(const std::vector<std::string>& args, const fs::path& cwd = IFCPSET_SOURCE_DIR) {
    // runShell appends the redirections at the end of the line, so they belong to the tool and not
    // to the cd. For the arguments info and a.exp the shell sees: cd 'folder' && 'tool' 'info'
    // 'a.exp' >'scratch/stdout' 2>'scratch/stderr'. Every word is quoted, so blanks and quotes in
    // paths or arguments reach the tool unchanged.
    return ifctest::runShell("cd " + ifctest::shellQuoted(cwd.string()) + " && " +
                                 ifctest::shellWords(IFCPSET_TOOL, args),
                             scratchDir());
}

// Output that does not parse fails the test without ending it, and the caller goes on with a null
// value. Looking up a key in a const null value throws, which GoogleTest reports as a further
// failure of the same test.
Json jsonOf(const Run& run) {
    try {
        return Json::parse(run.out);
    } catch (const std::exception& e) {
        // The excerpt keeps a long listing from flooding the log; substr cuts the count down to
        // what is there, so shorter output is fine.
        ADD_FAILURE() << "not JSON: " << e.what() << "\n" << run.out.substr(0, 400);
        return Json();
    }
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". `what` must not be empty, because
// the search moves on by its length.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a tool run reads it. Binary mode keeps the bytes as given, which the
    // noise and UTF-16 inputs need.
    std::ofstream(path, std::ios::binary) << text;
}

// Source lines of reports move whenever the library is edited; they are no part of the golden text.
std::string withoutSourceLines(const std::string& text) {
    // Json is the ordered variant, so members keep the order in which the tool wrote them and a
    // changed order shows up against the golden file. Text that is not JSON makes parse throw,
    // which fails the calling test.
    auto json = Json::parse(text);
    // A work list of pointers into `json` takes the place of recursion. The order of the visits
    // does not matter, since each node is edited on its own.
    std::vector<Json*> pending{&json};
    while (!pending.empty()) {
        Json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            // Both keys are required, so that a "line" in an object without "function", such as a
            // position in a definition file, stays in the golden text. The erase must come before
            // the pointers to the members are taken: an ordered object stores its members in a
            // vector, and erasing one moves those behind it.
            if (node->contains("function") && node->contains("line"))
                node->erase("line");
            for (auto& [key, value] : node->items())
                pending.push_back(&value);
        } else if (node->is_array()) {
            for (auto& value : *node)
                pending.push_back(&value);
        }
    }
    // The text is laid out anew with an indent of 2, so golden JSON files have this layout and a
    // change of blanks alone in the tool's output is not noticed.
    return json.dump(2) + "\n";
}

// ---------------------------------------------------------------------------------------------
// Golden files: the example data.

struct GoldenCase {
    // The golden file is this name plus .json or .txt. A text case and a JSON case can therefore
    // share a name, as the two "info" cases do with info.txt and info.json.
    std::string name;
    std::vector<std::string> args;
    int status;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, OutputMatchesTheGoldenFile) {
    const auto& c = GetParam();
    const auto run = runTool(c.args);
    // A wrong status is recorded but does not stop the test, so the output is still compared, or
    // written in update mode.
    EXPECT_EQ(run.status, c.status) << run.err;
    // The dump command writes JSON without being asked by --json, so it is recognised by its name.
    // The lookup of args[0] means that a golden case needs at least one argument.
    const bool json =
        std::find(c.args.begin(), c.args.end(), "--json") != c.args.end() || c.args[0] == "dump";
    const auto golden = fs::path(IFCPSET_GOLDEN_DIR) / (c.name + (json ? ".json" : ".txt"));
    const std::string actual = json ? withoutSourceLines(run.out) : run.out;
    // With the variable set to any value, even an empty one, the golden file is replaced and
    // nothing is compared. A run in this mode says nothing about the output, so the changed files
    // have to be read before they are kept.
    if (std::getenv("IFCPSET_UPDATE_GOLDEN")) {
        writeFile(golden, actual);
        return;
    }
    // This has to end the test, because readFile throws for a file that cannot be read and the
    // hint on how to create it would be lost.
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with IFCPSET_UPDATE_GOLDEN=1";
    EXPECT_EQ(actual, ifctest::readFile(golden)) << "differs from " << golden;
}

// The expected status belongs to the example data as much as to the tool: check, lint and
// xmlconfig end with 1 here because the data holds problems on purpose or by nature, and mending
// it would change both the status and the golden text. Some names are given in lower case, such as
// ifcdoor, so that lookups ignoring case are covered too.
INSTANTIATE_TEST_SUITE_P(
    ExampleData, Golden,
    ::testing::Values(
        GoldenCase{"info", {"info", schemaFile}, 0}, GoldenCase{"info", {"info", "--json", schemaFile}, 0},
        GoldenCase{"entity_IfcWall", {"entity", schemaFile, "IfcWall"}, 0},
        GoldenCase{"entity_IfcDoor", {"entity", "--json", schemaFile, "ifcdoor"}, 0},
        GoldenCase{"type_IfcPositiveLengthMeasure", {"type", schemaFile, "IfcPositiveLengthMeasure"}, 0},
        GoldenCase{"type_IfcValue", {"type", "--json", schemaFile, "IfcValue"}, 0},
        GoldenCase{"dump", {"dump", schemaFile}, 0}, GoldenCase{"check", {"check", schemaFile, psdFolder}, 1},
        GoldenCase{"check", {"check", "--json", schemaFile, psdFolder}, 1},
        GoldenCase{"sets_IfcWall", {"sets", schemaFile, "--defs", psdFolder, "IfcWall"}, 0},
        GoldenCase{
            "sets_IfcSlab", {"sets", "--json", schemaFile, "--defs", psdFolder, "--unbound", "IfcSlab"}, 0},
        GoldenCase{"sets_IfcDoor_GATE", {"sets", schemaFile, "--defs", psdFolder, "ifcdoor/gate"}, 0},
        GoldenCase{
            "applies_Pset_WallCommon", {"applies", schemaFile, "--defs", psdFolder, "Pset_WallCommon"}, 0},
        GoldenCase{"applies_Pset_DoorCommon",
                   {"applies", "--json", schemaFile, "--defs", psdFolder, "Pset_DoorCommon"},
                   0},
        GoldenCase{"lint", {"lint", schemaFile, psdFolder}, 1},
        GoldenCase{"lint", {"lint", "--json", schemaFile, psdFolder}, 1},
        GoldenCase{"xmlconfig", {"xmlconfig", schemaFile, configFile}, 1},
        GoldenCase{"xmlconfig", {"xmlconfig", "--json", schemaFile, configFile}, 1}),
    [](const auto& param) {
        const auto& args = param.param.args;
        // GoogleTest demands unique names within a suite, so the JSON twin of a text case gets a
        // suffix: info and info_json. The dump case has no --json argument and is therefore named
        // plain dump, although its golden file ends in .json.
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        return param.param.name + (json ? "_json" : "");
    });

// ---------------------------------------------------------------------------------------------
// Exit statuses and messages.

struct StatusCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    // Without a value standard output is not checked at all; an empty string, by contrast, demands
    // that nothing was printed there.
    std::optional<std::string> out;
    // A fragment that standard error must contain. An empty fragment is found in any text, so it
    // demands nothing, and in particular not that standard error is empty.
    std::string errContains;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, ExitStatusAndMessage) {
    const auto& c = GetParam();
    const auto run = runTool(c.args);
    // Both streams are printed on a mismatch, since a wrong status is mostly explained by what the
    // tool said.
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.out) {
        EXPECT_EQ(run.out, *c.out);
    }
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
}

// The statuses follow one pattern: 2 for a wrong command line or input that cannot be used, 1 when
// the tool worked but the answer is negative or there are findings, 0 otherwise. Several cases
// work as pairs and should be changed together: the same two files pass lint by default and fail
// it with --fail-on warning, and a set name is found in any case while a property name must match
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Commands, Status,
    ::testing::Values(
        StatusCase{"NoCommand", {}, 2, std::nullopt, "subcommand"},
        StatusCase{"UnknownCommand", {"frobnicate"}, 2, std::nullopt, "subcommand"},
        StatusCase{"UnknownOption", {"info", "--colour", schemaFile}, 2, std::nullopt, "--colour"},
        StatusCase{"MissingSchema", {"info", "nope.exp"}, 2, "", "nope.exp"},
        StatusCase{"SchemaIsAFolder", {"dump", "Examples/Data"}, 2, "", "Examples/Data"},
        StatusCase{"NoSchemaLine", {"info", psdFolder + "/Pset_WallCommon.xml"}, 2, "", "SCHEMA"},
        StatusCase{"UnknownEntity", {"entity", schemaFile, "IfcNothing"}, 1, "", "IfcNothing"},
        StatusCase{"TypeIsNoEntity", {"entity", schemaFile, "IfcLabel"}, 1, "", "IfcLabel"},
        StatusCase{"EntityIsNoType", {"type", schemaFile, "IfcWall"}, 1, "", "IfcWall"},
        StatusCase{"MissingDefinitions", {"check", schemaFile, "nope/"}, 2, "", "nope/"},
        StatusCase{"MissingConfig", {"xmlconfig", schemaFile, "nope.xml"}, 2, "", "nope.xml"},
        StatusCase{"ConfigNotXml", {"xmlconfig", schemaFile, schemaFile}, 2, "", "MINI_IFC.exp:"},
        StatusCase{"SetsWithoutEntity", {"sets", schemaFile, "--defs", psdFolder}, 2, "", "ENTITY"},
        StatusCase{"ExportWithoutOut", {"export", schemaFile, "--defs", psdFolder}, 2, "", "--out"},
        StatusCase{"Version", {"--version"}, 0, "ifcpset 0.1.0\n", ""},
        StatusCase{"LintMissingPath", {"lint", schemaFile, "nope/"}, 2, "", "nope/"},
        StatusCase{"LintUnknownFormat", {"lint", "--format", "xml", schemaFile, psdFolder}, 2, "", "xml"},
        StatusCase{
            "LintCleanFile", {"lint", "-q", schemaFile, psdFolder + "/Pset_WallCommon.xml"}, 0, "", ""},
        StatusCase{"LintWarningsPassByDefault",
                   {"lint", schemaFile, psdFolder + "/Pset_WallCommon.xml",
                    psdFolder + "/drafts/Pset_WallCommon_Old.xml"},
                   0,
                   std::nullopt,
                   "2 files linted: 0 errors, 1 warning, 0 notes"},
        StatusCase{"LintFailOnWarning",
                   {"lint", "-q", "--fail-on", "warning", schemaFile, psdFolder + "/Pset_WallCommon.xml",
                    psdFolder + "/drafts/Pset_WallCommon_Old.xml"},
                   1,
                   std::nullopt,
                   ""},
        StatusCase{"NoSetForEntity", {"sets", schemaFile, "--defs", psdFolder, "-q", "IfcRoot"}, 1, "", ""},
        StatusCase{
            "UnknownPredefinedType",
            {"sets", schemaFile, "--defs", psdFolder, "IfcWall/CURTAIN"},
            1,
            "",
            "'CURTAIN' is not a predefined type of IfcWall; valid: MOVABLE, PARAPET, SOLIDWALL, USERDEFINED"},
        StatusCase{"PredefinedTypeWithoutAttribute",
                   {"sets", schemaFile, "--defs", psdFolder, "IfcSlab/FLOOR"},
                   1,
                   "",
                   "IfcSlab has no PredefinedType attribute"},
        StatusCase{"AppliesWithoutSet", {"applies", schemaFile, "--defs", psdFolder}, 2, "", "SETNAME"},
        StatusCase{"AppliesOfAnUnknownSet",
                   {"applies", schemaFile, "--defs", psdFolder, "-q", "Pset_Nothing"},
                   1,
                   "",
                   "no set 'Pset_Nothing'"},
        StatusCase{"AppliesToNothing",
                   {"applies", schemaFile, "--defs", psdFolder, "-q", "Pset_SlabCommon"},
                   1,
                   "",
                   ""},
        StatusCase{"PropertyOfASet",
                   {"property", schemaFile, "--defs", psdFolder, "Pset_WallCommon.IsExternal"},
                   0,
                   "IfcBoolean\n",
                   "ifcpset: definitions: 6 errors, 1 file not usable, 3 soft assertions;"},
        StatusCase{"SetNamesIgnoreCase",
                   {"property", schemaFile, "-d", psdFolder, "pset_wallcommon.IsExternal"},
                   0,
                   "IfcBoolean\n",
                   ""},
        StatusCase{"MemberNamesAreExact",
                   {"property", schemaFile, "-d", psdFolder, "Pset_WallCommon.isexternal"},
                   1,
                   "\n",
                   ""},
        StatusCase{"PropertyOfAQuantity",
                   {"property", schemaFile, "-d", psdFolder, "Qto_SlabBaseQuantities.GrossArea"},
                   0,
                   "IfcAreaMeasure\n",
                   ""},
        StatusCase{"PropertyOfAnInheritedAttribute",
                   {"property", schemaFile, "-d", psdFolder, "IfcWall.Name"},
                   0,
                   "IfcLabel\n",
                   ""},
        StatusCase{
            "PropertyWithoutDot", {"property", schemaFile, "-d", psdFolder, "Pset_WallCommon"}, 1, "\n", ""}),
    [](const auto& param) { return param.param.name; });

TEST(Help, EveryCommandDescribesItsOptions) {
    // The list is kept by hand, so a new subcommand has to be added here to be covered.
    for (const std::string command : {"info", "entity", "type", "dump", "check", "sets", "applies",
                                      "property", "export", "xmlconfig", "diff", "lint"}) {
        SCOPED_TRACE(command);
        const auto run = runTool({command, "--help"});
        EXPECT_EQ(run.status, 0);
        // The option is looked for on standard output, so help that goes to standard error fails
        // as well.
        EXPECT_NE(run.out.find("--quiet"), std::string::npos) << run.out;
    }
}

// ---------------------------------------------------------------------------------------------
// lint

TEST(Lint, SarifHasTheRequiredFieldsAndTheFindingsOfJson) {
    // The two runs differ in the output form alone, so the findings must come out in the same
    // number and order and can be compared index by index below.
    const auto sarif = jsonOf(runTool({"lint", "-q", "--format", "sarif", schemaFile, psdFolder}));
    const auto json = jsonOf(runTool({"lint", "-q", "--json", schemaFile, psdFolder}));
    EXPECT_EQ(sarif["version"], "2.1.0");
    EXPECT_TRUE(sarif["$schema"].is_string());
    // These checks end the test because the code after them indexes into the arrays; on a const
    // value an index past the end is undefined behaviour in the JSON library.
    ASSERT_EQ(sarif["runs"].size(), 1u);
    const auto& run = sarif["runs"][0];
    EXPECT_EQ(run["tool"]["driver"]["name"], "ifcpset");
    const auto& rules = run["tool"]["driver"]["rules"];
    ASSERT_TRUE(rules.is_array());
    std::set<std::string> ids;
    for (const auto& rule : rules) {
        ASSERT_TRUE(rule["id"].is_string());
        // insert reports false for an id that is already there, so a rule listed twice fails.
        EXPECT_TRUE(ids.insert(rule["id"].get<std::string>()).second);
        EXPECT_TRUE(rule["shortDescription"]["text"].is_string());
    }
    const auto& results = run["results"];
    ASSERT_EQ(results.size(), json["findings"].size());
    // Without this check two empty lists would agree and the loop below would test nothing.
    ASSERT_GT(results.size(), 0u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& result = results[i];
        const auto& finding = json["findings"][i];
        EXPECT_EQ(result["ruleId"], finding["code"]);
        // SARIF names the rule of a result twice, by id and by position in the rules array counted
        // from 0. Both must lead to the same rule; a viewer may use either.
        EXPECT_EQ(rules[result["ruleIndex"].get<std::size_t>()]["id"], result["ruleId"]);
        EXPECT_EQ(result["level"], finding["severity"]);
        // The SARIF message joins the set name and the message of the JSON finding. Its start and
        // end are compared, which leaves the separator between them free.
        const std::string text = result["message"]["text"];
        EXPECT_TRUE(text.starts_with(finding["set"].get<std::string>()) &&
                    text.ends_with(finding["message"].get<std::string>()))
            << text;
        const auto& location = result["locations"].at(0)["physicalLocation"];
        EXPECT_EQ(location["artifactLocation"]["uri"], finding["file"]);
        EXPECT_EQ(location["region"]["startLine"], finding["line"]);
        // SARIF counts columns from 1, so 0 would mean that an unknown column had been passed
        // through.
        EXPECT_GE(location["region"]["startColumn"].get<int>(), 1);
    }
}

TEST(Lint, TextLinesHaveTheFormOfCompilerDiagnostics) {
    const auto run = runTool({"lint", "-q", schemaFile, psdFolder});
    EXPECT_EQ(run.status, 1);
    // Fits a line such as a/b.xml:3:5: error: some text [some-code]. The path part admits no
    // colon, which holds for the relative paths used here, and the code in brackets consists of
    // lower-case letters and hyphens.
    const std::regex form(R"(^[^:]+:[0-9]+:[0-9]+: (error|warning|note): .+ \[[a-z-]+\]$)");
    std::istringstream lines(run.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    // One line for each finding of the JSON form: with -q, standard output must hold no summary or
    // blank line, since every line was counted above.
    EXPECT_EQ(count, jsonOf(runTool({"lint", "-q", "--json", schemaFile, psdFolder}))["findings"].size());
    EXPECT_EQ(run.out.find("Source/"), std::string::npos);
}

TEST(Lint, AFolderWithoutDefinitionFilesIsAnError) {
    // The folder exists and holds a file, so the error must come from finding no file of the right
    // kind and not from a folder that cannot be opened.
    const auto dir = scratchDir() / "lint-empty";
    writeFile(dir / "readme.txt", "nothing to lint");
    const auto run = runTool({"lint", schemaFile, dir.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no definition file"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------------------------------------
// check

TEST(Check, JsonListingAndDumpFileAgree) {
    const auto dump = scratchDir() / "listing.txt";
    const auto json = jsonOf(runTool({"check", "--json", "--dump", dump.string(), schemaFile, psdFolder}));
    // Rebuilds the listing from the JSON errors as set;severity;subject;message, for example
    // Pset_DoorCommon;Error;Colour;Unknown xml node. The dump file must equal this text byte for
    // byte.
    std::string lines;
    for (const auto& error : json["errors"])
        lines += error["set"].get<std::string>() + ";" + error["severity"].get<std::string>() + ";" +
                 error["subject"].get<std::string>() + ";" + error["message"].get<std::string>() + "\n";
    EXPECT_EQ(ifctest::readFile(dump), lines);
    // Standard output of the text form goes on after the errors, so only its beginning, as long as
    // the rebuilt listing, is compared.
    EXPECT_EQ(runTool({"check", "-q", schemaFile, psdFolder}).out.substr(0, lines.size()), lines);
    // The draft's mismatched end tag stands on line 6 of the file.
    ASSERT_EQ(json["fileErrors"].size(), 1u);
    EXPECT_EQ(json["fileErrors"][0]["file"], psdFolder + "/drafts/Pset_WallDraft.xml");
    EXPECT_EQ(json["fileErrors"][0]["line"], 6);
    EXPECT_EQ(json["errors"][0]["file"], psdFolder + "/Pset_DoorCommon.xml");
}

TEST(Check, UnwritableDumpFileIsReported) {
    // The parent folder is deliberately not created, so opening the dump file fails.
    const std::string target = (scratchDir() / "no-such-folder" / "listing.txt").string();
    const auto run = runTool({"check", "-q", "--dump", target, schemaFile, psdFolder});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    // The listing still reaches standard output; the failed dump changes the status to 2 but does
    // not cost the user the result.
    EXPECT_NE(run.out.find("Pset_DoorCommon;Error;Colour;Unknown xml node\n"), std::string::npos);
}

TEST(Check, UnusableFilesAreReportedAndTheOthersChecked) {
    const auto dir = scratchDir() / "mixed";
    writeFile(dir / "Notes.xml", "<?xml version=\"1.0\"?>\n<Notes>not a set</Notes>\n");
    writeFile(dir / "a" / "Broken.xml", "<PropertySetDef>\n  <Name>Pset_Broken</Nam>\n</PropertySetDef>\n");
    writeFile(dir / "a" / "b" / "Pset_Ok.XML", R"(<PropertySetDef>
  <Name>Pset_Ok</Name>
  <ApplicableClasses><ClassName>IfcWall</ClassName></ApplicableClasses>
</PropertySetDef>
)");
    writeFile(dir / "readme.txt", "not a definition file");
    const auto json = jsonOf(runTool({"check", "--json", schemaFile, dir.string()}));
    // The three are Notes.xml, Broken.xml and Pset_Ok.XML; readme.txt is not counted.
    EXPECT_EQ(json["files"], 3);
    EXPECT_EQ(json["accepted"], 1);
    ASSERT_EQ(json["fileErrors"].size(), 2u);
    // Notes.xml comes before a/Broken.xml because a capital N sorts before a small a as a byte.
    EXPECT_EQ(json["fileErrors"][0]["file"], (dir / "Notes.xml").string());
    EXPECT_NE(json["fileErrors"][0]["message"].get<std::string>().find("'Notes'"), std::string::npos);
    EXPECT_EQ(json["fileErrors"][1]["line"], 2);
    EXPECT_EQ(runTool({"check", "-q", schemaFile, dir.string()}).status, 1);

    // A path to one file is accepted in place of a folder. The summary is compared in full to pin
    // the singular forms "1 file" and "1 set".
    const auto clean = runTool({"check", schemaFile, (dir / "a" / "b" / "Pset_Ok.XML").string()});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "1 file read: 1 set accepted, 0 refused, 0 discarded as duplicates; 0 errors; "
                         "0 soft assertions\n");
}

// Files are taken in the order of their paths element by element ("b" before "b-c" before "b.c", "x"
// before "x.xml"), though "/" sorts after "-" and "." as a byte.
TEST(Check, NestedFoldersAreReadInElementOrder) {
    const auto dir = scratchDir() / "order";
    const std::vector<std::string> expected = {"a.xml",       "b/z.xml",   "b-c/y.xml",
                                               "b.c/x/w.xml", "b.c/x.xml", "bb.xml"};
    // The files are made in the reverse of the expected order, so a tool that listed them in order
    // of creation would not pass by luck.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        writeFile(dir / *it, "<Notes/>");
    // Every file has a root that is no set, so each one ends up in fileErrors, and that list shows
    // the order in which the files were taken.
    const auto json = jsonOf(runTool({"check", "--json", schemaFile, dir.string()}));
    std::vector<std::string> files;
    for (const auto& problem : json["fileErrors"])
        files.push_back(fs::path(problem["file"].get<std::string>()).lexically_relative(dir).string());
    EXPECT_EQ(files, expected);
}

// Files are read side by side but collected in path order: soft assertions raised while reading a file
// (a UnitType without its type) and while checking it (a type the schema lacks) follow the files, and every
// thread count gives the output of one.
TEST(Check, ThreadCountDoesNotChangeTheOutput) {
    const auto dir = scratchDir() / "threads";
    for (int k = 0; k < 24; ++k) {
        // The leading zero makes the order of the paths the order of the numbers; without it
        // Pset_T10 would come before Pset_T2.
        const std::string name = "Pset_T" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        // Odd files name a type the schema lacks, which is noticed while checking; even files have
        // a UnitType without its type, which is noticed while reading. Alternating them shows
        // whether messages of the two stages are kept together file by file.
        const std::string type = k % 2 ? "<TypePropertyReferenceValue reftype=\"IfcNoSuchType\"/>"
                                       : "<TypePropertySingleValue><UnitType/></TypePropertySingleValue>";
        // File 5 carries the set name of file 4, which gives the one duplicate expected below.
        // Which of the two is the duplicate depends on the order of collection, so a race between
        // threads would show.
        writeFile(dir / (name + ".xml"), "<PropertySetDef><Name>" + (k == 5 ? "Pset_T04" : name) +
                                             "</Name><ApplicableClasses><ClassName>IfcWall</ClassName>"
                                             "</ApplicableClasses><PropertyDefs><PropertyDef><Name>P</Name>"
                                             "<PropertyType>" +
                                             type +
                                             "</PropertyType></PropertyDef></PropertyDefs></PropertySetDef>");
    }
    // Sorts between Pset_T07.xml and Pset_T08.xml, so a file that does not parse stands in the
    // middle of the others.
    writeFile(dir / "Pset_T07b.xml", "<PropertySetDef><Name>broken</Nam></PropertySetDef>");

    const auto single = runTool({"check", "--json", "-j", "1", schemaFile, dir.string()});
    const auto json = jsonOf(single);
    std::vector<std::string> expected;
    // An odd file gives one message and an even file two, so 12 + 24 = 36 messages are expected in
    // file order. The duplicate file 5 still gives its message. The spelling in the texts is that
    // of the messages compared with.
    for (int k = 0; k < 24; ++k)
        if (k % 2)
            expected.push_back("Excpeted name to exist in schema");
        else
            expected.insert(expected.end(), {"Could not find attribute", "Entity not found"});
    std::vector<std::string> raised;
    for (const auto& record : json["softAssertions"])
        raised.push_back(record["message"]);
    EXPECT_EQ(raised, expected);
    EXPECT_EQ(json["duplicates"], 1);
    // The folder holds 25 files, so 64 also covers more threads than there is work for.
    for (const std::string jobs : {"2", "7", "64"}) {
        SCOPED_TRACE(jobs);
        const auto many = runTool({"check", "--json", "-j", jobs, schemaFile, dir.string()});
        EXPECT_EQ(many.out, single.out);
        EXPECT_EQ(many.status, single.status);
        // The text form is compared as well, with the long spelling of the option, and here
        // standard error must match too, since that is where soft assertions are printed.
        const auto text = runTool({"check", "--jobs", jobs, schemaFile, dir.string()});
        const auto textSingle = runTool({"check", "-j", "1", schemaFile, dir.string()});
        EXPECT_EQ(text.out, textSingle.out);
        EXPECT_EQ(text.err, textSingle.err);
    }
    EXPECT_EQ(runTool({"check", "-j", "0", schemaFile, dir.string()}).status, 2);
}

TEST(Check, QuietHidesSoftAssertions) {
    const auto loud = runTool({"check", schemaFile, psdFolder});
    EXPECT_EQ(occurrences(loud.err, "soft assertion: "),
              jsonOf(runTool({"check", "--json", schemaFile, psdFolder}))["softAssertions"].size());
    // Guards the comparison above against passing with 0 on both sides.
    EXPECT_GT(occurrences(loud.err, "soft assertion: "), 0u);
    EXPECT_EQ(runTool({"check", "--quiet", schemaFile, psdFolder}).err, "");
}

// ---------------------------------------------------------------------------------------------
// export

TEST(Export, WritesOneFilePerAcceptedSetThatChecksAgain) {
    const auto out = scratchDir() / "export-ids";
    const auto run =
        runTool({"export", "-q", schemaFile, "--defs", psdFolder, "--out", out.string(), "--generate-ids"});
    // Export ends with 0 although check of the same folder ends with 1: definitions that are not
    // accepted are left out and do not make the export fail.
    ASSERT_EQ(run.status, 0) << run.err;
    const auto files = ifctest::filesUnder(out, ".xml");
    ASSERT_EQ(files.size(), 4u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto text = ifctest::readFile(file);
        // rfind with position 0 tries just the start of the name, so this asks whether the name
        // begins with Qto_.
        const bool quantities = file.filename().string().rfind("Qto_", 0) == 0;
        EXPECT_NE(text.find(quantities ? "\n<QtoSetDef" : "\n<PropertySetDef"), std::string::npos);
        const std::string tag = quantities ? "QtoDef" : "PropertyDef";
        // As many opening tags with an id as closing tags means that every definition got one. The
        // blank after the tag name and the bracket in the closing tag keep the plural wrapper
        // PropertyDefs out of both counts.
        EXPECT_EQ(occurrences(text, "<" + tag + " ifdguid=\""), occurrences(text, "</" + tag + ">"));
        EXPECT_GT(occurrences(text, "</" + tag + ">"), 0u);
        EXPECT_EQ(occurrences(text, "<QtoSetDef"), quantities ? 1u : 0u);
    }
    // The exported files go through check again: all four must be read and accepted, so the writer
    // and the reader agree on the format.
    const auto again = jsonOf(runTool({"check", "--json", schemaFile, out.string()}));
    EXPECT_EQ(again["accepted"], 4);
    EXPECT_EQ(again["fileErrors"].size(), 0u);

    // A second folder keeps the files with ids out of this half, which shows that ids appear on
    // request and not by default.
    const auto plain = scratchDir() / "export-plain";
    ASSERT_EQ(runTool({"export", "-q", schemaFile, "--defs", psdFolder, "--out", plain.string()}).status, 0);
    EXPECT_EQ(occurrences(ifctest::readFile(plain / "Qto_SlabBaseQuantities.xml"), "ifdguid"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Bad input never crashes the tool.

TEST(Robustness, GarbageInputEndsWithAStatus) {
    const auto dir = scratchDir() / "garbage";
    std::string noise;
    // A linear congruential generator with a fixed seed gives the same bytes in every run, so a
    // failure can be repeated. The arithmetic is unsigned because it is meant to wrap around, and
    // bits 16 to 23 are taken because the lowest bits of such a generator repeat after a short
    // cycle.
    unsigned state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>((state >> 16) & 0xff);
    }
    const auto wall = ifctest::readFile(fs::path(IFCPSET_SOURCE_DIR) / psdFolder / "Pset_WallCommon.xml");
    const auto schema = ifctest::readFile(fs::path(IFCPSET_SOURCE_DIR) / schemaFile);
    // The line in front lets the tool find a schema, so that the noise reaches the parser and is
    // not turned away for lacking a SCHEMA line.
    writeFile(dir / "noise.exp", "SCHEMA X;\n" + noise);
    writeFile(dir / "half.exp", schema.substr(0, schema.size() / 2));
    writeFile(dir / "defs" / "noise.xml", noise);
    writeFile(dir / "defs" / "half.xml", wall.substr(0, wall.size() / 2));
    writeFile(dir / "defs" / "empty.xml", "");
    for (const std::string file : {"noise.exp", "half.exp"}) {
        SCOPED_TRACE(file);
        const auto path = (dir / file).string();
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"info", path},
                 {"dump", path},
                 {"check", path, (dir / "defs").string()},
                 {"sets", path, "--defs", (dir / "defs").string(), "IfcWall"},
                 {"xmlconfig", path, (dir / "defs" / "half.xml").string()}}) {
            const auto run = runTool(args);
            EXPECT_GE(run.status, 0) << args[0] << ": ended by a signal\n" << run.err;
            // The statuses 0 to 2 are the ones the tool uses. The upper bound matters for crashes
            // too: when a shell reports a signal of its child, it does so as a status above 128
            // and not as -1.
            EXPECT_LE(run.status, 2) << args[0];
        }
    }
    // Now the schema is good and only the definitions are bad: each of the three files, the empty
    // one included, must be reported as a file error.
    const auto json = jsonOf(runTool({"check", "--json", "-q", schemaFile, (dir / "defs").string()}));
    EXPECT_EQ(json["files"], 3);
    EXPECT_EQ(json["fileErrors"].size(), 3u);

    // The number has far more than the 19 digits of the largest signed 64-bit integer. The tool
    // must end with status 2 and name the file instead of continuing with a wrong value or dying
    // from an exception.
    writeFile(dir / "big.exp", R"(SCHEMA X;
ENTITY A;
  B : INTEGER;
 WHERE
  WR1 : B < 999999999999999999999999999;
END_ENTITY;
END_SCHEMA;
)");
    const auto big = runTool({"info", (dir / "big.exp").string()});
    EXPECT_EQ(big.status, 2);
    EXPECT_NE(big.err.find("big.exp"), std::string::npos) << big.err;
}

// ---------------------------------------------------------------------------------------------
// The real corpus.

std::string corpusPath(const std::string& relative) {
    return (ifctest::dataDir() / relative).string();
}

// Lines whose first word, after blanks, is `keyword` followed by a blank.
std::size_t declarations(const std::string& text, const std::string& keyword) {
    std::istringstream in(text);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank lines give npos and are skipped. The keyword must come first on its line, so "TYPE
        // IfcLabel = STRING;" counts for TYPE and "END_TYPE;" does not; the blank required after
        // it keeps out longer words that begin alike.
        const auto start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, keyword.size(), keyword) == 0 &&
            line.size() > start + keyword.size() && (line[start + keyword.size()] == ' '))
            ++count;
    }
    return count;
}

TEST(Corpus, InfoCountsTheDeclarationsOfEverySchema) {
    // The macro must stand directly in the test body: the skip and the failure in it return from
    // the function they are in, and from a helper the test would simply go on.
    IFC_REQUIRE_CORPUS();
    for (const auto& file : ifctest::filesUnder(ifctest::dataDir() / "express", ".exp")) {
        SCOPED_TRACE(file.string());
        const auto text = ifctest::readFile(file);
        const auto run = runTool({"info", "--json", file.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto json = jsonOf(run);
        // The schema files are named after the schema they declare, so the expected name comes
        // from the path.
        EXPECT_EQ(json["name"], file.stem().string());
        EXPECT_EQ(json["types"], declarations(text, "TYPE"));
        EXPECT_EQ(json["entities"], declarations(text, "ENTITY"));
        EXPECT_EQ(json["functions"], declarations(text, "FUNCTION"));
        EXPECT_EQ(json["rules"], declarations(text, "RULE"));
        EXPECT_EQ(json["typesByKind"]["enumeration"], occurrences(text, "= ENUMERATION OF"));
        EXPECT_EQ(json["typesByKind"]["select"], occurrences(text, "= SELECT"));
        EXPECT_EQ(json["softAssertions"].size(), 0u) << json["softAssertions"].dump(1);
        // Strictly more rules than clauses means that at least one clause has several rules, so a
        // reader that stopped after the first rule of each clause would fail.
        EXPECT_GT(json["whereRules"].get<std::size_t>(), json["whereClauses"].get<std::size_t>());
    }
}

// The set name and the applicable class names of a definition file, read from its text.
struct SetFacts {
    std::string name;
    std::vector<std::string> classes;
};

SetFacts setFacts(const std::string& text) {
    SetFacts facts;
    // regex_search stops at the first match, so the first Name in the text is taken as that of the
    // set and the names of its properties further down are ignored.
    static const std::regex name("<Name>([^<]*)</Name>");
    // The group ends at a slash, so an entry such as IfcDoor/GATE gives the class IfcDoor and the
    // predefined type is dropped.
    static const std::regex className("<ClassName>([^</]*)[^<]*</ClassName>");
    std::smatch match;
    if (std::regex_search(text, match, name))
        facts.name = match[1];
    for (std::sregex_iterator it(text.begin(), text.end(), className), end; it != end; ++it)
        facts.classes.push_back((*it)[1]);
    return facts;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(Corpus, SetsOfIfcWallInIfc4AreThoseNamingItsChain) {
    IFC_REQUIRE_CORPUS();
    // The supertypes of IfcWall from the root down, written out by hand. Their order matters: the
    // expected list is built level by level in this order.
    const std::vector<std::string> chain{"IfcRoot",    "IfcObjectDefinition", "IfcObject", "IfcProduct",
                                         "IfcElement", "IfcBuildingElement",  "IfcWall"};
    Json expected = Json::array();
    std::vector<SetFacts> sets;
    for (const auto& file : ifctest::filesUnder(ifctest::dataDir() / "psd" / "IFC4", ".xml"))
        sets.push_back(setFacts(ifctest::readFile(file)));
    for (const auto& level : chain) {
        // The key in capitals sorts the sets of a level without regard to case and merges names
        // that differ in case alone, the later file winning. A set that names two classes of the
        // chain is listed once for each of them.
        std::map<std::string, std::string> byUpperName;
        for (const auto& facts : sets) {
            if (std::find(facts.classes.begin(), facts.classes.end(), level) != facts.classes.end())
                byUpperName[upper(facts.name)] = facts.name;
        }
        for (const auto& [key, name] : byUpperName)
            expected.push_back({{"name", name}, {"level", level}});
    }
    const auto run = runTool({"sets", "--json", "-q", corpusPath("express/IFC4.exp"), "--defs",
                              corpusPath("psd/IFC4"), "IfcWall"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each entry is cut down to the two members compared, in the same order as in the expected
    // list, because ordered objects are equal only when their members come in the same order.
    Json actual = Json::array();
    for (const auto& set : jsonOf(run))
        actual.push_back({{"name", set["name"]}, {"level", set["level"]}});
    EXPECT_EQ(actual, expected);
    // A known pair must be present, so two empty lists cannot pass as equal.
    EXPECT_NE(
        std::find(actual.begin(), actual.end(), Json{{"name", "Pset_WallCommon"}, {"level", "IfcWall"}}),
        actual.end());
}

TEST(Corpus, PropertyTypesInIfc4) {
    IFC_REQUIRE_CORPUS();
    const auto schema = corpusPath("express/IFC4.exp");
    const auto defs = corpusPath("psd/IFC4");
    // The second name has its set in capitals but its property spelled exactly. An empty type
    // means that nothing is found, for which the tool prints an empty line and ends with 1.
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"Pset_WallCommon.IsExternal", "IfcBoolean"},
             {"PSET_WALLCOMMON.ThermalTransmittance", "IfcThermalTransmittanceMeasure"},
             {"Qto_WallBaseQuantities.Length", "IfcLengthMeasure"},
             {"IfcWall.Name", "IfcLabel"},
             {"Pset_WallCommon.Nothing", ""}}) {
        SCOPED_TRACE(name);
        const auto run = runTool({"property", "-q", schema, "--defs", defs, name});
        EXPECT_EQ(run.out, type + "\n");
        EXPECT_EQ(run.status, type.empty() ? 1 : 0);
    }
}

TEST(Corpus, CheckOfEachDefinitionFolderExitsAsItsListingSays) {
    IFC_REQUIRE_CORPUS();
    for (const auto& [schema, folder] :
         std::vector<std::pair<std::string, std::string>>{{"express/IFC2X3.exp", "psd/IFC2X3"},
                                                          {"express/IFC4.exp", "psd/IFC4"},
                                                          {"express/IFC4X3_ADD1.exp", "psd/IFC4X3_ADD1"}}) {
        SCOPED_TRACE(folder);
        const auto files = ifctest::filesUnder(ifctest::dataDir() / folder, ".xml");
        const auto text = runTool({"check", "-q", corpusPath(schema), corpusPath(folder)});
        const auto run = runTool({"check", "--json", "-q", corpusPath(schema), corpusPath(folder)});
        const auto json = jsonOf(run);
        EXPECT_EQ(json["files"], files.size());
        // Every file must end in exactly one of the three groups, so none may be lost or counted
        // twice.
        EXPECT_EQ(json["accepted"].get<std::size_t>() + json["refused"].get<std::size_t>() +
                      json["duplicates"].get<std::size_t>(),
                  files.size());
        EXPECT_EQ(json["fileErrors"].size(), 0u);
        const std::size_t listed = occurrences(text.out, ";Error;");
        EXPECT_EQ(listed, json["errors"].size());
        // The text form has one line for each error, one for each duplicate and one more: 3 errors
        // and 2 duplicates would give 6 line ends.
        EXPECT_EQ(occurrences(text.out, "\n"), listed + json["duplicates"].get<std::size_t>() + 1);
        // Duplicates alone leave the status at 0; errors make it 1.
        EXPECT_EQ(run.status, listed ? 1 : 0);
        EXPECT_EQ(text.status, run.status);
    }
}

TEST(Corpus, XmlConfigurationsOfIfc4) {
    IFC_REQUIRE_CORPUS();
    const auto schema = corpusPath("express/IFC4.exp");
    const auto add2 = corpusPath("ifcxml/IFC4_ADD2_config.xml");
    const auto text = ifctest::readFile(add2);
    const auto run = runTool({"xmlconfig", "--json", schema, add2});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = jsonOf(run);
    // The blank at the end of the searched text ends the tag name, so longer tags that begin alike
    // and closing tags are not counted.
    EXPECT_EQ(json["attributes"].size(), occurrences(text, "<cnf:attribute "));
    EXPECT_EQ(json["inverses"].size(), occurrences(text, "<cnf:inverse "));
    EXPECT_EQ(json["uosElement"], "ifcXML");
    EXPECT_EQ(json["schema"]["targetNamespace"], "http://www.buildingsmart-tech.org/ifcXML/IFC4/Add2");
    EXPECT_EQ(json["schema"]["prefix"], "ifc");
    for (const auto& record : json["inverses"])
        EXPECT_FALSE(record["entity"].is_null()) << record.dump();

    // The id IFC4x1 is not the schema's name IFC4: reported, and nothing is attached.
    const auto other =
        jsonOf(runTool({"xmlconfig", "--json", "-q", schema, corpusPath("ifcxml/IFC4x1_RC3.xml")}));
    EXPECT_EQ(other["attributes"].size(), 0u);
    ASSERT_EQ(other["softAssertions"].size(), 1u);
    EXPECT_EQ(other["softAssertions"][0]["message"], "Illegal ifc version");
    // Status 1 comes from a mismatch of versions that is recorded just as a soft assertion, so
    // such a record is enough to fail this command.
    EXPECT_EQ(runTool({"xmlconfig", "-q", schema, corpusPath("ifcxml/IFC4x1_RC3.xml")}).status, 1);
}

// ---------------------------------------------------------------------------------------------
// diff

// The example schema with one enumeration item less, one attribute no longer optional, and a WHERE
// rule respaced (which is no change).
fs::path changedExampleSchema() {
    std::string text = ifctest::readFile(fs::path(IFCPSET_SOURCE_DIR) / schemaFile);
    // Replaces the first occurrence. The check ends the lambda and not the function around it, so
    // when the example schema no longer holds a fragment the failure is recorded, the text stays
    // as it was, and a comparison further on is likely to fail too.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The fragments must match the example schema to the blank. Editing that file, or these three
    // changes, also means editing the exact output expected in the diff tests.
    replace("  ,GATE\n", "");
    replace("  Thickness : OPTIONAL IfcPositiveLengthMeasure;", "  Thickness : IfcPositiveLengthMeasure;");
    replace("EXISTS (SELF\\IfcObject.ObjectType)", "EXISTS(  SELF\\IfcObject.ObjectType )");
    const auto path = scratchDir() / "MINI_IFC_changed.exp";
    writeFile(path, text);
    return path;
}

TEST(Diff, ExitStatusSaysWhetherAnythingDiffers) {
    const auto changed = changedExampleSchema().string();
    // Schema and definitions are each compared with themselves, so both halves of the diff must
    // come out empty for status 0.
    const auto same = runTool({"diff", schemaFile, schemaFile, "--defs", psdFolder, psdFolder, "-q"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("No differences."), std::string::npos) << same.out;
    EXPECT_EQ(runTool({"diff", schemaFile, changed}).status, 1);

    // Command lines that must be turned away with status 2: a missing second schema, a path that
    // does not exist, one definition folder where two are needed, two output forms at once, and an
    // unknown form. Status 1 already means "something differs", so an error must not use it.
    const std::vector<std::vector<std::string>> usage = {
        {"diff", schemaFile},
        {"diff", schemaFile, "nope.exp"},
        {"diff", schemaFile, changed, "--defs", psdFolder},
        {"diff", schemaFile, changed, "--defs", psdFolder, "nope/"},
        {"diff", schemaFile, changed, "--json", "--format", "markdown"},
        {"diff", schemaFile, changed, "--format", "html"},
    };
    for (const auto& args : usage) {
        const auto run = runTool(args);
        EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
        // Nothing may reach standard output, so that a script cannot take half a report for a
        // result.
        EXPECT_EQ(run.out, "") << args.back();
    }
}

TEST(Diff, TextMarkdownAndJsonTellTheSameChanges) {
    const auto changed = changedExampleSchema().string();
    const auto text = runTool({"diff", schemaFile, changed});
    // The whole output is compared, which also shows that the respaced WHERE rule is not listed.
    // Both schemas are called MINI_IFC because the edit leaves the SCHEMA line alone.
    EXPECT_EQ(text.out, "Schema MINI_IFC -> MINI_IFC\n\n"
                        "Types changed (1)\n"
                        "  IfcDoorTypeEnum\n"
                        "    enumeration item removed: GATE\n\n"
                        "Entities changed (1)\n"
                        "  IfcSlab\n"
                        "    attribute optional Thickness: true -> false\n\n");

    const auto markdown = runTool({"diff", "--format", "markdown", schemaFile, changed});
    EXPECT_NE(markdown.out.find("| Type | Change | Member | Old | New |\n|---|---|---|---|---|\n"
                                "| IfcDoorTypeEnum | enumeration item removed |  | GATE |  |\n"),
              std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("| IfcSlab | attribute optional | Thickness | true | false |\n"),
              std::string::npos)
        << markdown.out;

    const auto json =
        jsonOf(runTool({"diff", "--json", schemaFile, changed, "-d", psdFolder, psdFolder, "-q"}));
    // The same two changes again, plus an empty "sets" section from comparing the definitions with
    // themselves. The members must stand in this order, since ordered objects compare by position.
    EXPECT_EQ(json, Json::parse(R"({
      "old": "MINI_IFC", "new": "MINI_IFC",
      "types": {"added": [], "removed": [], "changed": [{"name": "IfcDoorTypeEnum", "changes": [
        {"what": "enumeration item removed", "subject": "", "old": "GATE", "new": ""}]}]},
      "entities": {"added": [], "removed": [], "changed": [{"name": "IfcSlab", "changes": [
        {"what": "attribute optional", "subject": "Thickness", "old": "true", "new": "false"}]}]},
      "sets": {"added": [], "removed": [], "changed": []}
    })"))
        << json.dump(2);
}

TEST(Corpus, DiffOfIfc4AndIfc4x3WithTheirDefinitions) {
    IFC_REQUIRE_CORPUS();
    const auto run = runTool({"diff", "--json", "-q", corpusPath("express/IFC4.exp"),
                              corpusPath("express/IFC4X3_ADD2.exp"), "--defs", corpusPath("psd/IFC4"),
                              corpusPath("psd/IFC4X3_ADD1")});
    EXPECT_EQ(run.status, 1) << run.err;
    const auto json = jsonOf(run);
    // A name that is not among the changed ones gives a failure and an empty array. Taking element
    // 0 of that array yields null, so the comparison after it fails in the ordinary way and the
    // test carries on.
    const auto changesOf = [&](const char* section, const std::string& name) {
        for (const auto& item : json[section]["changed"])
            if (item["name"] == name)
                return item["changes"];
        ADD_FAILURE() << name << " not among the changed " << section;
        return Json::array();
    };
    EXPECT_EQ(changesOf("entities", "IfcWall")[0],
              Json::parse(R"({"what": "supertype", "subject": "", "old": "IfcBuildingElement",
                              "new": "IfcBuiltElement"})"));
    const auto quantities = changesOf("sets", "Qto_WallBaseQuantities").dump();
    // The two names differ only in the case of one letter, yet the quantity is reported as renamed
    // and not as one removed and one added. The search text stops after "old", and it depends on
    // the order of the members in the dump.
    EXPECT_NE(quantities.find(R"({"what":"name","subject":"GrossFootPrintArea","old":"GrossFootprintArea")"),
              std::string::npos)
        << quantities;
}

TEST(IdsAudit, VerdictsAndTheThreeOutputForms) {
    IFC_REQUIRE_CORPUS();
    const std::string data = ifctest::dataDir().string();
    const std::string cases = data + "/ids/testcases/entity/";
    const std::string invalid = cases + "invalid-invalid_entities_always_fail.ids";
    const std::string clean = cases + "pass-a_matching_predefined_type_should_pass.ids";

    const auto text = runTool({"ids", "audit", "--data", data, invalid, clean});
    // One file with findings is enough for status 1, although the other one is clean.
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(std::regex_search(
        text.out,
        std::regex(
            R"(invalid_entities_always_fail\.ids:[0-9]+:[0-9]+: error: \[IFC4\] "IFCRABBIT" is not an entity of IFC4.* \[IDS011\])")))
        << text.out;
    EXPECT_NE(text.out.find("2 files audited: 1 clean, 1 with findings"), std::string::npos);

    const auto json = jsonOf(runTool({"ids", "audit", "--data", data, "--json", invalid, clean}));
    // The files come in the order of the arguments, so index 0 is the invalid one and index 1 the
    // clean one.
    ASSERT_EQ(json["files"].size(), 2u);
    EXPECT_EQ(json["files"][0]["status"], "content");
    EXPECT_EQ(json["files"][1]["status"], "ok");
    const auto& finding = json["files"][0]["findings"][0];
    EXPECT_EQ(finding["code"], "IDS011");
    EXPECT_GT(finding["line"].get<int>(), 0);
    // Just the presence of these keys is checked, so a value may be null when it does not apply to
    // a finding.
    for (const char* key :
         {"severity", "message", "specification", "facet", "release", "value", "suggestions", "column"})
        EXPECT_TRUE(finding.contains(key)) << key;

    const auto sarif = jsonOf(runTool({"ids", "audit", "--data", data, "--format", "sarif", invalid}));
    EXPECT_EQ(sarif["version"], "2.1.0");
    const auto& run = sarif["runs"][0];
    EXPECT_EQ(run["tool"]["driver"]["name"], "ifcpset");
    EXPECT_EQ(run["tool"]["driver"]["rules"][0]["id"], "IDS011");
    const auto& result = run["results"][0];
    EXPECT_EQ(result["ruleId"], "IDS011");
    EXPECT_EQ(result["level"], "error");
    // The path must come back exactly as it was given on the command line.
    EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], invalid);
    EXPECT_GT(result["locations"][0]["physicalLocation"]["region"]["startLine"].get<int>(), 0);

    EXPECT_EQ(runTool({"ids", "audit", "--data", data, clean}).status, 0);
    const auto missing = runTool({"ids", "audit", "--data", data, cases + "no-such-file.ids"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no-such-file.ids"), std::string::npos);
    // The file is good here; a data folder that does not exist is enough for status 2.
    EXPECT_EQ(runTool({"ids", "audit", "--data", "/nonexistent", clean}).status, 2);

    // Text that is not UTF-8 XML is one structure finding that says what it is; a file too large to be
    // an IDS file is not read at all.
    const auto utf16 = scratchDir() / "utf16.ids";
    // The length is passed because the text holds zero bytes, and the constructor from a plain
    // pointer would stop at the first one. The bytes FF FE in front are the byte order mark of
    // little-endian UTF-16.
    writeFile(utf16, std::string("\xff\xfe<\0i\0d\0s\0>\0", 10));
    const auto wide = runTool({"ids", "audit", "--data", data, utf16.string()});
    EXPECT_EQ(wide.status, 1);
    EXPECT_NE(wide.out.find("the text is UTF-16; UTF-8 is expected"), std::string::npos) << wide.out;
    EXPECT_EQ(occurrences(wide.out, "[IDS000]"), 1u) << wide.out;
    // A structure finding is printed at its element's line and column, as the content findings are.
    const auto structure = scratchDir() / "structure.ids";
    // The info element stands on the second line after two blanks, which is where the expected
    // position 2:3 comes from: lines and columns both count from 1.
    writeFile(
        structure,
        "<ids xmlns=\"http://standards.buildingsmart.org/IDS\">\n  <info/>\n  <specifications/>\n</ids>\n");
    const auto placed = runTool({"ids", "audit", "--data", data, structure.string()});
    EXPECT_EQ(placed.status, 1);
    EXPECT_NE(
        placed.out.find("structure.ids:2:3: error: Element '{http://standards.buildingsmart.org/IDS}info': "
                        "Missing child element(s)."),
        std::string::npos)
        << placed.out;
    const auto huge = scratchDir() / "huge.ids";
    writeFile(huge, "<ids/>");
    // Growing the file fills it with zero bytes without writing 65 MiB from the test. 65 << 20 is
    // 68157440 bytes, 1 MiB above the limit of 64 MiB.
    fs::resize_file(huge, std::uintmax_t{65} << 20);
    const auto tooLarge = runTool({"ids", "audit", "--data", data, huge.string()});
    EXPECT_EQ(tooLarge.status, 2);
    EXPECT_NE(tooLarge.err.find("larger than the 64 MiB"), std::string::npos) << tooLarge.err;
    // The scratch folder outlives the test process, so the large file is removed here.
    fs::remove(huge);
}

} // namespace
