#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ifctest {

/// A folder of one test process, `<temp>/<name>-<pid>`, emptied when made; with `removeAtExit` it is
/// gone again when the object is destroyed (at exit, for a static one).
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view name, bool removeAtExit = false)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(getpid()))),
          removeAtExit_(removeAtExit) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (removeAtExit_)
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    bool removeAtExit_;
};

} // namespace ifctest
