// Reading a large update index: the updater's reader (parse, pick the entries, check
// every target below the installation folder on disk) against two plain one-pass reads
// of the same file, measured in the same run: read and split into key and value, and
// read, split and put every key into a hash map.
#include "UpdateList.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder is made on the first call and its path kept in a function-local static, so later
// calls cost no disk work. The process id in the name keeps two runs at the same time from writing
// over each other's files.
fs::path benchFolder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("vuka-index-bench-" + std::to_string(::getpid()));
        fs::create_directories(p / "install" / "Update");
        return p;
    }();
    return folder;
}

// Writes seven lines per entry, numbered from 1, between three opening and two closing lines: 8000
// entries give 3 + 56000 + 2 = 56005 lines. Only "count" occurs twice as a key, once in each
// section.
std::string indexText(int entries)
{
    std::string text = "[updateList]\ncount=" + std::to_string(entries) + "\nNeedRestart=0\n";
    for (int i = 1; i <= entries; ++i) {
        const std::string d = std::to_string(i);
        text += "FileName" + d + "=file" + d + ".dat\n";
        text += "FilePosition" + d + "=Data\\file" + d + ".dat\n";
        text += "FileVersion" + d + "=1.0.0." + d + "\n";
        text += "IniVersion" + d + "=0\n";
        text += "NeedVersion" + d + "=0\n";
        text += "FileURL" + d + "=https://updates.example/vuka/file" + d + ".dat\n";
        text += "IgnoreUsing" + d + "=0\n";
    }
    text += "[executeList]\ncount=0\n";
    return text;
}

void writeIndex(const fs::path& file, const std::string& text)
{
    // Opening truncates an earlier file, and binary mode keeps each line end a single '\n'. The
    // stream closes on return, so a reader opened afterwards finds the text on disk.
    std::ofstream out(file, std::ios::binary);
    out << text;
}

void BM_UpdateListLoad(benchmark::State& state)
{
    const std::string text = indexText(static_cast<int>(state.range(0)));
    const fs::path file = benchFolder() / "upgradeIndex.txt";
    const fs::path install = benchFolder() / "install";
    for (auto _ : state) {
        // Writing the index and constructing the list stay off the clock. Each pass loads into a
        // new list, so no entries carry over; the list's destruction at the end of the pass is
        // timed.
        state.PauseTiming();
        writeIndex(file, text);
        vukaupdate::CUpdateList list(
            vukaupdate::UpdateListContext{install, install / "Update" / "VUKAupdate", "1.0.0.0", "VUKA", nullptr, {}},
            nullptr);
        state.ResumeTiming();
        list.Load(file);
        benchmark::DoNotOptimize(list.files().size());
    }
}
// Each figure is the mean of runs over at least two seconds: the first run of a large
// index also pays for the memory it maps first.
BENCHMARK(BM_UpdateListLoad)->Arg(8000)->Arg(32000)->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_PlainSplit(benchmark::State& state)
{
    const std::string text = indexText(static_cast<int>(state.range(0)));
    const fs::path file = benchFolder() / "split.txt";
    writeIndex(file, text);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string data = whole.str();
        // The views point into data and own no text, so data must stay alive and unchanged while
        // they are used.
        std::vector<std::pair<std::string_view, std::string_view>> values;
        std::size_t at = 0;
        while (at < data.size()) {
            std::size_t end = data.find('\n', at);
            // Covers a last line without '\n'; at then becomes data.size() + 1 and the loop ends.
            if (end == std::string::npos)
                end = data.size();
            const std::string_view line(data.data() + at, end - at);
            const std::size_t eq = line.find('=');
            // Section lines such as "[updateList]" have no '=' and are skipped. The split is at
            // the first '=', so "FileName7=file7.dat" gives "FileName7" and "file7.dat".
            if (eq != std::string_view::npos)
                values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
            at = end + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
}
// The same two sizes as the updater's benchmark, so figures compare pairwise; the fourfold step
// shows whether time grows in line with the entries.
BENCHMARK(BM_PlainSplit)->Arg(8000)->Arg(32000)->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_PlainParse(benchmark::State& state)
{
    const std::string text = indexText(static_cast<int>(state.range(0)));
    const fs::path file = benchFolder() / "plain.txt";
    writeIndex(file, text);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string data = whole.str();
        // Unlike the split above, this owns a copy of each key and value, so allocation, hashing
        // and the map's growth are part of the figure.
        std::unordered_map<std::string, std::string> values;
        std::size_t at = 0;
        while (at < data.size()) {
            std::size_t end = data.find('\n', at);
            if (end == std::string::npos)
                end = data.size();
            const std::string_view line(data.data() + at, end - at);
            const std::size_t eq = line.find('=');
            // emplace keeps the first value of a repeated key, so the second "count" is dropped:
            // 8000 entries leave 56002 keys.
            if (eq != std::string_view::npos)
                values.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
            at = end + 1;
        }
        benchmark::DoNotOptimize(values.size());
    }
}
BENCHMARK(BM_PlainParse)->Arg(8000)->Arg(32000)->MinTime(2)->Unit(benchmark::kMillisecond);

} // namespace
