#pragma once
// The program around one fuzz target: it feeds the target seed inputs and their mutations, and
// treats a crash, a hang or an allocation beyond the limit as a finding, saved as a reproducer.
//
//   fuzz_<target> [--runs N] [--seconds S] [--seed N] [--corpus DIR] [--findings DIR]
//                 [--replay DIR] [--timeout-ms N] [--max-length N]
//
// --replay runs every file of a folder once (the saved reproducers) and nothing else unless
// --runs or --seconds ask for more.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pal::fuzz {

struct FuzzTarget {
    std::string name;
    // JSON readers get structural mutations besides byte mutations.
    bool json = false;
    // Reads one input. Errors the reader reports are fine; a crash, a hang or an escaping exception is not.
    std::function<void(std::span<const std::uint8_t>)> run;
    // Valid inputs to start from, made by the program's own writers where it has them.
    std::function<std::vector<std::string>()> seeds;
    std::size_t maxLength = 1 << 20;
};

int fuzzMain(int argc, char** argv, const FuzzTarget& target);

// A temporary file the target can hand to readers that only take paths; rewritten for each input.
class ScratchFile {
public:
    ScratchFile(const std::string& name);
    ~ScratchFile();
    const std::string& path() const { return m_path; }
    void write(std::span<const std::uint8_t> bytes) const;

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace pal::fuzz
