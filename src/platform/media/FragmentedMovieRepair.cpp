#include "platform/media/FragmentedMovieRepair.h"

#include "platform/media/detail/MovieBoxes.h"

namespace pal {

using media_detail::boxAt;
using media_detail::fourCC;
using media_detail::MovieFile;

std::expected<FragmentedMovieRepair, std::string> cutToLastCompleteFragment(const std::filesystem::path& file)
{
    auto opened = MovieFile::open(file, MovieFile::Access::readWrite);
    if (!opened)
        return std::unexpected(std::string(mediaErrorDescription(opened.error())));
    MovieFile& movie = *opened;
    const std::uint64_t end = movie.size();

    // Whole boxes from the start: the header boxes, then index-and-data pairs. The last place where
    // everything before is whole is where the file may end.
    std::uint64_t offset = 0;
    std::uint64_t keep = 0;
    bool sawMovieHeader = false;
    bool inFragment = false; // an index box whose data box hasn't come yet
    while (offset < end) {
        const auto box = boxAt(movie, offset, end);
        if (!box)
            break; // torn here
        offset = box->end;
        if (box->type == fourCC("moov")) {
            sawMovieHeader = true;
            keep = offset;
        } else if (box->type == fourCC("moof")) {
            inFragment = true;
        } else if (box->type == fourCC("mdat")) {
            // A fragment's data, or the data the movie header itself indexes.
            keep = offset;
            inFragment = false;
        } else if (!inFragment) {
            keep = offset; // file-level boxes: ftyp, free, the closing index
        }
    }
    if (!sawMovieHeader)
        return std::unexpected(std::string("The file's header is missing or torn."));
    if (keep == end)
        return FragmentedMovieRepair{end, 0};
    if (!movie.truncate(keep))
        return std::unexpected(std::string("The file can't be shortened."));
    return FragmentedMovieRepair{keep, end - keep};
}

} // namespace pal
