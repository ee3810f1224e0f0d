// Frame scan speed: MP3Probe against cat, mp3val and mp3info on the same
// generated files, warm cache. Prints seconds, MB/s (10^6 bytes) and the
// ratios the library is held to.
#include "MP3Probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kBigSize = 100'000'000;
constexpr std::uint64_t kSmallSize = 4'000'000;
constexpr int kSmallCount = 200;

class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }

private:
    std::uint64_t s_;
};

// A variable-bitrate stream at 44.1 kHz behind a small ID3v2 tag, frame data
// random so that false sync patterns lie everywhere between the headers.
// Returns the number of frames written.
std::uint32_t writeStream(const fs::path &path, std::uint64_t size, std::uint64_t seed)
{
    static const int kLengths[] = {417, 522, 626, 731, 835, 1044}; // indexes 9..14
    Random rnd(seed);
    std::vector<char> out;
    out.reserve(size);
    const char tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x20, 0}; // 4096 bytes of padding
    out.insert(out.end(), tag, tag + 10);
    out.resize(10 + 4096, 0);
    std::uint32_t frames = 0;
    for (;;) {
        const int pick = int(rnd.next() % 6);
        const int padding = int(rnd.next() & 1);
        const std::size_t length = std::size_t(kLengths[pick] + padding);
        if (out.size() + length > size)
            break;
        const std::size_t at = out.size();
        out.resize(at + length);
        for (std::size_t i = at + 4; i < at + length; i += 8) {
            const std::uint64_t r = rnd.next();
            for (std::size_t k = 0; k < 8 && i + k < at + length; ++k)
                out[i + k] = char(r >> (8 * k));
        }
        out[at] = char(0xFF);
        out[at + 1] = char(0xFB);
        out[at + 2] = char(((9 + pick) << 4) | (padding << 1));
        out[at + 3] = char(0x44);
        ++frames;
    }
    out.resize(size, 0); // a tail too short for a frame, as a tag would be
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
    return frames;
}

using Clock = std::chrono::steady_clock;

// Runs argv with its standard output into `out` (or thrown away); seconds of
// wall time, or -1 when the program could not be started, or when
// `mustSucceed` and it did not exit with 0.
double runTool(const std::vector<std::string> &argv, bool mustSucceed = false, const char *out = "/dev/null")
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127 || (mustSucceed && WEXITSTATUS(status) != 0))
        return -1;
    return seconds;
}

// The line the command-line probe prints for a file, from the library's
// own answers.
std::string expectedCliLine(const std::string &file)
{
    std::int32_t bitrate = 0, flags = 0, seconds = 0, histogram[16] = {};
    const std::int32_t result = GetMP3Probe(file.c_str(), &bitrate, &flags, &seconds, histogram);
    // Written as the probe writes it (and not by adding strings, which GCC
    // 12 warns about at -O3 for no reason).
    char part[128];
    std::snprintf(part, sizeof part, ": result %d, average bitrate %d, flags %d, play time %d, frames", int(result),
                  int(bitrate), int(flags), int(seconds));
    std::string line = file;
    line.append(part);
    for (int i = 0; i < 16; ++i) {
        if (histogram[i] != 0) {
            std::snprintf(part, sizeof part, " %d:%d", i, int(histogram[i]));
            line.append(part);
        }
    }
    return line;
}

// One run of the command-line probe over the set: it must end with 0 and
// print, file by file, what the library answers. Only then does its time
// stand for the scan.
bool cliAgrees(const std::vector<std::string> &argv, const std::vector<std::string> &files, const fs::path &outFile)
{
    if (runTool(argv, true, outFile.c_str()) < 0) {
        std::printf("  mp3probe-cli did not run or did not exit with 0\n");
        return false;
    }
    std::ifstream in(outFile);
    std::string line;
    for (const std::string &file : files) {
        if (!std::getline(in, line) || line != expectedCliLine(file)) {
            std::printf("  mp3probe-cli printed \"%s\" for %s, the library answers \"%s\"\n", line.c_str(),
                        file.c_str(), expectedCliLine(file).c_str());
            return false;
        }
    }
    if (std::getline(in, line)) {
        std::printf("  mp3probe-cli printed more lines than files: \"%s\"\n", line.c_str());
        return false;
    }
    return true;
}

// Best of up to `runs` runs, stopping early once `budget` seconds are spent.
template <typename F> double best(int runs, double budget, F &&f)
{
    double fastest = -1;
    double spent = 0;
    for (int i = 0; i < runs && spent < budget; ++i) {
        const double t = f();
        if (t < 0)
            return -1;
        spent += t;
        fastest = fastest < 0 ? t : std::min(fastest, t);
    }
    return fastest;
}

struct Set {
    std::string name;
    std::vector<std::string> files;
    std::vector<std::uint32_t> frames;
    std::uint64_t bytes = 0;
};

bool probeAll(const Set &set)
{
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        std::int32_t bitrate = 0, flags = 0, seconds = 0, histogram[16] = {};
        if (GetMP3Probe(set.files[i].c_str(), &bitrate, &flags, &seconds, histogram) != 0)
            return false;
        std::uint32_t counted = 0;
        for (std::int32_t h : histogram)
            counted += std::uint32_t(h);
        if (counted != set.frames[i])
            return false;
    }
    return true;
}

void line(const char *tool, double seconds, std::uint64_t bytes)
{
    if (seconds < 0)
        std::printf("  %-28s  not available\n", tool);
    else
        std::printf("  %-28s %9.3f s %9.0f MB/s\n", tool, seconds, double(bytes) / 1e6 / seconds);
}

bool ratio(const char *what, double numerator, double denominator, double target, bool atLeast)
{
    if (numerator < 0 || denominator < 0) {
        std::printf("  %-34s      n/a\n", what);
        return false;
    }
    const double r = numerator / denominator;
    const bool ok = atLeast ? r >= target : r <= target;
    std::printf("  %-34s %7.2fx  (target %s %.0fx) %s\n", what, r, atLeast ? ">=" : "<=", target,
                ok ? "met" : "MISSED");
    return ok;
}

bool measure(const Set &set, const std::string &cli, const fs::path &scratch)
{
    std::printf("\n%s: %zu file(s), %.0f MB, warm cache, best of several runs\n", set.name.c_str(),
                set.files.size(), double(set.bytes) / 1e6);
    auto with = [&](std::vector<std::string> argv) {
        argv.insert(argv.end(), set.files.begin(), set.files.end());
        return argv;
    };
    // Warm the cache and check the scan once before anything is timed.
    runTool(with({"cat"}));
    if (!probeAll(set)) {
        std::printf("  MP3Probe did not count the frames written; figures would mean nothing\n");
        return false;
    }
    if (!cliAgrees(with({cli}), set.files, scratch / "cli-output.txt")) {
        std::printf("  the command-line probe does not give the library's answers; figures would mean nothing\n");
        return false;
    }
    const double library = best(7, 10, [&] {
        const auto t0 = Clock::now();
        probeAll(set);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    });
    const double cliTime = best(7, 10, [&] { return runTool(with({cli}), true); });
    const double cat = best(7, 10, [&] { return runTool(with({"cat"})); });
    const double mp3val = best(3, 30, [&] { return runTool(with({"mp3val", "-si"})); });
    // Without a format mp3info reports only the ID3v1 tag and reads no
    // frames; asking for bitrate, length and frame count makes it scan.
    const double mp3info = best(3, 30, [&] {
        return runTool(with({"mp3info", "-F", "-r", "a", "-p", "%r %S %u\n"}));
    });

    line("MP3Probe (library calls)", library, set.bytes);
    line("mp3probe-cli (one process)", cliTime, set.bytes);
    line("cat", cat, set.bytes);
    line("mp3val -si", mp3val, set.bytes);
    line("mp3info -F -r a -p ...", mp3info, set.bytes);

    // The command-line probe is what stands beside the other programs, start
    // of a process included.
    bool ok = true;
    ok &= ratio("mp3val time / mp3probe-cli time", mp3val, cliTime, 1, true);
    ok &= ratio("mp3info time / mp3probe-cli time", mp3info, cliTime, 15, true);
    ok &= ratio("mp3probe-cli time / cat time", cliTime, cat, 3, false);
    ratio("library time / cat time", library, cat, 3, false);
    return ok;
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "bench_mp3probe.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

int main()
{
    // The command-line probe is built beside this program.
    const std::string cli = (fs::canonical("/proc/self/exe").parent_path() / "mp3probe-cli").string();
    TempDir dir;

    Set big{"one 100 MB file", {}, {}, 0};
    big.files.push_back((dir.path / "big.mp3").string());
    big.frames.push_back(writeStream(big.files[0], kBigSize, 1));
    big.bytes = kBigSize;

    Set small{"200 files of 4 MB", {}, {}, 0};
    for (int i = 0; i < kSmallCount; ++i) {
        small.files.push_back((dir.path / ("small" + std::to_string(i) + ".mp3")).string());
        small.frames.push_back(writeStream(small.files.back(), kSmallSize, 100 + std::uint64_t(i)));
        small.bytes += kSmallSize;
    }

    std::printf("bench_mp3probe: MP3Probe frame scan against cat, mp3val, mp3info\n");
    const bool bigOk = measure(big, cli, dir.path);
    const bool smallOk = measure(small, cli, dir.path);
    std::printf("\nall targets %s\n", bigOk && smallOk ? "met" : "NOT met");
    return 0;
}
