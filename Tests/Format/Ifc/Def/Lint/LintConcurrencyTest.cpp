// Files linted on several threads at once keep their own soft assertions: each result is the one a
// single thread gives.
#include "Format/Ifc/Def/Lint/IfcLinter.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qel::ifc::def::lint::FileLint;
using qel::ifc::def::lint::Linter;

// The types IfcLabl and IfcLength, which the first two test files name, are left undeclared here
// so that both raise unknown-data-type. IfcWall is declared because set() names it as the class of
// each set.
constexpr const char* kSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcLengthMeasure = REAL;
END_TYPE;
TYPE IfcValue = SELECT (IfcLabel, IfcLengthMeasure);
END_TYPE;
ENTITY IfcPropertySingleValue;
END_ENTITY;
ENTITY IfcPropertyBoundedValue;
END_ENTITY;
ENTITY IfcWall;
END_ENTITY;
END_SCHEMA;
)";

std::string set(const std::string& properties) {
    return "<PropertySetDef><Name>Pset_T</Name><ApplicableClasses><ClassName>IfcWall</ClassName>"
           "</ApplicableClasses><PropertyDefs>" +
           properties + "</PropertyDefs></PropertySetDef>";
}

// Joins code, property and value in the order reported, one finding per line, and gives an empty
// text for a file without findings. Place, message and suggestions are left out, so a difference
// in those alone goes unnoticed.
std::string summary(const FileLint& lint) {
    std::string text;
    for (const auto& finding : lint.findings)
        text += finding.code + " " + finding.property + " " + finding.value + "\n";
    return text;
}

TEST(LintConcurrency, EachFileKeepsItsOwnSoftAssertions) {
    const auto schema = ifctest::loadSchema(kSchema);
    ASSERT_TRUE(schema);
    const Linter linter(*schema);
    // Both raise soft assertions while checked: the misspelt data type and the bound that is a name.
    const std::vector<std::string> files{
        set("<PropertyDef><Name>A</Name><PropertyType><TypePropertyBoundedValue><DataType type=\"IfcLabl\"/>"
            "<ValueRangeDef><LowerBoundValue value=\"zero\"/></ValueRangeDef></TypePropertyBoundedValue>"
            "</PropertyType></PropertyDef>"),
        set("<PropertyDef><Name>B</Name><PropertyType><TypePropertySingleValue><DataType type=\"IfcLength\"/>"
            "</TypePropertySingleValue></PropertyType></PropertyDef>"),
        set("<PropertyDef><Name>C</Name><PropertyType><TypePropertySingleValue><DataType type=\"IfcLabel\"/>"
            "</TypePropertySingleValue></PropertyType></PropertyDef>"),
    };
    // Filled before the first thread starts and only read afterwards, so the threads need no lock
    // for it.
    std::vector<std::string> expected;
    for (const auto& text : files)
        expected.push_back(summary(linter.lintText("f.xml", text)));
    // Pins the single-thread results to literal texts; otherwise a linter that is wrong in the
    // same way on one thread and on four would pass.
    ASSERT_EQ(expected[0], "unknown-data-type A IfcLabl\nunknown-bound A zero\n");
    ASSERT_EQ(expected[1], "unknown-data-type B IfcLength\n");
    ASSERT_EQ(expected[2], "");

    // Atomic because four threads may increment it at once.
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                // Threads in the same round start on indexes 0, 1, 2 and 0, so different files
                // tend to be in work together. Over 30 rounds each thread lints each file ten
                // times.
                const std::size_t index = static_cast<std::size_t>(t + round) % files.size();
                if (summary(linter.lintText("f.xml", files[index])) != expected[index])
                    ++differing;
            }
        });
    // Joining comes before the count is read and before the locals that the threads hold by
    // reference go out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(differing, 0);
}

} // namespace
