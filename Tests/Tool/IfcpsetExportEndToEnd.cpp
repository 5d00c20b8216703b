// Runs the built ifcpset as a process: what export may and may not do to the files around it, the
// pset command, and why property answers nothing.
#include "Support/Corpus.h"
#include "Support/ScratchFolder.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string schemaFile = std::string(IFCPSET_SOURCE_DIR) + "/Examples/Data/MINI_IFC.exp";
const fs::path psdFolder = fs::path(IFCPSET_SOURCE_DIR) / "Examples/Data/psd";

using ifctest::ToolRun;

// The folder is made on the first call and shared by every test in the process, so tests keep
// apart only by the names they use beneath it, such as defs, fresh, occupied and inputs. A new
// test needs a name of its own.
fs::path scratch() {
    static const ifctest::ScratchFolder dir("ifcpset-export-e2e");
    return dir.path();
}

// A run that hangs is ended after a while and reported as ended by a signal (status -1).
ToolRun runTool(const std::vector<std::string>& args) {
    // SIGKILL cannot be caught or ignored, so even a tool blocked on a FIFO ends after 60 seconds.
    // With this signal timeout exits with 137 instead of its usual 124, which is why only 137 is
    // looked for below.
    ToolRun run =
        ifctest::runShell("timeout -s KILL 60 " + ifctest::shellWords(IFCPSET_TOOL, args), scratch());
    if (run.status == 137) // 128 + SIGKILL: the shell's word for a command that timeout killed
        run.status = -1;
    return run;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before a tool run starts.
    std::ofstream(path, std::ios::binary) << text;
}

// The name goes into the XML unescaped, so a caller can pass a character reference. If the example
// no longer holds the expected element, find gives npos and replace throws, so a changed example
// cannot pass unnoticed.
std::string wallWithName(const std::string& name) {
    std::string text = ifctest::readFile(psdFolder / "Pset_WallCommon.xml");
    const std::string from = "<Name>Pset_WallCommon</Name>";
    text.replace(text.find(from), from.size(), "<Name>" + name + "</Name>");
    return text;
}

/// Definition files for the export: the examples, a case duplicate, a name too long for a file and a
/// name with a control character.
fs::path definitions() {
    // The lambda runs once per process and later calls reuse the folder. A second run would fail,
    // because copy_file throws when the target exists. Working on copies keeps the additions out
    // of the example folder.
    static const fs::path dir = [] {
        const auto path = scratch() / "defs";
        fs::create_directories(path);
        for (const auto& entry : fs::directory_iterator(psdFolder))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), path / entry.path().filename());
        writeFile(path / "dup.xml", wallWithName("PSET_WALLCOMMON"));
        // The set name has 5 + 400 = 405 characters, 409 with .xml, well over the 255 bytes that
        // common file systems allow for one name.
        writeFile(path / "long.xml", wallWithName("Pset_" + std::string(400, 'L')));
        writeFile(path / "control.xml", wallWithName("Pset_Control&#1;Char"));
        return path;
    }();
    return dir;
}

// Runs one export over definitions() and returns its report. The exit code is stored in status
// before parsing, so it is set even when the output is not JSON; that case records a test failure
// and gives an empty object.
Json exportJson(const fs::path& out, bool force, int& status) {
    std::vector<std::string> args{"export", "--json",    "-q", schemaFile, "--defs", definitions().string(),
                                  "--out",  out.string()};
    if (force)
        args.push_back("--force");
    const ToolRun run = runTool(args);
    status = run.status;
    try {
        return Json::parse(run.out);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << run.out << run.err;
        return Json::object();
    }
}

// Compares by prefix, so a name with a control character or a very long one can be looked up by
// its start. The match is case-sensitive, which keeps PSET_WALLCOMMON apart from Pset_WallCommon.
// Without a match the result is empty, and a search for text in it then fails the test.
std::string reasonOf(const Json& result, const std::string& set) {
    for (const auto& item : result["notWritten"])
        if (item["set"].get<std::string>().rfind(set, 0) == 0)
            return item["reason"];
    return {};
}

bool isWritten(const Json& result, const std::string& set) {
    for (const auto& item : result["written"])
        if (item["set"] == set)
            return true;
    return false;
}

TEST(ExportSafety, EverySetIsWrittenOrListedWithItsReason) {
    const auto out = scratch() / "fresh";
    int status = 0;
    const Json result = exportJson(out, false, status);
    // The control character leaves its set out, so not everything was written.
    EXPECT_EQ(status, 1);
    // Five are the four example sets named below plus the long one. With the two in notWritten,
    // the case duplicate and the control character, that accounts for all seven.
    EXPECT_EQ(result["written"].size(), 5u);
    for (const std::string set :
         {"Pset_WallCommon", "Pset_DoorCommon", "Pset_SlabCommon", "Qto_SlabBaseQuantities"})
        EXPECT_TRUE(isWritten(result, set)) << set;
    EXPECT_NE(reasonOf(result, "PSET_WALLCOMMON").find("another letter case"), std::string::npos);
    EXPECT_NE(reasonOf(result, "Pset_Control").find("U+0001"), std::string::npos);
    EXPECT_EQ(result["notWritten"].size(), 2u);
    // The long name is cut to what the file system takes and keeps a hash of the whole name.
    bool longWritten = false;
    // Looks at the folder itself, not the report, so a file the report does not mention would also
    // be seen.
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("Control"), std::string::npos) << name;
        if (name.rfind("Pset_LLL", 0) == 0) {
            longWritten = true;
            EXPECT_LE(name.size(), 255u);
            // The underscore, eight hex digits and .xml take 13 characters, which leaves at most
            // 242 of 255 for the start of the set name.
            EXPECT_TRUE(std::regex_search(name, std::regex("_[0-9a-f]{8}\\.xml$"))) << name;
        }
    }
    EXPECT_TRUE(longWritten);
}

TEST(ExportSafety, WhatAlreadyStandsInTheOutputFolder) {
    // A link to a file outside, a file, and a FIFO, each where a set's file goes.
    const auto out = scratch() / "occupied";
    const auto outside = scratch() / "outside.txt";
    writeFile(outside, "outside");
    fs::create_directories(out);
    fs::create_symlink(outside, out / "Pset_WallCommon.xml");
    writeFile(out / "Pset_DoorCommon.xml", "mine");
    // Opening a FIFO can block until the other end is opened, so an export that opened it would
    // hang and come back as status -1.
    ASSERT_EQ(::mkfifo((out / "Pset_SlabCommon.xml").c_str(), 0600), 0);

    int status = 0;
    Json result = exportJson(out, false, status);
    // Kept files give 2, where a set left out for its name alone gives 1. The refusal is per set:
    // the quantity set, whose place is free, is still written.
    EXPECT_EQ(status, 2);
    for (const std::string set : {"Pset_WallCommon", "Pset_DoorCommon", "Pset_SlabCommon"})
        EXPECT_NE(reasonOf(result, set).find("exists and is kept"), std::string::npos) << set;
    EXPECT_TRUE(isWritten(result, "Qto_SlabBaseQuantities"));
    EXPECT_TRUE(fs::is_symlink(out / "Pset_WallCommon.xml"));
    EXPECT_EQ(ifctest::readFile(out / "Pset_DoorCommon.xml"), "mine");
    EXPECT_TRUE(fs::is_fifo(out / "Pset_SlabCommon.xml"));

    // This run uses the same folder, so it also meets the files that the first run wrote.
    result = exportJson(out, true, status);
    EXPECT_EQ(status, 1) << result.dump(); // the control character still leaves one set out
    for (const std::string set : {"Pset_WallCommon", "Pset_DoorCommon", "Pset_SlabCommon"})
        EXPECT_TRUE(isWritten(result, set)) << set;
    // Unchanged text here shows that the link itself was replaced and not written through.
    EXPECT_EQ(ifctest::readFile(outside), "outside");
    for (const std::string file : {"Pset_WallCommon.xml", "Pset_DoorCommon.xml", "Pset_SlabCommon.xml"}) {
        // symlink_status does not follow links; a plain is_regular_file on the path would also
        // accept a link to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / file))) << file;
        EXPECT_NE(ifctest::readFile(out / file).find("<PropertySetDef"), std::string::npos) << file;
    }
    // Nothing is left beside the files.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST(ExportSafety, AnOutputAmongTheInputsIsRefused) {
    const auto inputs = scratch() / "inputs";
    fs::create_directories(inputs);
    fs::copy_file(psdFolder / "Pset_WallCommon.xml", inputs / "Pset_WallCommon.xml");
    const std::string before = ifctest::readFile(inputs / "Pset_WallCommon.xml");
    // The folder itself, a subfolder that does not exist yet, and another spelling of the same
    // folder. All are refused although --force is given.
    for (const auto& out : {inputs, inputs / "sub", inputs / "."}) {
        SCOPED_TRACE(out.string());
        const ToolRun run =
            runTool({"export", schemaFile, "--defs", inputs.string(), "--out", out.string(), "--force"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("choose another --out"), std::string::npos) << run.err;
    }
    // Here --defs names a single file, and the folder holding it is refused as output all the
    // same.
    const ToolRun named = runTool({"export", schemaFile, "--defs", (inputs / "Pset_WallCommon.xml").string(),
                                   "--out", inputs.string(), "--force"});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(ifctest::readFile(inputs / "Pset_WallCommon.xml"), before);
    // The refusal comes before any folder is made.
    EXPECT_FALSE(fs::exists(inputs / "sub"));
}

TEST(PsetCommand, ShowsTheSetInTheLanguageAsked) {
    IFC_REQUIRE_CORPUS();
    const auto schema = (ifctest::dataDir() / "express" / "IFC4.exp").string();
    const auto defs = (ifctest::dataDir() / "psd" / "IFC4").string();
    const ToolRun text = runTool({"pset", "-q", schema, "--defs", defs, "Pset_WallCommon", "--lang", "de"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Reference (Bauteiltyp)  IfcPropertySingleValue  IfcIdentifier"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("items: NEW EXISTING DEMOLISH"), std::string::npos);

    // Varies two things at once: the set name in lower case and a language tag with a region. Both
    // must still lead to the same set and its German texts, with the name reported in the file's
    // own spelling.
    const ToolRun json =
        runTool({"pset", "-q", "--json", schema, "--defs", defs, "pset_wallcommon", "--lang", "de-DE"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json set = Json::parse(json.out);
    EXPECT_EQ(set["name"], "Pset_WallCommon");
    EXPECT_EQ(set["ifdguid"], "9f80f380d21511e1800000215ad4efdf");
    EXPECT_EQ(set["templateType"], "PSET_TYPEDRIVENOVERRIDE");
    EXPECT_EQ(set["applicableClasses"][0]["class"], "IfcWall");
    EXPECT_EQ(set["properties"][0]["localName"], "Bauteiltyp");
    EXPECT_EQ(set["properties"][1]["items"].size(), 7u);
    // Without a language, or in one the file has no text for, the names of the file.
    const Json plain = Json::parse(
        runTool({"pset", "-q", "--json", schema, "--defs", defs, "Pset_WallCommon", "--lang", "xx"}).out);
    EXPECT_EQ(plain["properties"][0]["localName"], "Reference");

    const ToolRun missing = runTool({"pset", "-q", schema, "--defs", defs, "Pset_Nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Pset_Nothing"), std::string::npos);
}

TEST(PropertyCommand, ItemsAndWhyAnAnswerIsEmpty) {
    struct Case {
        std::string name;
        int status;
        std::string out;
        std::string why;
    };
    // An answer goes to stdout and the reason for an empty one to stderr, so a failed lookup still
    // prints one bare line end. The second row shows that a property name must match in case, with
    // the right spelling offered as a hint.
    const Case cases[] = {
        {"Pset_WallCommon.Status", 0, "IfcLabel\nitems: NEW EXISTING DEMOLISH\n", ""},
        {"Pset_WallCommon.status", 1, "\n", "has no property status; did you mean Status?"},
        {"Pset_Nothing.Status", 1, "\n", "no set and no entity named Pset_Nothing"},
        {"IfcWall.Nothing", 1, "\n", "entity IfcWall has no attribute Nothing"},
        {"NoDot", 1, "\n", "not of the form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool({"property", "-q", schemaFile, "--defs", psdFolder.string(), c.name});
        EXPECT_EQ(run.status, c.status);
        // Only the start of the output is compared, up to the length of the expected text. For the
        // failing rows that is just the first character, the line end.
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        if (c.why.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
    const Json json = Json::parse(runTool({"property", "--json", "-q", schemaFile, "--defs",
                                           psdFolder.string(), "Pset_WallCommon.Status"})
                                      .out);
    EXPECT_EQ(json["items"].size(), 3u);
}

} // namespace
