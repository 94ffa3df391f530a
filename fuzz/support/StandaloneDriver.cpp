#include "FuzzDriver.h"

#include "Mutators.h"

#include <fcntl.h>
#include <signal.h>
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

// Aborts the process when one input runs longer than the limit: a hang is a finding.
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
        m_started = Clock::now();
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
            if (m_running && Clock::now() - m_started > m_limit) {
                std::fprintf(stderr, "fuzz: an input ran longer than %lld ms\n", (long long)m_limit.count());
                ::raise(SIGABRT); // saved by the crash handler as the reproducer
            }
        }
    }
    std::chrono::milliseconds m_limit;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_running = false;
    Clock::time_point m_started;
    std::thread m_thread;
};

} // namespace

ScratchFile::ScratchFile(const std::string& name)
{
    // In memory where the system has it: a disk would flush each rewritten file.
    std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/pallastrome-fuzz.XXXXXX" : "/tmp/pallastrome-fuzz.XXXXXX";
    m_folder = ::mkdtemp(pattern.data());
    m_path = m_folder + "/" + name;
}

ScratchFile::~ScratchFile()
{
    std::error_code error;
    fs::remove_all(m_folder, error);
}

void ScratchFile::write(std::span<const std::uint8_t> bytes) const
{
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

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
    }
    if (runs < 0 && seconds < 0)
        runs = replayFolders.empty() ? 1000 : 0;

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

    std::vector<std::string> corpus = target.seeds ? target.seeds() : std::vector<std::string>{};
    if (!corpusFolder.empty() && fs::is_directory(corpusFolder))
        for (const auto& entry : fs::directory_iterator(corpusFolder))
            if (entry.is_regular_file())
                corpus.push_back(readFile(entry.path()));
    if (corpus.empty())
        corpus.push_back({});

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

} // namespace pal::fuzz
