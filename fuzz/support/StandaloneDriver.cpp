// The built-in engine: seeded mutations of the seed inputs and the kept corpus (see FuzzDriver.h).
#include "FuzzDriver.h"

#include "Mutators.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>

namespace pal::fuzz {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The input being run, for the crash handler to save.
std::string g_current;
int g_crashFile = -1;
std::string g_crashPath;

void saveOnCrash(int signal)
{
    if (g_crashFile >= 0) {
        [[maybe_unused]] auto w = ::pwrite(g_crashFile, g_current.data(), g_current.size(), 0);
        [[maybe_unused]] auto t = ::ftruncate(g_crashFile, off_t(g_current.size()));
        ::fsync(g_crashFile);
    }
    const char message[] = "fuzz: crash; the input is saved as crash-input in the findings folder\n";
    [[maybe_unused]] auto w = ::write(2, message, sizeof message - 1);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void saveFinding(const fs::path& folder, const std::string& kind, const std::string& input)
{
    fs::create_directories(folder);
    const auto path = folder / (kind + "-" + std::to_string(std::hash<std::string>{}(input)));
    std::ofstream(path, std::ios::binary) << input;
    std::fprintf(stderr, "fuzz: %s; reproducer saved as %s\n", kind.c_str(), path.c_str());
}

// CPU time of the whole process (every thread the reader starts), in milliseconds.
std::int64_t processCpuMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Aborts the process when one input takes more CPU time than the limit: a hang is a finding. CPU
// time, not the clock on the wall, so that a machine busy with other work can't make a reader that
// is merely waiting its turn look like one that hangs.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit)
        : m_limit(limit)
        , m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::scoped_lock guard(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void begin()
    {
        std::scoped_lock guard(m_lock);
        m_startedCpu = processCpuMilliseconds();
        m_running = true;
    }
    void end()
    {
        std::scoped_lock guard(m_lock);
        m_running = false;
    }

private:
    void watch()
    {
        std::unique_lock guard(m_lock);
        while (!m_done) {
            m_wake.wait_for(guard, std::chrono::milliseconds(50));
            if (m_running && processCpuMilliseconds() - m_startedCpu > m_limit.count()) {
                std::fprintf(stderr, "fuzz: an input took more than %lld ms of CPU time\n", (long long)m_limit.count());
                ::raise(SIGABRT); // saved by the crash handler as the reproducer
            }
        }
    }
    std::chrono::milliseconds m_limit;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_running = false;
    std::int64_t m_startedCpu = 0;
    std::thread m_thread;
};

} // namespace

namespace {

int fuzzMain(int argc, char** argv, const FuzzTarget& target)
{
    long long runs = -1;
    double seconds = -1;
    std::uint64_t seed = 1;
    long long timeoutMs = 5000;
    fs::path corpusFolder;
    fs::path findings = fs::path("fuzz-findings") / target.name;
    std::vector<fs::path> replayFolders;
    std::size_t maxLength = target.maxLength;
    fs::path seedsFolder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--runs")
            runs = std::atoll(value.c_str());
        else if (flag == "--seconds")
            seconds = std::atof(value.c_str());
        else if (flag == "--seed")
            seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--corpus")
            corpusFolder = value;
        else if (flag == "--findings")
            findings = value;
        else if (flag == "--replay")
            replayFolders.push_back(value);
        else if (flag == "--timeout-ms")
            timeoutMs = std::atoll(value.c_str());
        else if (flag == "--max-length")
            maxLength = std::size_t(std::atoll(value.c_str()));
        else if (flag == "--write-seeds")
            seedsFolder = value;
    }
    if (runs < 0 && seconds < 0)
        runs = replayFolders.empty() ? 1000 : 0;

    // Mutating nothing finds nothing: a reader without seeds, or a kept corpus that went missing,
    // fails the run instead of passing it.
    std::vector<std::string> corpus = target.seeds ? target.seeds() : std::vector<std::string>{};
    if (corpus.empty()) {
        std::fprintf(stderr, "fuzz %s: no seed inputs could be made\n", target.name.c_str());
        return 1;
    }
    if (!seedsFolder.empty()) {
        fs::create_directories(seedsFolder);
        for (std::size_t i = 0; i < corpus.size(); ++i)
            std::ofstream(seedsFolder / ("seed-" + std::to_string(i)), std::ios::binary) << corpus[i];
        std::printf("fuzz %s: %zu seed inputs written to %s\n", target.name.c_str(), corpus.size(), seedsFolder.c_str());
        return 0;
    }
    if (!corpusFolder.empty()) {
        std::size_t kept = 0;
        std::error_code error;
        for (fs::directory_iterator it(corpusFolder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) {
                corpus.push_back(readFile(it->path()));
                ++kept;
            }
        if (kept == 0) {
            std::fprintf(stderr, "fuzz %s: the kept corpus %s is empty or missing\n", target.name.c_str(),
                         corpusFolder.c_str());
            return 1;
        }
    }

#if !defined(__SANITIZE_ADDRESS__)
    // Unbounded allocation is a finding: without the address sanitizer's own limit, cap the address space.
    rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    fs::create_directories(findings);
    g_crashPath = (findings / "crash-input").string();
    g_crashFile = ::open(g_crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (const int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::signal(s, saveOnCrash);

    Watchdog watchdog{std::chrono::milliseconds(timeoutMs)};
    long long ran = 0;
    long long findingsCount = 0;
    const auto runOne = [&](const std::string& input) {
        g_current = input;
        watchdog.begin();
        try {
            target.run({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
        } catch (const std::bad_alloc&) {
            ++findingsCount;
            saveFinding(findings, "allocation", input);
        } catch (const std::exception& e) {
            ++findingsCount;
            std::fprintf(stderr, "fuzz: an exception escaped the reader: %s\n", e.what());
            saveFinding(findings, "exception", input);
        }
        watchdog.end();
        ++ran;
    };

    // Saved reproducers first: each must now pass.
    for (const auto& folder : replayFolders) {
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                runOne(readFile(entry.path()));
    }
    for (const auto& input : corpus)
        runOne(input);

    Random random(seed);
    const auto deadline = seconds >= 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))
                                       : Clock::time_point::max();
    for (long long i = 0; (runs < 0 || i < runs) && Clock::now() < deadline; ++i) {
        std::string input = corpus[random() % corpus.size()];
        if (target.json && random() % 2 == 0)
            mutateJson(input, random);
        else
            mutateBytes(input, random, corpus, maxLength);
        runOne(input);
    }
    if (g_crashFile >= 0) {
        ::close(g_crashFile);
        ::unlink(g_crashPath.c_str());
    }
    std::printf("fuzz %s: %lld inputs run, %lld findings\n", target.name.c_str(), ran, findingsCount);
    return findingsCount == 0 ? 0 : 1;
}

} // namespace

} // namespace pal::fuzz

int main(int argc, char** argv)
{
    // The first argument names the reader.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <reader> [options]\n", argv[0]);
        return 2;
    }
    pal::fuzz::prepareProcess(argc, argv);
    const pal::fuzz::FuzzTarget target = pal::fuzz::makeTarget(argv[1]);
    if (!target.run) {
        std::fprintf(stderr, "fuzz: no reader named \"%s\"\n", argv[1]);
        return 2;
    }
    return pal::fuzz::fuzzMain(argc - 1, argv + 1, target);
}
