#include "FuzzDriver.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace pal::fuzz {

namespace fs = std::filesystem;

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

} // namespace pal::fuzz
