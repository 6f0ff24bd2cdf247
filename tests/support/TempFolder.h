// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quortest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool IsValid() const { return !root.empty(); }
    // The path of an entry inside the folder, in operating-system form.
    std::string Native(const std::string& relative) const { return root + "/" + relative; }
    // The same path as a wide string.
    std::wstring Wide(const std::string& relative) const {
        std::string native = Native(relative);
        return std::wstring(native.begin(), native.end());
    }
    // Writes a file with the given bytes, making its folders.
    void WriteFile(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path path = Native(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string root;
};
