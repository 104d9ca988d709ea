// A fresh temporary directory made the current one for a test, and put back afterwards.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace coretest {

// Gives each test its own empty current directory, so relative file names reach neither the source
// tree nor another test's files. The constructor remembers the old directory and enters a new one;
// the destructor goes back and deletes everything. The current directory belongs to the whole
// process, so objects must be nested, not interleaved.
class TempDir {
public:
    TempDir() {
        previous_ = std::filesystem::current_path();
#ifdef _WIN32
        // No mkdtemp: a new folder is one create_directory made, not one that was there.
        static unsigned serial = 0;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("zorvad_test_" + std::to_string(_getpid()) + "_" + std::to_string(++serial));
        } while (!std::filesystem::create_directory(path_));
#else
        // mkdtemp writes the chosen name over the X's, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvad_test_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
#endif
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // Leaves the directory before deleting it, as Windows refuses to remove a current one. The
        // error_code forms keep the destructor from throwing.
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    static bool exists(const std::string& name) { return std::filesystem::exists(name); }
    static std::vector<unsigned char> read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        // A missing file reads as an empty vector, just like an empty file.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Every name in the directory.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        return found;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace coretest
