#pragma once
// Package files that an edit stopped using (a replaced background image, say). They stay on disk
// while the project is open, so that undo can bring them back; when the project closes, the ones
// that neither the current project nor any undo or redo step refers to are removed.

#include <filesystem>
#include <string>
#include <vector>

namespace pal {

class ProjectDocument;
struct RecordingProject;

// Notes that an edit of `document` stopped using the package file `name` ("media/x.png").
void retirePackageMedia(ProjectDocument& document, const std::string& name);
// The names noted so far, in the order they were noted.
std::vector<std::string> retiredPackageMedia(const ProjectDocument& document);

// Whether the project refers to the package file `name` (background image, media overlay, audio).
bool projectUsesPackageMedia(const RecordingProject& project, const std::string& name);

// Removes the retired files that no revision of the document refers to. Only regular files inside
// the package's "media" folder are removed; a name that leads anywhere else is left alone.
// Returns the names removed.
std::vector<std::string> removeRetiredPackageMedia(ProjectDocument& document);

} // namespace pal
