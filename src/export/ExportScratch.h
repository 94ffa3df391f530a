#pragma once
// What an export writes besides its result (the hidden staging file beside the destination, the
// working folder in the temporary folder) is recorded while it exists, so that whatever a crash
// leaves behind can be found and removed at the next launch. Each record is a small file in
// "<user cache>/<app id>/ExportScratch" that names one path and that its process holds locked for as
// long as it lives: a record nobody holds belongs to an export that died.

#include <expected>
#include <filesystem>
#include <system_error>

namespace pal {

class ExportScratchClaim {
public:
    // Records `path` as this process's scratch; call it before the path is made. The record goes when
    // the claim is dropped, which the owner does after removing the path (or moving it into place).
    static std::expected<ExportScratchClaim, std::error_code> claim(const std::filesystem::path& path);

    ExportScratchClaim(ExportScratchClaim&& other) noexcept;
    ExportScratchClaim& operator=(ExportScratchClaim&& other) noexcept;
    ~ExportScratchClaim();

private:
    ExportScratchClaim(std::filesystem::path record, int fd) : m_record(std::move(record)), m_fd(fd) {}
    void release();

    std::filesystem::path m_record;
    int m_fd = -1;
};

// The folder of the records; created when missing.
std::expected<std::filesystem::path, std::error_code> exportScratchDirectory();

// Removes what exports of dead processes left and their records; returns how many paths went. A
// path is removed only when it still looks like export scratch: a hidden ".….partial" file, or a
// folder holding nothing but "video.mov" and "audio.m4a". Anything else is left alone.
int removeDeadExportLeftovers();

} // namespace pal
