#pragma once
// Package files that an edit stopped using (a replaced background image, say). They stay on disk
// while the project is open, so that undo can bring them back; when the project closes and its undo
// history goes, the ones the project no longer refers to are removed.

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

// For a closing project: removes the retired files that its current project doesn't refer to. Only
// regular files directly in the package's "media" folder are removed; a name that leads anywhere
// else is left alone. Returns the names removed.
std::vector<std::string> removeRetiredPackageMedia(ProjectDocument& document);

} // namespace pal
