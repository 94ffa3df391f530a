#pragma once
// A field of the project shown as frames draw it: `drawn` (DrawnSettings.h) keeps a number a file
// may hold within the control's range, while the stored number stays as it is until the user
// changes the control.

#include "editor/inspectors/support/DocumentBinding.h"
#include "project/DrawnSettings.h"

namespace pal {

template <class Record, class T>
DocumentBinding<T> bindDrawnField(ProjectDocument& document, Record RecordingProject::*record, T Record::*field,
                                  Record (*drawn)(const Record&))
{
    return DocumentBinding<T>(
        document, [record, field, drawn](const RecordingProject& project) { return drawn(project.*record).*field; },
        [record, field](RecordingProject& project, const T& value) { project.*record.*field = value; });
}

} // namespace pal
