// The tool on files that are no definition or schema files as expected, and on output that cannot be
// written: each ends at once with a status and a message that says what is wrong.
#include "Support/Corpus.h"
#include "Support/ScratchFolder.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source = IFCPSET_SOURCE_DIR;
const std::string schemaFile = (source / "Examples/Data/MINI_IFC.exp").string();

using Run = ifctest::ToolRun;

fs::path scratch() {
    // Gone at exit: the folder holds a FIFO and, sparse, a file larger than the limit.
    static const ifctest::ScratchFolder dir("ifcpset-hostile", true);
    return dir.path();
}

// Standard output goes to `out` unless given; a run that hangs is ended by timeout (status 124).
Run runTool(const std::vector<std::string>& args, const std::string& stdoutTo = {}) {
    return ifctest::runShell("timeout 60 " + ifctest::shellWords(IFCPSET_TOOL, args), scratch(), stdoutTo);
}

fs::path write(const std::string& name, const std::string& bytes) {
    const auto path = scratch() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string replaceAll(std::string text, char from, std::string_view to) {
    std::string out;
    for (const char c : text)
        c == from ? out.append(to) : out.append(1, c);
    return out;
}

TEST(HostileFiles, EachEndsAtOnceWithAStatusAndWhy) {
    const auto fifo = scratch() / "defs" / "fifo.xml";
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string utf16 = "\xff\xfe";
    for (const char c : ifctest::readFile(source / "Examples/Data/psd/Pset_WallCommon.xml"))
        utf16 += c, utf16 += '\0';
    const auto utf16File = write("utf16/Pset_WallCommon.xml", utf16);
    std::string oneLine = replaceAll(ifctest::readFile(schemaFile), '\n', " ");
    const auto oneLineFile = write("oneline.exp", oneLine);

    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string stdoutTo;
        int status;
        const char* says;
    } cases[] = {
        {"FIFO as definition file",
         {"check", "-q", schemaFile, fifo.string()},
         "",
         2,
         "is a FIFO, not a regular file"},
        {"FIFO given to sets",
         {"sets", schemaFile, "--defs", fifo.string(), "IfcWall"},
         "",
         2,
         "1 file not usable"},
        {"endless device", {"check", "-q", schemaFile, "/dev/zero"}, "", 2, "is a character device"},
        {"UTF-16 file", {"check", "-q", schemaFile, utf16File.string()}, "", 1, "UTF-16; UTF-8 is expected"},
        {"schema on one line",
         {"info", oneLineFile.string()},
         "",
         2,
         "declares nothing after its SCHEMA line"},
        {"full standard output", {"info", schemaFile}, "/dev/full", 2, "cannot write standard output"},
        {"full standard output, JSON", {"dump", schemaFile}, "/dev/full", 2, "cannot write standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runTool(c.args, c.stdoutTo);
        EXPECT_EQ(run.status, c.status) << run.err;
        // check lists file problems on standard output, everything else reports on standard error.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    }
}

TEST(HostileFiles, CarriageReturnsOnlySchemaReadsAsItsLineFeedTwin) {
    const auto cr = write("cr.exp", replaceAll(ifctest::readFile(schemaFile), '\n', "\r"));
    const auto lf = runTool({"info", "--json", schemaFile});
    const auto crOnly = runTool({"info", "--json", cr.string()});
    ASSERT_EQ(lf.status, 0) << lf.err;
    EXPECT_EQ(crOnly.status, 0) << crOnly.err;
    EXPECT_EQ(crOnly.out, lf.out);
}

// Status of the tool run under an address-space limit of `kilobytes`.
[[maybe_unused]] int statusUnderLimit(std::size_t kilobytes, const std::vector<std::string>& args) {
    const std::string command = "ulimit -v " + std::to_string(kilobytes) + "; exec " +
                                ifctest::shellWords(IFCPSET_TOOL, args) + " >/dev/null 2>/dev/null";
    const std::string shell = "sh -c " + ifctest::shellQuoted(command) + " 2>/dev/null";
    const int raw = std::system(shell.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Memory running out anywhere in a dump (loading or writing) ends with status 2, never by a crash or
// std::terminate. The sweep starts where the tool can start at all, and stops once the dump succeeds.
TEST(HostileFiles, ADumpThatRunsOutOfMemoryEndsWithStatus2) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than any limit here allows";
#else
    IFC_REQUIRE_CORPUS();
    const std::string schema = (ifctest::dataDir() / "express" / "IFC4X3_ADD2.exp").string();
    std::size_t kilobytes = 8 * 1024;
    while (kilobytes < 1024 * 1024 && statusUnderLimit(kilobytes, {"--version"}) != 0)
        kilobytes += 1024;
    ASSERT_LT(kilobytes, 1024u * 1024u) << "the tool does not start under 1 GB";
    int status = 2;
    std::size_t runs = 0;
    for (; status != 0 && runs < 400; kilobytes += 256, ++runs) {
        status = statusUnderLimit(kilobytes, {"dump", schema});
        EXPECT_TRUE(status == 0 || status == 2) << "status " << status << " under " << kilobytes << " KB";
    }
    EXPECT_EQ(status, 0) << "dump did not succeed under " << kilobytes << " KB";
#endif
}

} // namespace
