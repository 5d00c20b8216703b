#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ifctest {

/// The folder of the real corpus: $IFC_DATA_DIR, else the folder configured at build time.
std::filesystem::path dataDir();

/// True when the corpus folder holds express/, psd/ and ifcxml/.
bool haveData();

/// True when a missing corpus must fail the test instead of skipping it ($CI or $IFC_REQUIRE_DATA set).
bool dataRequired();

/// The whole file as bytes; throws std::runtime_error naming the path when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Every regular file under `folder` whose extension is `extension`, sorted by path.
std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder,
                                              std::string_view extension);

} // namespace ifctest

/// Skips the test when the corpus is absent, or fails it when the run requires the corpus.
#define IFC_REQUIRE_CORPUS()                                                                                 \
    do {                                                                                                     \
        if (!::ifctest::haveData()) {                                                                        \
            if (::ifctest::dataRequired())                                                                   \
                FAIL() << "corpus not found at " << ::ifctest::dataDir();                                    \
            else                                                                                             \
                GTEST_SKIP() << "corpus not found at " << ::ifctest::dataDir();                              \
        }                                                                                                    \
    } while (false)
