#pragma once
// The programs around the fuzz targets. Each fuzz program names its readers; one of two engines
// drives a reader:
//
// - The built-in driver (any compiler; the test suite runs it for a seeded number of inputs). It
//   feeds the reader its seed inputs, the kept corpus and their mutations, and treats a crash, a hang
//   (more CPU time than the limit for one input) or an allocation beyond the limit as a finding,
//   saved as a reproducer:
//
//     fuzz_<program> <reader> [--runs N] [--seconds S] [--seed N] [--corpus DIR] [--findings DIR]
//                             [--replay DIR] [--timeout-ms N] [--max-length N] [--write-seeds DIR]
//
//   --replay runs every file of a folder once (the saved reproducers) and nothing else unless --runs
//   or --seconds ask for more. The run fails when the reader has no seed inputs, or when --corpus
//   names a folder with nothing in it: a fuzz run from nothing proves nothing. --write-seeds writes
//   the seed inputs to a folder and exits.
//
// - libFuzzer (clang, -DPAL_FUZZ_ENGINE=libfuzzer; scripts/fuzz), coverage-guided. The reader is
//   chosen with --reader=NAME (libFuzzer passes over flags that start with "--"); --write-seeds=DIR
//   writes the reader's seed inputs to DIR and exits.

#include <cstdint>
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

// Defined by each fuzz program: the reader of that name (a target without `run` when there is
// none), and whatever the process needs before the first input (an application object).
FuzzTarget makeTarget(const std::string& reader);
void prepareProcess(int& argc, char** argv);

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
