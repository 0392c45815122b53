/*
 * Gives each test a private folder and small helpers to put raw bytes into files and get them
 * back. The folder lives as long as the object, so declare it before whatever uses files in it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A fresh folder under the system temp folder, removed with its content at the end.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, not a
        // literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "vuka-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        m_path = made ? std::filesystem::path(made) : std::filesystem::path(tmpl);
    }
    ~TempDir()
    {
        // The overload with an error code does not report failures by throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    static void write(const std::filesystem::path& file, std::string_view bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so the result does not tell a missing file from
    // an empty one.
    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};
