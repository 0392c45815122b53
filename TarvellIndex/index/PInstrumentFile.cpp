/*
 * Builds the path of an instrument's ini file from its stock fields by text work alone, without
 * touching the disk, and separately checks on disk whether a file may be read.
 */
#include "PInstrumentFile.h"

std::optional<std::string> SafePathComponent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each byte gives one output character, so a two-byte UTF-8 letter becomes "__", and "A/B" and
    // "A_B" both give "A_B".
    for (unsigned char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        out.push_back(ok ? static_cast<char>(c) : '_');
    }
    if (out.empty() || out == "." || out == "..")
        return std::nullopt;
    return out;
}

std::optional<std::filesystem::path> InstrumentFilePath(const std::filesystem::path& folder, const PTStockInfo& stock)
{
    const auto source = SafePathComponent(stock.Source);
    const auto market = SafePathComponent(stock.Market);
    const auto code = SafePathComponent(stock.Code);
    if (!source || !market || !code)
        return std::nullopt;
    std::filesystem::path p = folder / *source / *market / (*code + ".ini");
    // Belt and braces: the normalised path must still lie under the folder.
    const auto base = folder.lexically_normal();
    const auto full = p.lexically_normal();
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;
    return p;
}

bool InstrumentFileUsable(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Tested before ec, because a missing file may set ec as well.
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    // status follows symbolic links, so a link to a regular file passes.
    if (ec || status.type() != std::filesystem::file_type::regular)
        return false;
    const auto size = std::filesystem::file_size(file, ec);
    // A file of exactly 4194304 bytes still passes.
    return !ec && size <= kMaxInstrumentFileBytes;
}
